// The GL view's geometry and touch input.
#include "engine/platform/GLView.h"

#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

// Keeps the mapping between window pixels and design coordinates, and turns the window system's
// touch input into dispatched events. A new frame size or design resolution is turned into scales
// and a viewport rect, which the visible-area queries, the viewport setter and the touch
// conversion then read. A touch takes an index when it begins, keeps it through its moves, and
// gives it up when it ends or is cancelled. No GL call is made here: viewport and scissor are only
// recorded, for a derived view to apply.
GLContextAttrs GLView::s_glContextAttrs;

// Touches still in flight are dropped without an ended or cancelled event. Free slots hold null,
// hence safeRelease.
GLView::~GLView() {
    for (Touch* touch : _touches) safeRelease(touch);
}

// Shared by all views and read when a surface format is built, so a change does not reach a window
// or context that already exists.
void GLView::setGLContextAttrs(GLContextAttrs& attrs) {
    s_glContextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return s_glContextAttrs;
}

void GLView::end() {
    _closed = true;
}

// ---------------------------------------------------------------------------------------------
// Geometry

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    if (_resolutionPolicy == ResolutionPolicy::UNKNOWN) {
        // Until a design resolution is chosen, one design point is one frame pixel: the design
        // follows the frame, and the director draws the new one whole.
        _designResolutionSize = _screenSize;
        _scaleX = _scaleY = 1;
        _viewPortRect = Rect(0, 0, width, height);
        Stage* stage = Stage::getIfAny();
        if (stage && stage->getOpenGLView() == this) stage->setWinSize(_designResolutionSize);
    } else {
        updateDesignResolutionSize();
    }
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    // Written so that NaN, which compares false with everything, is refused too.
    // A policy is one of the five known ones: a script's number outside them is no policy.
    const int policy = static_cast<int>(resolutionPolicy);
    // The upper bound relies on FIXED_WIDTH being the last policy before UNKNOWN in the enum. A
    // refused call leaves the former size and policy in force.
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)) || policy < 0 ||
        policy > static_cast<int>(ResolutionPolicy::FIXED_WIDTH)) {
        log("GLView::setDesignResolutionSize: the size must be positive and finite and the policy known");
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    // With a side still missing there is nothing to divide by. The policy and design size stay
    // stored, and the next setFrameSize fits them.
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0)
        return;
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    // For a 480 x 320 design in an 800 x 600 frame the raw scales are 1.667 and 1.875: NO_BORDER
    // takes 1.875 for both, SHOW_ALL 1.667.
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // Overwrites the stored design width, which is harmless on a later refit because this
        // policy derives it from the height alone. 800 / 1.875 = 426.67 becomes 427, so rounding
        // up leaves no uncovered strip at the edge.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    case ResolutionPolicy::EXACT_FIT:
    case ResolutionPolicy::UNKNOWN:
        break;
    }
    float viewPortW = _designResolutionSize.width * _scaleX;
    float viewPortH = _designResolutionSize.height * _scaleY;
    // Centres the design in the frame. The origin is negative where the design overflows: under
    // NO_BORDER, 480 x 320 in 800 x 600 gives a 900 x 600 rect at x = -50.
    _viewPortRect = Rect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW, viewPortH);

    Stage* stage = Stage::get();
    // Runs after the switch, so the stage gets the adjusted size, such as 427 x 320, and only from
    // the view it is showing.
    if (stage->getOpenGLView() == this) stage->setWinSize(_designResolutionSize);
}

Size GLView::getVisibleSize() const {
    // Only NO_BORDER cuts the design off: 800 / 1.875 leaves 426.67 of 480 points visible,
    // starting at (480 - 426.67) / 2 = 26.67.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    return Rect(getVisibleOrigin(), getVisibleSize());
}

