// The Qt player: creation, the service set and its teardown.
#include "lib/platform/qt/PlayerQt.h"

#include "lib/PlayerEditBoxEditor.h"
#include "lib/platform/qt/PlayerDialogServicesQt.h"
#include "lib/platform/qt/PlayerMenuServiceQt.h"
#include "lib/platform/qt/PlayerTaskServicePosix.h"

namespace player {

PlayerQt::PlayerQt(QWidget* mainWindow, QWidget* editBoxParent)
    : _mainWindow(mainWindow), _editBoxParent(editBoxParent ? editBoxParent : mainWindow) {}

PlayerQt* PlayerQt::create(QWidget* mainWindow, QWidget* editBoxParent) {
    // The base constructor settles which object is the instance, so the check can only follow
    // construction.
    auto* player = new PlayerQt(mainWindow, editBoxParent);
    if (PlayerProtocol::getInstance() != player) {
        // The base reported the second instance; this one never becomes the player.
        delete player;
        return nullptr;
    }
    // Services wait until the instance check has passed: a rejected player adds no menu bar to the
    // window and leaves the current editor in place.
    player->createServices();
    return player;
}

PlayerQt::~PlayerQt() {
    // Tasks first: their end events may still ask the player for the other services.
    delete _taskService;
    // Each pointer is cleared after its delete, so a getter called during a later step returns
    // null, not a dangling pointer.
    _taskService = nullptr;
    // Unregistered before its deletion, and only if it is this player's own: a rejected second
    // player has a null editor here and must not remove the first player's.
    if (tavik2d::ui::EditBox::getEditor() == _editBoxEditor) tavik2d::ui::EditBox::setEditor(nullptr);
    delete _editBoxEditor;
    _editBoxEditor = nullptr;
    delete _editBoxService;
    _editBoxService = nullptr;
    delete _fileDialogService;
    _fileDialogService = nullptr;
    delete _messageBoxService;
    _messageBoxService = nullptr;
    delete _menuService;
    _menuService = nullptr;
}

void PlayerQt::createServices() {
    // The menu service is made first, so its pointer marks the whole set as created; going on
    // would leak the old services.
    if (_menuService) {
        reportContractFailure("CAN'T INITIALIZATION SERVICES MORE THAN ONCE");
        return;
    }
    _menuService = new PlayerMenuServiceQt(_mainWindow);
    _messageBoxService = new PlayerMessageBoxServiceQt(_mainWindow);
    _fileDialogService = new PlayerFileDialogServiceQt(_mainWindow);
    _editBoxService = new PlayerEditBoxServiceQt(_editBoxParent);
    _taskService = new PlayerTaskServicePosix();
    // The editor works through the edit box service, so it is made after it and deleted before it.
    _editBoxEditor = new PlayerEditBoxEditor(_editBoxService);
    tavik2d::ui::EditBox::setEditor(_editBoxEditor);
}

// The player keeps ownership of what these getters return; the conversions to the protocol types
// need the full classes, which the header only declares.
PlayerFileDialogServiceProtocol* PlayerQt::getFileDialogServiceProtocol() { return _fileDialogService; }
PlayerMessageBoxServiceProtocol* PlayerQt::getMessageBoxServiceProtocol() { return _messageBoxService; }
PlayerMenuServiceProtocol* PlayerQt::getMenuServiceProtocol() { return _menuService; }
PlayerEditBoxServiceProtocol* PlayerQt::getEditBoxServiceProtocol() { return _editBoxService; }
PlayerTaskServiceProtocol* PlayerQt::getTaskServiceProtocol() { return _taskService; }

} // namespace player
