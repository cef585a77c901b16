// The renderer: sort keys, vertex copies, batches and their draw calls.
#include <GL/glew.h>

#include "engine/renderer/Renderer.h"

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/OwnGLState.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCube.h"
#include "engine/renderer/TranslucentPass.h"
#include "engine/renderer/VisitTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace tavik2d {

namespace {

static_assert(sizeof(V3F_C4B_T2F) == 24, "a vertex is 3 floats, 4 bytes and 2 floats, packed");

inline void transformInto(const Mat4& m, const V3F_C4B_T2F& in, V3F_C4B_T2F& out) {
    const float x = in.vertices.x, y = in.vertices.y, z = in.vertices.z;
    out.vertices.x = m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12];
    out.vertices.y = m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13];
    out.vertices.z = m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14];
    out.colors = in.colors;
    out.texCoords = in.texCoords;
}

bool isBatched(const RenderCommand* command) {
    return command->getType() == RenderCommand::Type::QUAD_COMMAND ||
           command->getType() == RenderCommand::Type::TRIANGLES_COMMAND;
}

} // namespace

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

// The room a growing frame store gets when `needed` no longer fits in `held`: what is needed, a
// quarter more than before at least, in steps of `step`. A frame's vertices, entries and
// materials are kept from frame to frame, so what a steady scene keeps is what it draws and at
// most a quarter more (doubling kept up to twice as much, for every sprite of a big scene).
size_t grownRoom(size_t needed, size_t held, size_t step) {
    const size_t wanted = std::max(needed, held + held / 4);
    return (wanted + step - 1) / step * step;
}

template <typename T>
void makeRoomForOneMore(std::vector<T>& items, size_t step) {
    if (items.size() == items.capacity()) items.reserve(grownRoom(items.size() + 1, items.capacity(), step));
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

// What the window's depth buffer is known to hold: one value, in the whole buffer or in a
// viewport, as a clear left it, until anything may have written depth. It holds for the context
// that was current at the clear.
struct DepthKnown {
    bool valid = false;
    const void* context = nullptr;
    bool whole = false;
    GLint viewport[4] = {0, 0, 0, 0};
    float value = 1;
};
DepthKnown depthKnown;

void forgetDepth() { depthKnown.valid = false; }

GLint boundFrameBuffer() {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
}

// A depth clear of the bound frame buffer: whole (viewport null) or of the viewport's box.
void noteDepthCleared(float value, const GLint* viewport) {
    depthKnown.valid = boundFrameBuffer() == 0;
    depthKnown.context = currentGLContext();
    depthKnown.whole = viewport == nullptr;
    if (viewport) std::copy(viewport, viewport + 4, depthKnown.viewport);
    depthKnown.value = value;
}

// Frames are numbered across all renderers, so a number names one frame of one renderer. The count
// wraps after 2^32 frames: a command last queued that long ago may then seem to wait where it does
// not, and taking it out of that queue finds nothing to take.
uint32_t lastFrameSerial = 0;

// The next frame's number: never 0, which stands for no frame.
uint32_t nextFrameSerial() {
    if (++lastFrameSerial == 0) ++lastFrameSerial;
    return lastFrameSerial;
}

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

// The renderers that exist: what a command that outlives its renderer checks before it goes back
// to the renderer it was queued in.
std::vector<Renderer*>& liveRenderers() {
    // Never destroyed: renderers may go while the program's statics are torn down.
    static auto* renderers = new std::vector<Renderer*>();
    return *renderers;
}

// The window view's own GL calls (see ViewGLCalls), made here so GL state has one owner.
void setWindowViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void setWindowScissor(int x, int y, int width, int height) {
    glScissor(x, y, width, height);
}

bool currentWindowViewport(int* rect) {
    if (!hasGLContext()) return false;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i) rect[i] = viewport[i];
    return viewport[2] > 0 && viewport[3] > 0;
}

void bindWindowFrameBuffer(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    setWindowViewport(0, 0, width, height);
}

} // namespace

