// Translucent draws of a camera pass, held back and queued after the opaque 3D draws near them.
#pragma once

#include <cstddef>
#include <vector>

namespace tavik2d {

class Ref;
class RenderCommand;
class Renderer;

// Translucent 3D draws of a camera pass: held back while 3D draws (those that test depth) follow
// them, then queued the farthest from the eye first, so that they blend over the opaque 3D draws
// and over each other as seen. They keep their place in the tree against 2D: the renderer queues
// them before the next 2D draw or scope (clip, capture, camera pass) queued after them, and the
// pass queues the rest when it finishes. A scene opens a pass around each camera's visit; without
// an open pass (a script's own visit), and inside a group opened after the pass (clipping, grids,
// render targets), a draw is queued where it is met.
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
    friend class Renderer;
    TranslucentPass(const TranslucentPass&) = delete;
    TranslucentPass& operator=(const TranslucentPass&) = delete;
    // Queues what is held, the farthest first within each global order.
    void queueHeld();

    struct Held {
        RenderCommand* command;
        Ref* owner;  // retained
        float distance;
    };
    Renderer* _renderer;
    size_t _depth;  // the renderer's group depth the pass holds draws at
    TranslucentPass* _outer;
    std::vector<Held> _held;
};

} // namespace tavik2d
