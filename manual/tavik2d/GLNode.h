// GLNode: a node that draws by calling a Lua function at its place in the render order.
#pragma once

#include "engine/2d/Node.h"
#include "engine/renderer/RenderCommand.h"

namespace tavik2d {

// Whenever the node is drawn it queues one custom command; when the renderer runs the command,
// the node calls its draw handler (the Lua function held for it under GLNodeScriptDraw) with the
// transform of the frame it was drawn in and the draw flags. The node keeps no handler itself.
class GLNode : public Node {
public:
    // Constructs the node and its command; calls no init.
    GLNode() = default;
    // Leaves the node's handlers to the bridge, which drops them when it hears of the death.
    ~GLNode() override = default;

    // Queues the command with this frame's transform and flags (nothing without a renderer);
    // draws nothing of its own.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Calls the draw handler with a table of the transform's 16 elements (in storage order, at
    // keys 1 to 16) and the flags; nothing when the node has no handler.
    void onDraw(const Mat4& transform, uint32_t flags);

protected:
    CustomCommand _customCommand;
};

} // namespace tavik2d
