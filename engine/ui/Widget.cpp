// The widget: states, touch handling, percent sizes and positions, copies and focus.
#include "engine/ui/Widget.h"

#include "engine/2d/Camera.h"
#include "engine/base/RetainedSlot.h"
#include "engine/events/InputSpace.h"
#include "engine/2d/Sprite.h"
#include "engine/ui/Scale9Sprite.h"

#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutComponent.h"
#include "engine/ui/LayoutParameter.h"

namespace tavik2d {
namespace ui {

// Handles what widgets have in common: press states, touches, sizes and positions given outright
// or as fractions of the parent, copies and focus. A touch accepted by onTouchBegan turns on the
// highlight, goes up the parent widgets through interceptTouchEvent and then reaches the widget's
// own callbacks; later moves and the end are judged by that highlight. Sizes go through
// setContentSize, which keeps the requested size in _customSize, applies the one that counts and
// lets onSizeChanged carry the change to the children. Subclasses add their drawing by overriding
// methods such as initRenderer, getVirtualRendererSize and copySpecialProperties. The focused
// widget is a single static pointer shared by all widgets.
Widget* Widget::_focusedWidget = nullptr;
bool Widget::_dpadNavigationEnabled = false;

namespace {

// The size percentages and positions are measured against: the parent's content size.
Size parentSizeOf(const Node* node) {
    const Node* parent = node ? node->getParent() : nullptr;
    // A node without a parent measures against 0x0, for which ratio gives 0.
    return parent ? parent->getContentSize() : Size();
}

// A part of 50 in a whole of 200 gives 0.25. A whole of 0 or less gives 0 in place of a division
// by zero.
float ratio(float part, float whole) {
    return whole > 0 ? part / whole : 0.0f;
}

} // namespace

Ref* Widget::createInstance() {
    return create();
}

Widget::Widget() {
    // Focus events hold the widgets they name.
    if (!EventFocus::countedWidget) EventFocus::countedWidget = [](Widget* widget) -> Ref* { return widget; };
}

Widget::~Widget() {
    // The shared pointer holds no reference, so it must not outlive the widget it names.
    if (_focusedWidget == this) _focusedWidget = nullptr;
    if (_touchListener) {
        // The listener's callbacks capture this widget as a bare pointer, so it must be
        // unregistered before the widget is gone.
        if (eventDispatcher()) eventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    // Gives back the references setLayoutParameter took, one for each type.
    for (auto& entry : _layoutParameters) entry.second->release();
    _layoutParameters.clear();
}

bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    // A widget's colour and opacity reach what it draws, as a sprite's do: its parts (images,
    // labels, backgrounds) and the children it holds.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    // The renderers have to exist before the next calls, which reach the overridden press-state
    // and size methods that work on them.
    initRenderer();
    setBright(true);
    ignoreContentAdaptWithSize(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

// ---------------------------------------------------------------------------------------------
// States

void Widget::setEnabled(bool enabled) {
    // Sets the flag that the touch handling reads, here and in child widgets. The look is left
    // alone; setBright changes that.
    _enabled = enabled;
}

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        // setBrightStyle skips a style that is already set, so the style is reset first to make
        // sure the normal look is applied again after the disabled one.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

// Runs the look change once per change of style. Subclasses draw the states in the two methods
// called here.
void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) return;
    // Recorded even when the widget is not bright and shows its disabled look, because
    // onTouchEnded reads the flag to tell a click from a cancelled touch.
    _highlight = highlight;
    if (_bright) {
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

// Follows widget parents and stops at the first parent that is no widget, so a disabled widget
// beyond a plain node has no effect. isAncestorsVisible, by contrast, walks through nodes of every
// kind.
bool Widget::isAncestorsEnabled() const {
    for (Widget* w = getWidgetParent(); w; w = w->getWidgetParent())
        if (!w->isEnabled()) return false;
    return true;
}

bool Widget::isAncestorsVisible() const {
    for (Node* n = _parent; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Touches

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        if (!_touchListener) {
            // The flag goes back to off, so a later call is not taken for no change and can try
            // again.
            _touchEnabled = false;
            return;
        }
        // The widget's own reference, given back when touches are switched off or the widget is
        // destroyed.
        _touchListener->retain();
        // A choice made through setSwallowTouches while no listener existed is kept in the member
        // and applied here.
        _touchListener->setSwallowTouches(_swallowTouches);
        // The callbacks call the member functions through this, so overrides such as the text
        // field's are the ones that run.
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        if (eventDispatcher()) eventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else if (_touchListener) {
        if (eventDispatcher()) eventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow) {
    _swallowTouches = swallow;
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const {
    // While there is a listener its setting is the one that counts.
    return _touchListener ? _touchListener->isSwallowTouches() : _swallowTouches;
}

// Turns the point into the widget's own space as seen by the camera and tests it against the
// content size. The local point is handed out even when it lies outside; p stays untouched if the
// conversion fails.
bool Widget::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    Vec2 local;
    if (!input::pointThrough(camera, this, pt, &local)) return false;
    if (p) *p = Vec3(local.x, local.y, 0.0f);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local);
}

// The widget and the clipping layouts above it are tested with the same camera, so a hit seen by
// one camera is not combined with clipping seen by another. A null camera is passed on when the
// node given is not one.
bool Widget::hitTestUnderTap(const Vec2& pt) const {
    return input::forEachCamera(this, [&](const Node* seeing) {
        const auto* camera = dynamic_cast<const Camera*>(seeing);
        return hitTest(pt, camera, nullptr) && clippingParentsContain(pt, camera);
    });
}

Vec2 Widget::pointUnderTap(const Vec2& pt) const {
    return input::toNodeSpace(this, pt);
}

// Each clipping layout among the ancestors must contain the point, including those with plain
// nodes in between. Without this a widget scrolled out of its layout's visible part would still
// take touches.
bool Widget::clippingParentsContain(const Vec2& pt, const Camera* camera) const {
    for (Node* n = _parent; n; n = n->getParent()) {
        auto* layout = dynamic_cast<Layout*>(n);
        if (layout && layout->isClippingEnabled() && !layout->hitTest(pt, camera, nullptr)) return false;
    }
    return true;
}

bool Widget::isClippingParentContainsPoint(const Vec2& pt) {
    return input::forEachCamera(this, [&](const Node* seeing) {
        return clippingParentsContain(pt, dynamic_cast<const Camera*>(seeing));
    });
}

bool Widget::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    if (!touch) return false;
    bool hit = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible()) {
        // Recorded only for a widget that can be touched now; a hidden or disabled one keeps the
        // place of its last attempt.
        _touchBeganPosition = touch->getLocation();
        hit = hitTestUnderTap(_touchBeganPosition);
    }
    if (!hit) return false;
    // The callbacks may remove the widget from its parent: keep it until they return.
    retain();
    setHighlighted(true);
    // The parents hear of the touch before the widget's own callbacks do, and the sender stays
    // this widget all the way up.
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    release();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    if (!touch) return;
    retain();
    _touchMovePosition = touch->getLocation();
    // The highlight follows the finger: sliding off the widget drops it and sliding back restores
    // it, which later decides between a click and a cancel.
    setHighlighted(hitTestUnderTap(_touchMovePosition));
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
    release();
}

void Widget::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    if (!touch) return;
    retain();
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after the parents were told and before the highlight is cleared. A parent that drops
    // the highlight while it handles the touch thus turns the click into a cancel, and reading it
    // one line later would give false each time.
    const bool inside = _highlight;
    setHighlighted(false);
    if (inside) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
    release();
}

void Widget::onTouchCancelled(Touch* touch, Event* event) {
    (void)event;
    retain();
    // A cancel may come without a touch. The highlight and the widget's own callbacks are then
    // still settled, and just the report to the parents is left out.
    setHighlighted(false);
    if (touch && _propagateTouchEvents) propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    cancelUpEvent();
    release();
}

// The default hands the event on, so it climbs until a subclass keeps it or the parent is no
// widget.
void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(event, sender, touch);
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(event, sender, touch);
}

// Both kinds of callback are served, the second with the event as a plain number. The touch
// handlers hold a reference around this call, since a callback may remove the widget.
void Widget::pushDownEvent() {
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::BEGAN);
    if (_ccEventCallback) _ccEventCallback(this, static_cast<int>(TouchEventType::BEGAN));
}

