// The GL state the renderer owns: clears and frame buffers, clip scopes (stencil and scissor),
// captures and views queued as push/pop steps, render targets and read-backs.
#include <GL/glew.h>

#include "engine/renderer/Renderer.h"

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/OwnGLState.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/RendererShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavik2d::rendering {

DepthKnown depthKnown;

int boundFrameBuffer() {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
}

// A depth clear of the bound frame buffer: whole (viewport null) or of the viewport's box.
void noteDepthCleared(float value, const int* viewport) {
    depthKnown.valid = boundFrameBuffer() == 0;
    depthKnown.context = currentGLContext();
    depthKnown.whole = viewport == nullptr;
    if (viewport) std::copy(viewport, viewport + 4, depthKnown.viewport);
    depthKnown.value = value;
}

} // namespace tavik2d::rendering

namespace tavik2d {

using namespace rendering;

namespace {

// What the entries of the renderer's own groups and scope steps point at: they have no command of
// a node's, and no node can take them out of the queue.
class ScopeCommand : public RenderCommand {};
RenderCommand* scopeCommand() {
    static auto* command = new ScopeCommand();  // never destroyed: renderers may outlive statics
    return command;
}

// The texture units a frame starts with nothing bound on: every unit a draw of the engine's binds.
constexpr GLint kUnitsUnbound = 8;

// The stencil bits clips take, at most: more than any frame buffer of ours has.
constexpr int kMaxStencilBits = 8;

} // namespace

// ---------------------------------------------------------------------------------------------
// Frame buffers and clearing

void Renderer::clear(const Color4F& color, float depth) {
    if (!hasGLContext()) return;
    glDepthMask(GL_TRUE);  // a masked depth buffer is not cleared (and the cache may be stale)
    GL::invalidateStateCache();
    glClearColor(color.r, color.g, color.b, color.a);
    glClearDepth(depth);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (glIsEnabled(GL_SCISSOR_TEST)) forgetDepth();
    else noteDepthCleared(depth, nullptr);
}

void Renderer::startFromOwnState() {
    if (!hasGLContext()) return;
    GLStateSnapshot().write(false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Samplers of a program that no draw gives a texture read none of a script's.
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    for (GLint unit = 0; unit < std::min<GLint>(units, kUnitsUnbound); ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    GL::invalidateStateCache();
}

void Renderer::clearViewport(const Color4F* color, float depth) {
    if (!hasGLContext()) return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDepthMask(GL_TRUE);  // a masked depth buffer is not cleared
    GL::invalidateStateCache();
    glClearDepth(depth);
    GLbitfield buffers = GL_DEPTH_BUFFER_BIT;
    if (color) {
        glClearColor(color->r, color->g, color->b, color->a);
        buffers |= GL_COLOR_BUFFER_BIT;
    }
    glClear(buffers);
    noteDepthCleared(depth, viewport);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissored) glDisable(GL_SCISSOR_TEST);
}

void Renderer::pushFrameBuffer(unsigned int fbo, int x, int y, int width, int height) {
    if (!hasGLContext()) return;
    flush();
    FrameBufferBinding previous{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous.fbo);
    glGetIntegerv(GL_VIEWPORT, previous.viewport);
    _frameBuffers.push_back(previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(x, y, std::max(0, width), std::max(0, height));
}

void Renderer::popFrameBuffer() {
    if (_frameBuffers.empty() || !hasGLContext()) return;
    flush();
    const FrameBufferBinding previous = _frameBuffers.back();
    _frameBuffers.pop_back();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous.fbo));
    glViewport(previous.viewport[0], previous.viewport[1], previous.viewport[2], previous.viewport[3]);
}

// ---------------------------------------------------------------------------------------------
// Clipping scopes

void Renderer::pushOwnGroup(float globalOrder) {
    queueHeldBefore(false);
    const size_t queue = _pending.queues.size();
    _pending.queues.emplace_back();
    // A group's entry names its queue.
    _pending.queues[_queueStack.back()].push_back(Entry{orderKey(globalOrder), uint32_t(queue), scopeCommand(), 0,
                                                        Entry::pack(RenderCommand::Type::GROUP_COMMAND, 0)});
    _queueStack.push_back(queue);
}

void Renderer::queueOp(float globalOrder, const StateOp& op) {
    _pending.ops.push_back(op);
    _pending.queues[_queueStack.back()].push_back(Entry{orderKey(globalOrder), uint32_t(_pending.ops.size() - 1),
                                                        scopeCommand(), 0,
                                                        Entry::pack(RenderCommand::Type::STATE_COMMAND, 0)});
}

void Renderer::pushStencilClip(float globalOrder, bool inverted, const Vec3* fallbackCorners) {
    pushOwnGroup(globalOrder);
    _openScopes.push_back(globalOrder);
    StateOp op{StateOp::Kind::STENCIL_BEGIN};
    op.inverted = inverted;
    if (fallbackCorners) {
        op.hasCorners = true;
        std::copy(fallbackCorners, fallbackCorners + 4, op.corners);
    }
    queueOp(globalOrder, op);
}

void Renderer::endStencilShape() {
    if (_openScopes.empty()) return;
    queueOp(_openScopes.back(), StateOp{StateOp::Kind::STENCIL_SHAPE_DONE});
}

void Renderer::pushRectangleClip(float globalOrder, const Vec3* corners, bool stencil) {
    pushOwnGroup(globalOrder);
    _openScopes.push_back(globalOrder);
    StateOp op{StateOp::Kind::RECTANGLE_BEGIN};
    op.hasCorners = corners != nullptr;
    op.stencil = stencil;
    if (corners) std::copy(corners, corners + 4, op.corners);
    queueOp(globalOrder, op);
}

// A capture or a camera's view takes in everything queued inside it, whatever its global order
// (a node's own, the overlay of debug lines): in the scope's own group it starts before all of it
// and ends after all of it.
constexpr float kScopeStart = -std::numeric_limits<float>::infinity();
constexpr float kScopeEnd = std::numeric_limits<float>::infinity();

void Renderer::pushCapture(float globalOrder, RenderTarget* target, const Rect& area) {
    pushOwnGroup(globalOrder);
    _openScopes.push_back(kScopeEnd);
    StateOp op{StateOp::Kind::CAPTURE_BEGIN};
    op.target = target;
    safeRetain(target);
    op.area = area;
    queueOp(kScopeStart, op);
}

void Renderer::pushView(float globalOrder, const Mat4* placement, const Mat4& camera, bool clearDepth, float depth) {
    pushOwnGroup(globalOrder);
    _openScopes.push_back(kScopeEnd);
    StateOp op{StateOp::Kind::VIEW_BEGIN};
    op.placed = placement != nullptr;
    if (placement) op.placement = *placement;
    op.camera = camera;
    op.clearDepth = clearDepth;
    op.depth = depth;
    queueOp(kScopeStart, op);
}

Mat4 Renderer::placedProjection(const Mat4& outer, const Mat4& placement, const Mat4& camera) {
    // The picture's corners -1 and 1 land on the design area's.
    const Size& win = Stage::get()->getWinSize();
    Mat4 pictureToDesign;
    pictureToDesign.m[0] = win.width / 2;
    pictureToDesign.m[5] = win.height / 2;
    pictureToDesign.m[12] = win.width / 2;
    pictureToDesign.m[13] = win.height / 2;
    // Where the picture's plane lands (x, y and w of the clip space); the camera's depth is not a
    // place in it but goes through as it is, scaled by the w the middle of the picture gets, so
    // that at each pixel the nearer stays nearer.
    Mat4 flat = outer * placement * pictureToDesign;
    const float scale = flat.m[15] > 0 ? flat.m[15] / 2 : 0.5f;
    flat.m[2] = flat.m[6] = flat.m[14] = 0;
    flat.m[8] = flat.m[9] = flat.m[11] = 0;
    flat.m[10] = scale;
    return flat * camera;
}

void Renderer::popScope() {
    if (_openScopes.empty()) return;
    queueOp(_openScopes.back(), StateOp{StateOp::Kind::SCOPE_END});
    _openScopes.pop_back();
    popGroup();
}

void Renderer::beginScissor(RunningScope& scope, const Vec3* corners) {
    scope.scissor.setCorners(corners[0], corners[1], corners[2], corners[3]);
    scope.scissor.begin();
    scope.scissorOn = true;
}

namespace {

// Children of the stencil clips in force draw where all the bits they hold are set.
void testStencilBits(int used) {
    const GLuint bits = (1u << used) - 1;
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, GLint(bits), bits);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

} // namespace

void Renderer::beginStencil(RunningScope& scope, const StateOp& op) {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // Whatever happens, the shape itself never shows.
    scope.shapeOpen = true;
    ++_shapesOpen;
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    scope.depthWrite = depthWrite == GL_TRUE;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    GL::depthMask(false);
    if (_stencilBitsUsed < std::min<int>(bits, kMaxStencilBits)) {
        if (_stencilBitsUsed == 0) _stencilTestWasOn = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
        scope.stencilBit = _stencilBitsUsed++;
        const GLuint bit = 1u << scope.stencilBit;
        glEnable(GL_STENCIL_TEST);
        // The bit starts clear (set when inverted: the shape clears it then), and every
        // fragment of the shape fails the test and so writes it.
        glStencilMask(bit);
        glClearStencil(op.inverted ? 0xFF : 0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glClearStencil(0);
        glStencilFunc(GL_NEVER, GLint(bit), bit);
        glStencilOp(op.inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    } else {
        static bool told = false;
        if (!told) {
            told = true;
            if (bits <= 0) log("Renderer: the frame buffer has no stencil buffer; stencil clips %s",
                               op.hasCorners ? "cut to boxes" : "clip nothing");
            else log("Renderer: stencil clips nested deeper than %d; the deeper ones %s",
                     std::min<int>(bits, kMaxStencilBits), op.hasCorners ? "cut to boxes" : "clip nothing");
        }
        // The shape marks no bit of the clips around it.
        glStencilMask(0);
        if (op.hasCorners) beginScissor(scope, op.corners);
    }
}

void Renderer::closeShape(RunningScope& scope) {
    if (!scope.shapeOpen) return;
    scope.shapeOpen = false;
    --_shapesOpen;
    if (!_drawing) return;
    if (_shapesOpen == 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL::depthMask(scope.depthWrite);
    if (scope.stencilBit >= 0) testStencilBits(scope.stencilBit + 1);
}

bool Renderer::showsUpright(const Vec3* corners) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Mat4& projection = Stage::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Vec2 shown[4];
    for (int i = 0; i < 4; ++i) {
        const Vec4 clip = projection * Vec4(corners[i].x, corners[i].y, corners[i].z, 1);
        // A corner that is no place at all goes to the box, which then clips nothing (see
        // ScissorClip); one behind the eye to the shape, which GL cuts at the near plane.
        if (!std::isfinite(clip.x) || !std::isfinite(clip.y) || !std::isfinite(clip.w)) return true;
        if (!(clip.w > 0)) return false;
        shown[i] = Vec2((clip.x / clip.w + 1) * 0.5f * float(viewport[2]), (clip.y / clip.w + 1) * 0.5f * float(viewport[3]));
    }
    // Upright: each side runs along x or along y, in turn, to within a hundredth of a pixel,
    // where the box and the shape cover the same pixels.
    const float slack = 0.01f;
    auto along = [&](int from, int to, bool xAxis) {
        return std::fabs(xAxis ? shown[to].y - shown[from].y : shown[to].x - shown[from].x) <= slack;
    };
    const bool firstAlongX = along(0, 1, true);
    for (int i = 0; i < 4; ++i)
        if (!along(i, (i + 1) % 4, (i % 2 == 0) == firstAlongX)) return false;
    return true;
}

void Renderer::drawStencilRectangle(const Vec3* corners) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    if (!program->isLinked()) return;
    bindBuffers();
    V3F_C4B_T2F fan[4];
    for (int i = 0; i < 4; ++i) {
        fan[i].vertices = corners[i];
        fan[i].colors = Color4B::WHITE;
        fan[i].texCoords = Tex2F{0, 0};
    }
    GL::bindTexture2D(_whiteTexture);
    // Wherever the rectangle lies in depth, all of it is the shape.
    GL::depthTest(false);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    const char* vertices = reinterpret_cast<const char*>(fan);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, vertices);
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, vertices + 12);
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, vertices + 16);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // The next batch points the attributes at the frame's vertices again.
    _pointedVertex = std::numeric_limits<size_t>::max();
}

