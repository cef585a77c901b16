// The player on Qt: owns the five services of the game window.
#pragma once

#include "engine/base/Ref.h"
#include "lib/PlayerProtocol.h"

#include <QPointer>
#include <QWidget>

namespace player {

class PlayerMenuServiceQt;
class PlayerMessageBoxServiceQt;
class PlayerFileDialogServiceQt;
class PlayerEditBoxServiceQt;
class PlayerTaskServicePosix;
class PlayerEditBoxEditor;

class PlayerQt : public PlayerProtocol, public tavik2d::Ref {
public:
    // Makes the player for the game window and its services; the edit boxes are children of
    // editBoxParent (the GL view), or of the window when it is null. The player is the instance
    // until destroyInstance. A second player is a contract failure: it is reported and null is
    // returned.
    static PlayerQt* create(QWidget* mainWindow, QWidget* editBoxParent = nullptr);
    ~PlayerQt() override;

    // Creates, in this order, the menu, message box, file dialog, edit box and task services, and
    // makes the edit box service the editor of the game's edit boxes. A second call is a contract
    // failure: reported, and the services stay as they are.
    void createServices();

    PlayerFileDialogServiceProtocol* getFileDialogServiceProtocol() override;
    PlayerMessageBoxServiceProtocol* getMessageBoxServiceProtocol() override;
    PlayerMenuServiceProtocol* getMenuServiceProtocol() override;
    PlayerEditBoxServiceProtocol* getEditBoxServiceProtocol() override;
    PlayerTaskServiceProtocol* getTaskServiceProtocol() override;

    // The same services with their Qt operations (command handler, dialog options, task polling).
    PlayerMenuServiceQt* getMenuService() const { return _menuService; }
    PlayerMessageBoxServiceQt* getMessageBoxService() const { return _messageBoxService; }
    PlayerFileDialogServiceQt* getFileDialogService() const { return _fileDialogService; }
    PlayerEditBoxServiceQt* getEditBoxService() const { return _editBoxService; }
    PlayerTaskServicePosix* getTaskService() const { return _taskService; }

    QWidget* getMainWindow() const { return _mainWindow; }

private:
    PlayerQt(QWidget* mainWindow, QWidget* editBoxParent);

    PlayerMenuServiceQt* _menuService = nullptr;
    PlayerMessageBoxServiceQt* _messageBoxService = nullptr;
    PlayerFileDialogServiceQt* _fileDialogService = nullptr;
    PlayerEditBoxServiceQt* _editBoxService = nullptr;
    PlayerTaskServicePosix* _taskService = nullptr;
    PlayerEditBoxEditor* _editBoxEditor = nullptr;
    QPointer<QWidget> _mainWindow;
    QPointer<QWidget> _editBoxParent;
};

} // namespace player