void Widget::moveEvent() {
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::MOVED);
    if (_ccEventCallback) _ccEventCallback(this, static_cast<int>(TouchEventType::MOVED));
}

void Widget::releaseUpEvent() {
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::ENDED);
    // The click is reported from here alone, so it needs a touch that ended with the highlight on.
    // It comes after the ENDED report.
    if (_clickEventListener) _clickEventListener(this);
    if (_ccEventCallback) _ccEventCallback(this, static_cast<int>(TouchEventType::ENDED));
}

void Widget::cancelUpEvent() {
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::CANCELED);
    if (_ccEventCallback) _ccEventCallback(this, static_cast<int>(TouchEventType::CANCELED));
}

// ---------------------------------------------------------------------------------------------
// Geometry

Widget* Widget::getWidgetParent() const {
    return dynamic_cast<Widget*>(_parent);
}

void Widget::setParent(Node* parent) {
    ProtectedNode::setParent(parent);
    // Percentages mean nothing until there is a parent, so they are worked out on joining one.
    // Widgets under a layout component are left to it, and leaving a parent changes nothing.
    if (parent && !_usingLayoutComponent &&
        (_sizeType == SizeType::PERCENT || _positionType == PositionType::PERCENT))
        updateSizeAndPosition();
}

void Widget::setPosition(float x, float y) {
    if (!_usingLayoutComponent && _parent && _positionType == PositionType::ABSOLUTE) {
        const Size parentSize = parentSizeOf(this);
        // Keeps the fraction in step with an absolute position: x = 50 in a parent 200 wide is
        // stored as 0.25. With the PERCENT type the given fraction stays as it is.
        _positionPercent = Vec2(ratio(x, parentSize.width), ratio(y, parentSize.height));
    }
    ProtectedNode::setPosition(x, y);
}

