// The shell's window procedure on Qt: an event filter that looks at a few events first.
#include "shell/SimulatorWindowProc.h"

#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "lib/AppEvent.h"
#include "lib/PlayerProtocol.h"
#include "lib/platform/qt/PlayerMenuServiceQt.h"
#include "shell/SimulatorWin.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <cstring>

QEvent::Type MenuCommandEvent::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type CopyDataEvent::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

SimulatorWindowProc::SimulatorWindowProc(SimulatorWin* shell, QWidget* window, QObject* glWindow)
    : shell(shell), window(window), glWindow(glWindow) {
    if (window) window->installEventFilter(this);
    if (glWindow) glWindow->installEventFilter(this);
}

SimulatorWindowProc::~SimulatorWindowProc() {
    if (window) window->removeEventFilter(this);
    if (glWindow) glWindow->removeEventFilter(this);
}

bool SimulatorWindowProc::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == MenuCommandEvent::eventType()) {
        onMenuCommand(static_cast<MenuCommandEvent*>(event)->commandId);
    } else if (type == CopyDataEvent::eventType()) {
        onCopyData(*static_cast<CopyDataEvent*>(event));
    } else if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F5 && !key->isAutoRepeat()) shell->restartPlayer();
    } else if (type == QEvent::DragEnter || type == QEvent::DragMove) {
        // The game's area is a native window of its own, which the window system hands the
        // drags over it.
        if (watched == window || watched == glWindow) return onDrag(event);
    } else if (type == QEvent::Drop) {
        if (watched == window || watched == glWindow) {
            onDrop(event);
            return watched == glWindow;
        }
    } else if (type == QEvent::Close) {
        if (watched == window) window->setAcceptDrops(false);
    }
    return false;
}

void SimulatorWindowProc::onMenuCommand(int commandId) {
    player::PlayerProtocol* player = player::PlayerProtocol::getInstance();
    auto* menus = player ? dynamic_cast<player::PlayerMenuServiceQt*>(player->getMenuServiceProtocol()) : nullptr;
    player::PlayerMenuItemQt* item =
        menus && commandId > 0 && commandId <= 0xFFFF ? menus->getItemByCommandId(static_cast<uint16_t>(commandId)) : nullptr;
    if (item) {
        // The game's listeners of "APP.EVENT" hear the click first (they have run when
        // dispatchEvent returns); the command itself is the shell's, whatever they did with the
        // dispatcher.
        auto* event = new AppEvent(kAppEventName, kAppEventMenuClicked);
        event->setDataString(menuClickedData(item->getMenuId()));
        event->setUserData(item);
        tavik2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
        // A listener that keeps the event keeps no pointer to the menu's item.
        event->setUserData(nullptr);
        event->release();
        shell->runMenuCommand(item);
    }
    if (commandId == kAboutCommandId) shell->showAboutDialog();
}

void SimulatorWindowProc::onCopyData(const CopyDataEvent& message) {
    if (message.kind != kCopyDataLogLine) return;
    // The text ends at its first NUL and never runs past the bytes that came.
    const char* bytes = message.bytes.data();
    const size_t length = strnlen(bytes, message.bytes.size());
    shell->writeDebugLog(std::string(bytes, length));
}

bool SimulatorWindowProc::onDrag(QEvent* event) {
    auto* drag = static_cast<QDropEvent*>(event);
    if (drag->mimeData() && drag->mimeData()->hasUrls()) drag->acceptProposedAction();
    else drag->ignore();
    return true;
}

void SimulatorWindowProc::onDrop(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData() || !drop->mimeData()->hasUrls()) return;
    const QList<QUrl> urls = drop->mimeData()->urls();
    if (urls.isEmpty()) return;
    drop->acceptProposedAction();
    // Only the first of several dropped paths is opened.
    const QUrl& first = urls.first();
    if (first.isLocalFile()) shell->handleDroppedPath(first.toLocalFile().toStdString());
}
