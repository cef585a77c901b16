// The skeleton animation node: plays a skeleton file's animations on tracks and reports their start,
// end, completion and key events.
#pragma once

#include "engine/spine/AnimationState.h"
#include "engine/spine/SkeletonRenderer.h"

#include <string>

namespace spine {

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
    // The entry a listener of the track is being told about, else the current one.
    const TrackEntry* getReportedEntry(int trackIndex = 0) const { return _state.getReportedEntry(trackIndex); }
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
