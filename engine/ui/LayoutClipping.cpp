// Clipping of a layout's subtree: scissor boxes and stencil layers.
#include <GL/glew.h>

#include "engine/ui/LayoutClipping.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>

namespace tavik2d {
namespace ui {

namespace {

// Each nested stencil clip owns one bit of the stencil buffer.
constexpr int kStencilLayers = 8;

// The stencil layers in force while a frame draws.
int stencilLayers = 0;

bool hasStencilBuffer() {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    while (glGetError() != GL_NO_ERROR) {
    }
    return bits > 0;
}

} // namespace

void LayoutClipping::visit(Renderer* renderer, float globalOrder, Kind kind, const Mat4& transform,
                           const Size& size, const std::function<void()>& visitSubtree) {
    if (!renderer) {
        visitSubtree();
        return;
    }
    _kind = kind;
    const Vec3 corners[4] = {Vec3(0, 0, 0), Vec3(size.width, 0, 0), Vec3(0, size.height, 0),
                             Vec3(size.width, size.height, 0)};
    _scissor.setRectangle(transform, 0, 0, size.width, size.height);

    _group.init(globalOrder);
    renderer->pushGroup(&_group);
    _begin.init(globalOrder);
    _begin.func = [this] { kindAtBegin(); };
    renderer->addCommand(&_begin);
    if (kind == Kind::STENCIL) {
        // The shape only marks the stencil; its colour never shows.
        _quad.bl.vertices = corners[0];
        _quad.br.vertices = corners[1];
        _quad.tl.vertices = corners[2];
        _quad.tr.vertices = corners[3];
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;
        _quad.bl.texCoords = _quad.br.texCoords = _quad.tl.texCoords = _quad.tr.texCoords = Tex2F{0, 0};
        _stencilShape.init(globalOrder, 0u,
                           GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
                           BlendFunc::DISABLE, &_quad, 1, transform);
        renderer->addCommand(&_stencilShape);
        _afterShape.init(globalOrder);
        _afterShape.func = [this] { stencilDrawn(); };
        renderer->addCommand(&_afterShape);
    }
    visitSubtree();
    _end.init(globalOrder);
    _end.func = [this] { end(); };
    renderer->addCommand(&_end);
    renderer->popGroup();
}

void LayoutClipping::kindAtBegin() {
    if (!hasGLContext()) return;
    _drawnKind = _kind;
    if (_kind == Kind::STENCIL) {
        if (stencilLayers >= kStencilLayers) {
            static bool told = false;
            if (!told) log("Layout: clipping nested deeper than %d stencil layers cuts to boxes", kStencilLayers);
            told = true;
            _drawnKind = Kind::SCISSOR;
        } else if (!hasStencilBuffer()) {
            static bool told = false;
            if (!told) log("Layout: the frame buffer has no stencil buffer: stencil clipping cuts to boxes");
            told = true;
            _drawnKind = Kind::SCISSOR;
        }
    }
    if (_drawnKind == Kind::SCISSOR) {
        _scissor.begin();
        // A stencil shape queued for this clip must not show.
        if (_kind == Kind::STENCIL) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    } else {
        beginStencil();
    }
}

void LayoutClipping::beginStencil() {
    _stencilLayer = stencilLayers++;
    const GLuint bit = 1u << _stencilLayer;
    if (_stencilLayer == 0) glEnable(GL_STENCIL_TEST);
    // This layer's bit starts clear, then the shape sets it.
    glStencilMask(bit);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_NEVER, GLint(bit), bit);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void LayoutClipping::stencilDrawn() {
    if (!hasGLContext()) return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (_drawnKind != Kind::STENCIL) return;
    // The subtree draws where this layer's bit and those of every clip around it are set.
    const GLuint layers = (1u << (_stencilLayer + 1)) - 1;
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, GLint(layers), layers);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void LayoutClipping::end() {
    if (!hasGLContext()) return;
    if (_drawnKind == Kind::SCISSOR) {
        _scissor.end();
        return;
    }
    stencilLayers = std::max(0, stencilLayers - 1);
    if (stencilLayers == 0) {
        glStencilMask(0xFF);
        glDisable(GL_STENCIL_TEST);
        return;
    }
    const GLuint layers = (1u << stencilLayers) - 1;
    glStencilFunc(GL_EQUAL, GLint(layers), layers);
}

} // namespace ui
} // namespace tavik2d
