// Menus: touches tracked onto their items, and items laid out in rows and columns.
#include "engine/actions/Menu.h"

#include "engine/actions/MenuItem.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/events/InputSpace.h"

#include <algorithm>

namespace tavik2d {

// Turns a single tracked touch into selection and activation of menu items, and computes positions
// for those items in lines around the point (0, 0). A touch that begins on an item moves the state
// from WAITING to TRACKING_TOUCH; moves, the end or a cancel act just in that state, and leaving
// the scene resets it. The selected item is a plain pointer shared by the touch handlers, so the
// removal methods clear it. Children are limited to menu items by the two addChild overloads that
// reach Layer.
Menu* Menu::createWithArray(const Vector<MenuItem*>& arrayOfItems) {
    return createWith<Menu>([&](Menu* menu) { return menu->initWithArray(arrayOfItems); });
}

Menu* Menu::createWithItem(MenuItem* item) {
    Vector<MenuItem*> items;
    items.pushBack(item);
    return createWithArray(items);
}

bool Menu::init() {
    return initWithArray(Vector<MenuItem*>());
}

// Fills the menu with items whose z order follows the list: 0, 1, 2 and so on. Where items
// overlap, the later one takes the touch, because getItemForTouch searches from the back.
bool Menu::initWithArray(const Vector<MenuItem*>& arrayOfItems) {
    if (!Layer::init()) return false;
    _enabled = true;
    Size winSize = Stage::get()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    // Half the window size: a 960 by 640 window gives the position (480, 320).
    setPosition(winSize.width / 2, winSize.height / 2);
    int z = 0;
    for (MenuItem* item : arrayOfItems) addChild(item, z++);
    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    // The dispatch mode and swallowing are set before touches are switched on below.
    _touchMode = Touch::DispatchMode::ONE_BY_ONE;
    _swallowsTouches = true;
    setTouchEnabled(true);
    return true;
}

std::string Menu::getDescription() const {
    return Node::getDescription();
}

void Menu::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0);
}

// Passes on the child's present name, so adding it this way does not rename it. A null child gets
// an empty name here and is refused by the overload this calls.
void Menu::addChild(Node* child, int zOrder) {
    addChild(child, zOrder, child ? child->getName() : std::string());
}

void Menu::addChild(Node* child, int zOrder, int tag) {
    // The cast also yields null for a null child, so that is refused here too. The overload taking
    // a name needs its own check because each of the two calls Layer directly.
    if (!dynamic_cast<MenuItem*>(child)) {
        log("Menu::addChild: only menu items can be added to a menu");
        return;
    }
    Layer::addChild(child, zOrder, tag);
}

