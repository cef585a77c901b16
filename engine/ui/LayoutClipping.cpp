// Clipping of a layout's subtree: a rectangle clip of the renderer's.
#include "engine/ui/LayoutClipping.h"

#include "engine/renderer/Renderer.h"
#include "engine/renderer/ScissorClip.h"

namespace tavik2d {
namespace ui {

void LayoutClipping::visit(Renderer* renderer, float globalOrder, Kind kind, const Mat4& transform,
                           const Size& size, const std::function<void()>& visitSubtree) {
    if (!renderer) {
        visitSubtree();
        return;
    }
    Vec3 corners[4];
    ScissorClip::rectangleCorners(transform, 0, 0, size.width, size.height, corners);
    renderer->pushRectangleClip(globalOrder, corners, kind == Kind::STENCIL);
    visitSubtree();
    renderer->popScope();
}

} // namespace ui
} // namespace tavik2d
