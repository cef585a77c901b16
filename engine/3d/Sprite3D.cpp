// 3D sprites built from model files.
#include "engine/3d/Sprite3D.h"

#include "engine/2d/Draw3D.h"
#include "engine/3d/Animate3D.h"
#include "engine/3d/AttachNode.h"
#include "engine/3d/Bundle3D.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/3d/Sprite3DCache.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Material.h"

#include <algorithm>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Sprite3D

namespace {

// A bone's place relative to its parent: moved by the translation after turning about x, then
// y, then z (degrees).
Mat4 boneTransform(const Vec3& translation, const Vec3& rotation) {
    const float toRadians = 3.14159265358979323846f / 180.f;
    Mat4 m;
    // The calls stand in the reverse of the order in which they act on a point: the x turn, called
    // last, acts first, and the translation acts last. Swapping them changes every pose that turns
    // about more than one axis.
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
    // The texture given here replaces the one each mesh got from the model.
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
    // The paths and the callback are copied because the function runs after this call has
    // returned; callbackparam is a bare pointer and must stay valid until then. The callback
    // receives whatever create() returned, so it must be ready for null. Without a scheduler it is
    // not called at all.
    scheduler->performFunctionInTavikThread([modelPath, texturePath, callback, callbackparam] {
        Sprite3D* sprite = texturePath.empty() ? create(modelPath) : create(modelPath, texturePath);
        if (callback) callback(sprite, callbackparam);
    });
}

Sprite3D::~Sprite3D() {
    // The animation playing on this sprite is told first, so that it does not go on posing a
    // sprite that is gone.
    if (_playingAnimate) _playingAnimate->forgetSprite(this);
    for (Mesh* mesh : _meshes) mesh->release();
    for (auto& entry : _attachments) entry.second->release();
    safeRelease(_skeleton);
}

bool Sprite3D::init() {
    if (!Node::init()) return false;
    // A skeleton already there is kept, so a second init() does not throw its bones away.
    if (!_skeleton) setRetained(_skeleton, Skeleton3D::create());
    return _skeleton != nullptr;
}

bool Sprite3D::initWithFile(const std::string& path) {
    if (!init()) return false;
    std::shared_ptr<ModelData> model = Sprite3DCache::getInstance()->getSprite3DData(path);
    if (!model) return false;
    // The sprite keeps the model data for as long as it lives: applyAnimations() reads the rest
    // corners, weights and bones from it each time. The data comes from the cache, so it must be
    // treated as read-only.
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
            // A parent's rest place is already in model space when its child is reached, so one
            // product is enough. Without rotation, a child 1 above a parent that stands at height
            // 2 ends at height 3.
            if (data.parent >= 0) rest[i] = rest[size_t(data.parent)] * rest[i];
        }
        for (size_t i = 0; i < bones.size(); ++i) {
            bones[i]->setModelTransform(rest[i]);
            // The bones go in the model's order, since applyAnimations() finds them by that index,
            // and after linking, so that only bones without a parent become roots.
            _skeleton->addBone(bones[i]);
        }
        // The inverse takes a corner from model space into the space of the bone at rest.
        // Multiplied by the bone's current place it gives the movement away from rest, which is
        // the identity for a bone that has not moved.
        for (const Mat4& pose : rest) _inverseBind.push_back(pose.getInversed());
    }
    return true;
}

