// The page view: pages side by side, turning between them over time or by dragging.
#include "engine/ui/PageView.h"

#include "engine/base/Log.h"
#include "engine/events/Touch.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {
namespace ui {

namespace {

constexpr float kChildFocusCancelOffset = 5.0f;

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
    addPage(page);
}

void PageView::addPage(Layout* page) {
    if (!page || _pages.contains(page)) return;
    if (page->getParent()) {
        log("PageView::addPage: the page already has a parent");
        return;
    }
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
    Layout::removeAllChildrenWithCleanup(cleanup);
    _pages.clear();
    _curPageIdx = 0;
    _offset = 0;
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
    if (_pages.empty()) {
        _curPageIdx = 0;
        return;
    }
    _curPageIdx = std::max<ssize_t>(0, std::min(index, _pages.size() - 1));
    _offset = 0;
    _turning = false;
    updatePagePositions();
}

void PageView::scrollToPage(ssize_t idx) {
    if (_pages.empty()) return;
    startTurning(std::max<ssize_t>(0, std::min(idx, _pages.size() - 1)));
}

// The target becomes the current page at once; the offset that keeps the pages where they are
// then runs down to 0.
void PageView::startTurning(ssize_t target) {
    const float extent = pageExtent();
    const float step = _direction == Direction::HORIZONTAL ? extent : -extent;
    _offset += static_cast<float>(target - _curPageIdx) * step;
    _curPageIdx = target;
    updatePagePositions();
    if (_offset == 0) {
        _turning = false;
        if (_eventCallback) {
            retain();
            _eventCallback(this, EventType::TURNING);
            release();
        }
        return;
    }
    _turning = true;
    _turnFrom = _offset;
    _turnElapsed = 0;
    scheduleUpdate();
}

void PageView::update(float dt) {
    Layout::update(dt);
    if (!_turning) return;
    _turnElapsed += dt;
    const float progress = std::min(1.0f, _turnElapsed / _turnDuration);
    _offset = _turnFrom * (1.0f - progress);
    if (progress >= 1.0f) {
        _offset = 0;
        _turning = false;
    }
    updatePagePositions();
    if (!_turning && _eventCallback) {
        retain();
        _eventCallback(this, EventType::TURNING);
        release();
    }
}

void PageView::dragBy(const Vec2& delta) {
    const float extent = pageExtent();
    _offset += _direction == Direction::HORIZONTAL ? delta.x : delta.y;
    _offset = std::max(-extent, std::min(extent, _offset));
    updatePagePositions();
}

void PageView::releaseDrag() {
    _dragging = false;
    const float threshold = _usingCustomScrollThreshold ? _customScrollThreshold : pageExtent() / 2.0f;
    // Dragging left (or up, for vertical pages) brings the next page in.
    const float towardsNext = _direction == Direction::HORIZONTAL ? -_offset : _offset;
    ssize_t target = _curPageIdx;
    if (towardsNext > threshold && _curPageIdx + 1 < _pages.size()) ++target;
    if (towardsNext < -threshold && _curPageIdx > 0) --target;
    startTurning(target);
}

bool PageView::onTouchBegan(Touch* touch, Event* event) {
    const bool pass = Layout::onTouchBegan(touch, event);
    if (pass) {
        _dragging = true;
        _turning = false;
    }
    return pass;
}

void PageView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    if (_dragging && touch) dragBy(touch->getDelta());
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    if (_dragging) releaseDrag();
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    if (_dragging) releaseDrag();
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (!touch) return;
    switch (event) {
    case TouchEventType::BEGAN:
        _dragging = true;
        _turning = false;
        break;
    case TouchEventType::MOVED: {
        const Vec2 travel = touch->getLocation() - touch->getStartLocation();
        if (std::hypot(travel.x, travel.y) > kChildFocusCancelOffset) {
            if (sender) sender->setHighlighted(false);
            if (_dragging) dragBy(touch->getDelta());
        }
        break;
    }
    default:
        if (_dragging) releaseDrag();
        break;
    }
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