void Widget::setContentSize(const Size& contentSize) {
    ProtectedNode::setContentSize(contentSize);
    // The requested size is remembered even when the next line replaces it with the renderer's, so
    // that ignoreContentAdaptWithSize(false) can bring it back.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize) ProtectedNode::setContentSize(getVirtualRendererSize());
    if (!_usingLayoutComponent && _parent && _sizeType == SizeType::ABSOLUTE) {
        const Size parentSize = parentSizeOf(this);
        // The fraction is taken from the requested size and not from the renderer's: a custom
        // width of 100 in a parent of 400 gives 0.25.
        _sizePercent = Vec2(ratio(_customSize.width, parentSize.width), ratio(_customSize.height, parentSize.height));
    }
    // Comes last, as overrides read the final _contentSize to fit what they draw.
    onSizeChanged();
}

void Widget::onSizeChanged() {
    // Children with percent sizes or layout components follow the new size.
    Vector<Node*> children = _children;
    // The loop runs over a copy of the list, so a child added or removed during the layout does
    // not disturb it. A child that is a widget with a layout component gets both updates.
    for (Node* child : children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition();
        if (auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME)))
            component->refreshLayout();
    }
}

void Widget::setSizePercent(const Vec2& percent) {
    _sizePercent = percent;
    if (_usingLayoutComponent || !_parent) return;
    const Size parentSize = parentSizeOf(this);
    const Size size(parentSize.width * percent.x, parentSize.height * percent.y);
    setContentSize(size);
    // Under the ABSOLUTE type setContentSize works the fraction out again, and in a parent of
    // width 0 it would turn 0.5 into 0. Setting it once more keeps what the caller gave.
    _sizePercent = percent;
}

const Vec2& Widget::getSizePercent() {
    return _sizePercent;
}

// Nothing is resized here; the new type counts from the next size update, such as a change of the
// parent's size.
void Widget::setSizeType(SizeType type) {
    _sizeType = type;
}

void Widget::setPositionPercent(const Vec2& percent) {
    _positionPercent = percent;
    if (_usingLayoutComponent || !_parent) return;
    const Size parentSize = parentSizeOf(this);
    // Goes to the base class, because the widget's own setPosition could replace the fraction with
    // one worked out from the result.
    ProtectedNode::setPosition(parentSize.width * percent.x, parentSize.height * percent.y);
}

const Vec2& Widget::getPositionPercent() {
    return _positionPercent;
}

void Widget::setPositionType(PositionType type) {
    _positionType = type;
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    // With _unifySize set the flag is not changed at all; the custom size is simply applied again.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) return;
    _ignoreSize = ignore;
    // Applies the choice at once. With a custom size of 200x50 and a renderer of 80x20, ignoring
    // gives 80x20 and switching it off returns to 200x50.
    setContentSize(_customSize);
}