void Renderer::runOp(const StateOp& op) {
    switch (op.kind) {
    case StateOp::Kind::STENCIL_BEGIN: {
        RunningScope scope{op.kind};
        if (_drawing) beginStencil(scope, op);
        _scopes.push_back(scope);
        break;
    }
    case StateOp::Kind::STENCIL_SHAPE_DONE:
        if (_scopes.empty() || _scopes.back().kind != StateOp::Kind::STENCIL_BEGIN) break;
        closeShape(_scopes.back());
        break;
    case StateOp::Kind::RECTANGLE_BEGIN: {
        RunningScope scope{op.kind};
        if (_drawing && op.hasCorners) {
            // Only where the rectangle shows as a box does the box cut to it.
            if (!op.stencil && showsUpright(op.corners)) {
                beginScissor(scope, op.corners);
            } else {
                beginStencil(scope, op);
                if (scope.stencilBit >= 0) drawStencilRectangle(op.corners);
                closeShape(scope);
            }
        }
        _scopes.push_back(scope);
        break;
    }
    case StateOp::Kind::CAPTURE_BEGIN: {
        RunningScope scope{op.kind};
        if (op.target) op.target->setCaptured(false);
        if (_drawing && op.target) beginCapture(scope, op);
        _scopes.push_back(scope);
        break;
    }
    case StateOp::Kind::VIEW_BEGIN: {
        RunningScope scope{op.kind};
        Stage* stage = Stage::get();
        const Mat4 outer = stage->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        stage->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        if (op.placed)
            stage->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, placedProjection(outer, op.placement, op.camera));
        scope.viewPushed = true;
        if (_drawing && op.clearDepth) {
            // Inside the scissor box of the clips around it, if any.
            GL::depthMask(true);
            glClearDepth(op.depth);
            glClear(GL_DEPTH_BUFFER_BIT);
            if (glIsEnabled(GL_SCISSOR_TEST)) forgetDepth();
            else noteDepthCleared(op.depth, nullptr);
        }
        _scopes.push_back(scope);
        break;
    }
    case StateOp::Kind::SCOPE_END:
        endScope();
        break;
    }
}

