// The renderer's queue: commands in order with their sort keys, their vertices copied, groups and
// frames. Drawing a frame is in RendererBatching.cpp, meshes in RendererMesh.cpp, GL state in
// RendererState.cpp.
#include <GL/glew.h>

#include "engine/renderer/Renderer.h"

#include "engine/base/Ref.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/RendererShared.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TranslucentPass.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tavik2d {

using namespace rendering;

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

template <typename T>
void makeRoomForOneMore(std::vector<T>& items, size_t step) {
    if (items.size() == items.capacity()) items.reserve(grownRoom(items.size() + 1, items.capacity(), step));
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

} // namespace tavik2d
