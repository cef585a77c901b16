// Menu items and the menu service on Qt menus: the tree, its command ids and its actions.
#include "lib/platform/qt/PlayerMenuServiceQt.h"

#include "engine/base/Log.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace player {

namespace {

const char* const kRootId = "__ROOT__";
const char* const kSeparatorTitle = "-";

// Process-wide, like the ids it hands out; bumped before use, so the first id is base + 1.
uint16_t lastCommandId = PlayerMenuServiceQt::kCommandIdBase;

QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// The menu bar as the application's style draws it, without the keyboard mode that a lone tap of
// Alt would open: the game hears Alt (with its release) and the keys after it, and the menus
// stay a click away.
class NoAltNavigationStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Menu item

PlayerMenuItemQt::PlayerMenuItemQt(const std::string& menuId, const std::string& title) {
    _menuId = menuId;
    _title = title;
}

PlayerMenuItemQt::~PlayerMenuItemQt() {
    if (_parent) _parent->release();
    if (_menu) {
        tavik2d::log("PlayerMenuItemWin::~PlayerMenuItemWin() - %s (HMENU)", _menuId.c_str());
        delete _menu;
    } else {
        tavik2d::log("PlayerMenuItemWin::~PlayerMenuItemWin() - %s", _menuId.c_str());
    }
    delete _action;
    _children.clear();
}

void PlayerMenuItemQt::showState() {
    if (!_action) return;
    _action->setEnabled(_isEnabled && _menuBarEnabled);
    // Only a checked item is checkable: an unchecked checkable action shows an empty box.
    _action->setCheckable(_isChecked);
    _action->setChecked(_isChecked);
}

void PlayerMenuItemQt::setTitle(const std::string& title) {
    if (title.empty()) {
        tavik2d::log("MenuServiceWin::setTitle() - can not set menu title to empty, menu id (%s)",
                     _menuId.c_str());
        return;
    }
    _title = title;
    if (_action) {
        // A separator keeps its title in the item record only: styles draw an action's text
        // beside the separator line.
        const bool separator = title == kSeparatorTitle;
        _action->setSeparator(separator);
        _action->setText(separator ? QString() : toQString(title));
    }
}

void PlayerMenuItemQt::setEnabled(bool enabled) {
    _isEnabled = enabled;
    showState();
}

void PlayerMenuItemQt::setChecked(bool checked) {
    _isChecked = checked;
    showState();
}

void PlayerMenuItemQt::assignShortcut(const std::string& shortcut) { (void)shortcut; }

// ---------------------------------------------------------------------------------------------
// Menu service

PlayerMenuServiceQt::PlayerMenuServiceQt(QWidget* mainWindow)
    : _mainWindow(mainWindow), _root(kRootId, ""), _receiver(std::make_unique<QObject>()) {
    // Linux windows have no system menu: the service always makes a menu bar of its own. A
    // native (desktop-wide) menu bar would take it out of the window, whose height counts it.
    QMenuBar* bar;
    if (auto* window = qobject_cast<QMainWindow*>(mainWindow)) {
        bar = new QMenuBar(window);
        window->setMenuBar(bar);
    } else if (mainWindow) {
        bar = new QMenuBar(mainWindow);
        QLayout* layout = mainWindow->layout();
        if (!layout) {
            layout = new QVBoxLayout(mainWindow);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->setMenuBar(bar);
    } else {
        bar = new QMenuBar();
    }
    bar->setNativeMenuBar(false);
    auto* style = new NoAltNavigationStyle();
    style->setParent(bar);
    bar->setStyle(style);
    _root._menu = bar;
}

// Items retain their parents and parents their children: the tree is taken apart leaves first,
// else every popup and its children would keep each other alive.
void PlayerMenuServiceQt::dismantle(PlayerMenuItemQt* item) {
    for (PlayerMenuItemQt* child : item->_children) dismantle(child);
    item->_children.clear();
}

PlayerMenuServiceQt::~PlayerMenuServiceQt() {
    _items.clear();
    _commands.clear();
    _receiver.reset();
    // The root dies with the service, so top-level items that outlive it (retained elsewhere)
    // must not release it later.
    for (PlayerMenuItemQt* item : _root._children) {
        item->_parent = nullptr;
        _root.release();
    }
    for (PlayerMenuItemQt* item : _root._children) dismantle(item);
}

QMenuBar* PlayerMenuServiceQt::getMenuBar() const { return qobject_cast<QMenuBar*>(_root._menu); }

PlayerMenuItem* PlayerMenuServiceQt::addItem(const std::string& menuId, const std::string& title) {
    return addItem(menuId, title, "", kMenuOrderLast);
}

PlayerMenuItem* PlayerMenuServiceQt::addItem(const std::string& menuId, const std::string& title,
                                             const std::string& parentId, int order) {
    if (menuId.empty() || title.empty()) {
        tavik2d::log("MenuServiceWin::addItem() - menuId and title must is non-empty");
        return nullptr;
    }
    if (_items.count(menuId)) {
        tavik2d::log("MenuServiceWin::addItem() - menu id (%s) is exists", menuId.c_str());
        return nullptr;
    }

    // A parent id that names no item means the top level.
    PlayerMenuItemQt* parent = &_root;
    if (!parentId.empty()) {
        auto found = _items.find(parentId);
        if (found != _items.end()) parent = found->second;
    }

    if (!parent->_menu) {
        // The parent's first child turns the parent into a popup.
        auto* menu = new QMenu();
        menu->setTitle(toQString(parent->_title));
        parent->_menu = menu;
        parent->_isGroup = true;
        if (parent->_action) parent->_action->setMenu(menu);
    }

    uint16_t commandId = nextCommandId();
    if (commandId == 0) {
        tavik2d::log("MenuServiceWin::addItem() - no free command id, menu id (%s)", menuId.c_str());
        return nullptr;
    }
    lastCommandId = commandId;

    auto* item = new PlayerMenuItemQt(menuId, title);
    item->autorelease();
    item->_commandId = commandId;
    item->_parent = parent;
    parent->retain();

    const bool separator = title == kSeparatorTitle;
    auto* action = new QAction(separator ? QString() : toQString(title));
    action->setSeparator(separator);
    QObject::connect(action, &QAction::triggered, _receiver.get(),
                     [this, commandId](bool) { onTriggered(commandId); });
    item->_action = action;
    item->showState();

    ssize_t count = parent->_children.size();
    ssize_t position = order > count ? count : (order < 0 ? 0 : order);
    QAction* before = position < count ? parent->_children.at(position)->_action.data() : nullptr;
    parent->_menu->insertAction(before, action);

    parent->_children.insert(position, item);
    _items[menuId] = item;
    _commands[commandId] = menuId;
    int index = 0;
    for (PlayerMenuItemQt* child : parent->_children) child->_order = index++;
    return item;
}

PlayerMenuItem* PlayerMenuServiceQt::getItem(const std::string& menuId) {
    auto found = _items.find(menuId);
    if (found == _items.end()) {
        tavik2d::log("MenuServiceWin::getItem() - Invalid menu id (%s)", menuId.c_str());
        return nullptr;
    }
    return found->second;
}

PlayerMenuItemQt* PlayerMenuServiceQt::getItemByCommandId(uint16_t commandId) const {
    auto command = _commands.find(commandId);
    if (command == _commands.end()) return nullptr;
    auto item = _items.find(command->second);
    return item == _items.end() ? nullptr : item->second;
}

bool PlayerMenuServiceQt::removeItem(const std::string& menuId) { return removeItem(menuId, true); }

// menuId is a copy: the item that owns the caller's text may die on the way.
bool PlayerMenuServiceQt::removeItem(std::string menuId, bool renumber) {
    auto found = _items.find(menuId);
    if (found == _items.end()) {
        tavik2d::log("MenuServiceWin::removeItem() - Invalid menu id (%s)", menuId.c_str());
        return false;
    }
    PlayerMenuItemQt* item = found->second;

    if (!item->_children.empty()) {
        while (!item->_children.empty()) {
            if (!removeItem(item->_children.front()->_menuId, false)) return false;
        }
        return removeItem(menuId, true);
    }

    // Out of the parent's menu at once, even when somebody keeps the item alive.
    delete item->_action;

    uint16_t commandId = item->_commandId;
    PlayerMenuItemQt* parent = item->_parent;
    auto& siblings = parent->_children;
    auto at = std::find_if(siblings.begin(), siblings.end(),
                           [commandId](PlayerMenuItemQt* child) { return child->_commandId == commandId; });
    if (at != siblings.end()) {
        tavik2d::log("MenuServiceWin::removeItem() - remove menu item (%s)", menuId.c_str());
        siblings.erase(at);
    } else {
        tavik2d::log("MenuServiceWin::removeItem() - remove menu item (%s) failed, not found command id from parent->children",
                     menuId.c_str());
    }

    _items.erase(menuId);
    _commands.erase(commandId);

    if (renumber) {
        int index = 0;
        for (PlayerMenuItemQt* child : siblings) child->_order = index++;
    }
    if (QWidget* bar = _root._menu) bar->update();
    return true;
}

void PlayerMenuServiceQt::enableMenuBar(bool enabled) {
    _menuBarEnabled = enabled;
    for (PlayerMenuItemQt* item : _root._children) {
        item->_menuBarEnabled = enabled;
        item->showState();
    }
}

uint16_t PlayerMenuServiceQt::nextCommandId() const {
    // The counter wraps at 16 bits; an id still in use (or 0, the root's) is passed over.
    uint16_t id = lastCommandId;
    for (unsigned tries = 0; tries < 0x10000; ++tries) {
        ++id;
        if (id != 0 && !_commands.count(id)) return id;
    }
    return 0;
}

void PlayerMenuServiceQt::onTriggered(uint16_t commandId) {
    PlayerMenuItemQt* item = getItemByCommandId(commandId);
    if (!item) return;
    item->showState();
    if (_commandHandler) _commandHandler(commandId);
}

} // namespace player
