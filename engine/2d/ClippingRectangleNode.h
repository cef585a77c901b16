// The clipping rectangle node: children clipped by a rectangle.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/RenderCommand.h"

namespace tavik2d {

// The region is in the node's own space; clipping is on until switched off. The children are
// clipped by the scissor box around the region's corners on screen (inside the box of a clipping
// rectangle around this one).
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
    void onBeforeVisit();
    void onAfterVisit();

    Rect _clippingRegion;
    bool _clippingEnabled = true;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCommand;
    CustomCommand _afterVisitCommand;
    Rect _worldRegion;  // the region in world space at the last visit
    struct SavedScissor {
        bool applied = false;
        bool enabled = false;
        int box[4] = {0, 0, 0, 0};
    } _saved;
};

inline ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    ClippingRectangleNode* node = create();
    if (node) node->setClippingRegion(clippingRegion);
    return node;
}

} // namespace tavik2d
