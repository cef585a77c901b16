// Skeleton animation nodes: playing the tracks and posing the skeleton by them.
#include "engine/spine/SkeletonAnimation.h"

#include "engine/base/RetainedSlot.h"
#include "engine/spine/SkeletonRenderer.h"

namespace spine {

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                     const std::string& atlasFile, float scale) {
    auto* node = new SkeletonAnimation(skeletonDataFile, atlasFile, scale);
    node->autorelease();
    return node;
}

SkeletonAnimation::SkeletonAnimation() { initialize(); }

SkeletonAnimation::SkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile, float scale)
    : SkeletonRenderer(skeletonDataFile, atlasFile, scale) {
    initialize();
}

SkeletonAnimation::~SkeletonAnimation() = default;

void SkeletonAnimation::initialize() {
    SkeletonRenderer::initialize();
    _state.setData(_data);
    scheduleUpdate();
}

void SkeletonAnimation::update(float delta) {
    // The node's update handler or a listener may remove and release this node, or read it again
    // from its files: hold on, and pose whatever skeleton it has afterwards.
    const tavik2d::KeepAlive self(this);
    SkeletonRenderer::update(delta);
    _state.update(delta * _timeScale);
    if (_skeleton) _state.apply(*_skeleton);
}

} // namespace spine
