// The clipping rectangle node: its children drawn inside its region.
#include "engine/2d/ClippingRectangleNode.h"

#include "engine/renderer/Renderer.h"

namespace tavik2d {

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!renderer || !_clippingEnabled) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The region goes to world space now; where it lands on the target is known only when the
    // clip runs.
    const Rect& r = _clippingRegion;
    Vec3 corners[4];
    ScissorClip::rectangleCorners(parentTransform * getNodeToParentTransform(), r.origin.x, r.origin.y, r.size.width,
                                  r.size.height, corners);
    renderer->pushRectangleClip(_globalZOrder, corners);
    Node::visit(renderer, parentTransform, parentFlags);
    renderer->popScope();
}

} // namespace tavik2d
