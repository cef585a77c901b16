// Drawing a frame: the queue walked in order, consecutive quads and triangles of one material
// batched into draw calls, long opaque runs drawn in depth order.
#include <GL/glew.h>
#include <limits>

#include "engine/renderer/Renderer.h"

#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/OwnGLState.h"
#include "engine/renderer/RendererShared.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/VisitTarget.h"

#include <algorithm>

namespace tavik2d {

using namespace rendering;

namespace {

// The two triangles of the quad whose four corners start at base, in the order every quad
// batch draws them (the static quad index buffer and the per-batch runs must agree).
template <typename Index>
void writeQuadIndices(Index* out, Index base) {
    out[0] = base;
    out[1] = Index(base + 1);
    out[2] = Index(base + 2);
    out[3] = Index(base + 3);
    out[4] = Index(base + 2);
    out[5] = Index(base + 1);
}

// Runs of quads draw through 16-bit indices, in windows of this many quads (65,536 vertices):
// the vertices are pointed at from each window's first quad.
constexpr size_t kQuadWindow = 16384;
// The quads an index buffer holding `held` gets room for when `quads` are wanted, grown as the
// frame stores are, so that a scene that grows has it rewritten a few times, and one of a fixed
// size keeps no more than it draws (the driver keeps each buffer in memory as long as the
// renderer lives).
size_t quadIndexRoom(size_t quads, size_t held) { return std::min(grownRoom(quads, held, 1024), kQuadWindow); }

// Runs of opaque quads at least this long draw depth-ordered (Renderer::drawDepthOrdered), and
// shorter than the depths the program gives apart (2^18).
constexpr size_t kDepthOrderedRun = 256;
constexpr size_t kDepthOrderedMax = (size_t(1) << 18) - 2;
// Runs of white quads at least this long make the default sprite program's untinted variant
// (Renderer::plainRun); shorter ones draw with it once it exists. The variant is a program of
// its own, compiled and held by the driver, which a few sprites do not repay.
constexpr size_t kUntintedRun = 64;

} // namespace

// ---------------------------------------------------------------------------------------------
// Rendering

void Renderer::render() {
    if (_rendering) return;  // a command asked for a render from inside one: ignored
    _rendering = true;
    std::swap(_running, _pending);
    resetFrame(_pending);

    // Whatever a command throws, the renderer is left ready for the next render.
    struct EndOfRender {
        Renderer* r;
        ~EndOfRender() {
            r->_batchOpen = false;
            r->_batchIndexCount = 0;
            r->_batchVertices = 0;
            r->_quadRunFirst = r->_quadRunEnd = 0;
            r->_heldOpaque.clear();
            // The commands of the drawn frame that were not queued again wait nowhere now.
            r->resetFrame(r->_running);
            r->handStorageToPending();
            r->_rendering = false;
            GL::vouchForStateCache(false);
        }
    } endOfRender{this};
    // Nothing in a render makes another context current.
    const GLContextPin pin;

    _drawing = hasGLContext() && prepareGL();
    _buffersBound = false;
    // Scripts and the window may have changed GL state since the last render; the cache binds
    // textures on the first unit.
    if (_drawing) {
        GL::invalidateStateCache();
        glActiveTexture(GL_TEXTURE0);
    }
    GL::vouchForStateCache(_drawing);
    // What is drawn later at the same depth covers what came before, as without the test.
    if (_drawing && _depthTestForAll) glDepthFunc(GL_LEQUAL);
    const size_t frameBuffers = _frameBuffers.size();

    drawQueue(0);
    flush();

    while (!_scopes.empty()) endScope();  // a scope whose end was never queued
    if (_drawing) {
        while (_frameBuffers.size() > frameBuffers) popFrameBuffer();  // a push without its pop
        releaseBuffers();
    }
}

void Renderer::bindIndexBuffer(unsigned int buffer) {
    if (_boundIndexBuffer == buffer) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    _boundIndexBuffer = buffer;
}

void Renderer::growQuadIndices(size_t quads) {
    quads = std::min(quads, kQuadWindow);
    if (quads <= _quadIndexQuads) return;
    const size_t room = quadIndexRoom(quads, _quadIndexQuads);
    std::vector<uint16_t> indices(room * 6);
    for (size_t q = 0; q < room; ++q) writeQuadIndices(indices.data() + q * 6, uint16_t(q * 4));
    bindIndexBuffer(_quadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    _quadIndexQuads = room;
}

void Renderer::pointVertices(size_t first) {
    if (first >= _running.vertices.size()) {
        // Nothing to point at (a frame of clips alone): the next batch that has vertices points.
        _pointedVertex = std::numeric_limits<size_t>::max();
        return;
    }
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    const char* vertices = reinterpret_cast<const char*>(_running.vertices.data() + first);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, vertices);
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, vertices + 12);
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, vertices + 16);
    _pointedVertex = first;
}

