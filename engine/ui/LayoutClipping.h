// Clipping of a layout's subtree to its rectangle: scissor or stencil, nested.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/VertexRecords.h"

#include <functional>

namespace tavik2d {

class Renderer;

namespace ui {

// What a clipping layout queues around its subtree: a clip of the renderer's. The scissor form
// cuts to the rectangle's bounds as the camera or target drawing it shows them (an upright box,
// inside the box of any scissor clip around it; see ScissorClip); the stencil form cuts to the
// rectangle itself, turned or skewed with the layout, nested in any other stencil clip (a
// target's stencil bits run out at eight: deeper ones, and targets without a stencil buffer,
// fall back to the scissor, logged once).
class LayoutClipping {
public:
    enum class Kind { STENCIL, SCISSOR };

    // Queues the clip around whatever visitSubtree queues: the rectangle is (0, 0, size) in the
    // space that transform takes to the world.
    void visit(Renderer* renderer, float globalOrder, Kind kind, const Mat4& transform, const Size& size,
               const std::function<void()>& visitSubtree);

private:
    QuadCommand _stencilShape;
    V3F_C4B_T2F_Quad _quad;
};

} // namespace ui
} // namespace tavik2d
