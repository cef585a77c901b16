// The menu service on a Qt menu bar of the game window.
#pragma once

#include "engine/base/Vector.h"
#include "lib/PlayerMenuServiceProtocol.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class QMenuBar;

namespace player {

class PlayerMenuServiceQt;

// An item of the menu tree and its Qt action. The item retains its parent and its children; the
// action shows the item's record (title, separator, enabling, check mark) and nothing else.
class PlayerMenuItemQt : public PlayerMenuItem {
public:
    ~PlayerMenuItemQt() override;

    void setTitle(const std::string& title) override;
    void setEnabled(bool enabled) override;
    void setChecked(bool checked) override;
    // Shortcuts are not offered by this service; the call is accepted and ignored.
    void assignShortcut(const std::string& shortcut) override;

    // The 16-bit id a click reports; 0 for the root, which is never clicked.
    uint16_t getCommandId() const { return _commandId; }
    PlayerMenuItemQt* getParent() const { return _parent; }
    const tavik2d::Vector<PlayerMenuItemQt*>& getChildren() const { return _children; }
    // The item's entry in its parent's menu; null for the root and after removal.
    QAction* getAction() const { return _action; }
    // The popup of an item that has children (the menu bar for the root); else null.
    QWidget* getMenu() const { return _menu; }

private:
    friend class PlayerMenuServiceQt;

    PlayerMenuItemQt(const std::string& menuId, const std::string& title);
    // Makes the action show the record: Qt toggles a checkable action by itself on a click,
    // so this also puts the check mark back after every click.
    void showState();

    PlayerMenuItemQt* _parent = nullptr;
    uint16_t _commandId = 0;
    QPointer<QWidget> _menu;
    QPointer<QAction> _action;
    // False while the whole menu bar is greyed (top-level items only).
    bool _menuBarEnabled = true;
    tavik2d::Vector<PlayerMenuItemQt*> _children;
};

// The service adds its menu bar to the main window: the window's own menu bar when the window is
// a QMainWindow, else the menu bar of the window's layout (a layout is made when there is none).
class PlayerMenuServiceQt : public PlayerMenuServiceProtocol {
public:
    // The first command id is one more than this.
    static constexpr uint16_t kCommandIdBase = 4096;

    // mainWindow may be null: the menu bar then stands alone.
    explicit PlayerMenuServiceQt(QWidget* mainWindow);
    ~PlayerMenuServiceQt() override;

    PlayerMenuItem* addItem(const std::string& menuId, const std::string& title) override;
    PlayerMenuItem* addItem(const std::string& menuId, const std::string& title,
                            const std::string& parentId, int order) override;
    PlayerMenuItem* getItem(const std::string& menuId) override;
    bool removeItem(const std::string& menuId) override;
    void enableMenuBar(bool enabled) override;

    // The item a command id belongs to, or null.
    PlayerMenuItemQt* getItemByCommandId(uint16_t commandId) const;
    QMenuBar* getMenuBar() const;

    // Called with the item's command id when the user chooses an enabled item. The shell maps it
    // back with getItemByCommandId and turns it into its menu event.
    using CommandHandler = std::function<void(uint16_t commandId)>;
    void setCommandHandler(CommandHandler handler) { _commandHandler = std::move(handler); }

private:
    bool removeItem(std::string menuId, bool renumber);
    static void dismantle(PlayerMenuItemQt* item);
    // The next free command id from the process-wide counter, or 0 when all are taken.
    uint16_t nextCommandId() const;
    void onTriggered(uint16_t commandId);

    QPointer<QWidget> _mainWindow;
    bool _menuBarEnabled = true;
    PlayerMenuItemQt _root;
    // Neither map holds a reference: the tree does.
    std::unordered_map<std::string, PlayerMenuItemQt*> _items;
    std::unordered_map<uint16_t, std::string> _commands;
    // Context of the actions' connections, so that no click reaches a destroyed service.
    std::unique_ptr<QObject> _receiver;
    CommandHandler _commandHandler;
};

} // namespace player