Renderer::Renderer() {
    ViewGLCalls& calls = viewGLCalls();
    calls.viewport = &setWindowViewport;
    calls.scissor = &setWindowScissor;
    calls.bindWindow = &bindWindowFrameBuffer;
    calls.currentViewport = &currentWindowViewport;
    _pending.queues.emplace_back();
    _pending.serial = nextFrameSerial();
    _queueStack.push_back(0);
    // A number no other live renderer has (a wrapped count skips those in use).
    static uint32_t lastNumber = 0;
    const std::vector<Renderer*>& live = liveRenderers();
    do {
        if (++lastNumber == 0) ++lastNumber;
    } while (std::any_of(live.begin(), live.end(), [](const Renderer* r) { return r->_number == lastNumber; }));
    _number = lastNumber;
    liveRenderers().push_back(this);
}

Renderer::~Renderer() {
    std::vector<Renderer*>& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    resetFrame(_pending);
    resetFrame(_running);
    if (_context && _context == currentGLContext()) {
        if (_indexBuffer) glDeleteBuffers(1, &_indexBuffer);
        if (_quadIndexBuffer) glDeleteBuffers(1, &_quadIndexBuffer);
        if (_reversedQuadIndexBuffer) glDeleteBuffers(1, &_reversedQuadIndexBuffer);
        if (_whiteTexture) {
            GL::deleteTexture(_whiteTexture);
            glDeleteTextures(1, &_whiteTexture);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Queueing

void Renderer::queueHeld() {
    TranslucentPass* pass = _holding;
    _holding = nullptr;
    pass->queueHeld();
}

void Renderer::commandGone(RenderCommand* command) {
    if (command->_queuedIn == 0) return;
    for (Renderer* renderer : liveRenderers())
        if (renderer->_number == command->_queuedIn) {
            renderer->removeCommand(command);
            return;
        }
}

bool Renderer::holds(const RenderCommand* command) const {
    return command->_queuedIn == _number &&
           (command->_queuedFrame == _pending.serial || command->_queuedFrame == _running.serial);
}

inline Renderer::Entry& Renderer::enqueue(RenderCommand* command) {
    queueHeldBefore(command->isDepthTestEnabled());
    // A command waits in one renderer at a time; queueing it elsewhere moves it. Nothing is
    // written back to the commands when a frame is drawn: the frame's number tells whether a
    // command still waits.
    if (command->_queuedIn != _number) {
        commandGone(command);
        command->_queuedIn = _number;
    }
    command->_queuedFrame = _pending.serial;
    Queue& queue = _pending.queues[_queueStack.back()];
    makeRoomForOneMore(queue, 256);
    return queue.emplace_back(Entry{orderKey(command->getGlobalOrder()), 0, command, 0, Entry::pack(command->getType(), 0)});
}

inline uint32_t Renderer::materialOf(const RenderMaterial& material) {
    std::vector<RenderMaterial>& materials = _pending.materials;
    if (materials.empty() || materials.back() != material) {
        safeRetain(material.texture);
        safeRetain(material.state);
        makeRoomForOneMore(materials, 64);
        materials.push_back(material);
    }
    return uint32_t(materials.size() - 1);
}

void Renderer::VertexArena::grow(size_t count, size_t keep) {
    auto* grown = static_cast<V3F_C4B_T2F*>(std::malloc(count * sizeof(V3F_C4B_T2F)));
    if (!grown) throw std::bad_alloc();
    if (keep) std::memcpy(static_cast<void*>(grown), _data.get(), std::min(keep, _size) * sizeof(V3F_C4B_T2F));
    _data.reset(grown);
    _size = count;
}

inline V3F_C4B_T2F* Renderer::vertexRoom(size_t count) {
    VertexArena& vertices = _pending.vertices;
    // The arena only grows (it is not cleared between frames): no per-command initialising.
    if (_pending.vertexCount + count > vertices.size())
        vertices.grow(grownRoom(_pending.vertexCount + count, vertices.size(), 1024), _pending.vertexCount);
    V3F_C4B_T2F* room = vertices.data() + _pending.vertexCount;
    _pending.vertexCount += count;
    return room;
}

void Renderer::addCommand(RenderCommand* command) {
    if (!command) return;
    Entry& entry = enqueue(command);
    if (isBatched(command)) {
        auto* batched = static_cast<BatchCommand*>(command);
        entry.material = materialOf(batched);
        copyVertices(batched, entry);
    }
}

V3F_C4B_T2F_Quad* Renderer::addQuadsQueued(QuadCommand* command, size_t count) {
    if (!command || count == 0 || count > Entry::kMaxVertices / 4) return nullptr;
    Entry& entry = enqueue(command);
    entry.material = materialOf(command);
    entry.first = uint32_t(_pending.vertexCount);
    entry.countAndType = Entry::pack(RenderCommand::Type::QUAD_COMMAND, uint32_t(count * 4));
    static_assert(sizeof(V3F_C4B_T2F_Quad) == 4 * sizeof(V3F_C4B_T2F), "a quad is four vertices");
    return reinterpret_cast<V3F_C4B_T2F_Quad*>(vertexRoom(count * 4));
}

V3F_C4B_T2F_Quad* Renderer::addQuadsPlaced(QuadPlaceCommand* command, RenderMaterial material, size_t count) {
    if (!command || count == 0 || count > Entry::kMaxVertices / 4) return nullptr;
    if (material.texture && material.texture->isRefused()) return nullptr;
    if (!material.state)
        material.state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    material.depthTest = command->isDepthTestEnabled();
    material.depthWrite = command->isDepthWriteEnabled();
    Entry& entry = enqueue(command);
    entry.material = materialOf(material);
    entry.first = uint32_t(_pending.vertexCount);
    entry.countAndType = Entry::pack(RenderCommand::Type::QUAD_COMMAND, uint32_t(count * 4));
    return reinterpret_cast<V3F_C4B_T2F_Quad*>(vertexRoom(count * 4));
}

void Renderer::copyVertices(BatchCommand* command, Entry& entry) {
    if (!command->hasVertices()) return;
    const size_t first = _pending.vertexCount;
    const Mat4& mv = command->getModelView();
    const bool identity = command->hasIdentityModelView();
    auto copy = [&](const V3F_C4B_T2F* from, size_t count) {
        V3F_C4B_T2F* to = vertexRoom(count);
        if (identity) {
            std::memcpy(static_cast<void*>(to), from, count * sizeof(V3F_C4B_T2F));
            return;
        }
        for (size_t i = 0; i < count; ++i) transformInto(mv, from[i], to[i]);
    };
    const RenderCommand::Type type = command->getType();
    if (type == RenderCommand::Type::QUAD_COMMAND) {
        auto* quads = static_cast<QuadCommand*>(command);
        if (!quads->getQuads() || quads->getQuadCount() <= 0 ||
            quads->getQuadCount() > ssize_t(Entry::kMaxVertices / 4))
            return;
        copy(reinterpret_cast<const V3F_C4B_T2F*>(quads->getQuads()), size_t(quads->getQuadCount()) * 4);
        entry.first = uint32_t(first);
    } else {
        const TrianglesCommand::Triangles& t = static_cast<TrianglesCommand*>(command)->getTriangles();
        if (!t.verts || t.vertCount <= 0 || t.vertCount > ssize_t(Entry::kMaxVertices) || !t.indices ||
            t.indexCount < 3)
            return;
        // Its first vertex and index count, then its indices.
        std::vector<uint32_t>& indices = _pending.indices;
        const size_t header = indices.size();
        indices.insert(indices.end(), {uint32_t(first), 0});
        for (ssize_t i = 0; i + 2 < t.indexCount; i += 3) {
            const unsigned short a = t.indices[i], b = t.indices[i + 1], c = t.indices[i + 2];
            if (a >= t.vertCount || b >= t.vertCount || c >= t.vertCount) continue;
            indices.insert(indices.end(), {a, b, c});
        }
        const size_t indexCount = indices.size() - header - 2;
        if (indexCount == 0) {
            indices.resize(header);
            return;
        }
        indices[header + 1] = uint32_t(indexCount);
        copy(t.verts, size_t(t.vertCount));
        entry.first = uint32_t(header);
    }
    entry.countAndType = Entry::pack(type, uint32_t(_pending.vertexCount - first));
}

void Renderer::removeCommand(RenderCommand* command) {
    if (!command || !holds(command)) return;
    for (Queue& queue : _pending.queues)
        queue.erase(std::remove_if(queue.begin(), queue.end(), [command](const Entry& e) { return e.command == command; }),
                    queue.end());
    for (Queue& queue : _running.queues)
        for (Entry& entry : queue)
            if (entry.command == command) entry.command = nullptr;
    command->_queuedIn = 0;
}

void Renderer::pushGroup(GroupCommand* group) {
    if (!group) return;
    addCommand(group);
    const size_t queue = _pending.queues.size();
    _pending.queues.emplace_back();
    Entry& entry = _pending.queues[_queueStack.back()].back();
    entry.first = uint32_t(queue);  // a group's entry names its queue
    group->_queue = queue;
    _queueStack.push_back(queue);
}

void Renderer::popGroup() {
    if (_queueStack.size() > 1) _queueStack.pop_back();
}

size_t Renderer::getQueuedCount() const {
    size_t count = 0;
    for (const Queue& queue : _pending.queues) count += queue.size();
    return count;
}

void Renderer::clean() {
    resetFrame(_pending);
}

void Renderer::resetFrame(Frame& frame) {
    // A new number: the commands queued so far no longer wait here.
    if (&frame == &_pending) {
        _queueStack.assign(1, 0);
        frame.serial = nextFrameSerial();
    } else {
        frame.serial = 0;
    }
    frame.queues.resize(1);
    frame.queues[0].clear();
    frame.vertexCount = 0;
    frame.indices.clear();
    for (StateOp& op : frame.ops) safeRelease(op.target);
    frame.ops.clear();
    if (&frame == &_pending) _openScopes.clear();
    // Released last: a texture that goes with it may reach back into the renderer.
    std::vector<RenderMaterial> materials;
    materials.swap(frame.materials);
    for (RenderMaterial& material : materials) {
        safeRelease(material.texture);
        safeRelease(material.state);
    }
    materials.clear();
    if (frame.materials.empty()) frame.materials.swap(materials);  // keep the capacity
}

void Renderer::handStorageToPending() {
    Frame& pending = _pending;
    Frame& drawn = _running;
    // Only when nothing was queued during the render (the usual case): then the next visits fill,
    // and the next render draws, the same vertices and entries, and no second frame's worth of
    // them stays allocated between renders.
    if (pending.vertexCount != 0 || pending.queues.size() != 1 || !pending.queues[0].empty() ||
        !pending.indices.empty() || !pending.materials.empty() || !pending.ops.empty())
        return;
    if (drawn.vertices.size() > pending.vertices.size()) std::swap(pending.vertices, drawn.vertices);
    drawn.vertices = VertexArena();
    if (!drawn.queues.empty()) {
        if (drawn.queues[0].capacity() > pending.queues[0].capacity()) std::swap(pending.queues[0], drawn.queues[0]);
        drawn.queues.assign(1, Queue());
    }
    if (drawn.indices.capacity() > pending.indices.capacity()) std::swap(pending.indices, drawn.indices);
    std::vector<uint32_t>().swap(drawn.indices);
}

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
// Mesh commands

void Renderer::bindMeshBuffer(unsigned int target, MeshBuffer& buffer) {
    const void* context = currentGLContext();
    if (buffer._context != context || !buffer._name) {
        buffer._name = 0;
        glGenBuffers(1, &buffer._name);
        buffer._context = context;
        buffer._changed = true;
    }
    glBindBuffer(target, buffer._name);
    if (buffer._changed) {
        glBufferData(target, GLsizeiptr(buffer._bytes.size()), buffer._bytes.data(), GL_STATIC_DRAW);
        buffer._changed = false;
    }
}

void Renderer::drawMesh(MeshCommand* mesh) {
    forgetDepth();  // it may write depth
    GLProgram* program = mesh->_programState ? mesh->_programState->getGLProgram() : mesh->_program;
    MeshBuffer* vertices = mesh->_vertices;
    if (!program || !vertices || vertices->size() == 0 || mesh->_stride == 0) return;
    // The GL names of the textures, uploading them first (uploads bind on unit 0).
    unsigned int names[MeshCommand::kUnits] = {};
    bool cube[MeshCommand::kUnits] = {};
    for (unsigned int unit = 0; unit < MeshCommand::kUnits; ++unit) {
        const MeshCommand::Slot& slot = mesh->_slots[unit];
        if (!slot.used) continue;
        if (slot.target) {
            // A target not captured this frame has no picture to show.
            if (!slot.target->isCaptured() || !slot.target->getColorTexture()) return;
            names[unit] = slot.target->getColorTexture();
        } else if (slot.cube) {
            names[unit] = slot.cube->textureForDrawing();
            cube[unit] = true;
        } else {
            unsigned int name = 0;
            names[unit] = slot.texture && slot.texture->prepareForDrawing(&name) && name ? name : _whiteTexture;
        }
    }
    if (mesh->_programState) {
        mesh->_programState->applyGLProgram(Mat4::IDENTITY);
    } else {
        program->use();
    }
    if (!program->isLinked()) return;
    for (const MeshCommand::Uniform& uniform : mesh->_uniforms) {
        const GLint location = program->getUniformLocation(uniform.name);
        if (location < 0) continue;
        const float* v = mesh->_uniformData.data() + uniform.offset;
        // Through the program's record of its uniforms, so that a program state setting the
        // same uniform later (or another draw of the program) is not skipped as already sent.
        const auto n = unsigned(uniform.count);
        switch (uniform.kind) {
        case MeshCommand::Uniform::Kind::INT: program->setUniformLocationWith1i(location, GLint(v[0])); break;
        case MeshCommand::Uniform::Kind::FLOAT: program->setUniformLocationWith1fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::VEC3: program->setUniformLocationWith3fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::VEC4: program->setUniformLocationWith4fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::MAT3: program->setUniformLocationWithMatrix3fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::MAT4: program->setUniformLocationWithMatrix4fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::PASS_VIEW_PROJECTION:
            program->setUniformLocationWithMatrix4fv(
                location, Stage::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION).m, 1);
            break;
        }
    }
    // What a script set on the program state wins over what the command fills in for it.
    if (mesh->_programState) mesh->_programState->applyUniforms();
    for (unsigned int unit = 0; unit < MeshCommand::kUnits; ++unit) {
        if (!mesh->_slots[unit].used) continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(cube[unit] ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, names[unit]);
    }
    glActiveTexture(GL_TEXTURE0);

    bindMeshBuffer(GL_ARRAY_BUFFER, *vertices);
    uint32_t attributes = VERTEX_ATTRIB_FLAG_NONE;
    for (size_t i = 0; i < mesh->_attributeCount; ++i) {
        const MeshCommand::Attribute& a = mesh->_attributes[i];
        attributes |= 1u << a.slot;
        glVertexAttribPointer(a.slot, a.components, a.normalizedBytes ? GL_UNSIGNED_BYTE : GL_FLOAT,
                              a.normalizedBytes ? GL_TRUE : GL_FALSE, GLsizei(mesh->_stride),
                              reinterpret_cast<const void*>(a.offset));
    }
    GL::enableVertexAttribs(attributes);
    const size_t indexSize = mesh->_indexType == MeshCommand::IndexType::U16 ? 2 : 4;
    size_t count = vertices->size() / mesh->_stride;
    if (mesh->_indices) {
        bindMeshBuffer(GL_ELEMENT_ARRAY_BUFFER, *mesh->_indices);
        count = mesh->_indices->size() / indexSize;
    }

    const MeshCommand::State& state = mesh->_state;
    GL::depthTest(state.depthTest);
    GL::depthMask(state.depthWrite);
    glDepthFunc(state.depthFunc);
    glDepthRange(state.depthNear, state.depthFar);
    if (state.cullFace) {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cullFaceMode);
    }
    GL::blendFunc(state.blend.src, state.blend.dst);
    if (!state.colorWrite) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (state.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    const GLenum mode = mesh->_primitive == MeshCommand::Primitive::LINES ? GL_LINES : GL_TRIANGLES;
    auto draw = [&](size_t first, size_t n) {
        if (first >= count) return;
        n = std::min(n, count - first);
        if (n == 0) return;
        ++_drawCalls;
        if (!mesh->_indices) {
            glDrawArrays(mode, GLint(first), GLsizei(n));
            return;
        }
        glDrawElements(mode, GLsizei(n), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * indexSize));
    };
    if (mesh->_ranges.empty()) draw(0, count);
    for (const auto& range : mesh->_ranges) draw(range.first, range.second);

    // What the next draws find: the renderer's defaults.
    if (state.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (!state.colorWrite && _shapesOpen == 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (state.cullFace) glDisable(GL_CULL_FACE);
    // With the depth test on for all, what is drawn later at the same depth still covers.
    glDepthFunc(_depthTestForAll ? GL_LEQUAL : GL_LESS);
    glDepthRange(0, 1);
    for (unsigned int unit = 0; unit < MeshCommand::kUnits; ++unit) {
        if (!cube[unit]) continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_NONE);
    // The texture units were bound around the cache.
    GL::invalidateStateCache();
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

void Renderer::pushScissorClip(float globalOrder, const Vec3* corners) {
    pushOwnGroup(globalOrder);
    _openScopes.push_back(globalOrder);
    StateOp op{StateOp::Kind::SCISSOR_BEGIN};
    op.hasCorners = corners != nullptr;
    if (corners) std::copy(corners, corners + 4, op.corners);
    queueOp(globalOrder, op);
}

void Renderer::pushCapture(float globalOrder, RenderTarget* target, const Rect& area) {
    pushOwnGroup(globalOrder);
    _openScopes.push_back(globalOrder);
    StateOp op{StateOp::Kind::CAPTURE_BEGIN};
    op.target = target;
    safeRetain(target);
    op.area = area;
    queueOp(globalOrder, op);
}

void Renderer::pushView(float globalOrder, const Mat4* placement, const Mat4& camera, bool clearDepth, float depth) {
    pushOwnGroup(globalOrder);
    _openScopes.push_back(globalOrder);
    StateOp op{StateOp::Kind::VIEW_BEGIN};
    op.placed = placement != nullptr;
    if (placement) op.placement = *placement;
    op.camera = camera;
    op.clearDepth = clearDepth;
    op.depth = depth;
    queueOp(globalOrder, op);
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

void Renderer::runOp(const StateOp& op) {
    switch (op.kind) {
    case StateOp::Kind::STENCIL_BEGIN: {
        RunningScope scope{op.kind};
        if (_drawing) {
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
        _scopes.push_back(scope);
        break;
    }
    case StateOp::Kind::STENCIL_SHAPE_DONE: {
        if (_scopes.empty() || _scopes.back().kind != StateOp::Kind::STENCIL_BEGIN || !_scopes.back().shapeOpen) break;
        RunningScope& scope = _scopes.back();
        scope.shapeOpen = false;
        --_shapesOpen;
        if (!_drawing) break;
        if (_shapesOpen == 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        GL::depthMask(scope.depthWrite);
        if (scope.stencilBit >= 0) testStencilBits(scope.stencilBit + 1);
        break;
    }
    case StateOp::Kind::SCISSOR_BEGIN: {
        RunningScope scope{op.kind};
        if (_drawing && op.hasCorners) beginScissor(scope, op.corners);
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

void Renderer::beginCapture(RunningScope& scope, const StateOp& op) {
    Stage* stage = Stage::get();
    const Size& win = stage->getWinSize();
    if (!(win.width > 0 && win.height > 0)) return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // As many pixels per point as the frame buffer drawn into has.
    const float w = std::ceil(op.area.size.width * float(viewport[2]) / win.width);
    const float h = std::ceil(op.area.size.height * float(viewport[3]) / win.height);
    if (!(w >= 1 && h >= 1 && w < 65536 && h < 65536)) {
        static bool told = false;
        if (!told) log("Renderer: a captured area covers no pixel; its subtree draws without its effect");
        told = true;
        return;
    }
    if (!op.target->prepare(int(w), int(h))) return;
    bindTarget(op.target, scope.saved);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glStencilMask(0xFF);
    GL::depthMask(true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    Mat4 projection;
    Mat4::createOrthographicOffCenter(op.area.getMinX(), op.area.getMaxX(), op.area.getMinY(), op.area.getMaxY(),
                                      -1024, 1024, &projection);
    stage->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    stage->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    scope.capturing = true;
    op.target->setCaptured(true);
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
