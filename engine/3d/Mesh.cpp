// Meshes: their corners, textures, materials and draws.
#include "engine/3d/Mesh.h"

#include "engine/3d/Bundle3D.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/TranslucentPass.h"

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Mesh

Mesh::~Mesh() {
    safeRelease(_texture);
    safeRelease(_material);
    safeRelease(_glProgramState);
    safeRelease(_indexData);
    safeRelease(_skin);
}

namespace {

MeshVertexAttrib attribute(int slot, int size) {
    // The size is counted in floats and turned into bytes here: a position of 3 takes 12 bytes, a
    // texture coordinate of 2 takes 8.
    MeshVertexAttrib a;
    a.size = size;
    a.type = 0x1406;  // GL's FLOAT
    a.vertexAttrib = slot;
    a.attribSizeBytes = size * static_cast<int>(sizeof(float));
    return a;
}

} // namespace

Mesh* Mesh::create(const std::string& name, const std::vector<Vec3>& triangles) {
    ModelMesh data;
    data.name = name;
    // Points left over after the last whole triangle are dropped: of 7 points the first 6 are
    // kept. Later loops can then count on three corners per triangle.
    data.triangles.assign(triangles.begin(), triangles.end() - static_cast<long>(triangles.size() % 3));
    for (size_t i = 0; i + 2 < data.triangles.size(); i += 3) {
        Vec3 normal;
        // The cross product of two edges from the first corner stands at right angles to the face,
        // and its sign follows the order of the corners. All three corners get the same normal, so
        // the shading is flat across each triangle.
        Vec3::cross(data.triangles[i + 1] - data.triangles[i], data.triangles[i + 2] - data.triangles[i], &normal);
        normal.normalize();
        data.normals.insert(data.normals.end(), 3, normal);
    }
    return create(data);
}

Mesh* Mesh::create(const ModelMesh& data) {
    Mesh* mesh = create();
    if (!mesh) return nullptr;
    mesh->_name = data.name;
    // These records only describe the corners to callers. The buffer draw() fills holds position,
    // normal and texture coordinates, 32 bytes a corner. The weights and indices add another 32 to
    // getVertexSizeInBytes() but are never put in that buffer, since Sprite3D moves the corners
    // itself.
    mesh->_attribs = {attribute(VERTEX_ATTRIB_POSITION, 3), attribute(VERTEX_ATTRIB_NORMAL, 3),
                      attribute(VERTEX_ATTRIB_TEX_COORD, 2)};
    if (!data.boneWeights.empty()) {
        mesh->_attribs.push_back(attribute(VERTEX_ATTRIB_BLEND_WEIGHT, 4));
        mesh->_attribs.push_back(attribute(VERTEX_ATTRIB_BLEND_INDEX, 4));
    }
    mesh->setCorners(data.triangles, data.normals, data.texCoords);
    if (!data.texture.empty()) mesh->setTexture(data.texture);
    return mesh;
}

void Mesh::setCorners(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
                      const std::vector<Vec2>& texCoords) {
    _positions = positions;
    _normals = normals;
    _texCoords = texCoords;
    // Every corner has all three, whatever the model gave.
    _normals.resize(_positions.size(), Vec3(0, 0, 1));
    // Resizing also cuts off a surplus. The three arrays must stay equally long, because draw()
    // reads all of them with one index.
    _texCoords.resize(_positions.size());
    _verticesDirty = true;
    calculateAABB();
}

void Mesh::updatePositions(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals) {
    // The count may not change here, as the texture coordinates are kept and belong to the corners
    // by index. A mismatch leaves the mesh as it was.
    if (positions.size() != _positions.size() || normals.size() != _positions.size()) return;
    _positions = positions;
    _normals = normals;
    _verticesDirty = true;
    calculateAABB();
}

void Mesh::setTexture(Texture2D* texture) {
    setRetained(_texture, texture);
    // Whether any pixel lets the background through decides the depth writes; read once here.
    _translucentTexture = texture && texture->hasTranslucentPixels();
}

void Mesh::setTexture(const std::string& texPath) {
    TextureCache* cache = Stage::get()->getTextureCache();
    Texture2D* texture = cache && !texPath.empty() ? cache->addImage(texPath) : nullptr;
    // An empty path is a plain request for no texture and clears it silently; only a path that was
    // given and failed is logged.
    if (!texture && !texPath.empty()) log("Mesh: the texture '%s' cannot be read; the mesh draws without one", texPath.c_str());
    setTexture(texture);
}

