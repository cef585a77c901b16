// Meshes, bones and skeletons.
#include "engine/3d/Mesh.h"

#include "engine/base/Director.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Texture.h"

#include <algorithm>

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

Mesh* Mesh::create(const std::string& name, const std::vector<Vec3>& triangles) {
    Mesh* mesh = create();
    if (!mesh) return nullptr;
    mesh->_name = name;
    mesh->_positions = triangles;
    MeshVertexAttrib position;
    position.size = 3;
    position.type = 0x1406;  // GL_FLOAT
    position.vertexAttrib = 0;
    position.attribSizeBytes = 3 * static_cast<int>(sizeof(float));
    mesh->_attribs.push_back(position);
    mesh->calculateAABB();
    return mesh;
}

void Mesh::setTexture(Texture2D* texture) { setRetained(_texture, texture); }

void Mesh::setTexture(const std::string& texPath) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    setTexture(cache && !texPath.empty() ? cache->addImage(texPath) : nullptr);
}

void Mesh::setMaterial(Material* material) { setRetained(_material, material); }
void Mesh::setGLProgramState(GLProgramState* glProgramState) { setRetained(_glProgramState, glProgramState); }
void Mesh::setMeshIndexData(MeshIndexData* indexdata) { setRetained(_indexData, indexdata); }
void Mesh::setSkin(MeshSkin* skin) { setRetained(_skin, skin); }

const MeshVertexAttrib& Mesh::getMeshVertexAttribute(int idx) const {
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
    _aabb.reset();
    _aabb.updateMinMax(_positions.data(), static_cast<ssize_t>(_positions.size()));
}

void Mesh::draw(Renderer*, float, const Mat4&, uint32_t, unsigned int, const Vec4&, bool) {
    if (_visible) ++_drawCount;
}

// ---------------------------------------------------------------------------------------------
// Bones and skeleton

Bone3D* Bone3D::create(const std::string& name) {
    auto* bone = new (std::nothrow) Bone3D();
    if (!bone) return nullptr;
    bone->_name = name;
    bone->autorelease();
    return bone;
}

Bone3D::~Bone3D() {
    for (Bone3D* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
}

void Bone3D::addChildBone(Bone3D* bone) {
    if (!bone || bone == this || bone->_parent) return;
    bone->retain();
    bone->_parent = this;
    _children.push_back(bone);
}

Skeleton3D::~Skeleton3D() { removeAllBones(); }

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const {
    return index < _bones.size() ? _bones[index] : nullptr;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& id) const {
    for (Bone3D* bone : _bones) {
        if (bone->getName() == id) return bone;
    }
    return nullptr;
}

Bone3D* Skeleton3D::getRootBone(int index) const {
    return index >= 0 && index < static_cast<int>(_roots.size()) ? _roots[static_cast<size_t>(index)] : nullptr;
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const {
    auto found = std::find(_bones.begin(), _bones.end(), bone);
    return bone && found != _bones.end() ? static_cast<int>(found - _bones.begin()) : -1;
}

void Skeleton3D::addBone(Bone3D* bone) {
    if (!bone || getBoneIndex(bone) >= 0) return;
    bone->retain();
    _bones.push_back(bone);
    if (!bone->getParentBone()) _roots.push_back(bone);
}

void Skeleton3D::removeAllBones() {
    _roots.clear();
    for (Bone3D* bone : _bones) bone->release();
    _bones.clear();
}

} // namespace tavik2d
