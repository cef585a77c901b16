// Where input lands in a node's space: through the camera that draws the node and every
// transform above it.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Vec.h"

#include <functional>

namespace tavik2d {

class Node;
class Touch;

// Every target of input (widgets, menus, controls, scroll views, edit boxes) finds where a point
// of the view falls in its own space here, and nowhere else. A point (GL coordinates of the
// view's design size, origin bottom left, as Touch::getLocation gives it) is seen through a
// camera that draws the node: its line of sight meets the plane z = 0 of the node's space, which
// takes in every transform above the node. Where the pictures of several cameras overlap, the
// camera drawn last (on top) answers first. A node outside any scene is seen through its
// transforms alone.
namespace input {

// Hands visit the cameras that may show node, the one drawn on top first, until visit returns
// true; whether one did. A node outside any scene is handed a null camera, once.
bool forEachCamera(const Node* node, const std::function<bool(const Node* camera)>& visit);
// The point of node's space that camera (null: none) shows at the GL point; false when the
// camera does not draw node or its line of sight misses node's plane.
bool pointThrough(const Node* camera, const Node* node, const Vec2& glPoint, Vec2* local);
// The point of node's space under the GL point, through the camera on top of those that show
// node's plane there; false (local unchanged) when none does.
bool pointInNode(const Node* node, const Vec2& glPoint, Vec2* local);
// The same, or where the plain transforms put it when no camera shows node's plane there.
Vec2 toNodeSpace(const Node* node, const Vec2& glPoint);
// Whether the GL point falls inside area (in node's space) in the picture of some camera, the one
// on top first; local gets the point through that camera.
bool pointInArea(const Node* node, const Vec2& glPoint, const Rect& area, Vec2* local = nullptr);

// The other way: where the view shows the point of node's plane, through the camera on top of
// those that draw node (the plain transforms for a node outside any scene); false when none
// shows it. What is laid over a node in the view (a text field over an edit box) goes there.
bool pointInView(const Node* node, const Vec2& local, Vec2* glPoint);

// A touch as a node sees it: its points in the node's space, all through one camera, so that
// differences between them are distances in that space (a drag of the finger moves what it holds
// by as much as the finger went, however the node is scaled, turned or zoomed). The camera is
// the one on top of those whose picture held the touch's start inside area, else of those that
// showed the node's plane there.
class TouchInNode {
public:
    TouchInNode(const Touch* touch, const Node* node, const Rect& area);

    // False when no camera shows the node's plane at the touch's start (all points are zero).
    bool isSeen() const { return _seen; }
    const Vec2& location() const { return _location; }
    const Vec2& previous() const { return _previous; }
    const Vec2& start() const { return _start; }
    // location() - previous(): how far the touch moved last.
    Vec2 delta() const { return _location - _previous; }
    // location() - start(): how far it went since it began.
    Vec2 travel() const { return _location - _start; }

private:
    bool _seen = false;
    Vec2 _location, _previous, _start;
};

} // namespace input
} // namespace tavik2d
