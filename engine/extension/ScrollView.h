// The extension scroll view: a view over a container node that touches drag, glide and zoom.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/ui/LayoutClipping.h"
#include "engine/ui/ScrollMotion.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/CreateFunc.h"

#include <string>

namespace tavik2d {
namespace extension {

class ScrollView;

// Told when a scroll view's content moves or zooms.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

// Shows the part of its container that lies inside its view size; touches drag the container.
// The offset is the container's position; the minimum offset shows the container's far end.
// Drags, glides and bounces move as every scrolling view's do (see ui::ScrollMotion): a bounceable
// view lets a drag pull the container out past its range against a growing resistance and
// springs it back on release; a flick leaves it gliding until it slows to a stop. The delegate
// hears every step.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    enum class Direction : int {
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    TV_CREATE_FUNC(ScrollView)
    // A null container gets an empty layer.
    static ScrollView* create(Size size, Node* container = nullptr);
    ScrollView();
    ~ScrollView() override;

    bool init() override;
    virtual bool initWithViewSize(Size size, Node* container = nullptr);

    // Animated moves take a short fixed time; the delegate hears each step.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float dt);
    // Clamped to the minimum and maximum scale; zooms around the view's centre.
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float dt);
    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();
    // Whether any part of the node, in the container, shows in the view.
    bool isNodeVisible(Node* node);
    // Pause and resume the container and everything under it.
    using Layer::pause;
    using Layer::resume;
    void pause(Ref* sender);
    void resume(Ref* sender);
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);
    Node* getContainer();
    // Replaces the container (a null one is refused); the offset starts at zero. The view itself,
    // an ancestor or a scroll view whose containers lead back to this view is refused (logged).
    void setContainer(Node* container);
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() { return _delegate; }
    // A delegate that is also a Ref is retained while it serves, so replacing the object that
    // owns it (a view's user object, say) cannot leave the view pointing at freed memory.
    void setDelegate(ScrollViewDelegate* delegate);
    // Brings the offset back inside the container's range after its size changed.
    void updateInset();
    // While clipping, only what lies inside the view's rectangle draws.
    bool isClippingToBounds() { return _clippingToBounds; }
    void setClippingToBounds(bool clippingToBounds) { _clippingToBounds = clippingToBounds; }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Layer::visit;
    // Whether every ancestor is visible.
    bool hasVisibleParents() const;

    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    // The view's picture is its container's.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The zoom tween: key "zoomScale".
    void updateTweenAction(float value, const std::string& key) override;

private:
    bool acceptsContainer(Node* container) const;

protected:
    void relocateContainer(bool animated);
    void notifyScroll();
    void syncMotion();
    // Steps the motion every frame while it moves.
    void keepMoving();
    void stopMotion();
    void stepMotion(float dt);
    void applyMotion(const ui::ScrollMotion::Step& step);

    Node* _container = nullptr;  // a child, held (see Node::holdNode)
    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    Size _viewSize;
    float _minScale = 1;
    float _maxScale = 1;
    bool _dragging = false;
    bool _touchMoved = false;
    bool _touchCaughtMotion = false;  // the touch under way stopped a moving container
    bool _bounceable = true;
    bool _clippingToBounds = true;
    Vec2 _touchPoint;
    ui::ScrollMotion _motion;
    ui::LayoutClipping _clipping;
};

} // namespace extension
} // namespace tavik2d
