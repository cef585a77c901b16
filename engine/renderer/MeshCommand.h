// Mesh commands: geometry the renderer draws with a program, uniforms, textures and GL state
// that the node chooses (3D meshes, terrain, sky boxes, debug lines, grid meshes).
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Vec.h"
#include "engine/renderer/RenderCommand.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik2d {

class GLProgram;
class GLProgramState;
class RenderTarget;
class Texture2D;
class TextureCube;

// Vertex or index bytes that mesh commands draw from. The holder fills it while it visits (or
// once, for data that does not change); the renderer keeps the bytes in a GL buffer of the
// current context and uploads them again after they changed. A buffer belongs to its holder and
// must outlive the commands queued with it (a node member beside its command does).
class MeshBuffer {
public:
    MeshBuffer() = default;
    ~MeshBuffer();

    // Replaces the bytes.
    void set(const void* data, size_t bytes);
    template <class T>
    void set(const std::vector<T>& values) {
        set(values.data(), values.size() * sizeof(T));
    }
    size_t size() const { return _bytes.size(); }
    const unsigned char* data() const { return _bytes.data(); }

private:
    friend class Renderer;
    MeshBuffer(const MeshBuffer&) = delete;
    MeshBuffer& operator=(const MeshBuffer&) = delete;

    std::vector<unsigned char> _bytes;
    bool _changed = true;
    unsigned int _name = 0;
    const void* _context = nullptr;
};

class MeshCommand : public RenderCommand {
public:
    enum class Primitive : uint8_t { TRIANGLES, LINES };
    enum class IndexType : uint8_t { NONE, U16, U32 };
    // An attribute of the vertex layout: its slot (VERTEX_ATTRIB_...), its number of components
    // and where the first one lies in a vertex; floats, or bytes read as 0..1.
    struct Attribute {
        unsigned int slot;
        int components;
        size_t offset;
        bool normalizedBytes = false;
    };
    // The GL state of the draw; what it changes is put back afterwards.
    struct State {
        bool depthTest = true;
        bool depthWrite = true;
        unsigned int depthFunc = 0x0201;  // LESS
        float depthNear = 0, depthFar = 1;
        bool cullFace = false;
        unsigned int cullFaceMode = 0x0405;  // BACK
        BlendFunc blend = BlendFunc::DISABLE;
        bool colorWrite = true;
        bool wireframe = false;
    };

    MeshCommand() { _type = Type::MESH_COMMAND; }
    ~MeshCommand() override;

    // Starts the command afresh (no uniforms, textures or ranges): program with the state, or a
    // program state (its program, built-in matrices with an identity model-view, and uniforms),
    // and the buffers to draw from (indices may be null: the vertices are drawn in order).
    void init(float globalOrder, GLProgram* program, const State& state, MeshBuffer* vertices, size_t stride,
              std::initializer_list<Attribute> attributes, Primitive primitive = Primitive::TRIANGLES,
              MeshBuffer* indices = nullptr, IndexType indexType = IndexType::NONE);
    void init(float globalOrder, GLProgramState* programState, const State& state, MeshBuffer* vertices,
              size_t stride, std::initializer_list<Attribute> attributes, Primitive primitive = Primitive::TRIANGLES,
              MeshBuffer* indices = nullptr, IndexType indexType = IndexType::NONE);

    // Uniforms of the program by name, set when the command draws.
    void setUniform(const char* name, int value);
    void setUniform(const char* name, float value);
    void setUniform(const char* name, const Vec3& value);
    void setUniform(const char* name, const Vec4& value);
    void setUniform(const char* name, const Mat4& value);
    void setUniformMat3(const char* name, const float* values);  // nine, column by column
    void setUniformArray(const char* name, const float* values, int count);
    void setUniformArray(const char* name, const Vec3* values, int count);
    // A matrix uniform given the view-projection of the camera pass that draws the command (the
    // director's projection then), for commands queued outside the pass that shows them, such as
    // debug lines a script asks for between frames.
    void setPassViewProjection(const char* name);
    // A vec4 uniform that takes texture coordinates running from 0 to 1 over area (world points)
    // to where area lies in the picture of the target on unit 0 (scaled by its x and y, then
    // moved by its z and w), given when the command draws: a capture's picture may span more
    // than the area captured (RenderTarget::getCapturedArea).
    void setCapturedArea(const char* name, const Rect& area);
    // Textures on units 0..7 (a sampler uniform of the name is pointed at the unit when given).
    // A null or refused 2D texture binds a white texel; a target binds the picture of its last
    // capture, and the command draws nothing when the target was not captured.
    void setTexture(unsigned int unit, Texture2D* texture, const char* sampler = nullptr);
    void setTexture(unsigned int unit, TextureCube* texture, const char* sampler = nullptr);
    void setTexture(unsigned int unit, RenderTarget* target, const char* sampler = nullptr);
    // Index (or vertex, without indices) ranges to draw; none draws the whole buffer.
    void addRange(size_t first, size_t count);

private:
    friend class Renderer;
    struct Uniform {
        std::string name;
        enum class Kind : uint8_t { INT, FLOAT, VEC3, VEC4, MAT3, MAT4, PASS_VIEW_PROJECTION, CAPTURED_AREA } kind;
        int count;
        size_t offset;  // into _uniformData
    };
    struct Slot {
        Texture2D* texture = nullptr;     // retained
        TextureCube* cube = nullptr;      // retained
        RenderTarget* target = nullptr;   // retained
        bool used = false;
    };
    static constexpr unsigned int kUnits = 8;

    void reset(float globalOrder, const State& state, MeshBuffer* vertices, size_t stride,
               std::initializer_list<Attribute> attributes, Primitive primitive, MeshBuffer* indices,
               IndexType indexType);
    void addUniform(const char* name, Uniform::Kind kind, const float* values, int floats, int count);
    void releaseResources();

    GLProgram* _program = nullptr;              // retained
    GLProgramState* _programState = nullptr;    // retained
    State _state;
    MeshBuffer* _vertices = nullptr;
    MeshBuffer* _indices = nullptr;
    IndexType _indexType = IndexType::NONE;
    size_t _stride = 0;
    Attribute _attributes[6] = {};
    size_t _attributeCount = 0;
    Primitive _primitive = Primitive::TRIANGLES;
    std::vector<Uniform> _uniforms;
    std::vector<float> _uniformData;
    Slot _slots[kUnits];
    std::vector<std::pair<size_t, size_t>> _ranges;
};

} // namespace tavik2d
