// Follow actions: the target moved so that the followed node stays centred, within a boundary.
#include "engine/actions/Follow.h"

#include "engine/2d/Node.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"

#include <algorithm>

namespace tavik2d {

Follow* Follow::create(Node* followedNode, const Rect& rect) {
    return createWith<Follow>([&](Follow* f) { return f->initWithTarget(followedNode, rect); });
}

Follow::~Follow() {
    safeRelease(_followedNode);
}

void Follow::forEachHeld(const std::function<void(Ref*)>& f) const {
    if (_followedNode) f(_followedNode);
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect) {
    if (!followedNode) return false;
    if (!Node::actionMayKeep(this, followedNode,
            "Follow::initWithTarget: the followed node holds this action as its user object (or reaches a node that does); refused"))
        return false;
    setRetained(_followedNode, followedNode);
    Node::actionKeepsChanged(this);
    _worldRect = rect;
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    Size winSize = Stage::get()->getWinSize();
    _fullScreenSize = Vec2(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;

    if (_boundarySet) {
        // The target's position that keeps the rectangle's edges at the view's edges.
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
        if (_rightBoundary < _leftBoundary) _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2;
        if (_topBoundary < _bottomBoundary) _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2;
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary) _boundaryFullyCovered = true;
    }
    return true;
}

Follow* Follow::clone() const {
    return Follow::create(_followedNode, _worldRect);
}

Follow* Follow::reverse() const {
    return clone();
}

void Follow::step(float dt) {
    (void)dt;
    if (!_target || !_followedNode) return;
    if (_boundarySet) {
        if (_boundaryFullyCovered) return;
        Vec2 position = _halfScreenSize - _followedNode->getPosition();
        _target->setPosition(std::clamp(position.x, _leftBoundary, _rightBoundary),
                             std::clamp(position.y, _bottomBoundary, _topBoundary));
    } else {
        _target->setPosition(_halfScreenSize - _followedNode->getPosition());
    }
}

bool Follow::isDone() const {
    return !_followedNode || !_followedNode->isRunning();
}

void Follow::stop() {
    Action::stop();
}

} // namespace tavik2d
