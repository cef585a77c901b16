// The test suite's actions on a running simulator and its reports.
#include "shell/TestHooks.h"

#include "bridge/LuaStack.h"
#include "engine/app/Director.h"
#include "engine/app/Utils.h"
#include "engine/base/Console.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/GLViewImpl.h"
#include "lib/PlayerProtocol.h"
#include "lib/PlayerTaskServiceProtocol.h"
#include "lib/platform/qt/PlayerDialogServicesQt.h"
#include "lib/platform/qt/PlayerMenuServiceQt.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/RuntimeLuaImpl.h"
#include "shell/SimulatorWin.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Plays a list of actions from the environment, one after another, from a callback that runs each
// frame. installTestHooks parses the list into the queue held by hooks(); onFrame counts down the
// action in front, removes it and gives it to perform, and unschedules itself once the queue is
// empty. playerChildEnvironment turns what is left of the same queue back into text for a
// relaunched player. An action therefore has to leave the queue before it is performed, or a
// player started by it would do it again.
const char* const kActionsVariable = "SIM_TEST_ACTIONS";
const char* const kReportVariable = "SIM_TEST_REPORT";
const char* const kScriptErrorsVariable = "SIM_TEST_SCRIPT_ERRORS";

// One parsed item of the list. onFrame counts frames down in place, so a child process inherits
// the frames still to wait and not the number first written.
struct Action {
    int frames = 0;
    std::string verb;
    std::string argument;
};

// The queue and the shell it acts on, which is not owned. The object's address also identifies the
// callback to the scheduler.
struct Hooks {
    SimulatorWin* shell = nullptr;
    std::deque<Action> pending;
};

// The state is a function's static so that its address stays the same for the whole process:
// scheduling and unscheduling must name the same target.
Hooks& hooks() {
    static Hooks state;
    return state;
}

// "10:menu=A;5:exit" gives (10, menu, A) and (5, exit, no argument). An item without a colon, such
// as the empty one in ";;", is skipped, and a frame count that is not a number reads as 0.
std::deque<Action> parseActions(const std::string& text) {
    std::deque<Action> actions;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        // Moved on before the item is looked at, so that a skipped item cannot hold the loop in
        // place. After the last item it is one past the text's size, which ends the loop.
        start = end + 1;
        const size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        Action action;
        action.frames = std::atoi(item.substr(0, colon).c_str());
        std::string verb = item.substr(colon + 1);
        // Only the first colon and the first equals sign split an item: "0:capture=a:b=c" keeps
        // "a:b=c" as its argument. A semicolon cannot be part of an argument, since it has already
        // ended the item.
        const size_t equals = verb.find('=');
        if (equals != std::string::npos) {
            action.argument = verb.substr(equals + 1);
            verb.resize(equals);
        }
        action.verb = verb;
        actions.push_back(action);
    }
    return actions;
}

// The reverse of parseActions; both must change together, as one player writes this text and the
// next one parses it. An empty queue gives an empty text, which playerChildEnvironment takes as
// nothing left to do.
std::string formatActions(const std::deque<Action>& actions) {
    std::string text;
    for (const Action& action : actions) {
        if (!text.empty()) text += ';';
        text += std::to_string(action.frames) + ":" + action.verb;
        if (!action.argument.empty()) text += "=" + action.argument;
    }
    return text;
}

// A widget's rectangle on the screen: [x, y, width, height].
QJsonArray screenRect(const QWidget* widget, const QRect& rect) {
    const QPoint at = widget->mapToGlobal(rect.topLeft());
    return QJsonArray{at.x(), at.y(), rect.width(), rect.height()};
}

