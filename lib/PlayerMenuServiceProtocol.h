// The menu service: a tree of menu items keyed by text ids, shown as the game window's menu bar.
#pragma once

#include "engine/base/Ref.h"
#include "lib/PlayerProtocol.h"

#include <string>

namespace player {

// One entry of the menu tree. The fields are the service's record of the item: the platform menu
// shows what they say, never the other way round.
class PlayerMenuItem : public tavik2d::Ref {
public:
    ~PlayerMenuItem() override = default;

    const std::string& getMenuId() const { return _menuId; }
    const std::string& getTitle() const { return _title; }
    // The item's index among its parent's children.
    int getOrder() const { return _order; }
    // True once the item has a popup menu of its own (it received children).
    bool isGroup() const { return _isGroup; }
    bool isEnabled() const { return _isEnabled; }
    bool isChecked() const { return _isChecked; }
    const std::string& getShortcut() const { return _shortcut; }

    // A title of exactly "-" makes the item a separator; an empty title is refused.
    virtual void setTitle(const std::string& title) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setChecked(bool checked) = 0;
    virtual void assignShortcut(const std::string& shortcut) = 0;

protected:
    PlayerMenuItem() = default;

    std::string _menuId;
    std::string _title;
    int _order = 0;
    bool _isGroup = false;
    bool _isEnabled = true;
    bool _isChecked = false;
    std::string _shortcut;
};

class PlayerMenuServiceProtocol : public PlayerServiceProtocol {
public:
    // The order that appends an item after its siblings.
    static constexpr int kMenuOrderLast = 9999;

    ~PlayerMenuServiceProtocol() override = default;

    // A top-level item, appended.
    virtual PlayerMenuItem* addItem(const std::string& menuId, const std::string& title) = 0;
    // Adds an item under parentId (the top level when parentId is empty or names no item) at the
    // position order (0 first, a negative order 0, an order past the last child appends).
    // Returns the item, or null when the id or title is empty or the id is taken.
    virtual PlayerMenuItem* addItem(const std::string& menuId, const std::string& title,
                                    const std::string& parentId, int order) = 0;
    // The item, or null after logging an unknown id.
    virtual PlayerMenuItem* getItem(const std::string& menuId) = 0;
    // Removes the item and all its descendants; false for an unknown id.
    virtual bool removeItem(const std::string& menuId) = 0;
    // Enables or greys every top-level item.
    virtual void enableMenuBar(bool enabled) = 0;
};

} // namespace player
