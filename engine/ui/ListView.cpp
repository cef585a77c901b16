// The list view: items stacked in the inner container, their margins and gravity, selection.
#include "engine/ui/ListView.h"

#include "engine/base/RetainedSlot.h"

#include <algorithm>

namespace tavik2d {
namespace ui {

namespace {

// A touch held this long on an item without moving presses it: one that starts to scroll sooner
// selects nothing.
constexpr float kPressDelay = 0.1f;

} // namespace

Ref* ListView::createInstance() {
    return create();
}

ListView::ListView() {
    if (_innerContainer) _innerContainer->setLayoutType(Layout::Type::VERTICAL);
}

ListView::~ListView() {
    releaseHeldNode(_model);
    _model = nullptr;
}

bool ListView::init() {
    if (!ScrollView::init()) return false;
    setDirection(Direction::VERTICAL);
    return true;
}

void ListView::setDirection(Direction direction) {
    switch (direction) {
    case Direction::VERTICAL:
        if (_innerContainer) _innerContainer->setLayoutType(Layout::Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        if (_innerContainer) _innerContainer->setLayoutType(Layout::Type::HORIZONTAL);
        break;
    case Direction::BOTH:
        return;  // a list runs one way only
    default:
        break;
    }
    ScrollView::setDirection(direction);
    requestRefreshView();
}

// ---------------------------------------------------------------------------------------------
// Items

void ListView::addChild(Node* child, int localZOrder, int tag) {
    // The item's enter handlers may drop the list's last other reference, or the item's.
    const KeepAlive self(this), kept(child);
    ScrollView::addChild(child, localZOrder, tag);
    auto* item = dynamic_cast<Widget*>(child);
    if (item && _innerContainer && item->getParent() == _innerContainer && !_items.contains(item)) {
        _items.pushBack(item);
        requestRefreshView();
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    const KeepAlive self(this), kept(child);
    ScrollView::addChild(child, localZOrder, name);
    auto* item = dynamic_cast<Widget*>(child);
    if (item && _innerContainer && item->getParent() == _innerContainer && !_items.contains(item)) {
        _items.pushBack(item);
        requestRefreshView();
    }
}

void ListView::removeChild(Node* child, bool cleanup) {
    const KeepAlive self(this);  // the item's handlers may drop the list's last other reference
    auto* item = dynamic_cast<Widget*>(child);
    const ssize_t index = item ? _items.getIndex(item) : -1;
    if (index >= 0) {
        if (_curSelectedIndex == index) {
            _curSelectedIndex = -1;
        } else if (_curSelectedIndex > index) {
            --_curSelectedIndex;
        }
        // Keep the item alive until it has left the container.
        item->retain();
        _items.erase(index);
        ScrollView::removeChild(child, cleanup);
        item->release();
        requestRefreshView();
        return;
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    const KeepAlive self(this);
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _items.clear();
    _curSelectedIndex = -1;
    requestRefreshView();
}

void ListView::setItemModel(Widget* model) {
    holdNode(_model, model,
             "ListView::setItemModel: the model holds the list (an ancestor, or a node that reaches it through its children, user objects, stencils or sprites); refused");
}

// A default item is the list's own copy of its model, a part of its look.
Widget* ListView::defaultItem() const {
    Widget* item = _model ? _model->clone() : nullptr;
    asPart(item);
    return item;
}

void ListView::pushBackDefaultItem() {
    if (Widget* item = defaultItem()) pushBackCustomItem(item);
}

void ListView::insertDefaultItem(ssize_t index) {
    if (Widget* item = defaultItem()) insertCustomItem(item, index);
}

void ListView::pushBackCustomItem(Widget* item) {
    if (!item) return;
    addChild(item);
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    if (!item || item->getParent() || index < 0) return;
    index = std::min(index, _items.size());
    const KeepAlive self(this), kept(item);
    ScrollView::addChild(item, item->getLocalZOrder(), item->getName());
    if (item->getParent() != _innerContainer) return;
    _items.insert(index, item);
    if (_curSelectedIndex >= index) ++_curSelectedIndex;
    requestRefreshView();
}

void ListView::removeLastItem() {
    removeItem(_items.size() - 1);
}

void ListView::removeItem(ssize_t index) {
    if (Widget* item = getItem(index)) removeChild(item, true);
}

void ListView::removeAllItems() {
    removeAllChildren();
}

Widget* ListView::getItem(ssize_t index) const {
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const {
    return item ? _items.getIndex(item) : -1;
}

void ListView::setGravity(Gravity gravity) {
    _gravity = gravity;
    requestRefreshView();
}

void ListView::setItemsMargin(float margin) {
    _itemsMargin = margin;
    requestRefreshView();
}

// ---------------------------------------------------------------------------------------------
// Stacking

void ListView::remedyLayoutParameter(Widget* item) {
    if (!item) return;
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(
        item->getLayoutParameter(static_cast<int>(LayoutParameter::Type::LINEAR)));
    if (!parameter) {
        parameter = LinearLayoutParameter::create();
        if (!parameter) return;
        item->setLayoutParameter(parameter);
    }
    using G = LinearLayoutParameter::LinearGravity;
    const bool horizontal = _direction == Direction::HORIZONTAL;
    G gravity = G::NONE;
    if (!horizontal) {
        if (_gravity == Gravity::LEFT) gravity = G::LEFT;
        if (_gravity == Gravity::RIGHT) gravity = G::RIGHT;
        if (_gravity == Gravity::CENTER_HORIZONTAL) gravity = G::CENTER_HORIZONTAL;
    } else {
        if (_gravity == Gravity::TOP) gravity = G::TOP;
        if (_gravity == Gravity::BOTTOM) gravity = G::BOTTOM;
        if (_gravity == Gravity::CENTER_VERTICAL) gravity = G::CENTER_VERTICAL;
    }
    parameter->setGravity(gravity);
    if (_items.getIndex(item) <= 0) {
        parameter->setMargin(Margin::ZERO);
    } else if (horizontal) {
        parameter->setMargin(Margin(_itemsMargin, 0, 0, 0));
    } else {
        parameter->setMargin(Margin(0, _itemsMargin, 0, 0));
    }
}

void ListView::updateInnerContainerSize() {
    const bool horizontal = _direction == Direction::HORIZONTAL;
    float length = 0;
    for (Widget* item : _items) {
        const Size& size = item->getContentSize();
        length += horizontal ? size.width * item->getScaleX() : size.height * item->getScaleY();
    }
    if (_items.size() > 1) length += _itemsMargin * static_cast<float>(_items.size() - 1);
    setInnerContainerSize(horizontal ? Size(length, _contentSize.height) : Size(_contentSize.width, length));
}

void ListView::refreshView() {
    ssize_t i = 0;
    for (Widget* item : _items) {
        item->setLocalZOrder(static_cast<int>(i++));
        remedyLayoutParameter(item);
    }
    updateInnerContainerSize();
    if (_innerContainer) _innerContainer->forceDoLayout();
    _refreshViewDirty = false;
}

void ListView::doLayout() {
    if (_refreshViewDirty) refreshView();
    ScrollView::doLayout();
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    requestRefreshView();
}

void ListView::innerChildrenInView(size_t count, size_t* first, size_t* last) const {
    // Only a clipped list shows nothing beyond its bounds; only a stacked one has its children in
    // the order of their places (its items, given z orders by index, and nothing else).
    if (!_innerContainer || !isClippingEnabled() || _refreshViewDirty || count == 0) return;
    if (_direction != Direction::VERTICAL && _direction != Direction::HORIZONTAL) return;
    const Vector<Node*>& children = static_cast<const Layout*>(_innerContainer)->getChildren();
    if (count != static_cast<size_t>(children.size()) || count != static_cast<size_t>(_items.size())) return;
    if (children.front() != _items.front() || children.back() != _items.back()) return;
    const Rect view = viewInInnerContainer();
    const auto begin = children.begin(), end = children.end();
    Vector<Node*>::const_iterator from, to;
    if (_direction == Direction::HORIZONTAL) {
        from = std::partition_point(begin, end, [&](Node* n) { return n->getBoundingBox().getMaxX() < view.getMinX(); });
        to = std::partition_point(from, end, [&](Node* n) { return n->getBoundingBox().getMinX() <= view.getMaxX(); });
    } else {
        // Down from the top.
        from = std::partition_point(begin, end, [&](Node* n) { return n->getBoundingBox().getMinY() > view.getMaxY(); });
        to = std::partition_point(from, end, [&](Node* n) { return n->getBoundingBox().getMaxY() >= view.getMinY(); });
    }
    *first = static_cast<size_t>(from - begin);
    *last = static_cast<size_t>(to - begin);
}

// ---------------------------------------------------------------------------------------------
// Selection

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The selection callbacks may let go of the list.
    retain();
    ScrollView::interceptTouchEvent(event, sender, touch);
    switch (event) {
    case TouchEventType::BEGAN: {
        // The item is the sender or the ancestor of it that sits in the container.
        Node* node = sender;
        while (node && node->getParent() != _innerContainer) node = node->getParent();
        auto* item = dynamic_cast<Widget*>(node);
        _pressedIndex = item ? _items.getIndex(item) : -1;
        // A touch that stops a gliding list only stops it.
        if (_touchCaughtMotion) _pressedIndex = -1;
        // The frame that brings the press counts from the one before it: the hold starts after it.
        _pressHeld = -1;
        _selectingTouch = false;
        break;
    }
    case TouchEventType::MOVED:
        // A touch that became a scroll selects nothing (more).
        if (_touchScrolled) {
            _pressedIndex = -1;
            _selectingTouch = false;
        }
        break;
    default:
        // A quick tap is a press and a release at once; a cancelled touch presses nothing more.
        if (event == TouchEventType::ENDED && _pressedIndex >= 0) startSelection();
        _pressedIndex = -1;
        if (_selectingTouch) {
            _selectingTouch = false;
            selectedItemEvent(TouchEventType::ENDED);
        }
        break;
    }
    release();
}

void ListView::update(float dt) {
    const KeepAlive self(this);
    ScrollView::update(dt);
    if (_pressedIndex >= 0 && _dragging && !_touchScrolled) {
        _pressHeld = _pressHeld < 0 ? 0 : _pressHeld + dt;
        if (_pressHeld >= kPressDelay) startSelection();
    }
}

void ListView::startSelection() {
    const ssize_t index = _pressedIndex;
    _pressedIndex = -1;
    // The item may have gone while the touch was held.
    if (index >= _items.size()) return;
    _curSelectedIndex = index;
    _selectingTouch = true;
    selectedItemEvent(TouchEventType::BEGAN);
}

void ListView::selectedItemEvent(TouchEventType event) {
    if (!_listViewEventCallback) return;
    retain();
    _listViewEventCallback(this, event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START
                                                                : EventType::ON_SELECTED_ITEM_END);
    release();
}

// ---------------------------------------------------------------------------------------------
// Copies

Widget* ListView::createCloneInstance() {
    return ListView::create();
}

void ListView::copySpecialProperties(Widget* model) {
    ScrollView::copySpecialProperties(model);
    auto* list = dynamic_cast<ListView*>(model);
    if (!list) return;
    setItemModel(list->_model);
    setItemsMargin(list->_itemsMargin);
    setGravity(list->_gravity);
    _listViewEventCallback = list->_listViewEventCallback;
}

void ListView::copyClonedWidgetChildren(Widget* model) {
    auto* list = dynamic_cast<ListView*>(model);
    if (!list) return;
    Vector<Widget*> items = list->_items;
    for (Widget* item : items) pushBackCustomItem(item->clone());
}

} // namespace ui
} // namespace tavik2d