namespace {

// Where the clip puts a bone relative to its parent at the sample's time, weighed against the
// bone's bind pose; a bone without a curve stays at rest.
void sampleBone(const ModelBone& bone, int index, const Sprite3D::ClipSample& sample, Vec3* translation,
                Vec3* rotation) {
    *translation = bone.translation;
    *rotation = bone.rotation;
    if (!sample.clip) return;
    auto curve = sample.clip->curves.find(index);
    if (curve == sample.clip->curves.end() || curve->second.empty()) return;
    const std::vector<ModelKey>& keys = curve->second;
    // The keys either side of the time, linearly between them; the ends hold.
    size_t next = 0;
    while (next < keys.size() && keys[next].time < sample.time) ++next;
    // With keys at 0, 1 and 3 and a time of 2, next is 2, so b is the key at 3, a the key at 1 and
    // t is 0.5. Before the first key or after the last, a and b are the same key, the span is 0
    // and t stays 0, which also avoids a division by zero.
    const ModelKey& b = keys[std::min(next, keys.size() - 1)];
    const ModelKey& a = keys[next > 0 ? next - 1 : 0];
    const float span = b.time - a.time;
    float t = span > 0 ? std::clamp((sample.time - a.time) / span, 0.f, 1.f) : 0.f;
    // Without interpolation the pose steps from key to key: the nearer one holds.
    if (!sample.interpolate) t = t < 0.5f ? 0.f : 1.f;
    *translation = translation->lerp(a.translation.lerp(b.translation, t), sample.weight);
    *rotation = rotation->lerp(a.rotation.lerp(b.rotation, t), sample.weight);
}

} // namespace

void Sprite3D::applyAnimation(const ModelAnimation& clip, float time, float weight, bool interpolate) {
    const ClipSample sample{&clip, time, weight, interpolate};
    // One clip is a blend with a mix of 1: the first sample is then never read, so passing the
    // same one twice costs nothing.
    applyAnimations(sample, sample, 1);
}

void Sprite3D::applyAnimations(const ClipSample& from, const ClipSample& to, float mix) {
    // Without a model, or with inverse rest places that do not match its bones one to one, there
    // is nothing to pose.
    if (!_model || _inverseBind.size() != _model->bones.size()) return;
    const std::vector<ModelBone>& bones = _model->bones;
    std::vector<Mat4> skin(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        Vec3 translation, rotation;
        sampleBone(bones[i], int(i), to, &translation, &rotation);
        // At a mix of 1 or more only the second clip counts; below 0 the mix is held at 0 and only
        // the first does. With a mix of 0.25, a bone at x 0 in the first clip and 8 in the second
        // stands at x 2. The blend is made on the places relative to the parent, before they are
        // chained.
        if (mix < 1) {
            Vec3 fromTranslation, fromRotation;
            sampleBone(bones[i], int(i), from, &fromTranslation, &fromRotation);
            const float share = std::max(0.f, mix);
            translation = fromTranslation.lerp(translation, share);
            rotation = fromRotation.lerp(rotation, share);
        }
        skin[i] = boneTransform(translation, rotation);
        // This relies on parents coming before children: the parent's entry must already be its
        // full place in model space.
        if (bones[i].parent >= 0) skin[i] = skin[size_t(bones[i].parent)] * skin[i];
    }
    // The bones stand where the clip put them, and what hangs on them moves along. A script may
    // have changed the skeleton: only the model's own bones, found by index and name, are posed.
    for (size_t i = 0; i < skin.size(); ++i) {
        Bone3D* bone = _skeleton ? _skeleton->getBoneByIndex(unsigned(i)) : nullptr;
        if (bone && bone->getName() == bones[i].name) bone->setModelTransform(skin[i]);
    }
    // This comes after all bones are posed, so that attached nodes follow the new pose and not a
    // half-updated one.
    for (auto& entry : _attachments) entry.second->boneMoved();
    // Only now may the entries turn from places into movements. Done any earlier, the children
    // would be chained onto the wrong matrices and the skeleton would be given them as bone
    // places.
    for (size_t i = 0; i < skin.size(); ++i) skin[i] = skin[i] * _inverseBind[i];
    // Meshes are matched to the model's by index, so those added beyond the model's count are left
    // alone.
    for (size_t m = 0; m < _meshes.size() && m < _model->meshes.size(); ++m) {
        const ModelMesh& data = _model->meshes[m];
        // A mesh without a set of weights for each corner is not skinned and keeps its corners.
        if (data.boneWeights.size() != data.triangles.size()) continue;
        // Each pose starts from the model's rest corners and not from the mesh's current ones, so
        // errors do not build up from frame to frame.
        std::vector<Vec3> positions(data.triangles.size()), normals(data.triangles.size());
        for (size_t v = 0; v < data.triangles.size(); ++v) {
            const float* index = &data.boneIndices[v].x;
            const float* weight = &data.boneWeights[v].x;
            Vec3 p, n;
            float total = 0;
            for (int k = 0; k < 4; ++k) {
                const size_t bone = size_t(index[k]);
                // Unused influences and bones the model does not have are skipped, and their
                // weight is left out of the total as well.
                if (weight[k] <= 0 || bone >= skin.size()) continue;
                Vec3 moved, turned;
                skin[bone].transformPoint(data.triangles[v], &moved);
                // The normal is turned as a direction, so the bone's translation does not affect
                // it.
                skin[bone].transformVector(data.normals[v], &turned);
                p += moved * weight[k];
                n += turned * weight[k];
                total += weight[k];
            }
            // Dividing by the total makes up for weights that do not add up to 1: weights 0.5 and
            // 0.25 on x 4 and 10 give 4.5 / 0.75 = 6. A corner no bone holds stays at its rest
            // place.
            positions[v] = total > 0 ? p / total : data.triangles[v];
            normals[v] = total > 0 ? n.getNormalized() : data.normals[v];
        }
        _meshes[m]->updatePositions(positions, normals);
    }
}

