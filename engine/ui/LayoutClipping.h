// Clipping of a layout's subtree to its rectangle: scissor or stencil, nested.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"

#include <functional>

namespace tavik2d {

class Renderer;

namespace ui {

// What a clipping layout queues around its subtree: a rectangle clip of the renderer's (see
// Renderer::pushRectangleClip), which cuts to the rectangle as the camera or target drawing it
// shows it, turned or skewed with the layout, nested in any other clip. The stencil form takes
// the stencil even where the rectangle shows as an upright box; the scissor form takes a box
// there. Where the stencil has no bit left (eight deep in a target, or a target without a
// stencil buffer) both fall back to the box around the rectangle, logged once.
class LayoutClipping {
public:
    enum class Kind { STENCIL, SCISSOR };

    // Queues the clip around whatever visitSubtree queues: the rectangle is (0, 0, size) in the
    // space that transform takes to the world.
    void visit(Renderer* renderer, float globalOrder, Kind kind, const Mat4& transform, const Size& size,
               const std::function<void()>& visitSubtree);
};

} // namespace ui
} // namespace tavik2d