bool Renderer::drawQuadRun(size_t first, size_t end) {
    if (first >= end) return true;
    const size_t firstWindow = first - first % kQuadWindow;
    const size_t needed = end - firstWindow <= kQuadWindow ? end - firstWindow : kQuadWindow;
    if (needed > _quadIndexQuads) return false;
    for (size_t q = first; q < end;) {
        const size_t window = q - q % kQuadWindow;
        const size_t local = q - window;
        const size_t count = std::min(end - q, kQuadWindow - local);
        if (_pointedVertex != window * 4) pointVertices(window * 4);
        bindIndexBuffer(_quadIndexBuffer);
        glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(local * 6 * sizeof(uint16_t)));
        q += count;
    }
    return true;
}

void Renderer::growReversedQuadIndices(size_t quads) {
    quads = std::min(quads, kQuadWindow);
    if (quads <= _reversedQuadIndexQuads) return;
    const size_t room = quadIndexRoom(quads, _reversedQuadIndexQuads);
    std::vector<uint16_t> indices(room * 6);
    for (size_t p = 0; p < room; ++p) writeQuadIndices(indices.data() + p * 6, uint16_t((room - 1 - p) * 4));
    if (!_reversedQuadIndexBuffer) glGenBuffers(1, &_reversedQuadIndexBuffer);
    if (!_reversedQuadIndexBuffer) return;
    bindIndexBuffer(_reversedQuadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    _reversedQuadIndexQuads = room;
}

bool Renderer::depthOrderPossible(int* viewport) const {
    // Over the far value everywhere the run may draw (the viewport), with nothing else deciding
    // which fragments land: no stencil clip.
    if (!depthKnown.valid || depthKnown.context != currentGLContext() || depthKnown.value != 1.f ||
        boundFrameBuffer() != 0)
        return false;
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!depthKnown.whole && !std::equal(viewport, viewport + 4, depthKnown.viewport)) return false;
    if (glIsEnabled(GL_STENCIL_TEST)) return false;
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    return depthBits >= 16;
}

void Renderer::beginDepthOrder(DepthOrderSaved* saved) {
    glGetIntegerv(GL_DEPTH_FUNC, &saved->func);
    // The order's depths as the program gives them: a GL node may have left the depth range
    // turned round or narrowed, or a polygon offset on (pushing every quad onto the far value),
    // none of which changes what sprites drawn in order show.
    saved->range[0] = 0;
    saved->range[1] = 1;
    glGetFloatv(GL_DEPTH_RANGE, saved->range);
    saved->rangeMoved = saved->range[0] != 0.f || saved->range[1] != 1.f;
    saved->offsetOn = glIsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE;
    if (saved->rangeMoved) glDepthRange(0.0, 1.0);
    if (saved->offsetOn) glDisable(GL_POLYGON_OFFSET_FILL);
    GL::depthTest(true);
    GL::depthMask(true);
    glDepthFunc(GL_LESS);
    // The program clips at the near and far planes through these (its z is the order's).
    glEnable(GL_CLIP_DISTANCE0);
    glEnable(GL_CLIP_DISTANCE1);
}

