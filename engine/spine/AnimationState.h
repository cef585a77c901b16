// Animations played on tracks: each track has a current entry and a queue behind it; an entry
// that replaces another fades it out over the mix time set for the pair. Listeners hear an
// entry start, end, complete each pass, and each key event it passes.
#pragma once

#include "engine/spine/Skeleton.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace spine {

using StartListener = std::function<void(int trackIndex)>;
using EndListener = std::function<void(int trackIndex)>;
using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
using EventListener = std::function<void(int trackIndex, Event* event)>;

struct TrackEntry {
    const Animation* animation = nullptr;
    std::shared_ptr<const SkeletonData> owner;  // keeps the animation
    bool loop = false;
    // Queued: the seconds into the entry before it at which this one takes over. Current: the
    // seconds left before it starts.
    float delay = 0;
    float trackTime = 0;
    int loopCount = 0;
    bool started = false;
    // While it fades in, the entry it replaced goes on playing under it.
    std::shared_ptr<TrackEntry> mixingFrom;
    float mixTime = 0, mixDuration = 0;
    // The entry's own listeners, told after the state's.
    StartListener startListener;
    EndListener endListener;
    CompleteListener completeListener;
    EventListener eventListener;

    // Where in the animation the entry stands: wrapped for a loop, else held at the end.
    float animationTime() const;
};

class AnimationState {
public:
    using StartListener = spine::StartListener;
    using EndListener = spine::EndListener;
    using CompleteListener = spine::CompleteListener;
    using EventListener = spine::EventListener;

    // Forgets every track, without reports.
    void setData(std::shared_ptr<const SkeletonData> data);

    // The new entry, or null for an animation the data lacks (logged). setAnimation replaces
    // the track's entry and queue; addAnimation queues behind the last entry: taking over
    // `delay` seconds after that one starts, or for a delay of 0 or less at its end (its next
    // loop's end for a loop) less the mix time, plus the delay. On an empty track it starts after
    // the delay.
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay);
    TrackEntry* getCurrent(int trackIndex) const;
    // The entry a listener of the track is being told about (one that ended is no longer
    // current); else the track's current entry.
    const TrackEntry* getReportedEntry(int trackIndex) const;
    void clearTrack(int trackIndex);
    void clearTracks();
    // The mix time from one animation to another (the default mix when unset).
    void setMix(const std::string& from, const std::string& to, float duration);
    void setDefaultMix(float duration);

    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }

    // Advances every track by delta seconds, telling the listeners as it goes. A listener may
    // change any track or the state's data.
    void update(float delta);
    // Poses the skeleton from its setup pose by every track in order (higher tracks over lower
    // ones); false, leaving the pose, when no track has an entry that plays.
    bool apply(Skeleton& skeleton) const;

private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::deque<std::shared_ptr<TrackEntry>> queue;
    };
    std::shared_ptr<TrackEntry> makeEntry(const std::string& name, bool loop);
    float mixFor(const Animation* from, const Animation* to) const;
    // Makes next the track's current entry: the current one fades out under it over their mix
    // time, or ends at once. False when a listener changed the track meanwhile.
    bool replaceCurrent(int trackIndex, const std::shared_ptr<TrackEntry>& next);
    void advance(int trackIndex, float delta);
    // Reports the key events and completions of a step of the entry from `from` to its track
    // time; false when a listener changed the track meanwhile.
    bool reportKeys(int trackIndex, const std::shared_ptr<TrackEntry>& entry, float from, bool first);
    bool isCurrent(int trackIndex, const std::shared_ptr<TrackEntry>& entry) const;
    // Tells the state's listener and then the entry's own; false when the entry is no longer the
    // track's current one after either.
    template <class Listener, class Own, class... Args>
    bool tell(int trackIndex, const std::shared_ptr<TrackEntry>& entry, const Listener& listener, Own own,
              Args... args);
    void reportEnd(int trackIndex, const std::shared_ptr<TrackEntry>& entry);
    // Marks the entry being told about for the time of a report (reports nest: a listener may
    // start another).
    struct Reporting;

    std::shared_ptr<const SkeletonData> _data;
    std::map<int, Track> _tracks;
    std::vector<std::pair<int, std::shared_ptr<const TrackEntry>>> _reporting;  // kept while told
    std::map<std::pair<std::string, std::string>, float> _mixes;
    float _defaultMix = 0;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

} // namespace spine
