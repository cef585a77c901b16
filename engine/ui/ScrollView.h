// The scroll view: a layout that shows part of a larger inner container and moves it.
#pragma once

#include "engine/base/Color.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollMotion.h"

namespace tavik2d {
class LayerColor;
}

#include <functional>

namespace tavik2d {
namespace ui {

// Children go into the inner container, a layout at least as large as the view whose position
// (its lower-left corner in the view) is what scrolling changes. At rest the container stays
// within the view's bounds: at the top its upper edge meets the view's upper edge (y = view
// height - inner height), at the bottom y = 0, at the left x = 0, at the right x = view width -
// inner width. Jumps move it at once; scrolls move it over the given time, frame by frame, while
// the view runs. Dragging a touch moves it along the view's direction (see ScrollMotion): with
// bounce a drag pulls it out past an edge against a growing resistance and it springs back on
// release; with inertia a flick leaves it gliding on until it slows to a stop. While the
// container is larger than the view, scroll bars along the right and bottom edges show which part
// of it is in view; with auto-hide they show only while the container moves and for the
// auto-hide time after.
//
// Events: CONTAINER_MOVED and SCROLLING whenever the container moves, SCROLL_TO_<edge> when it
// comes to an edge from inside, BOUNCE_<edge> when it starts to spring back from beyond one, and
// AUTOSCROLL_ENDED when a timed scroll, a glide or a spring comes to rest.
class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        CONTAINER_MOVED,
        AUTOSCROLL_ENDED,
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(ScrollView)
    static Ref* createInstance();

    ScrollView();
    ~ScrollView() override;
    bool init() override;

    // Replaces the scroll-event callback.
    virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }

    Layout* getInnerContainer() const { return _innerContainer; }
    // Never smaller than the view.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Kept within the view's bounds; stops any motion.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    // --- Moving the container -----------------------------------------------------------------
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    // 0 shows the top (left), 100 the bottom (right).
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    // Over timeInSec seconds; attenuated moves slow down towards the end.
    void scrollToBottom(float timeInSec, bool attenuated);
    void scrollToTop(float timeInSec, bool attenuated);
    void scrollToLeft(float timeInSec, bool attenuated);
    void scrollToRight(float timeInSec, bool attenuated);
    void scrollToTopLeft(float timeInSec, bool attenuated);
    void scrollToTopRight(float timeInSec, bool attenuated);
    void scrollToBottomLeft(float timeInSec, bool attenuated);
    void scrollToBottomRight(float timeInSec, bool attenuated);
    void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);
    bool isAutoScrolling() const { return _motion.isTimedMove(); }
    // A touch holds the container, or it glides, springs back or scrolls over time.
    bool isScrolling() const { return _dragging || _motion.isMoving(); }

    // --- Behaviour and scroll bar state ----------------------------------------------------------
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void setScrollBarEnabled(bool enabled) { _scrollBarEnabled = enabled; }
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarPositionFromCorner(const Vec2& position);
    void setScrollBarPositionFromCornerForVertical(const Vec2& position) { _scrollBarPositionVertical = position; }
    Vec2 getScrollBarPositionFromCornerForVertical() const { return _scrollBarPositionVertical; }
    void setScrollBarPositionFromCornerForHorizontal(const Vec2& position) { _scrollBarPositionHorizontal = position; }
    Vec2 getScrollBarPositionFromCornerForHorizontal() const { return _scrollBarPositionHorizontal; }
    void setScrollBarWidth(float width) { _scrollBarWidth = width; }
    float getScrollBarWidth() const { return _scrollBarWidth; }
    void setScrollBarColor(const Color3B& color) { _scrollBarColor = color; }
    const Color3B& getScrollBarColor() const { return _scrollBarColor; }
    void setScrollBarOpacity(uint8_t opacity) { _scrollBarOpacity = opacity; }
    uint8_t getScrollBarOpacity() const { return _scrollBarOpacity; }
    void setScrollBarAutoHideEnabled(bool enabled) { _scrollBarAutoHideEnabled = enabled; }
    bool isScrollBarAutoHideEnabled() const { return _scrollBarAutoHideEnabled; }
    void setScrollBarAutoHideTime(float seconds) { _scrollBarAutoHideTime = seconds; }
    float getScrollBarAutoHideTime() const { return _scrollBarAutoHideTime; }

    // --- Children live in the inner container --------------------------------------------------
    using Layout::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    using Layout::getChildByName;
    Node* getChildByName(const std::string& name) const override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    // A child's drag scrolls the view, so buttons inside can be dragged over.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    void update(float dt) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Layout::visit;
    Widget* createCloneInstance() override;

protected:
    class InnerContainer;

    void onSizeChanged() override;
    void copySpecialProperties(Widget* model) override;
    // The lowest container position (bottom, left) and the highest allowed, per axis.
    Vec2 minPosition() const;
    Vec2 maxPosition() const;
    Vec2 clampPosition(const Vec2& position) const;
    // Moves the container to the (clamped) position at once, stopping any motion, and reports it.
    void moveInnerContainerTo(const Vec2& position);
    void startAutoScroll(const Vec2& destination, float timeInSec, bool attenuated);
    // Hands the motion the view's range, axes and settings.
    void syncMotion();
    // Puts the container where a step of the motion took it and sends that step's events.
    void applyMotion(const ScrollMotion::Step& step);
    void placeContainer(const Vec2& position, unsigned reachedEdges);
    void dispatchScrollEvent(EventType event);

    // One touch's life on the view, from itself or handed up by a child: a press takes hold of
    // the container; moves drag it once the touch has travelled far enough from where it began
    // (at once for a touch on the view itself); the release lets it glide.
    void touchPressed(Touch* touch);
    void touchMoved(Touch* touch, bool fromChild);
    void touchReleased(Touch* touch, bool cancelled);
    // Which of the inner container's (sorted) children can show: [*first, *last) of count, left
    // as they are when every child may.
    virtual void innerChildrenInView(size_t /*count*/, size_t* /*first*/, size_t* /*last*/) const {}
    // The view's rectangle in the inner container's space.
    Rect viewInInnerContainer() const;
    // Places, sizes and shows the scroll bars for the container's position.
    void updateScrollBars();

    Layout* _innerContainer = nullptr;  // a child of the view
    Direction _direction = Direction::VERTICAL;
    ccScrollViewCallback _eventCallback;

    ScrollMotion _motion;
    bool _dragging = false;          // a touch holds the container
    bool _touchScrolled = false;     // the touch has moved the container: it is a scroll, not a press
    bool _touchCaughtMotion = false; // the touch stopped a moving container

    bool _bounceEnabled = false;
    bool _inertiaScrollEnabled = true;
    bool _scrollBarEnabled = true;
    Vec2 _scrollBarPositionVertical = Vec2(20.0f, 20.0f);
    Vec2 _scrollBarPositionHorizontal = Vec2(20.0f, 20.0f);
    float _scrollBarWidth = 4.0f;
    Color3B _scrollBarColor = Color3B(52, 65, 87);
    uint8_t _scrollBarOpacity = 102;
    bool _scrollBarAutoHideEnabled = true;
    float _scrollBarAutoHideTime = 0.2f;
    LayerColor* _scrollBars[2] = {};  // vertical, horizontal: retained protected children
    Vec2 _scrollBarsShownFor;         // the container position they last showed
    bool _scrollBarsSeen = false;     // a first position was taken (it wakes nothing)
    float _scrollBarsIdle = 1e9f;     // seconds since the container last moved
};

} // namespace ui
} // namespace tavik2d