void Renderer::endDepthOrder(const DepthOrderSaved& saved, const int* viewport) {
    glDepthFunc(GLenum(saved.func));
    if (saved.rangeMoved) glDepthRange(saved.range[0], saved.range[1]);
    if (saved.offsetOn) glEnable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_CLIP_DISTANCE1);

    // The depths the run wrote go: where it may have drawn (the viewport, within the scissor box
    // when the test is on) the buffer holds the far value again, as everywhere else.
    const bool scissorOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    GLint x0 = viewport[0], y0 = viewport[1], x1 = viewport[0] + viewport[2], y1 = viewport[1] + viewport[3];
    if (scissorOn) {
        x0 = std::max(x0, scissor[0]);
        y0 = std::max(y0, scissor[1]);
        x1 = std::min(x1, scissor[0] + scissor[2]);
        y1 = std::min(y1, scissor[1] + scissor[3]);
    }
    if (x1 > x0 && y1 > y0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        if (!scissorOn) glDisable(GL_SCISSOR_TEST);
    }
    GL::depthTest(false);
    GL::depthMask(false);
}

bool Renderer::drawDepthOrdered(const GLProgram* program, size_t first, size_t end) {
    if (end - first < kDepthOrderedRun || end - first > kDepthOrderedMax) return false;
    if (_depthTestForAll || _batchMaterial.depthTest || _batchMaterial.depthWrite) return false;
    GLint viewport[4] = {0, 0, 0, 0};
    if (!depthOrderPossible(viewport)) return false;
    GLProgram* variant = GLProgramCache::getInstance()->getDepthOrderedVariant(program);
    const int base = variant ? variant->getUniformLocation("u_quadBase") : -1;
    if (base < 0) return false;
    const size_t firstWindow = first / kQuadWindow, lastWindow = (end - 1) / kQuadWindow;
    growReversedQuadIndices(firstWindow == lastWindow ? end - firstWindow * kQuadWindow : kQuadWindow);
    const size_t room = _reversedQuadIndexQuads;
    if (firstWindow == lastWindow ? room < end - firstWindow * kQuadWindow : room < kQuadWindow) return false;

    variant->use();
    variant->setUniformsForBuiltins(Mat4::IDENTITY);
    DepthOrderSaved saved;
    beginDepthOrder(&saved);
    // The windows last to first, each one's quads last to first (quad k of the run at depth
    // 1 - (k + 1) / 2^18: the later, the nearer).
    for (size_t window = lastWindow + 1; window-- > firstWindow;) {
        const size_t windowFirst = window * kQuadWindow;
        const size_t from = std::max(first, windowFirst) - windowFirst;
        const size_t to = std::min(end, windowFirst + kQuadWindow) - windowFirst;
        if (_pointedVertex != windowFirst * 4) pointVertices(windowFirst * 4);
        bindIndexBuffer(_reversedQuadIndexBuffer);
        variant->setUniformLocationWith1f(base, float(double(windowFirst) - double(first)));
        glDrawElements(GL_TRIANGLES, GLsizei((to - from) * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>((room - to) * 6 * sizeof(uint16_t)));
    }
    endDepthOrder(saved, viewport);
    return true;
}

void Renderer::releaseBuffers() {
    // What custom GL code finds: nothing of the renderer's bound or enabled. What such code left
    // itself stays for whatever runs next.
    if (!_buffersBound) return;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    _boundIndexBuffer = 0;
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_NONE);
    _buffersBound = false;
}

