// Where input lands in a node's space, asked of the scene graph's face.
#include "engine/events/InputSpace.h"

#include "engine/events/SceneGraphOrder.h"
#include "engine/events/Touch.h"

#include <cmath>

namespace tavik2d {
namespace input {

bool forEachCamera(const Node* node, const std::function<bool(const Node* camera)>& visit) {
    SceneGraphOrder* graph = SceneGraphOrder::get();
    return node && graph && graph->forEachCamera(node, visit);
}

bool pointThrough(const Node* camera, const Node* node, const Vec2& glPoint, Vec2* local) {
    SceneGraphOrder* graph = SceneGraphOrder::get();
    Vec2 point;
    // A transform that is no number (a scale of NaN, a huge one) places the point nowhere.
    if (!node || !graph || !graph->pointThrough(camera, node, glPoint, &point) || !std::isfinite(point.x) ||
        !std::isfinite(point.y))
        return false;
    if (local) *local = point;
    return true;
}

bool pointInNode(const Node* node, const Vec2& glPoint, Vec2* local) {
    return forEachCamera(node, [&](const Node* camera) { return pointThrough(camera, node, glPoint, local); });
}

Vec2 toNodeSpace(const Node* node, const Vec2& glPoint) {
    Vec2 local;
    if (!pointInNode(node, glPoint, &local)) pointThrough(nullptr, node, glPoint, &local);
    return local;
}

bool pointInArea(const Node* node, const Vec2& glPoint, const Rect& area, Vec2* local) {
    return forEachCamera(node, [&](const Node* camera) {
        Vec2 point;
        if (!pointThrough(camera, node, glPoint, &point) || !area.containsPoint(point)) return false;
        if (local) *local = point;
        return true;
    });
}

bool pointInView(const Node* node, const Vec2& local, Vec2* glPoint) {
    SceneGraphOrder* graph = SceneGraphOrder::get();
    return forEachCamera(node, [&](const Node* camera) {
        Vec2 point;
        if (!graph->viewPointThrough(camera, node, local, &point) || !std::isfinite(point.x) || !std::isfinite(point.y))
            return false;
        if (glPoint) *glPoint = point;
        return true;
    });
}

TouchInNode::TouchInNode(const Touch* touch, const Node* node, const Rect& area) {
    if (!touch || !node) return;
    const Vec2 start = touch->getStartLocation();
    // The camera of the picture the touch began on; failing that, the first that shows the plane.
    const Node* seenBy = nullptr;
    bool found = forEachCamera(node, [&](const Node* camera) {
        Vec2 point;
        if (!pointThrough(camera, node, start, &point) || !area.containsPoint(point)) return false;
        seenBy = camera;
        return true;
    });
    if (!found)
        found = forEachCamera(node, [&](const Node* camera) {
            seenBy = camera;
            return pointThrough(camera, node, start, nullptr);
        });
    if (!found) return;
    _seen = true;
    pointThrough(seenBy, node, start, &_start);
    // A point whose line of sight misses the plane (past a perspective camera's horizon) stays
    // where the touch was seen last, so that it moves nothing.
    _previous = _start;
    pointThrough(seenBy, node, touch->getPreviousLocation(), &_previous);
    _location = _previous;
    pointThrough(seenBy, node, touch->getLocation(), &_location);
}

} // namespace input
} // namespace tavik2d
