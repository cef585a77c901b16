// The 3D sprite: a node that shows the meshes of a model file.
#pragma once

#include "engine/2d/Node.h"
#include "engine/3d/Mesh.h"
#include "engine/base/AABB.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavik2d {

class Animate3D;
class AttachNode;
class Material;
class Skeleton3D;
class Texture2D;
struct ModelAnimation;
struct ModelData;

// A node that shows the meshes of a model file. Its box (getAABB) is the box around every mesh
// in the sprite's own space, set when the model loads; it is the sprite's own record.
class Sprite3D : public Node {
public:
    using AsyncCallback = std::function<void(Sprite3D*, void*)>;

    // An empty sprite: no meshes, an empty skeleton.
    static Sprite3D* create();
    // Null when the model cannot be read.
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);
    // Loads on the main thread in the next frame, then calls back with the sprite or null; the
    // sprite is autoreleased in that frame.
    static void createAsync(const std::string& modelPath, const AsyncCallback& callback,
                            void* callbackparam);
    static void createAsync(const std::string& modelPath, const std::string& texturePath,
                            const AsyncCallback& callback, void* callbackparam);

    ~Sprite3D() override;
    bool init() override;
    bool initWithFile(const std::string& path);

    // Sets the texture of every mesh.
    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);

    Mesh* getMeshByIndex(int index) const;
    Mesh* getMeshByName(const std::string& name) const;
    // The first mesh, or null.
    Mesh* getMesh() const { return getMeshByIndex(0); }
    ssize_t getMeshCount() const { return static_cast<ssize_t>(_meshes.size()); }
    Skeleton3D* getSkeleton() const { return _skeleton; }

    // The attach node of a bone the skeleton has, made on first use and added as a child; null
    // for a bone the skeleton lacks.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    virtual void setBlendFunc(const BlendFunc& blendFunc);
    virtual const BlendFunc& getBlendFunc() const { return _blendFunc; }

    AABB& getAABB() { return _aabb; }

    // A clip at a time in seconds, weighed against the bind pose (0 leaves the bind pose, 1 takes
    // the clip's); without interpolation the pose steps from key to key.
    struct ClipSample {
        const ModelAnimation* clip = nullptr;
        float time = 0;
        float weight = 1;
        bool interpolate = true;
    };
    // A skinned model (one whose file names bones and weights): the bones take the pose of the
    // clip at a time in seconds (keys interpolated, bones without a curve at rest), and the
    // meshes follow them by their weights. Nothing happens for a sprite without bones.
    void applyAnimation(const ModelAnimation& clip, float time, float weight = 1, bool interpolate = true);
    // Two clips crossing: each bone stands between where `from` puts it and where `to` does, mix
    // of the way to `to` (0 all `from`, 1 all `to`).
    void applyAnimations(const ClipSample& from, const ClipSample& to, float mix);
    // The 3D animate action that poses the sprite: the last one started on it that still runs.
    // Not held: each tells the other when it goes.
    Animate3D* getPlayingAnimate() const { return _playingAnimate; }
    void setPlayingAnimate(Animate3D* animate) { _playingAnimate = animate; }
    bool isSkinned() const { return !_inverseBind.empty(); }
    // The model the sprite was made from (null for an empty sprite).
    const std::shared_ptr<ModelData>& getModel() const { return _model; }

    // Queues the visible meshes with the node's transform, displayed colour and opacity, light
    // mask, culling and blending.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Material of every mesh, or of one (an index out of range sets nothing).
    void setMaterial(Material* material);
    void setMaterial(Material* material, int meshIndex);
    // Null for an index out of range.
    Material* getMaterial(int meshIndex) const;

    // Which faces are culled (GL_BACK by default), and whether any are.
    void setCullFace(uint32_t cullFace);
    uint32_t getCullFace() const { return _cullFace; }
    void setCullFaceEnabled(bool enable);
    bool isCullFaceEnabled() const { return _cullFaceEnabled; }
    void setLightMask(unsigned int mask) { _lightMask = mask; }
    unsigned int getLightMask() const { return _lightMask; }
    void setForce2DQueue(bool force2D);
    void setForceDepthWrite(bool value) { _forceDepthWrite = value; }
    bool isForceDepthWrite() const { return _forceDepthWrite; }

protected:
    void addMesh(Mesh* mesh);

    std::shared_ptr<ModelData> _model;
    std::vector<Mat4> _inverseBind;  // per bone: from the model's space to the bone's at rest
    std::vector<Mesh*> _meshes;     // retained
    Skeleton3D* _skeleton = nullptr;  // retained
    std::map<std::string, AttachNode*> _attachments;  // children, so kept alive by the tree
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    AABB _aabb;
    uint32_t _cullFace = 0x0405;  // back faces
    bool _cullFaceEnabled = true;
    unsigned int _lightMask = 0xffffffffu;
    bool _forceDepthWrite = false;
    Animate3D* _playingAnimate = nullptr;
};

} // namespace tavik2d
