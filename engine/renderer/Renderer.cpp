// The renderer: sort keys, vertex copies, batches and their draw calls.
#include <GL/glew.h>

#include "engine/renderer/Renderer.h"

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/renderer/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"

#include <algorithm>
#include <cstring>
#include <limits>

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
void writeQuadIndices(uint32_t* out, uint32_t base) {
    out[0] = base;
    out[1] = base + 1;
    out[2] = base + 2;
    out[3] = base + 3;
    out[4] = base + 2;
    out[5] = base + 1;
}

// Frames are numbered across all renderers, so a number names one frame of one renderer for good.
uint64_t lastFrameSerial = 0;

// The renderers that exist: what a command that outlives its renderer checks before it goes back
// to the renderer it was queued in.
std::vector<Renderer*>& liveRenderers() {
    // Never destroyed: renderers may go while the program's statics are torn down.
    static auto* renderers = new std::vector<Renderer*>();
    return *renderers;
}

} // namespace

Renderer::Renderer() {
    _pending.queues.emplace_back();
    _pending.serial = ++lastFrameSerial;
    _queueStack.push_back(0);
    liveRenderers().push_back(this);
}

Renderer::~Renderer() {
    std::vector<Renderer*>& live = liveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    resetFrame(_pending);
    resetFrame(_running);
    if (_context && _context == currentGLContext()) {
        if (_vertexBuffer) glDeleteBuffers(1, &_vertexBuffer);
        if (_indexBuffer) glDeleteBuffers(1, &_indexBuffer);
        if (_quadIndexBuffer) glDeleteBuffers(1, &_quadIndexBuffer);
        if (_whiteTexture) {
            GL::deleteTexture(_whiteTexture);
            glDeleteTextures(1, &_whiteTexture);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Queueing

void Renderer::commandGone(RenderCommand* command) {
    Renderer* renderer = command->_queuedIn;
    if (!renderer) return;
    const std::vector<Renderer*>& live = liveRenderers();
    if (std::find(live.begin(), live.end(), renderer) != live.end()) renderer->removeCommand(command);
}

bool Renderer::holds(const RenderCommand* command) const {
    return command->_queuedIn == this &&
           (command->_queuedFrame == _pending.serial || command->_queuedFrame == _running.serial);
}

inline Renderer::Entry& Renderer::enqueue(RenderCommand* command) {
    // A command waits in one renderer at a time; queueing it elsewhere moves it. Nothing is
    // written back to the commands when a frame is drawn: the frame's number tells whether a
    // command still waits.
    if (command->_queuedIn != this) {
        commandGone(command);
        command->_queuedIn = this;
    }
    command->_queuedFrame = _pending.serial;
    Queue& queue = _pending.queues[_queueStack.back()];
    return queue.emplace_back(
        Entry{sortKey(command->getGlobalOrder(), _sequence++), command, 0, 0, 0, 0, 0, command->getType()});
}

inline uint32_t Renderer::materialOf(const BatchCommand* command) {
    std::vector<RenderMaterial>& materials = _pending.materials;
    const RenderMaterial& material = command->getMaterial();
    if (materials.empty() || materials.back() != material) {
        safeRetain(material.texture);
        safeRetain(material.state);
        materials.push_back(material);
    }
    return uint32_t(materials.size() - 1);
}

inline V3F_C4B_T2F* Renderer::vertexRoom(size_t count) {
    std::vector<V3F_C4B_T2F>& vertices = _pending.vertices;
    // The arena only grows (it is not cleared between frames): no per-command initialising.
    if (_pending.vertexCount + count > vertices.size())
        vertices.resize(std::max(std::max<size_t>(1024, vertices.size() * 2), _pending.vertexCount + count));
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
    if (!command || count == 0 || count > std::numeric_limits<uint32_t>::max() / 4) return nullptr;
    Entry& entry = enqueue(command);
    entry.material = materialOf(command);
    entry.firstVertex = uint32_t(_pending.vertexCount);
    entry.vertexCount = uint32_t(count * 4);
    static_assert(sizeof(V3F_C4B_T2F_Quad) == 4 * sizeof(V3F_C4B_T2F), "a quad is four vertices");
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
    if (command->getType() == RenderCommand::Type::QUAD_COMMAND) {
        auto* quads = static_cast<QuadCommand*>(command);
        if (!quads->getQuads() || quads->getQuadCount() <= 0) return;
        copy(reinterpret_cast<const V3F_C4B_T2F*>(quads->getQuads()), size_t(quads->getQuadCount()) * 4);
    } else {
        const TrianglesCommand::Triangles& t = static_cast<TrianglesCommand*>(command)->getTriangles();
        if (!t.verts || t.vertCount <= 0 || !t.indices || t.indexCount < 3) return;
        const size_t firstIndex = _pending.indices.size();
        for (ssize_t i = 0; i + 2 < t.indexCount; i += 3) {
            const unsigned short a = t.indices[i], b = t.indices[i + 1], c = t.indices[i + 2];
            if (a >= t.vertCount || b >= t.vertCount || c >= t.vertCount) continue;
            _pending.indices.insert(_pending.indices.end(), {a, b, c});
        }
        entry.firstIndex = uint32_t(firstIndex);
        entry.indexCount = uint32_t(_pending.indices.size() - firstIndex);
        if (entry.indexCount == 0) return;
        copy(t.verts, size_t(t.vertCount));
    }
    entry.firstVertex = uint32_t(first);
    entry.vertexCount = uint32_t(_pending.vertexCount - first);
}

void Renderer::removeCommand(RenderCommand* command) {
    if (!command || !holds(command)) return;
    for (Queue& queue : _pending.queues)
        queue.erase(std::remove_if(queue.begin(), queue.end(), [command](const Entry& e) { return e.command == command; }),
                    queue.end());
    for (Queue& queue : _running.queues)
        for (Entry& entry : queue)
            if (entry.command == command) entry.command = nullptr;
    command->_queuedIn = nullptr;
}

void Renderer::pushGroup(GroupCommand* group) {
    if (!group) return;
    addCommand(group);
    const size_t queue = _pending.queues.size();
    _pending.queues.emplace_back();
    Entry& entry = _pending.queues[_queueStack.back()].back();
    entry.firstIndex = uint32_t(queue);  // a group's entry names its queue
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
        _sequence = 0;
        frame.serial = ++lastFrameSerial;
    } else {
        frame.serial = 0;
    }
    frame.queues.resize(1);
    frame.queues[0].clear();
    frame.vertexCount = 0;
    frame.indices.clear();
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
            // The commands of the drawn frame that were not queued again wait nowhere now.
            r->resetFrame(r->_running);
            r->_rendering = false;
            GL::vouchForStateCache(false);
        }
    } endOfRender{this};
    // Nothing in a render makes another context current.
    const GLContextPin pin;

    _drawing = hasGLContext() && prepareGL();
    _buffersBound = false;
    _verticesUploaded = false;
    // Scripts and the window may have changed GL state since the last render.
    if (_drawing) GL::invalidateStateCache();
    GL::vouchForStateCache(_drawing);
    // What is drawn later at the same depth covers what came before, as without the test.
    if (_drawing && _depthTestForAll) glDepthFunc(GL_LEQUAL);
    const size_t frameBuffers = _frameBuffers.size();

    drawQueue(0);
    flush();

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
    if (quads <= _quadIndexQuads) return;
    // Doubling keeps the rewrites few while a scene grows.
    const size_t room = std::max<size_t>({quads, _quadIndexQuads * 2, 1024});
    if (room > std::numeric_limits<uint32_t>::max() / 4) return;
    std::vector<uint32_t> indices(room * 6);
    for (uint32_t q = 0, base = 0; q < room; ++q, base += 4) {
        writeQuadIndices(indices.data() + size_t(q) * 6, base);
    }
    bindIndexBuffer(_quadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    _quadIndexQuads = room;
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
    auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    // The common case, one global order, is queued in order already.
    if (!std::is_sorted(queue.begin(), queue.end(), byKey)) std::sort(queue.begin(), queue.end(), byKey);
    const size_t count = queue.size();
    for (size_t i = 0; i < count; ++i) {
        const Entry& entry = queue[i];
        RenderCommand* command = entry.command;
        if (!command) continue;
        switch (entry.type) {
        case RenderCommand::Type::QUAD_COMMAND: {
            if (!_batchOpen || entry.material != _batchMaterialIndex || entry.firstVertex != _quadRunEnd) {
                appendToBatch(entry);
                break;
            }
            // The common case: quads of the batch's material that follow the last ones in the
            // vertices lengthen the run of quads, whose indices are written in one go. The
            // entries alike that come next go with it.
            const uint32_t material = entry.material;
            uint32_t end = entry.firstVertex + entry.vertexCount;
            while (i + 1 < count) {
                const Entry& next = queue[i + 1];
                if (!next.command || next.type != RenderCommand::Type::QUAD_COMMAND || next.material != material ||
                    next.firstVertex != end)
                    break;
                end += next.vertexCount;
                ++i;
            }
            _quadRunEnd = end;
            break;
        }
        case RenderCommand::Type::TRIANGLES_COMMAND:
            appendToBatch(entry);
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            flush();
            const size_t group = queue[i].firstIndex;
            if (group > index && group < _running.queues.size()) drawQueue(group);
            break;
        }
        default:
            flush();
            if (_drawing) releaseBuffers();
            // A command's own GL calls pass the cache by; what it leaves is unknown.
            GL::vouchForStateCache(false);
            command->execute();
            if (_drawing) GL::invalidateStateCache();
            GL::vouchForStateCache(_drawing);
            break;
        }
    }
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
    if (entry.vertexCount == 0) return;
    // Equal numbers are equal materials; different numbers may still be (the sort brought
    // commands of one material together that were queued apart).
    if (_batchOpen && entry.material != _batchMaterialIndex && _running.materials[entry.material] != _batchMaterial)
        flush();
    if (!_batchOpen) {
        _batchMaterial = _running.materials[entry.material];
        _batchOpen = true;
    }
    _batchMaterialIndex = entry.material;
    // What the batch holds so far keeps its place before this command's indices.
    closeQuadRun();
    if (entry.type == RenderCommand::Type::QUAD_COMMAND) {
        _quadRunFirst = entry.firstVertex;
        _quadRunEnd = entry.firstVertex + entry.vertexCount;
        return;
    }
    const uint32_t first = entry.firstVertex;
    uint32_t* out = batchIndexRoom(entry.indexCount);
    const uint32_t* from = _running.indices.data() + entry.firstIndex;
    for (uint32_t i = 0; i < entry.indexCount; ++i) out[i] = first + from[i];
    _batchVertices += entry.vertexCount;
}