void Mesh::setMaterial(Material* material) {
    setRetained(_material, material);
    // The flag only sets which of the two is tried first. Setting a null material therefore does
    // not switch to the built-in program while a usable program state is still held:
    // scriptPasses() falls back to that.
    _programStateOverMaterial = false;
}

void Mesh::setGLProgramState(GLProgramState* glProgramState) {
    setRetained(_glProgramState, glProgramState);
    _programStateOverMaterial = true;
}
void Mesh::setMeshIndexData(MeshIndexData* indexdata) { setRetained(_indexData, indexdata); }
void Mesh::setSkin(MeshSkin* skin) { setRetained(_skin, skin); }

const MeshVertexAttrib& Mesh::getMeshVertexAttribute(int idx) const {
    // The record is static so that the reference returned for a bad index stays valid after the
    // call.
    static const MeshVertexAttrib none;
    if (idx < 0 || idx >= static_cast<int>(_attribs.size())) return none;
    return _attribs[static_cast<size_t>(idx)];
}

int Mesh::getVertexSizeInBytes() const {
    int size = 0;
    for (const MeshVertexAttrib& attrib : _attribs) size += attrib.attribSizeBytes;
    return size;
}

void Mesh::calculateAABB() {
    // The box is emptied first, or the corners of an earlier pose would go on widening it.
    _aabb.reset();
    _aabb.updateMinMax(_positions.data(), static_cast<ssize_t>(_positions.size()));
}

bool Mesh::isTransparent(const Vec4& color) const {
    const bool blends = _blendFunc != BlendFunc::DISABLE;
    // A colour alpha below 1 counts whatever the blending function; the texture counts only while
    // blending is on.
    return color.w < 1.f || (blends && _translucentTexture);
}

namespace {

// A draw with a script's program: its program state and the render state it carries (a
// material's pass; null for a bare program state).
struct ScriptPass {
    GLProgramState* programState;
    const RenderState* renderState;
};

bool drawable(const GLProgramState* state) { return state && state->getGLProgram(); }

std::vector<ScriptPass> scriptPasses(Material* material, GLProgramState* programState, bool programStateFirst) {
    // The source set last is tried first, and the other is used only when the first yields no
    // drawable pass; the two are never mixed. Passes without a program are left out. An empty
    // result tells draw() to use the built-in program.
    std::vector<ScriptPass> passes;
    auto fromMaterial = [&] {
        const Technique* technique = material ? material->getTechnique() : nullptr;
        if (!technique) return;
        for (Pass* pass : technique->getPasses())
            if (drawable(pass->getGLProgramState())) passes.push_back({pass->getGLProgramState(), pass});
    };
    auto fromProgramState = [&] {
        if (drawable(programState)) passes.push_back({programState, nullptr});
    };
    if (programStateFirst) fromProgramState(); else fromMaterial();
    if (passes.empty()) {
        if (programStateFirst) fromMaterial(); else fromProgramState();
    }
    return passes;
}

// Whether a transform turns space inside out (an odd number of axes flipped): the faces' winding
// as seen is then the other way round.
bool mirrors(const Mat4& m) {
    // This is the determinant of the upper 3x3 part; translation plays no part. A scale of (-1, 1,
    // 1) gives -1, so it mirrors, while (-1, -1, 1) gives 1, which is only a half turn about z. A
    // flattened transform gives 0 and counts as not mirrored.
    const float det3 = m.m[0] * (m.m[5] * m.m[10] - m.m[6] * m.m[9]) - m.m[4] * (m.m[1] * m.m[10] - m.m[2] * m.m[9]) +
                       m.m[8] * (m.m[1] * m.m[6] - m.m[2] * m.m[5]);
    return det3 < 0;
}

// The other side of a face side to cull (both stay both).
uint32_t turnedRound(uint32_t side) {
    if (side == 0x0405) return 0x0404;  // BACK -> FRONT
    if (side == 0x0404) return 0x0405;
    return side;
}

} // namespace