void Renderer::drawQueue(size_t index) {
    Queue& queue = _running.queues[index];  // removals null entries, never move them
    auto byOrder = [](const Entry& a, const Entry& b) { return a.order < b.order; };
    // The common case, one global order, is queued in order already.
    if (!std::is_sorted(queue.begin(), queue.end(), byOrder)) std::stable_sort(queue.begin(), queue.end(), byOrder);
    const size_t count = queue.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry& entry = queue[i];
        RenderCommand* command = entry.command;
        if (!command) continue;
        switch (entry.type()) {
        case RenderCommand::Type::QUAD_COMMAND: {
            if (!_batchOpen || entry.material != _batchMaterialIndex || entry.first != _quadRunEnd) {
                appendToBatch(entry);
                break;
            }
            // The common case: quads of the batch's material that follow the last ones in the
            // vertices lengthen the run of quads, whose indices are written in one go. The
            // entries alike that come next go with it.
            const uint32_t material = entry.material;
            uint32_t end = entry.first + entry.vertexCount();
            const uint32_t quadType = uint32_t(RenderCommand::Type::QUAD_COMMAND);
            while (i + 1 < count) {
                const Entry& next = queue[i + 1];
                if (!next.command || next.countAndType >> Entry::kTypeShift != quadType || next.material != material ||
                    next.first != end)
                    break;
                end += next.vertexCount();
                ++i;
            }
            _quadRunEnd = end;
            break;
        }
        case RenderCommand::Type::TRIANGLES_COMMAND:
            appendToBatch(entry);
            break;
        case RenderCommand::Type::MESH_COMMAND:
            flush();
            if (_drawing) {
                releaseBuffers();
                drawMesh(static_cast<MeshCommand*>(command));
            }
            break;
        case RenderCommand::Type::STATE_COMMAND:
            flush();
            if (entry.first < _running.ops.size()) runOp(_running.ops[entry.first]);
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            const size_t group = queue[i].first;
            if (group > index && group < _running.queues.size()) drawQueue(group);
            break;
        }
        default: {
            flush();
            if (_drawing) releaseBuffers();
            // A command's own GL calls pass the cache by and may set any state (a script's draw
            // handler: culling, blend equations, stencil, rasterizer discard, its frame buffer,
            // a viewport...), which the draws after it would take as they find it: what it found
            // is put back, the frame buffers bound and the viewport and scissor box too unless it
            // pushed or popped a frame buffer, whose viewport that is.
            const GLStateSnapshot found = _drawing ? GLStateSnapshot::read() : GLStateSnapshot();
            const size_t frameBuffers = _frameBuffers.size();
            GL::vouchForStateCache(false);
            runCustom(command);
            if (_drawing) {
                found.write(_frameBuffers.size() == frameBuffers);
                GL::invalidateStateCache();
            }
            GL::vouchForStateCache(_drawing);
            break;
        }
        }
    }
}

void Renderer::runCustom(RenderCommand* command) {
    forgetDepth();  // its GL calls may write depth
    // A command that draws a node that draws such a command...: a few renderers deep, enough
    // for any use, the draws a command queues go nowhere, as they would outside a frame.
    static int lentDepth = 0;
    if (!_drawing || lentDepth >= 4) return command->execute();
    if (!_lent) _lent = std::make_unique<Renderer>();
    _lent->_alphaBlending = _alphaBlending;
    _lent->_depthTestForAll = _depthTestForAll;
    struct Lending {
        Renderer* lent;
        explicit Lending(Renderer* r) : lent(r) {
            ++lentDepth;
            openVisitTarget(lent, true);
        }
        ~Lending() {
            closeVisitTarget(lent);
            --lentDepth;
        }
    } lending(_lent.get());
    command->execute();
    // What waits there (a visit; a texture drew at once) takes the command's place too.
    if (_lent->getQueuedCount()) _lent->render();
}

uint32_t* Renderer::batchIndexRoom(size_t count) {
    if (_batchIndexCount + count > _batchIndices.size())
        _batchIndices.resize(std::max(_batchIndices.size() * 2, _batchIndexCount + count));
    uint32_t* room = _batchIndices.data() + _batchIndexCount;
    _batchIndexCount += count;
    return room;
}

void Renderer::closeQuadRun() {
    const uint32_t first = _quadRunFirst, end = _quadRunEnd;
    _quadRunFirst = end;
    if (end == first) return;
    uint32_t* out = batchIndexRoom(size_t((end - first) / 4) * 6);
    for (uint32_t base = first; base + 3 < end; base += 4, out += 6) writeQuadIndices(out, base);
    _batchVertices += end - first;
}

void Renderer::appendToBatch(const Entry& entry) {
    const uint32_t vertexCount = entry.vertexCount();
    if (vertexCount == 0) return;
    // Equal numbers are equal materials; different numbers may still be (the sort brought
    // commands of one material together that were queued apart).
    if (_batchOpen && entry.material != _batchMaterialIndex && _running.materials[entry.material] != _batchMaterial)
        flush(true);
    if (!_batchOpen) {
        _batchMaterial = _running.materials[entry.material];
        _batchOpen = true;
    }
    _batchMaterialIndex = entry.material;
    // What the batch holds so far keeps its place before this command's indices.
    closeQuadRun();
    if (entry.type() == RenderCommand::Type::QUAD_COMMAND) {
        _quadRunFirst = entry.first;
        _quadRunEnd = entry.first + vertexCount;
        return;
    }
    const uint32_t* record = _running.indices.data() + entry.first;
    const uint32_t first = record[0];
    const uint32_t indexCount = record[1];
    uint32_t* out = batchIndexRoom(indexCount);
    for (uint32_t i = 0; i < indexCount; ++i) out[i] = first + record[2 + i];
    _batchVertices += vertexCount;
}

