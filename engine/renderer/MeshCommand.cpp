// Mesh commands and their buffers: what a node sets up; Renderer::drawMesh draws them.
#include <GL/glew.h>

#include "engine/renderer/MeshCommand.h"

#include "engine/base/RetainedSlot.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCube.h"

#include <algorithm>

namespace tavik2d {

// Records what a mesh draw needs, so that the renderer can carry it out later. A holder fills
// MeshBuffers with bytes, calls init on the command and then adds uniforms, textures and ranges;
// init has to come first, because it drops what an earlier use left behind. Uniform values of all
// kinds lie in one float array, where each uniform notes its offset. The command retains its
// program or program state and its textures until the next init or its end, but holds the
// MeshBuffers as plain pointers.
MeshBuffer::~MeshBuffer() {
    if (_name && _context == currentGLContext()) glDeleteBuffers(1, &_name);
}

void MeshBuffer::set(const void* data, size_t bytes) {
    const auto* from = static_cast<const unsigned char*>(data);
    // The bytes are copied, so data may go away after the call, but it must not point into this
    // buffer's own bytes, which assign replaces. Null data empties the buffer whatever size is
    // given.
    _bytes.assign(from, from + (from ? bytes : 0));
    _changed = true;
}

MeshCommand::~MeshCommand() {
    releaseResources();
}

void MeshCommand::releaseResources() {
    safeRelease(_program);
    safeRelease(_programState);
    for (Slot& slot : _slots) {
        safeRelease(slot.texture);
        safeRelease(slot.cube);
        safeRelease(slot.target);
        slot.used = false;
    }
}

void MeshCommand::reset(float globalOrder, const State& state, MeshBuffer* vertices, size_t stride,
                        std::initializer_list<Attribute> attributes, Primitive primitive, MeshBuffer* indices,
                        IndexType indexType) {
    RenderCommand::init(globalOrder);
    _state = state;
    _depthTest = state.depthTest;
    _depthWrite = state.depthWrite;
    _vertices = vertices;
    _stride = stride;
    _attributeCount = 0;
    // _attributes has room for six; further ones are dropped, so a list of eight keeps its first
    // six.
    for (const Attribute& attribute : attributes)
        if (_attributeCount < sizeof _attributes / sizeof _attributes[0]) _attributes[_attributeCount++] = attribute;
    _primitive = primitive;
    // Keeps buffer and type in step: either both are set or the command has no indices. U16 with a
    // null buffer becomes NONE, and a buffer given with NONE is ignored.
    _indices = indexType == IndexType::NONE ? nullptr : indices;
    _indexType = _indices ? indexType : IndexType::NONE;
    _uniforms.clear();
    _uniformData.clear();
    _ranges.clear();
}

void MeshCommand::init(float globalOrder, GLProgram* program, const State& state, MeshBuffer* vertices, size_t stride,
                       std::initializer_list<Attribute> attributes, Primitive primitive, MeshBuffer* indices,
                       IndexType indexType) {
    safeRetain(program);  // before the release: it may be the program held
    releaseResources();
    // The retain above becomes the command's own reference, which releaseResources later gives
    // back.
    _program = program;
    reset(globalOrder, state, vertices, stride, attributes, primitive, indices, indexType);
}

void MeshCommand::init(float globalOrder, GLProgramState* programState, const State& state, MeshBuffer* vertices,
                       size_t stride, std::initializer_list<Attribute> attributes, Primitive primitive,
                       MeshBuffer* indices, IndexType indexType) {
    safeRetain(programState);
    releaseResources();
    _programState = programState;
    reset(globalOrder, state, vertices, stride, attributes, primitive, indices, indexType);
}

void MeshCommand::addUniform(const char* name, Uniform::Kind kind, const float* values, int floats, int count) {
    if (!name || count <= 0) return;
    // The offset is taken before the values go in, and count is in elements, not floats. After one
    // matrix (16 floats), an array of two Vec3 gets offset 16 and count 2, and the data grows to
    // 22. A repeated name adds a second entry instead of replacing the first.
    _uniforms.push_back(Uniform{name, kind, count, _uniformData.size()});
    if (floats > 0) _uniformData.insert(_uniformData.end(), values, values + floats);
}

void MeshCommand::setUniform(const char* name, int value) {
    // Integers share the float array, which holds them exactly up to 16777216; texture units are
    // far below that.
    const float v = float(value);
    addUniform(name, Uniform::Kind::INT, &v, 1, 1);
}

void MeshCommand::setUniform(const char* name, float value) {
    addUniform(name, Uniform::Kind::FLOAT, &value, 1, 1);
}

void MeshCommand::setUniform(const char* name, const Vec3& value) {
    const float v[3] = {value.x, value.y, value.z};
    addUniform(name, Uniform::Kind::VEC3, v, 3, 1);
}

void MeshCommand::setUniform(const char* name, const Vec4& value) {
    const float v[4] = {value.x, value.y, value.z, value.w};
    addUniform(name, Uniform::Kind::VEC4, v, 4, 1);
}

void MeshCommand::setUniform(const char* name, const Mat4& value) {
    addUniform(name, Uniform::Kind::MAT4, value.m, 16, 1);
}

void MeshCommand::setPassViewProjection(const char* name) {
    addUniform(name, Uniform::Kind::PASS_VIEW_PROJECTION, nullptr, 0, 1);
}

void MeshCommand::setCapturedArea(const char* name, const Rect& area) {
    const float values[4] = {area.origin.x, area.origin.y, area.size.width, area.size.height};
    addUniform(name, Uniform::Kind::CAPTURED_AREA, values, 4, 1);
}

void MeshCommand::setUniformMat3(const char* name, const float* values) {
    addUniform(name, Uniform::Kind::MAT3, values, 9, 1);
}

void MeshCommand::setUniformArray(const char* name, const float* values, int count) {
    addUniform(name, Uniform::Kind::FLOAT, values, std::max(0, count), count);
}

void MeshCommand::setUniformArray(const char* name, const Vec3* values, int count) {
    std::vector<float> floats;
    // Writes x, y, z one after another, so the stored values do not depend on how Vec3 is laid out
    // in memory.
    for (int i = 0; i < count; ++i) floats.insert(floats.end(), {values[i].x, values[i].y, values[i].z});
    addUniform(name, Uniform::Kind::VEC3, floats.data(), int(floats.size()), count);
}

void MeshCommand::setTexture(unsigned int unit, Texture2D* texture, const char* sampler) {
    if (unit >= kUnits) return;
    setRetained(_slots[unit].texture, texture);
    // Tells a unit that was given a null texture from one that was not set at all, as the pointer
    // alone is null in both cases.
    _slots[unit].used = true;
    if (sampler) setUniform(sampler, int(unit));
}

void MeshCommand::setTexture(unsigned int unit, TextureCube* texture, const char* sampler) {
    if (unit >= kUnits) return;
    setRetained(_slots[unit].cube, texture);
    _slots[unit].used = true;
    if (sampler) setUniform(sampler, int(unit));
}

void MeshCommand::setTexture(unsigned int unit, RenderTarget* target, const char* sampler) {
    if (unit >= kUnits) return;
    setRetained(_slots[unit].target, target);
    _slots[unit].used = true;
    if (sampler) setUniform(sampler, int(unit));
}

void MeshCommand::addRange(size_t first, size_t count) {
    if (count > 0) _ranges.emplace_back(first, count);
}

} // namespace tavik2d