// The menus as a person finds them: for each menu of the bar, its title's place on the screen,
// the size of the menu it opens and each item's place in that menu; and the items of the View
// menu that carry the check mark.
void menuPlaces(player::PlayerProtocol* player, QJsonObject& line) {
    // With another kind of menu service, or none, the cast gives null and the report simply has no
    // "menus" key.
    auto* menus = dynamic_cast<player::PlayerMenuServiceQt*>(player->getMenuServiceProtocol());
    QMenuBar* bar = menus ? menus->getMenuBar() : nullptr;
    if (!bar) return;
    QJsonObject places;
    for (const char* id : {"FILE_MENU", "VIEW_MENU", "HELP_MENU"}) {
        auto* menu = dynamic_cast<player::PlayerMenuItemQt*>(menus->getItem(id));
        auto* popup = menu ? qobject_cast<QMenu*>(menu->getMenu()) : nullptr;
        // A menu that does not exist yet, or has no popup or action, is left out instead of being
        // reported with an empty place.
        if (!popup || !menu->getAction()) continue;
        QJsonObject place;
        place["title"] = screenRect(bar, bar->actionGeometry(menu->getAction()));
        place["size"] = QJsonArray{popup->sizeHint().width(), popup->sizeHint().height()};
        QJsonObject items;
        QJsonArray checked;
        for (player::PlayerMenuItemQt* item : menu->getChildren()) {
            const QString itemId = QString::fromStdString(item->getMenuId());
            if (item->isChecked()) checked.append(itemId);
            if (QAction* action = item->getAction()) {
                // Relative to the popup's own corner, unlike the title's rectangle, because the
                // popup need not be open and so has no useful place on the screen.
                const QRect at = popup->actionGeometry(action);
                items[itemId] = QJsonArray{at.x(), at.y(), at.width(), at.height()};
            }
        }
        place["items"] = items;
        places[id] = place;
        if (std::string(id) == "VIEW_MENU") line["viewChecked"] = checked;
    }
    line["menus"] = places;
}

// Builds one JSON object from whatever exists at the moment. A part that is missing, such as the
// window or the GL view, leaves its keys out, so a test has to check for a key before it reads it.
void report(SimulatorWin* shell) {
    const char* path = std::getenv(kReportVariable);
    if (!path) return;
    QJsonObject line;
    line["pid"] = static_cast<qint64>(::getpid());
    QJsonArray args;
    for (const std::string& arg : SimulatorWin::readProcessArguments()) args.append(QString::fromStdString(arg));
    line["args"] = args;
    line["scale"] = shell->getProjectConfig().getScale();
    line["copyData"] = QString::fromStdString(shell->getCopyDataPath());
    if (QWidget* window = shell->getWindow()) {
        const QRect frame = window->frameGeometry();
        line["title"] = window->windowTitle();
        line["window"] = QJsonArray{frame.x(), frame.y(), frame.width(), frame.height()};
        if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget()) {
            const QWidget* bar = main->menuWidget();
            const QPoint at = bar->mapToGlobal(QPoint(0, 0));
            line["menuBarScreen"] = QJsonArray{at.x(), at.y(), bar->width(), bar->height()};
        }
    }
    if (auto* view = dynamic_cast<tavik2d::GLViewImpl*>(tavik2d::Director::getInstance()->getOpenGLView())) {
        line["zoom"] = view->getFrameZoomFactor();
        line["openGLReady"] = view->isOpenGLReady();
        if (QWidget* widget = view->getGLWidget()) {
            // Qt's widget sizes are in device-independent pixels. "gl" is multiplied out to device
            // pixels, 800 at a ratio of 1.5 giving 1200, while "glScreen" keeps Qt's own units
            // like the other screen rectangles.
            const qreal ratio = widget->devicePixelRatioF();
            line["gl"] = QJsonArray{static_cast<int>(widget->width() * ratio), static_cast<int>(widget->height() * ratio)};
            const QPoint at = widget->mapToGlobal(QPoint(0, 0));
            line["glScreen"] = QJsonArray{at.x(), at.y(), widget->width(), widget->height()};
        }
    }
    // The zoom steps of the View menu that carry the check mark.
    if (player::PlayerProtocol* player = player::PlayerProtocol::getInstance()) {
        QJsonArray checked;
        for (int zoom : {200, 175, 150, 125, 100, 75, 50, 25}) {
            const std::string id = "VIEW_SCALE_MENU_" + std::to_string(zoom);
            if (player::PlayerMenuItem* item = player->getMenuServiceProtocol()->getItem(id); item && item->isChecked())
                checked.append(QString::fromStdString(id));
        }
        line["zoomChecked"] = checked;
        menuPlaces(player, line);
        if (auto* fields = dynamic_cast<player::PlayerEditBoxServiceQt*>(player->getEditBoxServiceProtocol())) {
            // Both fields write the same key, so the multi-line one wins if both are visible.
            for (QWidget* field : {static_cast<QWidget*>(fields->getSingleLineEdit()),
                                   static_cast<QWidget*>(fields->getMultiLineEdit())})
                if (field && field->isVisible()) line["editFieldScreen"] = screenRect(field, field->rect());
        }
    }
    QFile file(QString::fromLocal8Bit(path));
    // Append mode keeps the earlier lines, including those of a player that ran before a relaunch.
    // If the file cannot be opened the report is dropped without a message.
    if (!file.open(QIODevice::Append | QIODevice::Text)) return;
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
    file.write("\n");
}

