// The clipping rectangle node: children clipped by a rectangle.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

// The region is in the node's own space; clipping is on until switched off. The children are
// clipped by the region as the camera or target that draws them shows it, turned, skewed or seen
// at a slant as it may be (inside any clip around this one); see Renderer::pushRectangleClip.
class ClippingRectangleNode : public Node {
public:
    TV_CREATE_FUNC(ClippingRectangleNode)
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    Rect _clippingRegion;
    bool _clippingEnabled = true;
};

inline ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    ClippingRectangleNode* node = create();
    if (node) node->setClippingRegion(clippingRegion);
    return node;
}

} // namespace tavik2d
