// The scroll view: inner-container bounds, jumps, timed scrolls, drags, glides and bounces.
#include "engine/ui/ScrollView.h"

#include "engine/2d/Layer.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/events/InputSpace.h"
#include "engine/events/Touch.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {
namespace ui {

namespace {

// How far a touch on a child must travel before it drags the view instead of pressing the child.
constexpr float kChildFocusCancelOffset = 5.0f;

} // namespace

// A layout that lets its view say which of its children can show, so that a long list visits
// only the few in view.
class ScrollView::InnerContainer : public Layout {
public:
    TV_CREATE_FUNC(InnerContainer)

protected:
    // The view is looked up through the parent at call time; if the parent is not a ScrollView the
    // cast gives null, and first and last keep the values the caller put in.
    void childrenInView(size_t count, size_t* first, size_t* last) const override {
        if (auto* view = dynamic_cast<const ScrollView*>(getParent())) view->innerChildrenInView(count, first, last);
    }
};

Ref* ScrollView::createInstance() {
    return create();
}

ScrollView::ScrollView() {
    // Made here, not in init, so a view made without init still has its container.
    _innerContainer = InnerContainer::create();
    // The qualified call matters: ScrollView's own addChild hands children to the container, so an
    // unqualified call would try to add the container to itself.
    if (_innerContainer) Layout::addChild(asPart(_innerContainer), 1, 1);
}

ScrollView::~ScrollView() {
    // Balances the reference that updateScrollBars takes when it makes a bar. A bar that was never
    // needed is still null here.
    for (LayerColor*& bar : _scrollBars) safeRelease(bar);
}

bool ScrollView::init() {
    if (!Layout::init()) return false;
    // Clipping hides the part of the container that lies outside the view; touch has to be on for
    // a drag that starts on the view itself.
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Children

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    // Without a container the child is not added anywhere.
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (_innerContainer) _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    // Empties the container but leaves the container itself, which is a real child of the view, in
    // place.
    if (_innerContainer) _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

Vector<Node*>& ScrollView::getChildren() {
    // Callers get the container's list and can change it directly. The view's own list, which
    // holds the container, is returned only when there is no container.
    return _innerContainer ? _innerContainer->getChildren() : _children;
}

const Vector<Node*>& ScrollView::getChildren() const {
    // The cast to const picks the const overload of getChildren.
    return _innerContainer ? static_cast<const Layout*>(_innerContainer)->getChildren() : _children;
}

ssize_t ScrollView::getChildrenCount() const {
    return _innerContainer ? _innerContainer->getChildrenCount() : 0;
}

Node* ScrollView::getChildByTag(int tag) const {
    return _innerContainer ? _innerContainer->getChildByTag(tag) : nullptr;
}

Node* ScrollView::getChildByName(const std::string& name) const {
    return _innerContainer ? _innerContainer->getChildByName(name) : nullptr;
}

void ScrollView::setLayoutType(Type type) {
    if (_innerContainer) _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const {
    return _innerContainer ? _innerContainer->getLayoutType() : Type::ABSOLUTE;
}

void ScrollView::doLayout() {
    if (!_doLayoutDirty) return;
    // The view arranges nothing itself: its dirty flag only decides when the container is made to
    // lay out its children.
    if (_innerContainer) _innerContainer->forceDoLayout();
    _doLayoutDirty = false;
}

// ---------------------------------------------------------------------------------------------
// The container's size and position

void ScrollView::setDirection(Direction direction) {
    // Only stored here; syncMotion passes it on before the next drag, release or frame of motion.
    _direction = direction;
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    if (!_innerContainer) return;
    const Size& inner = _innerContainer->getContentSize();
    // The container grows with the view but never shrinks here. A view resized to 500 high with a
    // container of 400 makes it 500 at y = 0; a view of 200 leaves it at 400, at y = -200. The
    // position is set directly, so no scroll event is sent.
    _innerContainer->setContentSize(Size(std::max(inner.width, _contentSize.width),
                                         std::max(inner.height, _contentSize.height)));
    // The content's top-left corner shows.
    _innerContainer->setPosition(0.0f, _contentSize.height - _innerContainer->getContentSize().height);
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!_innerContainer) return;
    // Size and position are copied before the resize, because the old top edge is worked out from
    // them afterwards.
    const Size old = _innerContainer->getContentSize();
    const Vec2 position = _innerContainer->getPosition();
    if (!std::isfinite(size.width) || !std::isfinite(size.height))
        log("ScrollView::setInnerContainerSize: a size that is not a number counts as the view's");
    // std::max keeps a NaN first argument: the view's size goes first.
    const Size fitted(std::max(_contentSize.width, std::isfinite(size.width) ? size.width : 0.0f),
                      std::max(_contentSize.height, std::isfinite(size.height) ? size.height : 0.0f));
    _innerContainer->setContentSize(fitted);
    // The content's top edge stays where it was.
    const float top = position.y + old.height;
    // The clamp reads the container's new size, so the resize must come first. In a view 300 high,
    // a container of 600 at y = -300 has its top at 300; grown to 1000 it goes to y = -700 and
    // still shows its top. Shrunk from 600 to 400 while at y = 0, it would go to 200 and is held
    // at 0.
    _innerContainer->setPosition(clampPosition(Vec2(position.x, top - fitted.height)));
}

const Size& ScrollView::getInnerContainerSize() const {
    // The function returns a reference, so the fallback has to outlive the call.
    static const Size none;
    return _innerContainer ? _innerContainer->getContentSize() : none;
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    moveInnerContainerTo(position);
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    static const Vec2 none;
    return _innerContainer ? _innerContainer->getPosition() : none;
}

Vec2 ScrollView::minPosition() const {
    const Size inner = getInnerContainerSize();
    // A view 300 high over a container of 1000 gives -700. The cap at 0 keeps the low end from
    // passing maxPosition, so a container no larger than the view has nowhere to scroll.
    return Vec2(std::min(0.0f, _contentSize.width - inner.width), std::min(0.0f, _contentSize.height - inner.height));
}

Vec2 ScrollView::maxPosition() const {
    return Vec2(0.0f, 0.0f);
}

Vec2 ScrollView::clampPosition(const Vec2& position) const {
    const Vec2 low = minPosition(), high = maxPosition();
    // The order of the arguments decides what a NaN does: std::min keeps its first argument when
    // the comparison fails, so a NaN coordinate ends up at the high end instead of reaching the
    // container.
    return Vec2(std::max(low.x, std::min(high.x, position.x)), std::max(low.y, std::min(high.y, position.y)));
}

Rect ScrollView::viewInInnerContainer() const {
    if (!_innerContainer) return Rect();
    // All four corners are transformed and boxed, so the result still covers the view if the
    // container is scaled or rotated; under rotation the box is larger than what shows. For a
    // plain container at (0, -700) the rectangle starts at (0, 700).
    const Mat4& toContainer = _innerContainer->getParentToNodeTransform();
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    const Vec2 corners[4] = {Vec2(0, 0), Vec2(_contentSize.width, 0), Vec2(0, _contentSize.height),
                             Vec2(_contentSize.width, _contentSize.height)};
    for (int i = 0; i < 4; ++i) {
        Vec3 point(corners[i].x, corners[i].y, 0);
        toContainer.transformPoint(&point);
        // The first corner sets the extremes; starting from the zeros above would wrongly stretch
        // the box to the origin.
        minX = i ? std::min(minX, point.x) : point.x;
        maxX = i ? std::max(maxX, point.x) : point.x;
        minY = i ? std::min(minY, point.y) : point.y;
        maxY = i ? std::max(maxY, point.y) : point.y;
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void ScrollView::moveInnerContainerTo(const Vec2& position) {
    if (!_innerContainer) return;
    // Stopped before the comparison below, so a jump to the current position still ends a glide or
    // a timed scroll. It does so without an AUTOSCROLL_ENDED event.
    _motion.stop();
    const Vec2 target = clampPosition(position);
    // Copied, since the edges reached are judged from where the container stood before the move.
    const Vec2 old = _innerContainer->getPosition();
    if (target.x == old.x && target.y == old.y) return;
    placeContainer(target, ScrollMotion::reachedEdges(old, target, minPosition(), maxPosition()));
}

void ScrollView::placeContainer(const Vec2& position, unsigned reached) {
    if (!_innerContainer) return;
    // The callbacks may let go of the view: keep it until the last one returns.
    retain();
    // Not clamped here, because drags with bounce and springs place the container beyond its
    // range. It is moved before the first event, so callbacks read the new position.
    _innerContainer->setPosition(position);
    dispatchScrollEvent(EventType::CONTAINER_MOVED);
    // The y axis points up, so the lowest y shows the top of the content. On x it is the other way
    // round: the highest x, 0, shows the left side.
    if (reached & ScrollMotion::LOW_Y) dispatchScrollEvent(EventType::SCROLL_TO_TOP);
    if (reached & ScrollMotion::HIGH_Y) dispatchScrollEvent(EventType::SCROLL_TO_BOTTOM);
    if (reached & ScrollMotion::HIGH_X) dispatchScrollEvent(EventType::SCROLL_TO_LEFT);
    if (reached & ScrollMotion::LOW_X) dispatchScrollEvent(EventType::SCROLL_TO_RIGHT);
    dispatchScrollEvent(EventType::SCROLLING);
    release();
}

void ScrollView::dispatchScrollEvent(EventType event) {
    // Calling an empty std::function throws, hence the test.
    if (_eventCallback) _eventCallback(this, event);
}

void ScrollView::syncMotion() {
    // The setters of the view only store their values, and its sizes can change between frames.
    // This therefore runs before each drag, release, timed move or frame step, so that the motion
    // never works with an old range.
    _motion.setRange(minPosition(), maxPosition());
    _motion.setAxes(_direction == Direction::HORIZONTAL || _direction == Direction::BOTH,
                    _direction == Direction::VERTICAL || _direction == Direction::BOTH);
    _motion.setBounceEnabled(_bounceEnabled);
    _motion.setInertiaEnabled(_inertiaScrollEnabled);
    _motion.setStretch(Vec2(_contentSize.width, _contentSize.height));
}

void ScrollView::applyMotion(const ScrollMotion::Step& step) {
    if (!_innerContainer) return;
    // placeContainer gives up its own hold when it returns, and more events follow, so the view is
    // held across all of them.
    retain();
    // A frame in which nothing moved, such as a finger held still, sends no movement events.
    if (step.moved) placeContainer(step.position, step.reached);
    if (step.bounced & ScrollMotion::LOW_Y) dispatchScrollEvent(EventType::BOUNCE_TOP);
    if (step.bounced & ScrollMotion::HIGH_Y) dispatchScrollEvent(EventType::BOUNCE_BOTTOM);
    if (step.bounced & ScrollMotion::HIGH_X) dispatchScrollEvent(EventType::BOUNCE_LEFT);
    if (step.bounced & ScrollMotion::LOW_X) dispatchScrollEvent(EventType::BOUNCE_RIGHT);
    // Sent last, so the listener sees the container at its resting place and has already had the
    // move and edge events.
    if (step.stopped) dispatchScrollEvent(EventType::AUTOSCROLL_ENDED);
    release();
}

// ---------------------------------------------------------------------------------------------
// Jumps

void ScrollView::jumpToBottom() { moveInnerContainerTo(Vec2(getInnerContainerPosition().x, maxPosition().y)); }
// The axis that is not named keeps its current position.
void ScrollView::jumpToTop() { moveInnerContainerTo(Vec2(getInnerContainerPosition().x, minPosition().y)); }
void ScrollView::jumpToLeft() { moveInnerContainerTo(Vec2(maxPosition().x, getInnerContainerPosition().y)); }
void ScrollView::jumpToRight() { moveInnerContainerTo(Vec2(minPosition().x, getInnerContainerPosition().y)); }
void ScrollView::jumpToTopLeft() { moveInnerContainerTo(Vec2(maxPosition().x, minPosition().y)); }
// The ends of the range are themselves corners: the lowest position is the top right, the highest
// the bottom left.
void ScrollView::jumpToTopRight() { moveInnerContainerTo(minPosition()); }
void ScrollView::jumpToBottomLeft() { moveInnerContainerTo(maxPosition()); }
void ScrollView::jumpToBottomRight() { moveInnerContainerTo(Vec2(minPosition().x, maxPosition().y)); }

void ScrollView::jumpToPercentVertical(float percent) {
    // The percentage counts down from the top while y counts up, hence the inversion. With a
    // minimum of -700, 0 gives -700, 25 gives -525 and 100 gives 0; values outside 0 to 100 are
    // clamped to the nearer edge.
    moveInnerContainerTo(Vec2(getInnerContainerPosition().x, minPosition().y * (1.0f - percent / 100.0f)));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    // No inversion on x, since the left side is already at 0: with a minimum of -400, 25 gives
    // -100.
    moveInnerContainerTo(Vec2(minPosition().x * percent / 100.0f, getInnerContainerPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    const Vec2 low = minPosition();
    moveInnerContainerTo(Vec2(low.x * percent.x / 100.0f, low.y * (1.0f - percent.y / 100.0f)));
}

// ---------------------------------------------------------------------------------------------
// Timed scrolls

void ScrollView::startAutoScroll(const Vec2& destination, float timeInSec, bool attenuated) {
    const Vec2 target = clampPosition(destination);
    // Written as a negated comparison so that a NaN time also counts as an immediate jump, along
    // with zero and negative ones.
    if (!(timeInSec > 0) || !_innerContainer) {
        retain();
        moveInnerContainerTo(target);
        // Sent even if the container was already there, so a caller waiting for the end of the
        // scroll is always told.
        dispatchScrollEvent(EventType::AUTOSCROLL_ENDED);
        release();
        return;
    }
    syncMotion();
    _motion.moveTo(_innerContainer->getPosition(), target, timeInSec, attenuated);
    // The move only advances in update, so the view has to be scheduled for it.
    scheduleUpdate();
}

void ScrollView::update(float dt) {
    const KeepAlive self(this);  // the node's update handler may drop the view's last other reference
    Layout::update(dt);
    // A drag is stepped as well, because the motion tells the release speed from the drag's recent
    // frames when its events carry no times.
    if (!_innerContainer || !(_motion.isMoving() || _motion.isDragging())) return;
    syncMotion();
    applyMotion(_motion.step(_innerContainer->getPosition(), dt));
}

void ScrollView::scrollToBottom(float t, bool a) { startAutoScroll(Vec2(getInnerContainerPosition().x, maxPosition().y), t, a); }
// The timed scrolls aim at the same positions as the jumps of the same name. The axis that is not
// named is fixed at its value when the scroll starts.
void ScrollView::scrollToTop(float t, bool a) { startAutoScroll(Vec2(getInnerContainerPosition().x, minPosition().y), t, a); }
void ScrollView::scrollToLeft(float t, bool a) { startAutoScroll(Vec2(maxPosition().x, getInnerContainerPosition().y), t, a); }
void ScrollView::scrollToRight(float t, bool a) { startAutoScroll(Vec2(minPosition().x, getInnerContainerPosition().y), t, a); }
void ScrollView::scrollToTopLeft(float t, bool a) { startAutoScroll(Vec2(maxPosition().x, minPosition().y), t, a); }
void ScrollView::scrollToTopRight(float t, bool a) { startAutoScroll(minPosition(), t, a); }
void ScrollView::scrollToBottomLeft(float t, bool a) { startAutoScroll(maxPosition(), t, a); }
void ScrollView::scrollToBottomRight(float t, bool a) { startAutoScroll(Vec2(minPosition().x, maxPosition().y), t, a); }

void ScrollView::scrollToPercentVertical(float percent, float t, bool a) {
    startAutoScroll(Vec2(getInnerContainerPosition().x, minPosition().y * (1.0f - percent / 100.0f)), t, a);
}

void ScrollView::scrollToPercentHorizontal(float percent, float t, bool a) {
    startAutoScroll(Vec2(minPosition().x * percent / 100.0f, getInnerContainerPosition().y), t, a);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float t, bool a) {
    const Vec2 low = minPosition();
    startAutoScroll(Vec2(low.x * percent.x / 100.0f, low.y * (1.0f - percent.y / 100.0f)), t, a);
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Done before the base visit so that bars made, moved or hidden here are right in the same
    // frame. While the view is invisible the idle time stands still.
    if (_visible) updateScrollBars();
    Layout::visit(renderer, parentTransform, parentFlags);
}

void ScrollView::updateScrollBars() {
    if (!_innerContainer) return;
    const Vec2 position = _innerContainer->getPosition();
    // The first position is only recorded. Compared with the default (0, 0), a container that
    // starts at (0, -700) would count as moved and wake the bars.
    if (!_scrollBarsSeen) {
        _scrollBarsSeen = true;
        _scrollBarsShownFor = position;
    }
    // isScrolling keeps the bars awake while a finger holds the container without moving it.
    if (position != _scrollBarsShownFor || isScrolling()) {
        _scrollBarsShownFor = position;
        _scrollBarsIdle = 0;
    } else {
        _scrollBarsIdle += Stage::get()->getDeltaTime();
    }
    // The idle time starts out huge, so with auto-hide on the bars stay hidden until the container
    // first moves or is touched.
    const bool awake = !_scrollBarAutoHideEnabled || _scrollBarsIdle < _scrollBarAutoHideTime;
    const Size inner = _innerContainer->getContentSize();
    const bool axes[2] = {_direction == Direction::VERTICAL || _direction == Direction::BOTH,
                          _direction == Direction::HORIZONTAL || _direction == Direction::BOTH};
    for (int axis = 0; axis < 2; ++axis) {
        const bool vertical = axis == 0;
        const float view = vertical ? _contentSize.height : _contentSize.width;
        const float whole = vertical ? inner.height : inner.width;
        // These conditions also protect the arithmetic below: whole is above zero and whole - view
        // is positive, so neither division can be by zero.
        const bool shown = _scrollBarEnabled && awake && axes[axis] && whole > view && view > 0;
        // A reference to the array's slot, so that a bar created below is kept for later frames.
        LayerColor*& bar = _scrollBars[axis];
        if (!shown) {
            if (bar) bar->setVisible(false);
            continue;
        }
        if (!bar) {
            // Made on first need and then reused; afterwards it is only shown or hidden. The extra
            // reference is the one the destructor releases.
            setRetained(bar, LayerColor::create());
            if (!bar) continue;
            // Added to the view and not to the container, so the bar does not scroll with the
            // content or turn up in getChildren.
            addProtectedChild(bar, 100);
        }
        // The bar runs along a track that keeps the corner distance from both ends; its length
        // is the share of the container in view, its place the share scrolled.
        const Vec2 corner = vertical ? _scrollBarPositionVertical : _scrollBarPositionHorizontal;
        const float margin = vertical ? corner.y : corner.x;
        const float track = std::max(0.0f, view - 2 * margin);
        // With a view of 300, a container of 1000 and a margin of 20, the track is 260 and the bar
        // 78 long. Very long content would shrink it to nothing, so it keeps at least twice its
        // width, unless the track itself is shorter.
        const float length = std::max(std::min(track, _scrollBarWidth * 2), track * view / whole);
        const float scrolled = vertical ? (position.y - minPosition().y) / (whole - view) : -position.x / (whole - view);
        // The vertical share is 0 at the top, but y grows upwards, so it is inverted. In the
        // example above, the top gives 20 + 182 = 202, which puts the bar's upper end at 280, 20
        // below the view's edge; the bottom gives 20.
        const float start = margin + (track - length) * (vertical ? 1.0f - scrolled : scrolled);
        bar->setVisible(true);
        // Applied on each visit that shows the bar, which is why the colour, opacity and width
        // setters need only store their values.
        bar->setColor(_scrollBarColor);
        bar->setOpacity(_scrollBarOpacity);
        if (vertical) {
            bar->setContentSize(Size(_scrollBarWidth, length));
            // Half the width is taken off so that the bar's middle line, not its side, keeps the
            // corner distance.
            bar->setPosition(_contentSize.width - corner.x - _scrollBarWidth / 2, start);
        } else {
            bar->setContentSize(Size(length, _scrollBarWidth));
            bar->setPosition(start, corner.y - _scrollBarWidth / 2);
        }
    }
}

void ScrollView::setScrollBarPositionFromCorner(const Vec2& position) {
    _scrollBarPositionVertical = position;
    _scrollBarPositionHorizontal = position;
}

// ---------------------------------------------------------------------------------------------
// Touches

void ScrollView::touchPressed(Touch* touch) {
    _dragging = true;
    _touchScrolled = false;
    // Must be read before beginDrag, which stops the motion and so makes isMoving false.
    _touchCaughtMotion = _motion.isMoving();
    syncMotion();
    _motion.beginDrag(touch ? touch->getTime() : 0);
    // Frames are needed during the drag and for any glide or spring that follows it.
    scheduleUpdate();
}

void ScrollView::touchMoved(Touch* touch, bool fromChild) {
    // Moves without a press before them are ignored, as is a view with no scrolling direction.
    if (!_dragging || !touch || !_innerContainer || _direction == Direction::NONE) return;
    // The content follows the finger as the view shows it: in the view's own space.
    const input::TouchInNode seen(touch, this, Rect(0, 0, _contentSize.width, _contentSize.height));
    if (!_touchScrolled) {
        // A child keeps the touch as a press until it has travelled some way.
        const Vec2 travel = seen.travel();
        // The distance must exceed the limit: a travel of (3, 4) is exactly 5 and still a press.
        // Once passed, the test is not made again for this touch, so moving back does not turn the
        // scroll into a press.
        if (fromChild && !(std::hypot(travel.x, travel.y) > kChildFocusCancelOffset)) return;
        _touchScrolled = true;
    }
    syncMotion();
    applyMotion(_motion.dragBy(_innerContainer->getPosition(), seen.delta(), touch->getTime()));
}

void ScrollView::touchReleased(Touch* touch, bool cancelled) {
    // A release without a press, or a second one for the same touch, does nothing.
    if (!_dragging) return;
    // Cleared before the events go out, so a callback that asks isScrolling gets true only if the
    // container is still moving by itself.
    _dragging = false;
    if (!_innerContainer) return;
    syncMotion();
    const Vec2 at = _innerContainer->getPosition();
    // A cancelled touch leaves no glide behind, only the spring back if the container is out of
    // its range.
    applyMotion(cancelled ? _motion.cancelDrag(at) : _motion.endDrag(at, touch ? touch->getTime() : 0));
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    const bool pass = Layout::onTouchBegan(touch, event);
    // Only a touch the base class accepts takes hold of the container; later moves of a refused
    // touch find no drag to continue.
    if (pass) touchPressed(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    // False, because a touch on the view itself has no child to press and scrolls from its first
    // move.
    touchMoved(touch, false);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    touchReleased(touch, false);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    touchReleased(touch, true);
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (!touch) return;
    // The sender and the callbacks of a move may let go of the view.
    retain();
    switch (event) {
    case TouchEventType::BEGAN:
        touchPressed(touch);
        break;
    case TouchEventType::MOVED:
        touchMoved(touch, true);
        // Once the touch has become a scroll, the child must no longer look pressed.
        if (_touchScrolled && sender) sender->setHighlighted(false);
        break;
    case TouchEventType::ENDED:
        touchReleased(touch, false);
        break;
    case TouchEventType::CANCELED:
        touchReleased(touch, true);
        break;
    }
    release();
}

// ---------------------------------------------------------------------------------------------
// Copies

Widget* ScrollView::createCloneInstance() {
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(Widget* model) {
    Layout::copySpecialProperties(model);
    auto* view = dynamic_cast<ScrollView*>(model);
    // A model of another type has passed on its Layout properties above and has nothing more to
    // give.
    if (!view) return;
    // The size goes before the position, because the clamp below depends on it. The motion and
    // touch state are not copied, so the copy starts at rest.
    setInnerContainerSize(view->getInnerContainerSize());
    if (_innerContainer) _innerContainer->setPosition(clampPosition(view->getInnerContainerPosition()));
    setDirection(view->getDirection());
    setBounceEnabled(view->_bounceEnabled);
    setInertiaScrollEnabled(view->_inertiaScrollEnabled);
    // The copy reports to the same listener, but passes itself as the sender.
    _eventCallback = view->_eventCallback;
    setScrollBarEnabled(view->_scrollBarEnabled);
    _scrollBarPositionVertical = view->_scrollBarPositionVertical;
    _scrollBarPositionHorizontal = view->_scrollBarPositionHorizontal;
    setScrollBarWidth(view->_scrollBarWidth);
    setScrollBarColor(view->_scrollBarColor);
    setScrollBarOpacity(view->_scrollBarOpacity);
    setScrollBarAutoHideEnabled(view->_scrollBarAutoHideEnabled);
    setScrollBarAutoHideTime(view->_scrollBarAutoHideTime);
}

} // namespace ui
} // namespace tavik2d
