// The page view: pages side by side, turning between them over time or by dragging.
#include "engine/ui/PageView.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/events/InputSpace.h"
#include "engine/events/Touch.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {
namespace ui {

namespace {

// How far a touch on a child must travel before it drags the pages instead of pressing the child.
constexpr float kChildFocusCancelOffset = 5.0f;
// A release at this speed (points a second) towards a neighbouring page turns to it, however
// short the drag was.
constexpr float kFlickSpeed = 400.0f;
// The longest a turn takes (one that starts from rest).
constexpr float kTurnSeconds = 0.3f;

} // namespace

Ref* PageView::createInstance() {
    return create();
}

PageView::PageView() = default;
PageView::~PageView() = default;

bool PageView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pages

void PageView::addWidgetToPage(Widget* widget, ssize_t pageIdx, bool forceCreate) {
    if (!widget || pageIdx < 0) return;
    if (pageIdx < _pages.size()) {
        _pages.at(pageIdx)->addChild(widget);
        return;
    }
    if (!forceCreate) return;
    if (pageIdx > _pages.size())
        log("PageView::addWidgetToPage: page %d does not exist; the widget goes to a new page %d",
            static_cast<int>(pageIdx), static_cast<int>(_pages.size()));
    Layout* page = Layout::create();
    if (!page) return;
    page->addChild(widget);
    // A page the view makes is a part of its look.
    asPart(page);
    addPage(page);
}

void PageView::addPage(Layout* page) {
    if (!page || _pages.contains(page)) return;
    if (page->getParent()) {
        log("PageView::addPage: the page already has a parent");
        return;
    }
    // The page's enter handlers may drop the view's last other reference, or the page's.
    const KeepAlive self(this), kept(page);
    // A page the view cannot adopt (itself, an ancestor) is no page: sizing it would size the view.
    Layout::addChild(page);
    if (page->getParent() != this) return;
    _pages.pushBack(page);
    page->setContentSize(_contentSize);
    updatePagePositions();
}

void PageView::insertPage(Layout* page, int idx) {
    if (idx < 0 || !page || _pages.contains(page)) return;
    if (idx >= _pages.size()) {
        addPage(page);
        return;
    }
    if (page->getParent()) {
        log("PageView::insertPage: the page already has a parent");
        return;
    }
    const KeepAlive self(this), kept(page);
    Layout::addChild(page);
    if (page->getParent() != this) return;
    _pages.insert(idx, page);
    page->setContentSize(_contentSize);
    updatePagePositions();
}

void PageView::removePage(Layout* page) {
    if (page && _pages.contains(page)) removeChild(page, true);
}

void PageView::removePageAtIndex(ssize_t index) {
    removePage(getPage(index));
}

void PageView::removeAllPages() {
    Vector<Layout*> pages = _pages;
    for (Layout* page : pages) removeChild(page, true);
}

void PageView::removeChild(Node* child, bool cleanup) {
    const KeepAlive self(this);  // the page's handlers may drop the view's last other reference
    auto* page = dynamic_cast<Layout*>(child);
    if (page && _pages.contains(page)) {
        page->retain();
        _pages.eraseObject(page);
        Layout::removeChild(child, cleanup);
        page->release();
        _curPageIdx = std::max<ssize_t>(0, std::min(_curPageIdx, _pages.size() - 1));
        updatePagePositions();
        return;
    }
    Layout::removeChild(child, cleanup);
}

void PageView::removeAllChildrenWithCleanup(bool cleanup) {
    const KeepAlive self(this);
    Layout::removeAllChildrenWithCleanup(cleanup);
    _pages.clear();
    _curPageIdx = 0;
    _offset = 0;
    _motion.stop();
}

Layout* PageView::getPage(ssize_t index) const {
    return _pages.at(index);
}

// ---------------------------------------------------------------------------------------------
// Positions and turning

float PageView::pageExtent() const {
    return _direction == Direction::HORIZONTAL ? _contentSize.width : _contentSize.height;
}

void PageView::updatePagePositions() {
    const float extent = pageExtent();
    ssize_t i = 0;
    for (Layout* page : _pages) {
        const float shift = static_cast<float>(i++ - _curPageIdx) * extent;
        const Vec2 anchor = page->getAnchorPoint();
        const Size& size = page->getContentSize();
        const Vec2 corner = _direction == Direction::HORIZONTAL ? Vec2(shift + _offset, 0.0f)
                                                                : Vec2(0.0f, -shift + _offset);
        page->setPosition(corner.x + anchor.x * size.width, corner.y + anchor.y * size.height);
    }
}

void PageView::setDirection(Direction direction) {
    _direction = direction;
    updatePagePositions();
}

void PageView::setCurPageIndex(ssize_t index) {
    _motion.stop();
    if (_pages.empty()) {
        _curPageIdx = 0;
        return;
    }
    _curPageIdx = std::max<ssize_t>(0, std::min(index, _pages.size() - 1));
    _offset = 0;
    updatePagePositions();
}

void PageView::scrollToPage(ssize_t idx) {
    if (_pages.empty()) return;
    startTurning(std::max<ssize_t>(0, std::min(idx, _pages.size() - 1)), 0, true);
}

// The target becomes the current page at once; the offset that keeps the pages where they are
// then runs down to 0.
void PageView::startTurning(ssize_t target, float speed, bool asked) {
    const float extent = pageExtent();
    const float step = _direction == Direction::HORIZONTAL ? extent : -extent;
    if (target != _curPageIdx || asked) _turnToReport = true;
    _offset += static_cast<float>(target - _curPageIdx) * step;
    if (!std::isfinite(_offset)) _offset = 0;
    _curPageIdx = target;
    updatePagePositions();
    _motion.glideTo(Vec2(_offset, 0), Vec2::ZERO, speed, kTurnSeconds);
    if (!_motion.isMoving()) {
        _offset = 0;
        updatePagePositions();
        finishTurning();
        return;
    }
    scheduleUpdate();
}

void PageView::finishTurning() {
    if (!_turnToReport) return;
    _turnToReport = false;
    if (_eventCallback) {
        retain();
        _eventCallback(this, EventType::TURNING);
        release();
    }
}

void PageView::update(float dt) {
    const KeepAlive self(this);  // the node's update handler may drop the view's last other reference
    Layout::update(dt);
    if (!(_motion.isMoving() || _motion.isDragging())) return;
    const ScrollMotion::Step step = _motion.step(Vec2(_offset, 0), dt);
    if (step.moved) {
        _offset = step.position.x;
        updatePagePositions();
    }
    if (step.stopped) finishTurning();
}

void PageView::syncMotion() {
    const float extent = pageExtent();
    const bool previous = _curPageIdx > 0, next = _curPageIdx + 1 < _pages.size();
    // Horizontal pages: a positive offset brings the previous page in; vertical: the next one.
    const bool horizontal = _direction == Direction::HORIZONTAL;
    const float high = (horizontal ? previous : next) ? extent : 0.0f;
    const float low = (horizontal ? next : previous) ? -extent : 0.0f;
    _motion.setRange(Vec2(low, 0), Vec2(high, 0));
    _motion.setAxes(true, false);
    _motion.setStretch(Vec2(extent, 0));
}

void PageView::touchPressed(Touch* touch) {
    _dragging = true;
    _touchScrolled = false;
    syncMotion();
    _motion.beginDrag(touch ? touch->getTime() : 0);
    scheduleUpdate();
}

void PageView::touchMoved(Touch* touch, bool fromChild) {
    if (!_dragging || !touch) return;
    // The pages follow the finger as the view shows them: in the view's own space.
    const input::TouchInNode seen(touch, this, Rect(0, 0, _contentSize.width, _contentSize.height));
    if (!_touchScrolled) {
        const Vec2 travel = seen.travel();
        if (fromChild && !(std::hypot(travel.x, travel.y) > kChildFocusCancelOffset)) return;
        _touchScrolled = true;
    }
    const Vec2 delta = seen.delta();
    syncMotion();
    const ScrollMotion::Step step =
        _motion.dragBy(Vec2(_offset, 0), Vec2(_direction == Direction::HORIZONTAL ? delta.x : delta.y, 0), touch->getTime());
    if (!step.moved) return;
    _offset = step.position.x;
    updatePagePositions();
}

void PageView::touchReleased(Touch* touch, bool cancelled) {
    if (!_dragging) return;
    _dragging = false;
    syncMotion();
    if (cancelled) {
        _motion.cancelDrag(Vec2(_offset, 0));
    } else {
        _motion.endDrag(Vec2(_offset, 0), touch ? touch->getTime() : 0);
    }
    const float speed = _motion.releaseVelocity().x;
    const float threshold = _usingCustomScrollThreshold ? _customScrollThreshold : pageExtent() / 2.0f;
    // Dragging left (or up, for vertical pages) brings the next page in.
    const bool horizontal = _direction == Direction::HORIZONTAL;
    const float towardsNext = horizontal ? -_offset : _offset;
    const float speedTowardsNext = horizontal ? -speed : speed;
    // A flick turns to the page it was thrown towards, once it has gone that way at all.
    const bool flickNext = speedTowardsNext >= kFlickSpeed && towardsNext > kChildFocusCancelOffset;
    const bool flickPrevious = speedTowardsNext <= -kFlickSpeed && towardsNext < -kChildFocusCancelOffset;
    ssize_t target = _curPageIdx;
    if ((towardsNext > threshold || flickNext) && _curPageIdx + 1 < _pages.size()) ++target;
    else if ((towardsNext < -threshold || flickPrevious) && _curPageIdx > 0) --target;
    // The pages leave at the release's speed when it carries them the right way.
    const float stepToTarget = static_cast<float>(target - _curPageIdx) * (horizontal ? pageExtent() : -pageExtent());
    const float towardsRest = -(_offset + stepToTarget);
    const float leaving = (towardsRest > 0) == (speed > 0) ? std::fabs(speed) : 0.0f;
    startTurning(target, leaving, false);
}

bool PageView::onTouchBegan(Touch* touch, Event* event) {
    const bool pass = Layout::onTouchBegan(touch, event);
    if (pass) touchPressed(touch);
    return pass;
}

void PageView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    touchMoved(touch, false);
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    touchReleased(touch, false);
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    touchReleased(touch, true);
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (!touch) return;
    retain();
    switch (event) {
    case TouchEventType::BEGAN:
        touchPressed(touch);
        break;
    case TouchEventType::MOVED:
        touchMoved(touch, true);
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

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    for (Layout* page : _pages) page->setContentSize(_contentSize);
    updatePagePositions();
}

void PageView::doLayout() {
    Layout::doLayout();
    updatePagePositions();
}

// ---------------------------------------------------------------------------------------------
// Copies

Widget* PageView::createCloneInstance() {
    return PageView::create();
}

void PageView::copySpecialProperties(Widget* model) {
    Layout::copySpecialProperties(model);
    auto* view = dynamic_cast<PageView*>(model);
    if (!view) return;
    setDirection(view->_direction);
    setCustomScrollThreshold(view->_customScrollThreshold);
    setUsingCustomScrollThreshold(view->_usingCustomScrollThreshold);
    _eventCallback = view->_eventCallback;
}

void PageView::copyClonedWidgetChildren(Widget* model) {
    auto* view = dynamic_cast<PageView*>(model);
    if (!view) return;
    Vector<Layout*> pages = view->_pages;
    for (Layout* page : pages)
        if (auto* copy = dynamic_cast<Layout*>(page->clone())) addPage(copy);
    setCurPageIndex(view->_curPageIdx);
}

} // namespace ui
} // namespace tavik2d