void Widget::updateSizeAndPosition() {
    if (!_parent) return;
    updateSizeAndPosition(parentSizeOf(this));
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    if (_sizeType == SizeType::PERCENT) {
        // A fraction of 0.5 in a parent 400 wide gives 200. The other branch goes the opposite
        // way: the size stays and its fraction is renewed for the new parent size.
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(size);
    } else {
        setContentSize(_customSize);
        // Worked out again from the size passed in, which need not be the parent's own content
        // size that setContentSize measures against.
        _sizePercent = Vec2(ratio(_customSize.width, parentSize.width), ratio(_customSize.height, parentSize.height));
    }
    if (_positionType == PositionType::PERCENT) {
        ProtectedNode::setPosition(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
    } else {
        _positionPercent = Vec2(ratio(_position.x, parentSize.width), ratio(_position.y, parentSize.height));
    }
}

// In the parent's space, with scale but without rotation: at x = 100 with the anchor at 0.5, a
// width of 80 and a scale of 2, the left edge is at 20 and the right one at 180.
float Widget::getLeftBoundary() const {
    return _position.x - _anchorPoint.x * _contentSize.width * _scaleX;
}

float Widget::getBottomBoundary() const {
    return _position.y - _anchorPoint.y * _contentSize.height * _scaleY;
}

float Widget::getRightBoundary() const {
    return getLeftBoundary() + _contentSize.width * _scaleX;
}

float Widget::getTopBoundary() const {
    return getBottomBoundary() + _contentSize.height * _scaleY;
}

Vec2 Widget::getWorldPosition() const {
    return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

void Widget::setFlippedX(bool flippedX) {
    _flippedX = flippedX;
    updateFlippedState();
}

void Widget::setFlippedY(bool flippedY) {
    _flippedY = flippedY;
    updateFlippedState();
}

namespace {

// Flips plain and nine-part sprites and leaves other nodes, such as labels, as they are. It sets
// the state and does not toggle it, so it may run repeatedly.
void flipRenderer(Node* node, bool flippedX, bool flippedY) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        sprite->setFlippedX(flippedX);
        sprite->setFlippedY(flippedY);
    } else if (auto* nine = dynamic_cast<Scale9Sprite*>(node)) {
        nine->setFlippedX(flippedX);
        nine->setFlippedY(flippedY);
    }
}

} // namespace

void Widget::updateFlippedState() {
    for (Node* child : getProtectedChildren()) flipRenderer(child, _flippedX, _flippedY);
}

void Widget::addProtectedChild(Node* child, int localZOrder, int tag) {
    const KeepAlive self(this), kept(child);  // the child's enter handlers may let go of either
    ProtectedNode::addProtectedChild(child, localZOrder, tag);
    // A part added after the flip has to catch up with it. The parent is checked because the child
    // may already have been removed again while it was being added.
    if (child && child->getParent() == this && (_flippedX || _flippedY)) flipRenderer(child, _flippedX, _flippedY);
}

void Widget::onEnter() {
    // Settles size and position before the base class enters, as the parent may have changed size
    // while the widget was out of the scene.
    if (!_usingLayoutComponent) updateSizeAndPosition();
    ProtectedNode::onEnter();
}

// ---------------------------------------------------------------------------------------------
// Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) return;
    const int type = static_cast<int>(parameter->getLayoutType());
    LayoutParameter*& slot = _layoutParameters[type];
    if (slot != parameter) {
        // Retained before the old one is released, and the same object set twice is left alone, so
        // the slot does not lose its reference.
        parameter->retain();
        if (slot) slot->release();
        slot = parameter;
    }
    // One parameter is kept per type, and the last one set becomes the current one. Setting
    // another type does not discard the earlier.
    _layoutParameterType = type;
}

LayoutParameter* Widget::getLayoutParameter() const {
    return getLayoutParameter(_layoutParameterType);
}

