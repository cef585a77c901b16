// Menus: layers that take touches for their items.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"

#include <string>

namespace tavik2d {

class MenuItem;

// A layer that takes touches for its items: a touch that begins on an enabled, visible item
// selects it, moving selects the item under the touch, and ending activates the selected item.
class Menu : public Layer {
public:
    enum class State { WAITING, TRACKING_TOUCH };

    TV_CREATE_FUNC(Menu)
    static Menu* createWithArray(const Vector<MenuItem*>& arrayOfItems);
    static Menu* createWithItem(MenuItem* item);

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& arrayOfItems);
    std::string getDescription() const override;

    void setEnabled(bool value) { _enabled = value; }
    bool isEnabled() const { return _enabled; }

    // Lays the items out in a column or a row, centred on the menu's origin.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Rows (or columns) of the given numbers of items, each number a Value.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    void alignItemsInRowsWithArray(const ValueVector& columns);

    void addChild(Node* child) override;
    void addChild(Node* child, int zOrder) override;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    // The selected item goes with the rest: a touch moving on must not reach it.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    MenuItem* getItemForTouch(Touch* touch) const;
    // Lines of items: rows when rows is set, else columns; counts gives the items per line.
    void alignItemsInLines(const ValueVector& counts, bool rows);

    bool _enabled = true;
    State _state = State::WAITING;
    MenuItem* _selectedItem = nullptr;
};

} // namespace tavik2d