ViewGLCalls& viewGLCalls() {
    // Created on first use with null pointers, so callers test each one before calling it.
    static ViewGLCalls calls;
    return calls;
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    // Stored in frame pixels, whereas setScissorInPoints keeps its rect in design points.
    _currentViewport = Rect(x * _scaleX + _viewPortRect.origin.x, y * _scaleY + _viewPortRect.origin.y,
                            w * _scaleX, h * _scaleY);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    _scissorRect = Rect(x, y, w, h);
}

// ---------------------------------------------------------------------------------------------
// Touches

float GLView::toDesignX(float x) const {
    // Undoes the zoom first, then the viewport offset, then the scale. With zoom 2, offset -50 and
    // scale 1.875, window x 800 becomes 400, then 450, then design x 240.
    return (x / _frameZoomFactor - _viewPortRect.origin.x) / _scaleX;
}

float GLView::toDesignY(float y) const {
    // The same offset serves y down, because the viewport is centred and its top and bottom
    // margins are equal.
    return (y / _frameZoomFactor - _viewPortRect.origin.y) / _scaleY;
}

namespace {

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
    // When every id in a call was ignored, no event goes out.
    if (touches.empty()) return;
    auto* event = new EventTouch();
    event->setEventCode(code);
    event->setTouches(touches);
    Stage::get()->getEventDispatcher()->dispatchAndRelease(event);
}

} // namespace

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    // Sized once and never resized, so an index stored in _touchIdToIndex stays valid.
    if (_touches.empty()) _touches.assign(EventTouch::MAX_TOUCHES, nullptr);
    std::vector<Touch*> began;
    for (int i = 0; i < num; ++i) {
        if (_touchIdToIndex.count(ids[i])) continue;  // already in flight
        auto free = std::find(_touches.begin(), _touches.end(), nullptr);
        if (free == _touches.end()) {
            log("GLView: more than %d touches at once, touch ignored", EventTouch::MAX_TOUCHES);
            continue;
        }
        // The lowest free slot is the touch's index, so indices are reused once touches end.
        int index = static_cast<int>(free - _touches.begin());
        auto* touch = new Touch();
        touch->setTouchInfo(index, toDesignX(xs[i]), toDesignY(ys[i]));
        touch->setTime(_touchEventTime);
        *free = touch;
        _touchIdToIndex[ids[i]] = index;
        began.push_back(touch);
    }
    dispatchTouches(EventTouch::EventCode::BEGAN, began);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    std::vector<Touch*> moved;
    for (int i = 0; i < num; ++i) {
        auto it = _touchIdToIndex.find(ids[i]);
        if (it == _touchIdToIndex.end()) continue;
        Touch* touch = _touches[static_cast<size_t>(it->second)];
        touch->setTouchInfo(it->second, toDesignX(xs[i]), toDesignY(ys[i]));
        touch->setTime(_touchEventTime);
        moved.push_back(touch);
    }
    dispatchTouches(EventTouch::EventCode::MOVED, moved);
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]) {
    std::vector<Touch*> ended;
    for (int i = 0; i < num; ++i) {
        auto it = _touchIdToIndex.find(ids[i]);
        if (it == _touchIdToIndex.end()) continue;
        Touch* touch = _touches[static_cast<size_t>(it->second)];
        touch->setTouchInfo(it->second, toDesignX(xs[i]), toDesignY(ys[i]));
        touch->setTime(_touchEventTime);
        ended.push_back(touch);
        // Slot and id are freed before dispatch, so a handler no longer sees this touch in
        // getAllTouches and a new touch may take its index. The release waits until after dispatch
        // because the event still refers to the object.
        _touches[static_cast<size_t>(it->second)] = nullptr;
        _touchIdToIndex.erase(it);
    }
    dispatchTouches(static_cast<EventTouch::EventCode>(eventCode), ended);
    // The view held each touch while it was in flight.
    for (Touch* touch : ended) touch->release();
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

std::vector<Touch*> GLView::getAllTouches() const {
    std::vector<Touch*> touches;
    for (Touch* touch : _touches)
        if (touch) touches.push_back(touch);
    return touches;
}

} // namespace tavik2d
