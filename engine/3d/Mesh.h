// A mesh of a 3D sprite: triangles drawn through the built-in 3D program or a material.
#pragma once

#include "engine/2d/Draw3D.h"
#include "engine/base/AABB.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/VertexRecords.h"

#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <string>
#include <vector>

namespace tavik2d {

class GLProgramState;
class Material;
class Renderer;
class Texture2D;
struct ModelMesh;

// Index data and skin records of a mesh: a mesh keeps what it is given (its own vertices and the
// skin of its sprite are what it draws with).
class MeshIndexData : public Ref {};
class MeshSkin : public Ref {};

// Triangles with positions, normals and texture coordinates, drawn with depth test through the
// built-in 3D program, lit by the lights of the scene whose flag is in the light mask.
class Mesh : public Ref {
public:
    TV_CREATE_PLAIN(Mesh)
    ~Mesh() override;

    // A mesh over the triangle positions (three per triangle) with face normals.
    static Mesh* create(const std::string& name, const std::vector<Vec3>& triangles);
    // A mesh of a model's group: its corners, and its texture when the model names one.
    static Mesh* create(const ModelMesh& data);

    void setTexture(Texture2D* texture);
    // Through the texture cache; a path that does not load leaves no texture.
    void setTexture(const std::string& texPath);
    Texture2D* getTexture() const { return _texture; }
    // What the mesh draws with instead of the built-in program: a material (each pass of its
    // current technique, with the pass's program, uniforms, texture and render states) or one
    // program state. The one set last wins; with neither (or one without a program) the mesh
    // draws as built in. Either program gets the built-in matrices (TV_MVPMatrix takes the
    // mesh's corners to the screen), the mesh's texture on unit 0 (TV_Texture0, u_texture) and
    // what the built-in program takes (u_model, u_viewProjection, u_normalMatrix, u_color, the
    // lights); uniforms set on the program state win over these.
    void setMaterial(Material* material);
    Material* getMaterial() const { return _material; }
    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setMeshIndexData(MeshIndexData* indexdata);
    MeshIndexData* getMeshIndexData() const { return _indexData; }
    void setSkin(MeshSkin* skin);
    MeshSkin* getSkin() const { return _skin; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    bool isVisible() const { return _visible; }
    void setVisible(bool visible) { _visible = visible; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // Draws in the 2D order of the tree instead of with the camera's translucent 3D draws.
    void setForce2DQueue(bool force2D) { _force2DQueue = force2D; }
    bool isForce2DQueue() const { return _force2DQueue; }

    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_attribs.size()); }
    // The attribute at the index; an empty record out of range.
    const MeshVertexAttrib& getMeshVertexAttribute(int idx) const;
    int getVertexSizeInBytes() const;
    const std::vector<Vec3>& getPositions() const { return _positions; }
    const std::vector<Vec3>& getNormals() const { return _normals; }
    // New corner positions and normals (as many as the mesh has; others are refused): what a
    // skinned sprite gives its meshes each frame.
    void updatePositions(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals);

    // The box around the mesh's positions (empty for none).
    void calculateAABB();
    const AABB& getAABB() const { return _aabb; }

    // Faces culled while drawing (GL_BACK, GL_FRONT or GL_FRONT_AND_BACK), when culling is on.
    void setCullFace(uint32_t cullFace) { _cullFace = cullFace; }
    void setCullFaceEnabled(bool enabled) { _cullFaceEnabled = enabled; }
    // Whether the mesh lets what lies behind it show: a colour alpha below 1 or a texture with
    // translucent pixels under a blending function. Translucent meshes test depth but do not
    // write it (unless forced).
    bool isTransparent(const Vec4& color) const;

    // Queues the mesh for the camera drawing now, placed by transform (mesh space to world), in
    // the colour given (0..1, alpha included), lit by the lights whose flag is in lightMask: those
    // of owner's scene (the running scene's without an owner), so that a scene a transition or a
    // script draws lights its models itself. A transform that mirrors turns the faces round: the
    // side culled stays the one that faces away. A null renderer or an invisible mesh queues
    // nothing.
    void draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags,
              unsigned int lightMask, const Vec4& color, bool forceDepthWrite, const Node* owner = nullptr);
    // How many times the mesh was queued.
    int getDrawCount() const { return _drawCount; }

protected:
    std::string _name;
    Texture2D* _texture = nullptr;             // retained
    Material* _material = nullptr;             // retained
    GLProgramState* _glProgramState = nullptr; // retained
    MeshIndexData* _indexData = nullptr;       // retained
    MeshSkin* _skin = nullptr;                 // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _visible = true;
    bool _force2DQueue = false;
    std::vector<MeshVertexAttrib> _attribs;
    std::vector<Vec3> _positions;  // three per triangle
    std::vector<Vec3> _normals;
    std::vector<Vec2> _texCoords;
    AABB _aabb;
    int _drawCount = 0;
    uint32_t _cullFace = 0x0405;  // back faces
    bool _cullFaceEnabled = true;
    bool _translucentTexture = false;

private:
    void setCorners(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
                    const std::vector<Vec2>& texCoords);

    MeshCommand _command;
    // One per pass drawn with a script's program, grown to the most passes drawn at once.
    std::vector<std::unique_ptr<MeshCommand>> _passCommands;
    bool _programStateOverMaterial = false;  // which of the two was set last
    MeshBuffer _vertexBuffer;  // position, normal, texture coordinates of each corner
    bool _verticesDirty = true;
};

} // namespace tavik2d