// Triggers the item's QAction, so the command takes the path of a real click. An unknown id does
// nothing.
void clickMenuItem(const std::string& id) {
    player::PlayerProtocol* player = player::PlayerProtocol::getInstance();
    if (!player) return;
    auto* item = dynamic_cast<player::PlayerMenuItemQt*>(player->getMenuServiceProtocol()->getItem(id));
    if (item && item->getAction()) item->getAction()->trigger();
}

// Null while there is no player; the callers test for it.
player::PlayerTaskServiceProtocol* taskService() {
    player::PlayerProtocol* player = player::PlayerProtocol::getInstance();
    return player ? player->getTaskServiceProtocol() : nullptr;
}

// "<name>|<program>|<argument>|...".
void runTask(const std::string& argument) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop takes the pieces that end at a bar and the line after it takes the rest, so there
    // is at least one part. "t|prog|a||b" gives the name t, the program prog and the arguments
    // "a", "" and "b".
    for (size_t bar; (bar = argument.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(argument.substr(start, bar - start));
    parts.push_back(argument.substr(start));
    player::PlayerTaskServiceProtocol* service = taskService();
    // The size test also guards parts.begin() + 2 below, which needs a name and a program in front
    // of it.
    if (!service || parts.size() < 2) return;
    if (player::PlayerTask* task = service->addTask(parts[0], parts[1], {parts.begin() + 2, parts.end()})) task->run();
}

// A task is deleted once it no longer runs.
bool taskStillRuns(const std::string& name) {
    // A name the service does not know counts as not running, so a deltask for it goes ahead at
    // once and does not block the queue.
    player::PlayerTaskServiceProtocol* service = taskService();
    player::PlayerTask* task = service ? service->findTask(name) : nullptr;
    return task && task->isRunning();
}

// The window manager has put its frame around the window and the window is shown in it (the
// frame's size is known and the window is mapped, which a window manager does last), and it
// stands where start-up put it: a window manager may show a new window where it puts new ones
// first and take the place asked for a moment later. A place it never takes is waited for 300
// frames.
bool framed(SimulatorWin* shell) {
    QWidget* window = shell->getWindow();
    // The native window handle is tested before it is used: a widget has none until its window has
    // been created.
    if (!window || !window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed()) return false;
    // Equal heights mean that Qt knows of no title bar yet.
    if (window->frameGeometry().height() <= window->geometry().height()) return false;
    const std::optional<QPoint> place = shell->getStartPlace();
    static int waited = 0;
    // The order matters: the counter goes up only when a place was asked for and the window is not
    // on it, so frames spent waiting for the window to appear are not counted.
    return !place || window->windowHandle()->geometry().topLeft() == *place || ++waited > 300;
}

// "<seconds>[,<bytes>]": the console's line limit and the upload port's packet limit, and the
// bound of the pushed folder, for a test that cannot wait half a minute nor fill a gigabyte.
void hostRuntime(const std::string& argument) {
    // "5" sets both time limits to 5 seconds and "5,1000" the folder's bound as well. "0,1000"
    // sets only the bound, since atoi stops at the comma and a count of 0 leaves the times as they
    // are.
    if (!argument.empty()) {
        const int seconds = std::atoi(argument.c_str());
        // The present limits are read, changed and set as a whole, so a value the argument does
        // not give keeps its setting.
        PushLimits limits = FileServer::getInstance()->getLimits();
        if (seconds > 0) {
            tavik2d::Director::getInstance()->getConsole()->setLineLimit(seconds);
            limits.packetSeconds = seconds;
        }
        const size_t comma = argument.find(',');
        if (comma != std::string::npos) limits.folderBytes = std::strtoull(argument.c_str() + comma + 1, nullptr, 10);
        FileServer::getInstance()->setLimits(limits);
    }
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    RuntimeLuaImpl* lua = RuntimeLuaImpl::create();
    // A runtime the engine did not register still belongs to this function and is deleted here.
    if (!engine->registerRuntime(lua, kRuntimeTypeLua)) delete lua;
    engine->start();
}

// Logs every verb before acting on it, so the log shows how far a run came. "framed" has no branch
// because its whole effect is the wait in onFrame; an unknown verb is likewise only logged.
void perform(const Action& action, SimulatorWin* shell) {
    tavik2d::log("test action: %s", action.verb.c_str());
    if (action.verb == "report") report(shell);
    else if (action.verb == "exit") shell->endPlayer();
    else if (action.verb == "close") { if (shell->getWindow()) shell->getWindow()->close(); }
    else if (action.verb == "restart") shell->restartPlayer();
    else if (action.verb == "await") shell->endPlayer();
    else if (action.verb == "menu") clickMenuItem(action.argument);
    else if (action.verb == "task") runTask(action.argument);
    else if (action.verb == "deltask") { if (auto* service = taskService()) service->deleteTask(action.argument); }
    else if (action.verb == "capture") {
        // Whether the capture worked is known only in the callback, which logs it where a test can
        // look for it.
        tavik2d::utils::captureScreen([](bool written, const std::string& file) {
            tavik2d::log("test action: capture %s %s", written ? "written to" : "failed for", file.c_str());
        }, action.argument);
    }
    else if (action.verb == "runtime") hostRuntime(action.argument);
}

void onFrame(float) {
    Hooks& state = hooks();
    while (!state.pending.empty()) {
        Action& next = state.pending.front();
        // "2:exit" returns on two calls, seeing 2 and then 1, and runs on the third. With 0 an
        // action follows the one before it in the same frame.
        if (next.frames-- > 0) return;
        // While an action waits here or on the next line its count goes on below zero, which still
        // passes the test above, so the condition is asked again each frame.
        if (next.verb == "deltask" && taskStillRuns(next.argument)) return;
        if (next.verb == "framed" && !framed(state.shell)) return;
        // Copied because next refers into the queue and pop_front destroys what it refers to.
        const Action action = next;
        state.pending.pop_front();
        perform(action, state.shell);
    }
    tavik2d::Director::getInstance()->getScheduler()->unscheduleUpdate(&state);
}

} // namespace

