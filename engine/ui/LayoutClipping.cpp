// Clipping of a layout's subtree: a scissor or stencil clip of the renderer's.
#include "engine/ui/LayoutClipping.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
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
    if (kind == Kind::STENCIL) {
        // The rectangle itself is the shape; where the stencil has no bit left it cuts to its box.
        renderer->pushStencilClip(globalOrder, false, corners);
        _quad.bl.vertices = Vec3(0, 0, 0);
        _quad.br.vertices = Vec3(size.width, 0, 0);
        _quad.tl.vertices = Vec3(0, size.height, 0);
        _quad.tr.vertices = Vec3(size.width, size.height, 0);
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;
        _quad.bl.texCoords = _quad.br.texCoords = _quad.tl.texCoords = _quad.tr.texCoords = Tex2F{0, 0};
        _stencilShape.init(globalOrder, 0u,
                           GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
                           BlendFunc::DISABLE, &_quad, 1, transform);
        renderer->addCommand(&_stencilShape);
        renderer->endStencilShape();
    } else {
        renderer->pushScissorClip(globalOrder, corners);
    }
    visitSubtree();
    renderer->popScope();
}

} // namespace ui
} // namespace tavik2d
