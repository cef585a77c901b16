// 3D sprites built from model files, their attach nodes, and billboards.
#include "engine/3d/Sprite3D.h"

#include "engine/2d/Camera.h"
#include "engine/3d/Bundle3D.h"
#include "engine/2d/Draw3D.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/TranslucentPass.h"

#include <algorithm>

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

namespace {

// A bone's place relative to its parent: moved by the translation after turning about x, then
// y, then z (degrees).
Mat4 boneTransform(const Vec3& translation, const Vec3& rotation) {
    const float toRadians = 3.14159265358979323846f / 180.f;
    Mat4 m;
    Mat4::createTranslation(translation, &m);
    m.rotateZ(rotation.z * toRadians);
    m.rotateY(rotation.y * toRadians);
    m.rotateX(rotation.x * toRadians);
    return m;
}

} // namespace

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
    Scheduler* scheduler = Stage::get()->getScheduler();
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
    _model = model;
    for (const ModelMesh& part : model->meshes) addMesh(Mesh::create(part));
    if (!model->bones.empty()) {
        std::vector<Bone3D*> bones;
        std::vector<Mat4> rest(model->bones.size());
        for (size_t i = 0; i < model->bones.size(); ++i) {
            const ModelBone& data = model->bones[i];
            Bone3D* bone = Bone3D::create(data.name);
            // Parents come before their children in the file.
            if (data.parent >= 0) bones[size_t(data.parent)]->addChildBone(bone);
            bones.push_back(bone);
            rest[i] = boneTransform(data.translation, data.rotation);
            if (data.parent >= 0) rest[i] = rest[size_t(data.parent)] * rest[i];
        }
        for (Bone3D* bone : bones) _skeleton->addBone(bone);
        for (const Mat4& pose : rest) _inverseBind.push_back(pose.getInversed());
    }
    return true;
}

void Sprite3D::applyAnimation(const ModelAnimation& clip, float time, float weight, bool interpolate) {
    if (!_model || _inverseBind.size() != _model->bones.size()) return;
    const std::vector<ModelBone>& bones = _model->bones;
    std::vector<Mat4> skin(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        Vec3 translation = bones[i].translation, rotation = bones[i].rotation;
        auto curve = clip.curves.find(int(i));
        if (curve != clip.curves.end() && !curve->second.empty()) {
            const std::vector<ModelKey>& keys = curve->second;
            // The keys either side of the time, linearly between them; the ends hold.
            size_t next = 0;
            while (next < keys.size() && keys[next].time < time) ++next;
            const ModelKey& b = keys[std::min(next, keys.size() - 1)];
            const ModelKey& a = keys[next > 0 ? next - 1 : 0];
            const float span = b.time - a.time;
            float t = span > 0 ? std::clamp((time - a.time) / span, 0.f, 1.f) : 0.f;
            // Without interpolation the pose steps from key to key: the nearer one holds.
            if (!interpolate) t = t < 0.5f ? 0.f : 1.f;
            // Weighed against the bind pose.
            translation = translation.lerp(a.translation.lerp(b.translation, t), weight);
            rotation = rotation.lerp(a.rotation.lerp(b.rotation, t), weight);
        }
        skin[i] = boneTransform(translation, rotation);
        if (bones[i].parent >= 0) skin[i] = skin[size_t(bones[i].parent)] * skin[i];
    }
    for (size_t i = 0; i < skin.size(); ++i) skin[i] = skin[i] * _inverseBind[i];
    for (size_t m = 0; m < _meshes.size() && m < _model->meshes.size(); ++m) {
        const ModelMesh& data = _model->meshes[m];
        if (data.boneWeights.size() != data.triangles.size()) continue;
        std::vector<Vec3> positions(data.triangles.size()), normals(data.triangles.size());
        for (size_t v = 0; v < data.triangles.size(); ++v) {
            const float* index = &data.boneIndices[v].x;
            const float* weight = &data.boneWeights[v].x;
            Vec3 p, n;
            float total = 0;
            for (int k = 0; k < 4; ++k) {
                const size_t bone = size_t(index[k]);
                if (weight[k] <= 0 || bone >= skin.size()) continue;
                Vec3 moved, turned;
                skin[bone].transformPoint(data.triangles[v], &moved);
                skin[bone].transformVector(data.normals[v], &turned);
                p += moved * weight[k];
                n += turned * weight[k];
                total += weight[k];
            }
            positions[v] = total > 0 ? p / total : data.triangles[v];
            normals[v] = total > 0 ? n.getNormalized() : data.normals[v];
        }
        _meshes[m]->updatePositions(positions, normals);
    }
}