namespace {

// The most a capture takes: past it the picture is made coarser rather than larger (a grid
// under a camera zoomed far in would otherwise ask for a texture of gigabytes).
constexpr int kMaxCaptureSide = 4096;
constexpr double kMaxCapturePixels = 4096.0 * 2048.0;

// Where a capture lays its pixels: the world rectangle its picture spans and its size in pixels.
struct CaptureLayout {
    Rect spans;
    int width = 0;
    int height = 0;
};

// The layout of a capture of area standing in for the frame buffer that projection and viewport
// draw into. Where that frame buffer shows the area as an upright box (the window's cameras
// that look straight at the plane, render textures, letterboxed designs), the capture takes its
// pixels: the area grown to the whole pixels it touches, at their size, so that the picture
// drawn back over the area lands texel on pixel and reads as the area's content drawn there
// directly would. Elsewhere (a camera that turns or tilts) it takes the area at about as many
// pixels as it covers. False when the area covers no pixel.
bool layCapture(const Rect& area, const Mat4& projection, const GLint* viewport, const Size& win, CaptureLayout* out) {
    if (!(area.size.width > 0 && area.size.height > 0 && std::isfinite(area.size.width) &&
          std::isfinite(area.size.height) && std::isfinite(area.origin.x) && std::isfinite(area.origin.y)))
        return false;
    // The corners bottom left, bottom right, top right, top left, in the frame buffer's pixels.
    const Vec2 corners[4] = {Vec2(area.getMinX(), area.getMinY()), Vec2(area.getMaxX(), area.getMinY()),
                             Vec2(area.getMaxX(), area.getMaxY()), Vec2(area.getMinX(), area.getMaxY())};
    Vec2 shown[4];
    bool seen = true;
    for (int i = 0; i < 4 && seen; ++i) {
        const Vec4 clip = projection * Vec4(corners[i].x, corners[i].y, 0, 1);
        seen = clip.w > 0 && std::isfinite(clip.x) && std::isfinite(clip.y) && std::isfinite(clip.w);
        if (seen)
            shown[i] = Vec2(float(viewport[0]) + (clip.x / clip.w + 1) * 0.5f * float(viewport[2]),
                            float(viewport[1]) + (clip.y / clip.w + 1) * 0.5f * float(viewport[3]));
    }
    double width = 0, height = 0;
    out->spans = area;
    if (seen) {
        // Upright: the area's x along the pixels' x and its y along theirs, to within a
        // hundredth of a pixel.
        const float slack = 0.01f;
        const bool upright = std::fabs(shown[1].y - shown[0].y) <= slack && std::fabs(shown[2].y - shown[3].y) <= slack &&
                             std::fabs(shown[3].x - shown[0].x) <= slack && std::fabs(shown[2].x - shown[1].x) <= slack &&
                             std::fabs(shown[1].x - shown[0].x) >= slack && std::fabs(shown[3].y - shown[0].y) >= slack;
        if (upright) {
            // Pixels per point (negative where the frame buffer shows the area mirrored), and the
            // whole pixels the area touches; float noise of a corner that lies on a pixel's edge
            // does not take in the next pixel.
            const double perX = (double(shown[1].x) - shown[0].x) / area.size.width;
            const double perY = (double(shown[3].y) - shown[0].y) / area.size.height;
            const double edge = 1e-3;
            const double x0 = std::floor(std::min(shown[0].x, shown[1].x) + edge);
            const double x1 = std::max(x0 + 1, std::ceil(std::max(shown[0].x, shown[1].x) - edge));
            const double y0 = std::floor(std::min(shown[0].y, shown[3].y) + edge);
            const double y1 = std::max(y0 + 1, std::ceil(std::max(shown[0].y, shown[3].y) - edge));
            auto worldX = [&](double px) { return area.getMinX() + (px - shown[0].x) / perX; };
            auto worldY = [&](double py) { return area.getMinY() + (py - shown[0].y) / perY; };
            const double wx0 = std::min(worldX(x0), worldX(x1)), wx1 = std::max(worldX(x0), worldX(x1));
            const double wy0 = std::min(worldY(y0), worldY(y1)), wy1 = std::max(worldY(y0), worldY(y1));
            width = x1 - x0;
            height = y1 - y0;
            if (width <= kMaxCaptureSide && height <= kMaxCaptureSide && width * height <= kMaxCapturePixels) {
                out->spans = Rect(float(wx0), float(wy0), float(wx1 - wx0), float(wy1 - wy0));
                out->width = int(width);
                out->height = int(height);
                return true;
            }
        } else {
            // The longer of each pair of opposite sides.
            width = std::max(shown[1].distance(shown[0]), shown[2].distance(shown[3]));
            height = std::max(shown[3].distance(shown[0]), shown[2].distance(shown[1]));
        }
    } else if (win.width > 0 && win.height > 0) {
        // A corner behind the eye: as many pixels per point as the frame buffer's design area has.
        width = area.size.width * double(viewport[2]) / win.width;
        height = area.size.height * double(viewport[3]) / win.height;
    }
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) return false;
    const double shrink = std::min({1.0, kMaxCaptureSide / width, kMaxCaptureSide / height,
                                    std::sqrt(kMaxCapturePixels / (width * height))});
    out->width = std::max(1, int(std::ceil(width * shrink - 1e-3)));
    out->height = std::max(1, int(std::ceil(height * shrink - 1e-3)));
    return true;
}

} // namespace

