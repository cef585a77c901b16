// The follow action: a layer moved to keep a followed node in the middle of the view.
#pragma once

#include "engine/2d/Action.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Vec.h"

namespace tavik2d {

class Node;

// Keeps the followed node in the middle of the view by moving the action's target (normally a
// layer), optionally within a boundary rectangle. Never ends on its own.
class Follow : public Action {
public:
    TV_CREATE_PLAIN(Follow)
    // A zero rectangle means no boundary.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    ~Follow() override;

    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);
    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }
    Node* getFollowedNode() const { return _followedNode; }

    Follow* clone() const override;
    Follow* reverse() const override;
    void step(float dt) override;
    bool isDone() const override;
    void stop() override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;

protected:
    Node* _followedNode = nullptr;  // retained
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    float _topBoundary = 0;
    float _bottomBoundary = 0;
    Rect _worldRect;
};

} // namespace tavik2d