void Sprite3D::addMesh(Mesh* mesh) {
    if (!mesh) return;
    mesh->retain();
    mesh->setBlendFunc(_blendFunc);
    mesh->setCullFace(_cullFace);
    mesh->setCullFaceEnabled(_cullFaceEnabled);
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

void Sprite3D::setCullFace(uint32_t cullFace) {
    _cullFace = cullFace;
    for (Mesh* mesh : _meshes) mesh->setCullFace(cullFace);
}

void Sprite3D::setCullFaceEnabled(bool enable) {
    _cullFaceEnabled = enable;
    for (Mesh* mesh : _meshes) mesh->setCullFaceEnabled(enable);
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer) return;
    const Color3B& c = getDisplayedColor();
    const Vec4 color(c.r / 255.f, c.g / 255.f, c.b / 255.f, getDisplayedOpacity() / 255.f);
    for (Mesh* mesh : _meshes)
        mesh->draw(renderer, _globalZOrder, transform, flags, _lightMask, color, _forceDepthWrite);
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

void BillBoard::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Camera* camera = Camera::getVisitingCamera();
    if (!camera) {
        Sprite::draw(renderer, transform, flags);
        return;
    }
    const Mat4 eye = camera->getNodeToWorldTransform();
    const Vec3 anchorInPoints(getAnchorPointInPoints().x, getAnchorPointInPoints().y, 0);
    Vec3 anchor;
    transform.transformPoint(anchorInPoints, &anchor);
    const Vec3 scale(Vec3(transform.m[0], transform.m[1], transform.m[2]).length(),
                     Vec3(transform.m[4], transform.m[5], transform.m[6]).length(),
                     Vec3(transform.m[8], transform.m[9], transform.m[10]).length());
    Vec3 x, y, z;
    const Vec3 cameraUp = Vec3(eye.m[4], eye.m[5], eye.m[6]).getNormalized();
    if (_mode == Mode::VIEW_POINT_ORIENTED) {
        z = Vec3(eye.m[12], eye.m[13], eye.m[14]) - anchor;
        if (z.isZero()) z = Vec3(eye.m[8], eye.m[9], eye.m[10]);
        z.normalize();
        Vec3::cross(cameraUp, z, &x);
        if (x.isZero()) x = Vec3(eye.m[0], eye.m[1], eye.m[2]);
        x.normalize();
        Vec3::cross(z, x, &y);
    } else {
        x = Vec3(eye.m[0], eye.m[1], eye.m[2]).getNormalized();
        y = cameraUp;
        z = Vec3(eye.m[8], eye.m[9], eye.m[10]).getNormalized();
    }
    // Facing the camera about the anchor point, the node's own scale kept.
    const float columns[16] = {x.x * scale.x, x.y * scale.x, x.z * scale.x, 0,
                               y.x * scale.y, y.y * scale.y, y.z * scale.y, 0,
                               z.x * scale.z, z.y * scale.z, z.z * scale.z, 0,
                               anchor.x, anchor.y, anchor.z, 1};
    Mat4 facing;
    facing.set(columns);
    facing.translate(-anchorInPoints.x, -anchorInPoints.y, 0);
    _billboardTransform = facing;
    _quadCommand.setDepthTestEnabled(true);
    _quadCommand.setDepthWriteEnabled(false);
    if (_polygon) {
        _polygon->command.setDepthTestEnabled(true);
        _polygon->command.setDepthWriteEnabled(false);
    }
    if (!renderer || _batchNode || !isTranslucent()) {
        Sprite::draw(renderer, facing, flags);
        return;
    }
    // Translucent: after the opaque draws, sorted with the other translucent ones by the distance
    // of its position. The vertices are copied when the command is queued, so they are kept.
    const float distance = (anchor - Vec3(eye.m[12], eye.m[13], eye.m[14])).length();
    if (_drawsPolygon) {
        if (setUpPolygon(facing)) TranslucentPass::queue(renderer, &_polygon->command, this, true, distance);
        return;
    }
    if (_rect.size.width == 0 || _rect.size.height == 0) return;
    fillQuad(&_heldQuad, &facing);
    if (_quadCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, &_heldQuad, 1, Mat4::IDENTITY))
        TranslucentPass::queue(renderer, &_quadCommand, this, true, distance);
}

bool BillBoard::isTranslucent() const {
    if (_blendFunc == BlendFunc::DISABLE) return false;
    return getDisplayedOpacity() < 255 || (_texture && _texture->hasTranslucentPixels());
}

} // namespace tavik2d
