// The scene graph's answers to program states about the nodes bound to them.
#include "engine/2d/NodeBinding.h"

#include "engine/2d/Node.h"
#include "engine/renderer/BoundNode.h"

namespace tavik2d {

namespace {

class NodeBinding final : public BoundNode {
public:
    void retain(Node* node) const override { node->retain(); }
    void release(Node* node) const override { node->release(); }
    Vec4 displayedColor(const Node* node) const override {
        const Color3B& color = node->getDisplayedColor();
        return Vec4(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, node->getDisplayedOpacity() / 255.0f);
    }
};

} // namespace

void installNodeBinding() {
    // Never destroyed: states may let their nodes go after the statics, at the end of the process.
    static const auto* binding = new NodeBinding();
    BoundNode::install(binding);
}

} // namespace tavik2d