void Renderer::flush(bool mayHold) {
    if (!_batchOpen) {
        if (!mayHold) drawHeldOpaque();
        return;
    }
    // A batch that is one run of whole quads (the common case: sprites of one texture, or one
    // sprite between others) draws a stretch of the quads' index buffer: nothing to write or send.
    const uint32_t runFirst = _quadRunFirst, runEnd = _quadRunEnd;
    const bool oneRun = _batchIndexCount == 0 && runFirst % 4 == 0 && runEnd > runFirst;
    size_t indexCount = 0;
    if (oneRun) {
        _quadRunFirst = runEnd;
        _batchVertices += runEnd - runFirst;
        indexCount = size_t((runEnd - runFirst) / 4) * 6;
    } else {
        closeQuadRun();
        indexCount = _batchIndexCount;
    }
    _batchOpen = false;
    if (indexCount == 0) {
        if (!mayHold) drawHeldOpaque();
        return;
    }
    ++_drawCalls;
    _drawnVertices += _batchVertices;
    GLProgramState* state = _batchMaterial.state;
    unsigned int texture = _batchMaterial.textureName ? _batchMaterial.textureName : _whiteTexture;
    // A texture GL refuses draws nothing (it said why, once).
    if (_batchMaterial.texture && _drawing && !_batchMaterial.texture->prepareForDrawing(&texture)) {
        --_drawCalls;
        _drawnVertices -= _batchVertices;
        if (!mayHold) drawHeldOpaque();
    } else if (_drawing && state && state->getGLProgram()) {
        bindBuffers();
        const PlainRun plain = oneRun ? plainRun(_batchMaterial, runFirst, runEnd) : PlainRun();
        if (oneRun && holdOpaque(plain, texture, runFirst / 4, runEnd / 4)) {
            if (!mayHold) drawHeldOpaque();
            _batchIndexCount = 0;
            _batchVertices = 0;
            return;
        }
        drawHeldOpaque();
        GLProgram* program = plain.untinted;
        if (program) {
            program->use();
            program->setUniformsForBuiltins(Mat4::IDENTITY);
        } else {
            program = state->getGLProgram();
            state->applyGLProgram(Mat4::IDENTITY);
            state->applyUniforms();
        }
        if (program->isLinked()) {
            GL::bindTexture2D(texture);
            if (_alphaBlending && !plain.opaque) {
                GL::blendFunc(_batchMaterial.blend.src, _batchMaterial.blend.dst);
            } else {
                GL::blendFunc(GL_ONE, GL_ZERO);
            }
            const bool ordered = oneRun && plain.opaque && drawDepthOrdered(program, runFirst / 4, runEnd / 4);
            const bool writesDepth = _batchMaterial.depthWrite || (_depthTestForAll && !_batchMaterial.depthTest);
            if (!ordered) {
                GL::depthTest(_batchMaterial.depthTest || _depthTestForAll);
                GL::depthMask(writesDepth);
                if (writesDepth) forgetDepth();
            }
            if (!ordered && (!oneRun || !drawQuadRun(runFirst / 4, runEnd / 4))) {
                if (oneRun) {
                    // The quads' buffer is short (it could not grow): the run's indices go as usual.
                    _quadRunFirst = runFirst;
                    _batchVertices -= runEnd - runFirst;
                    closeQuadRun();
                }
                if (_pointedVertex != 0) pointVertices(0);
                bindIndexBuffer(_indexBuffer);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(_batchIndexCount * sizeof(uint32_t)),
                             _batchIndices.data(), GL_STREAM_DRAW);
                glDrawElements(GL_TRIANGLES, GLsizei(_batchIndexCount), GL_UNSIGNED_INT, nullptr);
            }
        }
    } else {
        drawHeldOpaque();
    }
    _batchIndexCount = 0;
    _batchVertices = 0;
}

