// The clipping rectangle node: its children drawn inside a scissor box.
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
    // commands run.
    const Rect& r = _clippingRegion;
    _scissor.setRectangle(parentTransform * getNodeToParentTransform(), r.origin.x, r.origin.y, r.size.width,
                          r.size.height);

    _groupCommand.init(_globalZOrder);
    renderer->pushGroup(&_groupCommand);
    _beforeVisitCommand.init(_globalZOrder);
    _beforeVisitCommand.func = [this] { _scissor.begin(); };
    renderer->addCommand(&_beforeVisitCommand);
    Node::visit(renderer, parentTransform, parentFlags);
    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.func = [this] { _scissor.end(); };
    renderer->addCommand(&_afterVisitCommand);
    renderer->popGroup();
}

} // namespace tavik2d