// The script error setting is applied first, so it works without any actions. Without actions
// nothing is scheduled and the queue stays empty.
void installTestHooks(SimulatorWin* shell) {
    const char* errors = std::getenv(kScriptErrorsVariable);
    if (errors && std::string(errors) == "all") tavik2d::LuaStack::logHandledErrors(true);
    const char* text = std::getenv(kActionsVariable);
    if (!text || !*text) return;
    Hooks& state = hooks();
    state.shell = shell;
    state.pending = parseActions(text);
    if (state.pending.empty()) return;
    // The target is the same address that onFrame passes to unscheduleUpdate.
    tavik2d::Director::getInstance()->getScheduler()->schedulePerFrame(onFrame, &state, 0, false);
}

QProcessEnvironment playerChildEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A copy: this player's own queue goes on unchanged if it does not end after starting the
    // child.
    std::deque<Action> pending = hooks().pending;
    if (!pending.empty() && pending.front().verb == "await") pending.pop_front();
    const std::string left = formatActions(pending);
    // The environment is copied from this process and still holds the full list, so an empty rest
    // has to remove the variable or the child would start from the beginning.
    if (left.empty()) environment.remove(kActionsVariable);
    else environment.insert(kActionsVariable, QString::fromStdString(left));
    return environment;
}