bool Renderer::holdOpaque(const PlainRun& plain, unsigned int texture, uint32_t first, uint32_t end) {
    // Quads that may join the held ones: opaque quads of the plain sprite program, drawn without
    // a depth test of their own, that come after the held ones in the vertices (their place
    // there is their order), not too many for the depths the program gives apart.
    if (!plain.opaque || _depthTestForAll || _batchMaterial.depthTest || _batchMaterial.depthWrite) return false;
    if (!_heldOpaque.empty() &&
        (first < _heldOpaque.back().end || end - _heldOpaque.front().first > kDepthOrderedMax))
        return false;
    const size_t firstWindow = first - first % kQuadWindow;
    if ((end - firstWindow <= kQuadWindow ? end - firstWindow : kQuadWindow) > _quadIndexQuads) return false;
    GLProgram* program = plain.untinted ? plain.untinted : _batchMaterial.state->getGLProgram();
    if (!GLProgramCache::getInstance()->mayDepthOrder(program)) return false;
    _heldOpaque.push_back(HeldQuads{_batchMaterial.state, plain.untinted, plain.white, texture, first, end});
    return true;
}

void Renderer::drawHeldOpaque() {
    if (_heldOpaque.empty()) return;
    if (_heldOpaque.size() == 1 || !drawHeldDepthOrdered()) {
        for (const HeldQuads& held : _heldOpaque) {
            GLProgram* program = held.untinted;
            if (program) {
                program->use();
                program->setUniformsForBuiltins(Mat4::IDENTITY);
            } else {
                program = held.state->getGLProgram();
                held.state->applyGLProgram(Mat4::IDENTITY);
                held.state->applyUniforms();
            }
            if (!program->isLinked()) continue;
            GL::bindTexture2D(held.texture);
            GL::blendFunc(GL_ONE, GL_ZERO);
            if (drawDepthOrdered(program, held.first, held.end)) continue;
            GL::depthTest(false);
            GL::depthMask(false);
            drawQuadRun(held.first, held.end);  // holdOpaque saw the quads' index buffer long enough
        }
    }
    _heldOpaque.clear();
}

bool Renderer::drawHeldDepthOrdered() {
    const uint32_t first = _heldOpaque.front().first;
    size_t quads = 0;
    for (const HeldQuads& held : _heldOpaque) quads += held.end - held.first;
    if (quads < kDepthOrderedRun) return false;
    GLint viewport[4] = {0, 0, 0, 0};
    if (!depthOrderPossible(viewport)) return false;
    // Each quad keeps the depth of its place among the held ones (the later, the nearer), so the
    // quads of one texture and program can go in one draw, in any order of the textures: the
    // depth test leaves every pixel to the last quad over it.
    std::vector<HeldPart>& parts = _heldParts;
    parts.clear();
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const HeldQuads& held : _heldOpaque) {
        GLProgram* program = held.untinted ? held.untinted : held.state->getGLProgram();
        // White quads of short runs draw untinted here too: this draw is long enough.
        if (!held.untinted && held.white)
            if (GLProgram* untinted = cache->getUntintedVariant(program)) program = untinted;
        GLProgram* variant = cache->getDepthOrderedVariant(program);
        const int base = variant ? variant->getUniformLocation("u_quadBase") : -1;
        if (base < 0) return false;
        // A part per window, so that a part's indices are 16 bits from its window's first vertex.
        for (uint32_t q = held.first; q < held.end;) {
            const uint32_t windowEnd = uint32_t(q - q % kQuadWindow + kQuadWindow);
            const uint32_t partEnd = std::min(held.end, windowEnd);
            parts.push_back(HeldPart{held.texture, variant, base, q, partEnd});
            q = partEnd;
        }
    }
    // By window (last first), then by texture and program, each one's quads last to first.
    std::sort(parts.begin(), parts.end(), [](const HeldPart& a, const HeldPart& b) {
        const uint32_t wa = a.first / kQuadWindow, wb = b.first / kQuadWindow;
        if (wa != wb) return wa > wb;
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.variant != b.variant) return a.variant < b.variant;
        return a.first > b.first;
    });
    std::vector<uint16_t>& indices = _heldIndices;
    indices.resize(quads * 6);
    uint16_t* out = indices.data();
    for (const HeldPart& part : parts) {
        const uint32_t window = part.first - part.first % kQuadWindow;
        for (uint32_t q = part.end; q-- > part.first; out += 6) writeQuadIndices(out, uint16_t((q - window) * 4));
    }
    bindIndexBuffer(_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STREAM_DRAW);

    DepthOrderSaved saved;
    beginDepthOrder(&saved);
    GL::blendFunc(GL_ONE, GL_ZERO);
    GLProgram* used = nullptr;
    size_t offset = 0;
    for (size_t i = 0; i < parts.size();) {
        // The parts of one window, texture and program in a row are one draw.
        const HeldPart& part = parts[i];
        const uint32_t window = part.first - part.first % kQuadWindow;
        size_t count = 0, j = i;
        for (; j < parts.size() && parts[j].texture == part.texture && parts[j].variant == part.variant &&
               parts[j].first - parts[j].first % kQuadWindow == window;
             ++j)
            count += parts[j].end - parts[j].first;
        if (part.variant != used) {
            part.variant->use();
            part.variant->setUniformsForBuiltins(Mat4::IDENTITY);
            used = part.variant;
        }
        part.variant->setUniformLocationWith1f(part.base, float(double(window) - double(first)));
        if (_pointedVertex != size_t(window) * 4) pointVertices(size_t(window) * 4);
        GL::bindTexture2D(part.texture);
        glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(offset * 6 * sizeof(uint16_t)));
        offset += count;
        i = j;
    }
    endDepthOrder(saved, viewport);
    return true;
}