void Renderer::beginCapture(RunningScope& scope, const StateOp& op) {
    Stage* stage = Stage::get();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    CaptureLayout layout;
    if (!layCapture(op.area, stage->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), viewport,
                    stage->getWinSize(), &layout)) {
        static bool told = false;
        if (!told) log("Renderer: a captured area covers no pixel; its subtree draws without its effect");
        told = true;
        return;
    }
    if (!op.target->prepare(layout.width, layout.height)) return;
    bindTarget(op.target, scope.saved);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glStencilMask(0xFF);
    GL::depthMask(true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const Rect& spans = layout.spans;
    Mat4 projection;
    Mat4::createOrthographicOffCenter(spans.getMinX(), spans.getMaxX(), spans.getMinY(), spans.getMaxY(), -1024, 1024,
                                      &projection);
    stage->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    stage->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    scope.capturing = true;
    op.target->setCaptured(true);
    op.target->setCapturedArea(spans);
}

void Renderer::bindTarget(RenderTarget* target, SavedTarget& saved) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.frameBuffer);
    glGetIntegerv(GL_VIEWPORT, saved.viewport);
    saved.scissorOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, saved.scissorBox);
    saved.stencilOn = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    glGetIntegerv(GL_STENCIL_FUNC, &saved.stencilFunc);
    glGetIntegerv(GL_STENCIL_REF, &saved.stencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &saved.stencilValueMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &saved.stencilWriteMask);
    glGetIntegerv(GL_STENCIL_FAIL, &saved.stencilFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &saved.stencilDepthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &saved.stencilDepthPass);
    GLboolean colors[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colors);
    for (int i = 0; i < 4; ++i) saved.colorMask[i] = colors[i];
    saved.stencilBitsUsed = _stencilBitsUsed;
    saved.shapesOpen = _shapesOpen;
    saved.stencilTestWasOn = _stencilTestWasOn;
    // The target's own stencil and pixels: the clips of the frame buffer it replaces do not
    // apply there, and a stencil shape being drawn around it does not hide it.
    _stencilBitsUsed = 0;
    _shapesOpen = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, target->getFrameBuffer());
    glViewport(0, 0, target->getWidth(), target->getHeight());
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::unbindTarget(const SavedTarget& saved) {
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved.frameBuffer));
    glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    glScissor(saved.scissorBox[0], saved.scissorBox[1], saved.scissorBox[2], saved.scissorBox[3]);
    if (saved.scissorOn) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
    glStencilFunc(GLenum(saved.stencilFunc), saved.stencilRef, GLuint(saved.stencilValueMask));
    glStencilOp(GLenum(saved.stencilFail), GLenum(saved.stencilDepthFail), GLenum(saved.stencilDepthPass));
    glStencilMask(GLuint(saved.stencilWriteMask));
    if (saved.stencilOn) glEnable(GL_STENCIL_TEST);
    else glDisable(GL_STENCIL_TEST);
    glColorMask(saved.colorMask[0], saved.colorMask[1], saved.colorMask[2], saved.colorMask[3]);
    _stencilBitsUsed = saved.stencilBitsUsed;
    _shapesOpen = saved.shapesOpen;
    _stencilTestWasOn = saved.stencilTestWasOn;
    GL::invalidateStateCache();
}

