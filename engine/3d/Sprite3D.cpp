// 3D sprites built from model files, their attach nodes, and billboards.
#include "engine/3d/Sprite3D.h"

#include "engine/3d/Bundle3D.h"
#include "engine/base/Director.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/Material.h"

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// AttachNode

AttachNode* AttachNode::create(Bone3D* attachBone) {
    AttachNode* node = create();
    if (node) setRetained(node->_attachBone, attachBone);
    return node;
}

AttachNode::~AttachNode() { safeRelease(_attachBone); }

// ---------------------------------------------------------------------------------------------
// Sprite3D

Sprite3D* Sprite3D::create() { return createInitialized<Sprite3D>(); }

Sprite3D* Sprite3D::create(const std::string& modelPath) {
    return createWith<Sprite3D>([&](Sprite3D* sprite) { return sprite->initWithFile(modelPath); });
}

Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath) {
    Sprite3D* sprite = create(modelPath);
    if (sprite) sprite->setTexture(texturePath);
    return sprite;
}

void Sprite3D::createAsync(const std::string& modelPath, const AsyncCallback& callback,
                           void* callbackparam) {
    createAsync(modelPath, std::string(), callback, callbackparam);
}

void Sprite3D::createAsync(const std::string& modelPath, const std::string& texturePath,
                           const AsyncCallback& callback, void* callbackparam) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler) return;
    scheduler->performFunctionInTavikThread([modelPath, texturePath, callback, callbackparam] {
        Sprite3D* sprite = texturePath.empty() ? create(modelPath) : create(modelPath, texturePath);
        if (callback) callback(sprite, callbackparam);
    });
}

Sprite3D::~Sprite3D() {
    for (Mesh* mesh : _meshes) mesh->release();
    for (auto& entry : _attachments) entry.second->release();
    safeRelease(_skeleton);
}

bool Sprite3D::init() {
    if (!Node::init()) return false;
    if (!_skeleton) setRetained(_skeleton, Skeleton3D::create());
    return _skeleton != nullptr;
}

bool Sprite3D::initWithFile(const std::string& path) {
    if (!init()) return false;
    std::shared_ptr<ModelData> model = Sprite3DCache::getInstance()->getSprite3DData(path);
    if (!model) return false;
    for (const ModelMesh& part : model->meshes) addMesh(Mesh::create(part.name, part.triangles));
    return true;
}

void Sprite3D::addMesh(Mesh* mesh) {
    if (!mesh) return;
    mesh->retain();
    mesh->setBlendFunc(_blendFunc);
    _meshes.push_back(mesh);
    _aabb.merge(mesh->getAABB());
}

void Sprite3D::setTexture(const std::string& texFile) {
    for (Mesh* mesh : _meshes) mesh->setTexture(texFile);
}

void Sprite3D::setTexture(Texture2D* texture) {
    for (Mesh* mesh : _meshes) mesh->setTexture(texture);
}

Mesh* Sprite3D::getMeshByIndex(int index) const {
    return index >= 0 && index < static_cast<int>(_meshes.size()) ? _meshes[static_cast<size_t>(index)] : nullptr;
}

Mesh* Sprite3D::getMeshByName(const std::string& name) const {
    for (Mesh* mesh : _meshes) {
        if (mesh->getName() == name) return mesh;
    }
    return nullptr;
}

AttachNode* Sprite3D::getAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found != _attachments.end()) return found->second;
    Bone3D* bone = _skeleton ? _skeleton->getBoneByName(boneName) : nullptr;
    if (!bone) return nullptr;
    AttachNode* node = AttachNode::create(bone);
    if (!node) return nullptr;
    node->retain();
    _attachments[boneName] = node;
    addChild(node);
    return node;
}

void Sprite3D::removeAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found == _attachments.end()) return;
    AttachNode* node = found->second;
    _attachments.erase(found);
    if (node->getParent() == this) removeChild(node);
    node->release();
}

void Sprite3D::removeAllAttachNode() {
    while (!_attachments.empty()) removeAttachNode(_attachments.begin()->first);
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    for (Mesh* mesh : _meshes) mesh->setBlendFunc(blendFunc);
}

void Sprite3D::setMaterial(Material* material) {
    for (Mesh* mesh : _meshes) mesh->setMaterial(material);
}

void Sprite3D::setMaterial(Material* material, int meshIndex) {
    if (Mesh* mesh = getMeshByIndex(meshIndex)) mesh->setMaterial(material);
}

Material* Sprite3D::getMaterial(int meshIndex) const {
    Mesh* mesh = getMeshByIndex(meshIndex);
    return mesh ? mesh->getMaterial() : nullptr;
}

void Sprite3D::setForce2DQueue(bool force2D) {
    for (Mesh* mesh : _meshes) mesh->setForce2DQueue(force2D);
}

// ---------------------------------------------------------------------------------------------
// BillBoard

BillBoard* BillBoard::create(Mode mode) {
    return createWith<BillBoard>([&](BillBoard* board) {
        board->_mode = mode;
        return board->init();
    });
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* board) {
        board->_mode = mode;
        return board->initWithFile(filename);
    });
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* board) {
        board->_mode = mode;
        return board->initWithFile(filename, rect);
    });
}

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* board) {
        board->_mode = mode;
        return board->initWithTexture(texture);
    });
}

} // namespace tavik2d
