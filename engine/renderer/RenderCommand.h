// Render commands: what nodes queue while the scene is visited, run later by the renderer.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Mat4.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/VertexRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace tavik2d {

class GLProgramState;
class Renderer;
class Texture2D;

// A command belongs to whoever made it (usually a node member); the renderer only points at it.
// A command destroyed while it waits in a renderer's queue leaves the queue, so the renderer
// never runs a command that is gone. See Renderer.h for how nodes use them.
class RenderCommand {
public:
    enum class Type : uint8_t {
        UNKNOWN_COMMAND, CUSTOM_COMMAND, QUAD_COMMAND, TRIANGLES_COMMAND, GROUP_COMMAND, STATE_COMMAND, MESH_COMMAND,
        QUAD_PLACE_COMMAND
    };

    virtual ~RenderCommand();

    Type getType() const { return _type; }
    // Commands run in ascending global order; equal orders keep the order they were queued in.
    float getGlobalOrder() const { return _globalOrder; }
    // What a custom command runs; the renderer draws the other kinds itself.
    virtual void execute() {}

    // Depth state while the command draws: both off for 2D (the default), on for opaque 3D.
    void setDepthTestEnabled(bool enabled) { _depthTest = enabled; }
    bool isDepthTestEnabled() const { return _depthTest; }
    void setDepthWriteEnabled(bool enabled) { _depthWrite = enabled; }
    bool isDepthWriteEnabled() const { return _depthWrite; }

protected:
    RenderCommand() = default;
    void init(float globalOrder) { _globalOrder = globalOrder; }

    float _globalOrder = 0;

private:
    friend class Renderer;
    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    // The number of the frame that last queued the command and its renderer's (0: none): the
    // command waits there while that frame is pending or being drawn.
    uint32_t _queuedFrame = 0;
    uint32_t _queuedIn = 0;

protected:
    // Last: a derived command's first small members take the room after them (every node that
    // draws holds a command: a scene of many sprites pays each byte many times).
    Type _type = Type::UNKNOWN_COMMAND;
    bool _depthTest = false;
    bool _depthWrite = false;
};

// A command that runs a function: how a node draws with its own GL calls. The renderer draws
// what it batched before the function runs and forgets its cached GL state afterwards, so the
// function may set any GL state it likes; it finds no vertex or index buffer bound.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }

    void init(float globalOrder) { RenderCommand::init(globalOrder); }
    // Runs func when it is set.
    void execute() override;

    std::function<void()> func;
};

// What a batched command draws with. Commands of equal material that follow each other in the
// sorted queue become one draw call.
struct RenderMaterial {
    Texture2D* texture = nullptr;      // on unit 0, uploaded when drawn; else textureName
    GLProgramState* state = nullptr;   // program and uniforms
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    unsigned int textureName = 0;      // a GL name of the caller's; 0 draws with a white texel
    bool depthTest = false;
    bool depthWrite = false;

    bool operator==(const RenderMaterial& o) const {
        return texture == o.texture && textureName == o.textureName && state == o.state && blend == o.blend &&
               depthTest == o.depthTest && depthWrite == o.depthWrite;
    }
    bool operator!=(const RenderMaterial& o) const { return !(*this == o); }
};

// The base of the commands whose vertices the renderer batches: V3F_C4B_T2F vertices given in
// the node's space and a model-view transform that takes them to world space. The renderer
// copies and transforms the vertices, and takes the material as it stands, when the command is
// queued (addCommand), so the node may change or free them right after.
class BatchCommand : public RenderCommand {
public:
    ~BatchCommand() override;

    const RenderMaterial& getMaterial() const { return _material; }
    const Mat4& getModelView() const { return _identity ? Mat4::IDENTITY : _source->modelView; }
    // The vertices are in world space already: copied as they are.
    bool hasIdentityModelView() const { return _identity; }
    // False when set up with the material alone (the node writes the vertices where
    // Renderer::addQuads says): then addCommand copies none.
    bool hasVertices() const { return _hasVertices; }

protected:
    // False when the texture is known not to draw (GL refused it before): then the node draws
    // nothing; a texture GL refuses when the command is drawn draws nothing either. A null
    // texture draws a white texel; a null state the built-in position-texture-colour program.
    bool initMaterial(float globalOrder, Texture2D* texture, GLProgramState* state, const BlendFunc& blend,
                      const Mat4& modelView);
    void initMaterial(float globalOrder, unsigned int textureName, GLProgramState* state, const BlendFunc& blend,
                      const Mat4& modelView);
    void setMaterial(float globalOrder, Texture2D* texture, unsigned int textureName, GLProgramState* state,
                     const BlendFunc& blend);
    // Whether the material is the one these would set (a null state never is: it stands for the
    // built-in one).
    bool hasMaterial(const Texture2D* texture, const GLProgramState* state, const BlendFunc& blend) const {
        return texture == _material.texture && state == _material.state && state && _material.textureName == 0 &&
               blend == _material.blend && _material.depthTest == _depthTest && _material.depthWrite == _depthWrite;
    }
    void setModelView(const Mat4& modelView);