LayoutParameter* Widget::getLayoutParameter(int type) const {
    auto found = _layoutParameters.find(type);
    // Looks the type up with find, so asking for a type that was not set gives null and adds no
    // empty slot, which the destructor would then try to release.
    return found == _layoutParameters.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------------------------
// Copies

Widget* Widget::clone() {
    // createCloneInstance picks the class, copyProperties brings the state, and the children come
    // last, when the copy already has its size to measure them against.
    Widget* copy = createCloneInstance();
    if (!copy) return nullptr;
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

Widget* Widget::createCloneInstance() {
    return Widget::create();
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    if (!model) return;
    Vector<Node*> children = model->getChildren();
    // Children that are not widgets are left out of the copy. The protected parts are not copied
    // here either; the new instance made its own in initRenderer.
    for (Node* child : children)
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone()) addChild(copy);
        }
}

// Works on an existing widget as well as a fresh one. The order matters: the size flags go in
// first, then the size, then what the subclass adds.
void Widget::copyProperties(Widget* model) {
    if (!model || model == this) return;
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Assigned directly, since ignoreContentAdaptWithSize would lay the widget out before the rest
    // of the state has arrived.
    _ignoreSize = model->_ignoreSize;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    // The base version leaves the fraction copied one line earlier untouched.
    ProtectedNode::setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    _ccEventCallback = model->_ccEventCallback;
    _unifySize = model->_unifySize;
    _propagateTouchEvents = model->_propagateTouchEvents;
    setSwallowTouches(model->isSwallowTouches());
    _callbackName = model->_callbackName;
    _callbackType = model->_callbackType;
    _focusEnabled = model->_focusEnabled;
    _usingLayoutComponent = model->_usingLayoutComponent;
    // Passes the requested size and not the shown one, so an ignoring copy remembers the same
    // custom size as its model. It needs _ignoreSize and _unifySize in place, as they decide what
    // is applied.
    setContentSize(model->_customSize);
    copySpecialProperties(model);
    for (auto& entry : model->_layoutParameters)
        if (LayoutParameter* copy = entry.second->clone()) setLayoutParameter(copy);
    // Each setLayoutParameter in the loop made its own type the current one, so the model's choice
    // is restored at the end.
    _layoutParameterType = model->_layoutParameterType;
}

// ---------------------------------------------------------------------------------------------
// Focus

void Widget::setFocused(bool focus) {
    _focused = focus;
    if (focus) {
        _focusedWidget = this;
    } else if (_focusedWidget == this) {
        // A widget that gives up its focus clears the shared pointer only if it is the one named
        // there, so it cannot take the focus from another.
        _focusedWidget = nullptr;
    }
}

Widget* Widget::getCurrentFocusedWidget() const {
    return _focusedWidget;
}

void Widget::enableDpadNavigation(bool enable) {
    _dpadNavigationEnabled = enable;
}

// Asking again while already focused does nothing, so no second focus event goes out.
void Widget::requestFocus() {
    if (this == _focusedWidget) return;
    dispatchFocusEvent(_focusedWidget, this);
}

// Brings both widgets' flags and the shared pointer up to date. dispatchFocusEvent calls it on
// each of the two with the same arguments, so running it twice has to leave the same state.
void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
    if (widgetLostFocus) widgetLostFocus->setFocused(false);
    if (widgetGetFocus) widgetGetFocus->setFocused(true);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    // A widget that does not hold the focus cannot lose it: the one that does loses it.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused()) widgetLoseFocus = _focusedWidget;
    if (widgetGetFocus == widgetLoseFocus) return;
    // Both widgets are told, so an override in either one hears of the change. Either may be null,
    // as when nothing had the focus before.
    if (widgetGetFocus) widgetGetFocus->onFocusChange(widgetLoseFocus, widgetGetFocus);
    if (widgetLoseFocus) widgetLoseFocus->onFocusChange(widgetLoseFocus, widgetGetFocus);
    if (eventDispatcher()) {
        // Sent after the flags have changed, so listeners already see the new focus.
        eventDispatcher()->dispatchAndRelease(new EventFocus(widgetLoseFocus, widgetGetFocus));
    }
}

// The search is left to layouts: first the parent, if it is one, then the current widget itself.
// Without a layout to ask, or when this widget has no focus and current is no layout, the focus
// stays where it is.
Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (!isFocused() && !dynamic_cast<Layout*>(current)) return current;
    if (auto* layout = dynamic_cast<Layout*>(_parent)) return layout->findNextFocusedWidget(direction, current);
    if (auto* currentLayout = dynamic_cast<Layout*>(current)) return currentLayout->findNextFocusedWidget(direction, current);
    return current;
}

} // namespace ui
} // namespace tavik2d