void Renderer::flush() {
    if (!_batchOpen) return;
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
    if (indexCount == 0) return;
    ++_drawCalls;
    _drawnVertices += _batchVertices;
    GLProgramState* state = _batchMaterial.state;
    unsigned int texture = _batchMaterial.textureName ? _batchMaterial.textureName : _whiteTexture;
    // A texture GL refuses draws nothing (it said why, once).
    if (_batchMaterial.texture && _drawing && !_batchMaterial.texture->prepareForDrawing(&texture)) {
        --_drawCalls;
        _drawnVertices -= _batchVertices;
    } else if (_drawing && state && state->getGLProgram()) {
        bindBuffers();
        state->applyGLProgram(Mat4::IDENTITY);
        state->applyUniforms();
        if (state->getGLProgram()->isLinked()) {
            GL::bindTexture2D(texture);
            if (_alphaBlending) {
                GL::blendFunc(_batchMaterial.blend.src, _batchMaterial.blend.dst);
            } else {
                GL::blendFunc(GL_ONE, GL_ZERO);
            }
            GL::depthTest(_batchMaterial.depthTest || _depthTestForAll);
            GL::depthMask(_batchMaterial.depthWrite || (_depthTestForAll && !_batchMaterial.depthTest));
            if (oneRun && size_t(runEnd / 4) <= _quadIndexQuads) {
                bindIndexBuffer(_quadIndexBuffer);
                glDrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(size_t(runFirst / 4) * 6 * sizeof(uint32_t)));
            } else {
                if (oneRun) {
                    // Past the quads' buffer (it could not grow): the run's indices go as usual.
                    _quadRunFirst = runFirst;
                    _batchVertices -= runEnd - runFirst;
                    closeQuadRun();
                }
                bindIndexBuffer(_indexBuffer);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(_batchIndexCount * sizeof(uint32_t)),
                             _batchIndices.data(), GL_STREAM_DRAW);
                glDrawElements(GL_TRIANGLES, GLsizei(_batchIndexCount), GL_UNSIGNED_INT, nullptr);
            }
        }
    }
    _batchIndexCount = 0;
    _batchVertices = 0;
}

