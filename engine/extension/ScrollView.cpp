// Extension scroll views: offsets, zoom, drags and glides.
#include "engine/extension/ScrollView.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/events/InputSpace.h"
#include "engine/events/Touch.h"

#include <algorithm>

namespace tavik2d {
namespace extension {

namespace {

constexpr float kAnimatedScrollDuration = 0.15f;
constexpr const char* kScrollKey = "scrollview.scroll";
constexpr const char* kZoomKey = "scrollview.zoom";
constexpr const char* kZoomTweenKey = "zoomScale";
constexpr const char* kHeldContainer =
    "ScrollView: the container holds the view (it is the view, an ancestor, or reaches the view through what it holds); refused";

} // namespace

ScrollView* ScrollView::create(Size size, Node* container) {
    return createWith<ScrollView>([&](ScrollView* v) { return v->initWithViewSize(size, container); });
}

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() {
    setDelegate(nullptr);
    releaseHeldNode(_container);
    _container = nullptr;
}

void ScrollView::setDelegate(ScrollViewDelegate* delegate) {
    if (_delegate == delegate) return;
    // A view that is its own delegate (the table view) does not retain itself.
    ScrollViewDelegate* self = dynamic_cast<ScrollViewDelegate*>(this);
    Ref* next = delegate == self ? nullptr : dynamic_cast<Ref*>(delegate);
    Ref* old = _delegate == self ? nullptr : dynamic_cast<Ref*>(_delegate);
    if (next) next->retain();
    _delegate = delegate;
    if (old) old->release();
}

bool ScrollView::init() {
    return initWithViewSize(Size(200, 200), nullptr);
}

// The container becomes a child, answers the view's content size and is the view's picture: the
// view itself, or a node that holds the view (an ancestor, a scroll view whose containers lead
// back here, a node it reaches through what it holds) would loop for ever. The view holds its
// container even once a script has taken it out of the view, so that the container cannot later
// take the view below it either (see Node::isSelfOrAncestorOf).
bool ScrollView::acceptsContainer(Node* container) const {
    if (container->isSelfOrAncestorOf(this)) {
        log("%s", kHeldContainer);
        return false;
    }
    return true;
}

bool ScrollView::initWithViewSize(Size size, Node* container) {
    if (container && !acceptsContainer(container)) return false;
    if (!Layer::init()) return false;
    if (!container) {
        // The view's own container passes the view's displayed opacity and colour on to what
        // it holds.
        container = Layer::create();
        if (!container) return false;
        container->setCascadeOpacityEnabled(true);
        container->setCascadeColorEnabled(true);
    }
    if (_container && _container->getParent() == this) removeChild(_container, true);
    if (!holdNode(_container, container, kHeldContainer)) return false;
    if (Node* parent = container->getParent()) parent->removeChild(container, false);
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2::ZERO);
    _container->setPosition(Vec2::ZERO);
    addChild(asPart(_container));
    showDisplayedThrough(_container);
    setViewSize(size);
    _minScale = _maxScale = 1.0f;
    _direction = Direction::BOTH;
    _bounceable = true;
    _clippingToBounds = true;
    setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    setTouchEnabled(true);
    return true;
}

Node* ScrollView::getContainer() {
    return _container;
}

void ScrollView::setContainer(Node* container) {
    if (!container || container == _container) return;
    if (!acceptsContainer(container)) return;
    if (_container && _container->getParent() == this) removeChild(_container, true);
    // The old container's exit handlers may have put the view below the new one meanwhile.
    if (!holdNode(_container, container, kHeldContainer)) return;
    if (Node* parent = container->getParent()) parent->removeChild(container, false);
    container->ignoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2::ZERO);
    container->setPosition(Vec2::ZERO);
    addChild(asPart(container));
    showDisplayedThrough(container);
    setViewSize(_viewSize);
}

void ScrollView::forEachPicturePart(const std::function<void(Node*)>& each) const {
    if (_container) each(_container);
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_clippingToBounds || !_visible) {
        Layer::visit(renderer, parentTransform, parentFlags);
        return;
    }
    applyNormalizedPosition();
    const Mat4 transform = parentTransform * getNodeToParentTransform();
    _clipping.visit(renderer, _globalZOrder, ui::LayoutClipping::Kind::SCISSOR, transform, _viewSize,
                    [&] { Layer::visit(renderer, parentTransform, parentFlags); });
}

void ScrollView::setViewSize(Size size) {
    _viewSize = size;
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    if (!_container) {
        Node::setContentSize(size);
        return;
    }
    _container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const {
    return _container ? _container->getContentSize() : Node::getContentSize();
}

void ScrollView::updateInset() {
    // The range follows from the container and view sizes; the offset is kept inside it.
    if (_container) relocateContainer(false);
}

Vec2 ScrollView::getContentOffset() {
    return _container ? _container->getPosition() : Vec2::ZERO;
}

void ScrollView::notifyScroll() {
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (!_container) return;
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedScrollDuration);
        return;
    }
    stopMotion();
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    notifyScroll();
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float dt) {
    if (!_container) return;
    if (!(dt > 0)) {
        setContentOffset(offset, false);
        return;
    }
    syncMotion();
    _motion.moveTo(_container->getPosition(), offset, dt, false);
    keepMoving();
}

void ScrollView::syncMotion() {
    _motion.setRange(minContainerOffset(), maxContainerOffset());
    _motion.setAxes(_direction == Direction::HORIZONTAL || _direction == Direction::BOTH,
                    _direction == Direction::VERTICAL || _direction == Direction::BOTH);
    _motion.setBounceEnabled(_bounceable);
    _motion.setStretch(Vec2(_viewSize.width, _viewSize.height));
}

