// Clipping of a layout's subtree to its rectangle: scissor or stencil, nested.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/ScissorClip.h"
#include "engine/renderer/VertexRecords.h"

#include <functional>

namespace tavik2d {

class Renderer;

namespace ui {

// What a clipping layout queues around its subtree. The scissor form cuts to the rectangle's
// bounds as the camera or target drawing it shows them (an upright box, inside the box of any
// scissor clip around it; see ScissorClip); the stencil form cuts to the rectangle itself, turned or skewed with the layout,
// and nests up to eight deep (deeper ones, and frame buffers without a stencil buffer, fall back
// to the scissor, logged once).
class LayoutClipping {
public:
    enum class Kind { STENCIL, SCISSOR };

    // Queues the set-up, then whatever visitSubtree queues, then the tear-down, all in a group of
    // their own: the rectangle is (0, 0, size) in the space that transform takes to the world.
    void visit(Renderer* renderer, float globalOrder, Kind kind, const Mat4& transform, const Size& size,
               const std::function<void()>& visitSubtree);

private:
    void kindAtBegin();
    void beginStencil();
    void stencilDrawn();
    void end();

    GroupCommand _group;
    CustomCommand _begin;
    QuadCommand _stencilShape;
    CustomCommand _afterShape;
    CustomCommand _end;
    V3F_C4B_T2F_Quad _quad;

    Kind _kind = Kind::SCISSOR;
    Kind _drawnKind = Kind::SCISSOR;  // what the set-up did, for the tear-down
    ScissorClip _scissor;             // the rectangle in world space
    int _stencilLayer = 0;
};

} // namespace ui
} // namespace tavik2d
