// Translucent draws of a camera pass, held back and queued last of their global order.
#pragma once

#include <vector>

namespace tavik2d {

class Ref;
class RenderCommand;
class Renderer;

// Translucent 3D draws of a camera pass: queued after everything else of their global order,
// the farthest from the eye first, so that they blend over the opaque draws and over each other
// as seen. A scene opens a pass around each camera's visit; without an open pass (a script's own
// visit), and inside a group (clipping, grids, render targets), a draw is queued where it is met.
class TranslucentPass {
public:
    explicit TranslucentPass(Renderer* renderer);
    // Queues the draws held back, in their order; a pass left without it queues nothing.
    void finish();
    ~TranslucentPass();

    // Queues the command now, or holds it back for the pass when it is translucent; owner (a
    // node's part that queued it) is held until then. distance: from the eye.
    static void queue(Renderer* renderer, RenderCommand* command, Ref* owner, bool translucent, float distance);

private:
    TranslucentPass(const TranslucentPass&) = delete;
    TranslucentPass& operator=(const TranslucentPass&) = delete;
    struct Held {
        RenderCommand* command;
        Ref* owner;  // retained
        float distance;
    };
    Renderer* _renderer;
    TranslucentPass* _outer;
    std::vector<Held> _held;
};

} // namespace tavik2d