Renderer::PlainRun Renderer::plainRun(const RenderMaterial& material, uint32_t first, uint32_t end) const {
    // Most sprites leave their vertex colour opaque white, and the texture times white is the
    // texture: the default sprite program's variant without the colour draws the same pixels,
    // and the rasterizer keeps and interpolates one value less per triangle. Over an opaque
    // texture, opaque vertices give a source alpha of 1, and "source over" then writes the source
    // as it is: without blending the rasterizer does not read what lies under each pixel.
    PlainRun plain;
    const GLProgramState* state = material.state;
    if (!state || state->hasOwnInputs()) return plain;
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (!cache->hasUntintedVariant(state->getGLProgram())) return plain;
    const V3F_C4B_T2F* vertices = _running.vertices.data();
    unsigned char all = 255, alpha = 255;
    for (uint32_t i = first; i < end && alpha == 255; ++i) {
        const Color4B& c = vertices[i].colors;
        all &= c.r & c.g & c.b & c.a;
        alpha &= c.a;
    }
    if (all == 255) {
        plain.white = true;
        plain.untinted = cache->getUntintedVariant(state->getGLProgram(), end - first >= kUntintedRun);
    }
    const BlendFunc& blend = material.blend;
    plain.opaque = alpha == 255 && (blend.src == GL_SRC_ALPHA || blend.src == GL_ONE) &&
                   blend.dst == GL_ONE_MINUS_SRC_ALPHA && material.texture && material.texture->isOpaque();
    return plain;
}

bool Renderer::prepareGL() {
    const void* context = currentGLContext();
    if (context != _context) {
        // Names of another context mean nothing here (that context may be gone).
        _context = context;
        _indexBuffer = _quadIndexBuffer = _reversedQuadIndexBuffer = _whiteTexture = 0;
        _quadIndexQuads = _reversedQuadIndexQuads = 0;
        GL::invalidateStateCache();
    }
    if (!_indexBuffer) glGenBuffers(1, &_indexBuffer);
    if (!_quadIndexBuffer) glGenBuffers(1, &_quadIndexBuffer);
    if (!_whiteTexture) {
        glGenTextures(1, &_whiteTexture);
        GL::invalidateStateCache();
        GL::bindTexture2D(_whiteTexture);
        const unsigned char white[4] = {255, 255, 255, 255};
        const PixelTransfer transfer(PixelTransfer::Direction::Unpack);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return _indexBuffer && _quadIndexBuffer && _whiteTexture;
}

void Renderer::bindBuffers() {
    if (_buffersBound) return;
    // The vertices are read where the frame wrote them (client-side arrays): a buffer object
    // would hold a second copy of every vertex, made anew each frame.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _boundIndexBuffer = 0;  // whatever runs between renders may bind buffers of its own
    growQuadIndices(_running.vertexCount / 4);
    bindIndexBuffer(_indexBuffer);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    pointVertices(0);
    _buffersBound = true;
}

} // namespace tavik2d