    // What a command given its vertices to copy keeps besides the material: the model-view when
    // it is not the identity, and a quad command's quads.
    struct Source {
        Mat4 modelView;
        const V3F_C4B_T2F_Quad* quads = nullptr;
        ssize_t quadCount = 0;
    };
    Source& source();

    bool _identity = true;  // the model-view is the identity: vertices are copied untransformed
    bool _hasVertices = true;
    RenderMaterial _material;  // texture and state retained
    // Made when a model-view other than the identity or quads are first set: most commands (a
    // sprite's, which gives the renderer world-space quads itself) never have one.
    std::unique_ptr<Source> _source;
};

// Textured quads (corners tl, bl, tr, br; two triangles each).
class QuadCommand : public BatchCommand {
public:
    QuadCommand() { _type = Type::QUAD_COMMAND; }

    bool init(float globalOrder, Texture2D* texture, GLProgramState* state, const BlendFunc& blend,
              const V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView);
    void init(float globalOrder, unsigned int textureName, GLProgramState* state, const BlendFunc& blend,
              const V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView);
    // The material alone, for quads the node writes itself, in world space, into the room that
    // Renderer::addQuads gives (false as above: then queue nothing). A node that draws with one
    // material frame after frame sets its order alone.
    bool init(float globalOrder, Texture2D* texture, GLProgramState* state, const BlendFunc& blend) {
        if (!hasMaterial(texture, state, blend)) return initMaterialOnly(globalOrder, texture, state, blend);
        if (texture && texture->isRefused()) return false;
        RenderCommand::init(globalOrder);
        _hasVertices = false;
        return true;
    }

    const V3F_C4B_T2F_Quad* getQuads() const { return _source ? _source->quads : nullptr; }
    ssize_t getQuadCount() const { return _source ? _source->quadCount : 0; }

private:
    bool initMaterialOnly(float globalOrder, Texture2D* texture, GLProgramState* state, const BlendFunc& blend);
    void setQuads(const V3F_C4B_T2F_Quad* quads, ssize_t quadCount);
};

// The place in the queue of quads a node writes itself, in world space, with a material it hands
// over each time it queues them (Renderer::addQuads): a sprite's. It keeps no material, quads or
// model-view, so a node that has one pays little for it (a scene of many sprites has many); the
// renderer holds the material's texture and state while the frame waits or draws. Queued with
// addCommand it draws nothing.
class QuadPlaceCommand : public RenderCommand {
public:
    QuadPlaceCommand() { _type = Type::QUAD_PLACE_COMMAND; }

    void init(float globalOrder) { RenderCommand::init(globalOrder); }
};

// Triangles: vertices and index triples into them (a triple naming a vertex past the end is
// dropped when the command is queued).
class TrianglesCommand : public BatchCommand {
public:
    struct Triangles {
        const V3F_C4B_T2F* verts = nullptr;
        ssize_t vertCount = 0;
        const unsigned short* indices = nullptr;
        ssize_t indexCount = 0;
    };

    TrianglesCommand() { _type = Type::TRIANGLES_COMMAND; }

    bool init(float globalOrder, Texture2D* texture, GLProgramState* state, const BlendFunc& blend,
              const Triangles& triangles, const Mat4& modelView);
    void init(float globalOrder, unsigned int textureName, GLProgramState* state, const BlendFunc& blend,
              const Triangles& triangles, const Mat4& modelView);

    const Triangles& getTriangles() const { return _triangles; }

private:
    Triangles _triangles;
};

// A place in the queue that stands for a queue of its own: the commands queued between
// Renderer::pushGroup and popGroup are sorted among themselves and drawn where the group stands.
// What a node needs to draw its subtree between set-up and tear-down (a frame buffer, stencil).
class GroupCommand : public RenderCommand {
public:
    GroupCommand() { _type = Type::GROUP_COMMAND; }

    void init(float globalOrder) { RenderCommand::init(globalOrder); }

private:
    friend class Renderer;
    size_t _queue = 0;  // the renderer's queue of the frame this group was pushed in
};

} // namespace tavik2d
