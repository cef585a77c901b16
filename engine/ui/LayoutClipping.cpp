// Clipping of a layout's subtree: scissor boxes and stencil layers.
#include <GL/glew.h>

#include "engine/ui/LayoutClipping.h"

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <vector>

namespace tavik2d {
namespace ui {

namespace {

// Each nested stencil clip owns one bit of the stencil buffer.
constexpr int kStencilLayers = 8;

// The clips in force while a frame draws, outermost first: the scissor boxes (world points) and
// the number of stencil layers.
std::vector<Rect> scissorBoxes;
bool scissorWasEnabled = false;
int stencilLayers = 0;

void applyScissor(const Rect& box) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view) {
        view->setScissorInPoints(box.origin.x, box.origin.y, box.size.width, box.size.height);
    } else {
        glScissor(GLint(box.origin.x), GLint(box.origin.y), GLsizei(std::max(0.f, box.size.width)),
                  GLsizei(std::max(0.f, box.size.height)));
    }
}

Rect intersection(const Rect& a, const Rect& b) {
    const float left = std::max(a.getMinX(), b.getMinX()), right = std::min(a.getMaxX(), b.getMaxX());
    const float bottom = std::max(a.getMinY(), b.getMinY()), top = std::min(a.getMaxY(), b.getMaxY());
    return Rect(left, bottom, std::max(0.f, right - left), std::max(0.f, top - bottom));
}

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
    float left = 0, right = 0, bottom = 0, top = 0;
    for (int i = 0; i < 4; ++i) {
        Vec3 world;
        transform.transformPoint(corners[i], &world);
        left = i ? std::min(left, world.x) : world.x;
        right = i ? std::max(right, world.x) : world.x;
        bottom = i ? std::min(bottom, world.y) : world.y;
        top = i ? std::max(top, world.y) : world.y;
    }
    _worldBox = Rect(left, bottom, right - left, top - bottom);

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
        beginScissor();
        // A stencil shape queued for this clip must not show.
        if (_kind == Kind::STENCIL) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    } else {
        beginStencil();
    }
}

void LayoutClipping::beginScissor() {
    if (scissorBoxes.empty()) scissorWasEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    const Rect box = scissorBoxes.empty() ? _worldBox : intersection(scissorBoxes.back(), _worldBox);
    scissorBoxes.push_back(box);
    glEnable(GL_SCISSOR_TEST);
    applyScissor(box);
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
        if (!scissorBoxes.empty()) scissorBoxes.pop_back();
        if (!scissorBoxes.empty()) {
            applyScissor(scissorBoxes.back());
        } else if (!scissorWasEnabled) {
            glDisable(GL_SCISSOR_TEST);
        }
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