bool Renderer::renderInto(RenderTarget* target, const Clear& clear, const Mat4& projection) {
    if (_rendering || !target || !hasGLContext() || !target->prepare()) {
        if (!_rendering) clean();
        return false;
    }
    // Drawn from the renderer's own state, whatever a script set before (between frames, or in
    // a draw handler that draws into a target); what it found is given back.
    const GLStateSnapshot found = GLStateSnapshot::read();
    SavedTarget saved;
    bindTarget(target, saved);
    GLStateSnapshot().write(false);
    GL::invalidateStateCache();
    if (clear.buffers) {
        GL::depthMask(true);
        glStencilMask(0xFF);
        glClearColor(clear.color.r, clear.color.g, clear.color.b, clear.color.a);
        glClearDepth(clear.depth);
        glClearStencil(clear.stencil);
        GLbitfield buffers = clear.buffers & GL_COLOR_BUFFER_BIT;
        if (target->hasDepthStencil()) buffers |= clear.buffers & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (buffers) glClear(buffers);
        glClearStencil(0);
    }
    Stage* stage = Stage::get();
    stage->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    stage->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    render();
    stage->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    unbindTarget(saved);
    found.write(true);
    GL::invalidateStateCache();
    return true;
}

std::vector<unsigned char> Renderer::readViewport(int* width, int* height, bool opaque) {
    std::vector<unsigned char> pixels;
    *width = *height = 0;
    if (!hasGLContext()) return pixels;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0) return pixels;
    pixels.resize(size_t(viewport[2]) * size_t(viewport[3]) * 4);
    {
        // The frame buffer drawn into is the one read, whatever a script bound for its own reads.
        const ReadFrameBuffer source;
        const PixelTransfer transfer(PixelTransfer::Direction::Pack);
        glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    if (opaque)
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    *width = viewport[2];
    *height = viewport[3];
    return pixels;
}

void Renderer::endScope() {
    if (_scopes.empty()) return;
    RunningScope scope = _scopes.back();
    _scopes.pop_back();
    if (scope.shapeOpen) {
        --_shapesOpen;
        if (_drawing) {
            if (_shapesOpen == 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            GL::depthMask(scope.depthWrite);
        }
    }
    if (scope.capturing || scope.viewPushed) {
        Stage::get()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        if (scope.viewPushed) return;
        unbindTarget(scope.saved);
        return;
    }
    if (scope.scissorOn) scope.scissor.end();
    if (scope.stencilBit < 0 || !_drawing) return;
    _stencilBitsUsed = scope.stencilBit;
    if (_stencilBitsUsed > 0) {
        testStencilBits(_stencilBitsUsed);
        return;
    }
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    if (!_stencilTestWasOn) glDisable(GL_STENCIL_TEST);
}

void Renderer::resetStats() {
    _drawCalls = 0;
    _drawnVertices = 0;
}

} // namespace tavik2d