void Menu::addChild(Node* child, int zOrder, const std::string& name) {
    if (!dynamic_cast<MenuItem*>(child)) {
        log("Menu::addChild: only menu items can be added to a menu");
        return;
    }
    Layer::addChild(child, zOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup) {
    // Cleared whatever the state is, since the pointer stays set after a touch has ended and would
    // otherwise outlive the child's place in the menu.
    if (child && child == _selectedItem) _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onEnter() {
    Layer::onEnter();
}

void Menu::onExit() {
    const KeepAlive self(this);  // the item's handlers may drop the menu's last other reference
    // A touch still tracked is given up without activating its item. Were the state left at
    // TRACKING_TOUCH, onTouchBegan would refuse later touches once the menu is back.
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

// Finds the item under a touch, or null. For a given camera the children are searched from last to
// first and the first hit wins; hidden and disabled items are passed over, so an item behind them
// can be found.
MenuItem* Menu::getItemForTouch(Touch* touch) const {
    const Vec2 location = touch->getLocation();
    MenuItem* found = nullptr;
    input::forEachCamera(this, [&](const Node* camera) {
        for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
            auto* item = dynamic_cast<MenuItem*>(*it);
            if (!item || !item->isVisible() || !item->isEnabled()) continue;
            Vec2 local;
            if (!input::pointThrough(camera, item, location, &local)) continue;
            // The test is made in the item's own space, against a box from (0, 0) to its content
            // size. An item with no content size set therefore has no useful touch area.
            if (Rect(0, 0, item->getContentSize().width, item->getContentSize().height).containsPoint(local)) {
                found = item;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool Menu::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // Requiring WAITING means a second touch is refused while the first is tracked.
    if (_state != State::WAITING || !_visible || !_enabled || !touch) return false;
    // The menu's own flag says nothing about its ancestors: a menu inside a hidden panel must not
    // take touches either.
    for (Node* node = _parent; node; node = node->getParent())
        if (!node->isVisible()) return false;
    _selectedItem = getItemForTouch(touch);
    if (!_selectedItem) return false;
    _state = State::TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    if (_state != State::TRACKING_TOUCH) return;
    MenuItem* current = getItemForTouch(touch);
    // Covers a touch that stays on its item and one that moves across empty space, where both
    // pointers are null. Without it, selected and unselected would run on every move.
    if (current == _selectedItem) return;
    if (_selectedItem) _selectedItem->unselected();
    _selectedItem = current;
    if (_selectedItem) _selectedItem->selected();
}

void Menu::onTouchEnded(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    if (_state != State::TRACKING_TOUCH) return;
    retain();  // the item's callback may remove the menu
    MenuItem* item = _selectedItem;
    // Reset before the handlers run: if the callback takes the menu off the scene, onExit then
    // finds nothing tracked and does not unselect the item a second time.
    _state = State::WAITING;
    if (item) {
        // The callback may also remove the item from the menu, so it is held until activate has
        // returned.
        item->retain();
        item->unselected();
        item->activate();
        item->release();
    }
    release();
}

void Menu::onTouchCancelled(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    if (_state != State::TRACKING_TOUCH) return;
    // The item returns to its unpressed look, but its callback does not run.
    if (_selectedItem) _selectedItem->unselected();
    _state = State::WAITING;
}

void Menu::alignItemsVertically() {
    alignItemsVerticallyWithPadding(5);
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starting at minus one padding leaves gaps only between items. Two items 40 high with padding
    // 5 give -5 + 45 + 45 = 85, so y starts at 42.5 and the centres land at 22.5 and -22.5.
    float height = -padding;
    for (Node* child : _children) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2;
    for (Node* child : _children) {
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally() {
    alignItemsHorizontallyWithPadding(5);
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : _children) width += child->getContentSize().width * child->getScaleX() + padding;
    // Works from the left edge to the right. Widths 100 and 60 with padding 5 total 165, so x
    // starts at -82.5 and the centres are -32.5 and 52.5.
    float x = -width / 2;
    for (Node* child : _children) {
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

namespace {

// The counts of a layout as ints; false when they do not add up to the number of items.
bool layoutCounts(const ValueVector& values, ssize_t items, std::vector<int>& counts) {
    long total = 0;
    for (const Value& value : values) {
        int count = value.asInt();
        if (count <= 0) return false;
        counts.push_back(count);
        total += count;
    }
    // An exact match keeps the running index of alignItemsInLines within the children: {2, 3} fits
    // five items, and six are refused.
    return total == items;
}

} // namespace

// Places the children line by line in their current order. The counts are checked before anything
// moves, so a refused layout leaves the positions as they were.
void Menu::alignItemsInLines(const ValueVector& counts, bool rows) {
    std::vector<int> lines;
    if (!layoutCounts(counts, _children.size(), lines)) {
        log("Menu::alignItemsIn%s: the counts do not match the items", rows ? "Columns" : "Rows");
        return;
    }
    // Rows stack from the top and spread their items across the menu's width; columns stack
    // from the left and spread their items down its height.
    const float padding = 5;
    auto extent = [rows](Node* child) {
        return rows ? child->getContentSize().height * child->getScaleY()
                    : child->getContentSize().width * child->getScaleX();
    };
    std::vector<float> extents;
    size_t index = 0;
    for (int count : lines) {
        float widest = 0;
        // The index runs on across lines; each line is as thick as its largest item after scaling.
        for (int i = 0; i < count; ++i, ++index) widest = std::max(widest, extent(_children.at(static_cast<ssize_t>(index))));
        extents.push_back(widest);
    }
    float total = -padding;
    for (float e : extents) total += e + padding;
    const float sign = rows ? -1.f : 1.f;
    const float span = rows ? _contentSize.width : _contentSize.height;
    // Starts at the top edge for rows and the left edge for columns. Rows 40 and 60 high total
    // 105, so stack starts at 52.5 and the row centres are 32.5 and -22.5.
    float stack = -sign * total / 2;
    index = 0;
    for (size_t line = 0; line < lines.size(); ++line) {
        float center = stack + sign * extents[line] / 2;
        // Dividing by one more than the count leaves equal space at both ends. Three items across
        // a width of 960 get a step of 240 and sit at -240, 0 and 240.
        float step = span / static_cast<float>(lines[line] + 1);
        for (int i = 0; i < lines[line]; ++i, ++index) {
            // The sign flips so that rows fill from left to right and columns from top to bottom.
            float spread = -sign * (step * static_cast<float>(i + 1) - span / 2);
            Node* child = _children.at(static_cast<ssize_t>(index));
            if (rows) {
                child->setPosition(spread, center);
            } else {
                child->setPosition(center, spread);
            }
        }
        stack += sign * (extents[line] + padding);
    }
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows) {
    // Each number describes a row here: {2, 3} puts the first two children in the top row.
    alignItemsInLines(rows, true);
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns) {
    // Each number describes a column here: {2, 3} puts the first two children in the left column.
    alignItemsInLines(columns, false);
}

} // namespace tavik2d