bool Renderer::prepareGL() {
    const void* context = currentGLContext();
    if (context != _context) {
        // Names of another context mean nothing here (that context may be gone).
        _context = context;
        _vertexBuffer = _indexBuffer = _quadIndexBuffer = _whiteTexture = 0;
        _quadIndexQuads = 0;
        GL::invalidateStateCache();
    }
    if (!_vertexBuffer) glGenBuffers(1, &_vertexBuffer);
    if (!_indexBuffer) glGenBuffers(1, &_indexBuffer);
    if (!_quadIndexBuffer) glGenBuffers(1, &_quadIndexBuffer);
    if (!_whiteTexture) {
        glGenTextures(1, &_whiteTexture);
        GL::invalidateStateCache();
        GL::bindTexture2D(_whiteTexture);
        const unsigned char white[4] = {255, 255, 255, 255};
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return _vertexBuffer && _indexBuffer && _quadIndexBuffer && _whiteTexture;
}

void Renderer::bindBuffers() {
    if (_buffersBound) return;
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    _boundIndexBuffer = 0;  // whatever runs between renders may bind buffers of its own
    if (!_verticesUploaded) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_running.vertexCount * sizeof(V3F_C4B_T2F)),
                     _running.vertices.data(), GL_STREAM_DRAW);
        _verticesUploaded = true;
        growQuadIndices(_running.vertexCount / 4);
    }
    bindIndexBuffer(_indexBuffer);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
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

void Renderer::resetStats() {
    _drawCalls = 0;
    _drawnVertices = 0;
}

} // namespace tavik2d