// A step of the view itself, not an action on the container: it ends with the view.
void ScrollView::keepMoving() {
    if (!isScheduled(kScrollKey)) schedule([this](float dt) { stepMotion(dt); }, kScrollKey);
}

void ScrollView::stopMotion() {
    _motion.stop();
    // A drag under way still counts its frames.
    if (!_motion.isDragging()) unschedule(kScrollKey);
}

void ScrollView::stepMotion(float dt) {
    if (!_container || !(_motion.isMoving() || _motion.isDragging())) {
        unschedule(kScrollKey);
        return;
    }
    syncMotion();
    // The delegate may let go of the view.
    retain();
    const ui::ScrollMotion::Step step = _motion.step(_container->getPosition(), dt);
    applyMotion(step);
    if (step.stopped) unschedule(kScrollKey);
    release();
}

void ScrollView::applyMotion(const ui::ScrollMotion::Step& step) {
    if (!step.moved || !_container) return;
    _container->setPosition(step.position);
    notifyScroll();
}

void ScrollView::setZoomScale(float scale) {
    if (!_container) return;
    const KeepAlive self(this);  // the zoom handler may let go of the view
    scale = std::max(_minScale, std::min(scale, _maxScale));
    if (_container->getScale() == scale) return;
    // Zoom around the view's centre: the point under it stays under it.
    const Vec2 center(_viewSize.width / 2, _viewSize.height / 2);
    const Vec2 inContainer = (center - _container->getPosition()) * (1.0f / _container->getScale());
    _container->setScale(scale);
    _container->setPosition(center - inContainer * scale);
    if (_delegate) _delegate->scrollViewDidZoom(this);
    setContentOffset(_container->getPosition(), false);
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kAnimatedScrollDuration);
    } else {
        setZoomScale(scale);
    }
}

float ScrollView::getZoomScale() {
    return _container ? _container->getScale() : 1.0f;
}

void ScrollView::setZoomScaleInDuration(float s, float dt) {
    if (!_container) return;
    if (dt <= 0) {
        unschedule(kZoomKey);
        setZoomScale(s);
        return;
    }
    const float from = getZoomScale();
    float elapsed = 0;
    schedule([this, from, s, dt, elapsed](float delta) mutable {
        elapsed = std::min(elapsed + delta, dt);
        updateTweenAction(from + (s - from) * (elapsed / dt), kZoomTweenKey);
        if (elapsed >= dt) unschedule(kZoomKey);
    }, kZoomKey);
}

void ScrollView::updateTweenAction(float value, const std::string& key) {
    if (key == kZoomTweenKey) setZoomScale(value);
}

Vec2 ScrollView::maxContainerOffset() {
    return Vec2::ZERO;
}

Vec2 ScrollView::minContainerOffset() {
    if (!_container) return Vec2::ZERO;
    const Size& size = _container->getContentSize();
    const float scaleX = _container->getScaleX(), scaleY = _container->getScaleY();
    Vec2 offset(_viewSize.width - size.width * scaleX, _viewSize.height - size.height * scaleY);
    // A container smaller than the view stays where the maximum puts it.
    offset.x = std::min(offset.x, 0.0f);
    offset.y = std::min(offset.y, 0.0f);
    return offset;
}

void ScrollView::relocateContainer(bool animated) {
    if (!_container) return;
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 old = _container->getPosition();
    Vec2 offset(std::max(minOffset.x, std::min(maxOffset.x, old.x)),
                std::max(minOffset.y, std::min(maxOffset.y, old.y)));
    if (offset != old) setContentOffset(offset, animated);
}

bool ScrollView::isNodeVisible(Node* node) {
    if (!node || !_container) return false;
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    const Rect view(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    return view.intersectsRect(node->getBoundingBox());
}

void ScrollView::pause(Ref*) {
    if (!_container) return;
    _container->pause();
    for (Node* child : _container->getChildren()) child->pause();
}

void ScrollView::resume(Ref*) {
    if (!_container) return;
    for (Node* child : _container->getChildren()) child->resume();
    _container->resume();
}

bool ScrollView::hasVisibleParents() const {
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (!touch || !_container || !isVisible() || !hasVisibleParents() || _dragging) return false;
    Vec2 location;
    if (!input::pointInArea(this, touch->getLocation(), Rect(0, 0, _viewSize.width, _viewSize.height), &location))
        return false;
    _touchPoint = location;
    _dragging = true;
    _touchMoved = false;
    _touchCaughtMotion = _motion.isMoving();
    syncMotion();
    _motion.beginDrag(touch->getTime());
    keepMoving();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (!touch || !_dragging || !_container) return;
    // The content follows the finger as the view shows it: in the view's own space.
    const Vec2 location = input::TouchInNode(touch, this, Rect(0, 0, _viewSize.width, _viewSize.height)).location();
    const Vec2 delta = location - _touchPoint;
    if (!_touchMoved && delta.length() < 7.0f) return;
    _touchMoved = true;
    _touchPoint = location;
    syncMotion();
    retain();
    applyMotion(_motion.dragBy(_container->getPosition(), delta, touch->getTime()));
    release();
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    if (!_dragging) return;
    _dragging = false;
    if (!_container) return;
    syncMotion();
    retain();
    applyMotion(_motion.endDrag(_container->getPosition(), touch ? touch->getTime() : 0));
    if (_motion.isMoving()) keepMoving();
    release();
}

void ScrollView::onTouchCancelled(Touch*, Event*) {
    if (!_dragging) return;
    _dragging = false;
    _touchMoved = false;
    if (!_container) return;
    syncMotion();
    retain();
    applyMotion(_motion.cancelDrag(_container->getPosition()));
    if (_motion.isMoving()) keepMoving();
    release();
}

} // namespace extension
} // namespace tavik2d