void Sprite3D::addMesh(Mesh* mesh) {
    if (!mesh) return;
    mesh->retain();
    // The mesh takes over the sprite's current settings, so what was set on the sprite before the
    // mesh came still applies to it.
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
    // One node is made per bone name and handed out again on later calls. It is created on first
    // request, and a name the skeleton does not have gives null.
    if (found != _attachments.end()) return found->second;
    Bone3D* bone = _skeleton ? _skeleton->getBoneByName(boneName) : nullptr;
    if (!bone) return nullptr;
    AttachNode* node = AttachNode::create(bone);
    if (!node) return nullptr;
    // The map holds its own reference beside the tree's, so the node stays valid here even if it
    // is taken out of the sprite's children.
    node->retain();
    _attachments[boneName] = node;
    addChild(asPart(node));
    return node;
}

void Sprite3D::removeAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found == _attachments.end()) return;
    // The node is copied out before the entry is erased. removeAllAttachNode() passes the entry's
    // own key as boneName, so the name must not be used after the erase.
    AttachNode* node = found->second;
    _attachments.erase(found);
    // The node may have been moved to another parent meanwhile; it is then left there, and only
    // the map's reference is dropped.
    if (node->getParent() == this) removeChild(node);
    node->release();
}

void Sprite3D::removeAllAttachNode() {
    while (!_attachments.empty()) removeAttachNode(_attachments.begin()->first);
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    // The value is kept for meshes added later as well as passed to those already here; the cull
    // settings work the same way.
    _blendFunc = blendFunc;
    for (Mesh* mesh : _meshes) mesh->setBlendFunc(blendFunc);
}

void Sprite3D::setMaterial(Material* material) {
    // The material is not remembered by the sprite, so a mesh added later does not get it.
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
    // Channels go from 0..255 to 0..1. Full opacity gives exactly 1, which Mesh::isTransparent()
    // does not count as translucent, while 51 gives 0.2 and does.
    const Vec4 color(c.r / 255.f, c.g / 255.f, c.b / 255.f, getDisplayedOpacity() / 255.f);
    for (Mesh* mesh : _meshes)
        mesh->draw(renderer, _globalZOrder, transform, flags, _lightMask, color, _forceDepthWrite, this);
}

void Sprite3D::setForce2DQueue(bool force2D) {
    // This reaches only the meshes present now; one added later keeps its own setting.
    for (Mesh* mesh : _meshes) mesh->setForce2DQueue(force2D);
}

} // namespace tavik2d
