// Skeleton nodes: a renderer that draws a skeleton from its file and atlas, and an animation
// node that plays the file's animations on tracks and reports their start, end, completion and
// key events. The file formats are described in the README ("The skeleton file format").
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonData.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik2d {
class DrawNode;
}

namespace spine {

using tavik2d::BlendFunc;

class SkeletonRenderer : public tavik2d::Node {
public:
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);
    SkeletonRenderer();
    SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonRenderer() override;

    // Reads the atlas (with its page images) and the skeleton file; what cannot be read is logged
    // and left out: without the skeleton file the node has no bones and draws nothing.
    void initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    void initWithData(SkeletonData* data, bool ownsSkeletonData = false);
    // A fresh skeleton in the setup pose, with the default blend function.
    virtual void initialize();

    Skeleton* getSkeleton() { return _skeleton.get(); }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }
    // Lines along the bones and outlines round the slots' attachments, over the skeleton.
    bool getDebugBonesEnabled() const { return _debugBones; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    // False for a skin the skeleton file does not name.
    bool setSkin(const std::string& skinName);
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // The blending of the slots of normal blending (the others blend as their mode says). The
    // default stands for the pages' own: premultiplied or not, as the atlas says.
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    // The skeleton file's units per point the node was made with (not the node's own scale).
    float getSkeletonScale() const { return _scale; }

    // The slots' attachments in drawing order, one batch per run of slots of one page and blend
    // mode, tinted by the node's colour and opacity; then the debug lines.
    void draw(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags) override;

protected:
    std::shared_ptr<const SkeletonData> _data;
    std::unique_ptr<Skeleton> _skeleton;
    float _timeScale = 1;
    float _scale = 1;
    bool _debugBones = false;
    bool _debugSlots = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

private:
    // The attachment's corners or vertices in the node's space (x, y pairs), their texture
    // coordinates and its triangles; false when it has nothing to draw.
    bool buildAttachment(const Slot& slot, const Attachment& attachment);
    BlendFunc blendOf(BlendMode mode, bool premultiplied) const;
    void drawDebug(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags);

    std::vector<float> _positions, _uvs;
    std::vector<unsigned short> _attachmentTriangles;
    std::vector<tavik2d::V3F_C4B_T2F> _vertices;
    std::vector<unsigned short> _indices;
    tavik2d::TrianglesCommand _command;
    tavik2d::DrawNode* _debugNode = nullptr;  // retained; made when first needed
};

class SkeletonAnimation : public SkeletonRenderer {
public:
    using StartListener = AnimationState::StartListener;
    using EndListener = AnimationState::EndListener;
    using CompleteListener = AnimationState::CompleteListener;
    using EventListener = AnimationState::EventListener;

    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                             float scale = 1);
    // A constructor's virtual calls reach only the renderer's part: the animation sets itself up
    // (and schedules its per-frame update) once its base is built.
    SkeletonAnimation();
    SkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonAnimation() override;

    void initialize() override;
    // Advances every track by delta times the time scale, reporting as it goes, and poses the
    // skeleton by them.
    void update(float delta) override;

    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop) {
        return _state.setAnimation(trackIndex, name, loop);
    }
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0) {
        return _state.addAnimation(trackIndex, name, loop, delay);
    }
    TrackEntry* getCurrent(int trackIndex = 0) { return _state.getCurrent(trackIndex); }
    void clearTracks() { _state.clearTracks(); }
    void clearTrack(int trackIndex = 0) { _state.clearTrack(trackIndex); }
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
        _state.setMix(fromAnimation, toAnimation, duration);
    }

    void setStartListener(const StartListener& listener) { _state.setStartListener(listener); }
    void setEndListener(const EndListener& listener) { _state.setEndListener(listener); }
    void setCompleteListener(const CompleteListener& listener) { _state.setCompleteListener(listener); }
    void setEventListener(const EventListener& listener) { _state.setEventListener(listener); }
    // An entry's own listeners, told after the node's (nothing for a null entry).
    void setTrackStartListener(TrackEntry* entry, const StartListener& listener) {
        if (entry) entry->startListener = listener;
    }
    void setTrackEndListener(TrackEntry* entry, const EndListener& listener) {
        if (entry) entry->endListener = listener;
    }
    void setTrackCompleteListener(TrackEntry* entry, const CompleteListener& listener) {
        if (entry) entry->completeListener = listener;
    }
    void setTrackEventListener(TrackEntry* entry, const EventListener& listener) {
        if (entry) entry->eventListener = listener;
    }

private:
    AnimationState _state;
};

} // namespace spine