void Mesh::draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags,
                unsigned int lightMask, const Vec4& color, bool forceDepthWrite, const Node* owner) {
    (void)flags;
    if (!_visible) return;
    ++_drawCount;
    if (!renderer || _positions.empty()) return;
    const std::vector<ScriptPass> passes = scriptPasses(_material, _glProgramState, _programStateOverMaterial);
    // The built-in program is fetched only when no script pass can draw. If it is missing too, the
    // return comes before the vertices are rebuilt, so they stay marked dirty for a later draw.
    GLProgram* program = passes.empty() ? draw3d::program(draw3d::Program::MESH) : nullptr;
    if (passes.empty() && !program) return;
    // The buffer is rebuilt only when corners have changed since the last build, so several
    // updates between two draws cost one rebuild. Each corner becomes eight floats in the order
    // position, normal, texture coordinates.
    if (_verticesDirty) {
        std::vector<float> vertices;
        vertices.reserve(_positions.size() * draw3d::MESH_VERTEX_FLOATS);
        for (size_t i = 0; i < _positions.size(); ++i) {
            const Vec3& p = _positions[i];
            const Vec3& n = _normals[i];
            const Vec2& t = _texCoords[i];
            vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
        }
        _vertexBuffer.set(vertices);
        _verticesDirty = false;
    }
    const draw3d::View view = draw3d::currentView();
    // Forcing the depth write also takes the mesh out of the translucent order: it is then queued
    // as an opaque one, whatever its alpha.
    const bool translucent = !forceDepthWrite && isTransparent(color);
    MeshCommand::State state;
    state.depthWrite = !translucent;
    state.cullFace = _cullFaceEnabled;
    // Mirroring reverses the winding of each face as seen on screen, so the side to cull is
    // swapped to keep removing the faces that point away.
    state.cullFaceMode = mirrors(transform) ? turnedRound(_cullFace) : _cullFace;
    state.blend = _blendFunc;
    const draw3d::Lights lights = draw3d::gatherLights(owner, lightMask, &transform);
    // Translucent meshes go after the opaque ones, the farthest first: their distance is that of
    // their box's centre.
    const Vec3 centre = _aabb.isEmpty() ? Vec3::ZERO : _aabb.getCenter();
    Vec3 at;
    // The centre is taken into world space first, because the eye it is measured against is there.
    // The distance is a straight line, not a depth along the view.
    transform.transformPoint(centre, &at);
    const float distance = (at - view.eye).length();
    auto queue = [&](MeshCommand& command, bool commandTranslucent) {
        // Forced into the 2D order, the mesh draws where it stands in the tree, translucent or
        // not, so that 2D nodes after it cover it.
        if (_force2DQueue) {
            renderer->addCommand(&command);
            return;
        }
        TranslucentPass::queue(renderer, &command, this, commandTranslucent, distance);
    };
    // Both the built-in path and the script passes go through here, so a script's program receives
    // the same transforms, colour, lights and texture uniform as the built-in one.
    auto fill = [&](MeshCommand& command, Texture2D* texture) {
        draw3d::applyTransforms(command, transform, view.viewProjection);
        command.setUniform("u_color", color);
        draw3d::applyLights(command, lights);
        command.setTexture(0, texture, "u_texture");
    };
    if (passes.empty()) {
        draw3d::initMeshLayout(_command, globalZ, program, state, &_vertexBuffer);
        fill(_command, _texture);
        queue(_command, translucent);
        return;
    }

    // A script's program: each pass in turn, over the mesh's own draw state.
    while (_passCommands.size() < passes.size()) _passCommands.push_back(std::make_unique<MeshCommand>());
    // The product is the same for each pass, so it is worked out once before the loop. The
    // commands are held by pointer, so growing their list does not move the ones already made.
    Mat4 modelViewProjection;
    Mat4::multiply(view.viewProjection, transform, &modelViewProjection);
    for (size_t i = 0; i < passes.size(); ++i) {
        MeshCommand& command = *_passCommands[i];
        // Each pass starts from a fresh copy of the mesh's state, so what one pass sets does not
        // leak into the next.
        MeshCommand::State passState = state;
        // The mesh's own texture, or else the nearest one of the pass's tree.
        Texture2D* texture = _texture;
        if (passes[i].renderState) {
            passes[i].renderState->applyTo(passState);
            // The walk goes from the pass up through its parents and stops at the first texture
            // found. It does not start when the mesh has its own.
            for (const RenderState* s = passes[i].renderState; s && !texture; s = s->getParent())
                texture = s->getTexture();
        }
        draw3d::initMeshLayout(command, globalZ, passes[i].programState, passState, &_vertexBuffer);
        fill(command, texture);
        // The sampler is pointed at unit 0, the unit fill() puts the texture on.
        command.setUniform(GLProgram::UNIFORM_NAME_SAMPLER0, 0);
        command.setUniform(GLProgram::UNIFORM_NAME_MV_MATRIX, transform);
        command.setUniform(GLProgram::UNIFORM_NAME_MVP_MATRIX, modelViewProjection);
        // A pass whose render state turns depth writing on is queued with the opaque draws even
        // when the mesh is translucent.
        queue(command, translucent && !passState.depthWrite);
    }
}

} // namespace tavik2d
