// Tracks through time, and animations applied to a skeleton.
#include "engine/spine/AnimationState.h"

#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"

#include <algorithm>
#include <cmath>

namespace spine {

namespace {

// More ends of an animation than one step reports events and completions for: a step across more
// ends of a very short loop stays bounded.
constexpr long long kMaxPassesPerStep = 1000;
// More entries than one step lets take over one after another (each queued entry is used once,
// so this only bounds a step across a long queue of very short animations).
constexpr int kMaxTakeoversPerStep = 1000;

// What blending moves a value `alpha` of the way from current to target.
float blend(float current, float target, float alpha) {
    // At full weight the target is returned as it is, with no rounding from the sum; otherwise 10
    // towards 20 at 0.25 gives 12.5.
    return alpha >= 1 ? target : current + (target - current) * alpha;
}

// Applies the animation at time t with weight alpha over the skeleton's pose; attachment and
// drawing-order keys only when `switches`.
void applyAnimation(const Animation& animation, Skeleton& skeleton, float t, float alpha, bool switches) {
    std::vector<Bone>& bones = skeleton.getBones();
    std::vector<Slot>& slots = skeleton.getSlots();
    for (const ValueTimeline& timeline : animation.values) {
        float v = 0;
        if (!timeline.valueAt(t, &v)) continue;
        using P = ValueTimeline;
        // Colour properties are those from ColorR on, and their target is a slot; the ones before
        // it name a bone. A negative target turns into a huge index in the cast and is skipped
        // like one past the end.
        if (timeline.property >= P::ColorR) {
            if (size_t(timeline.target) >= slots.size()) continue;
            Color& c = slots[size_t(timeline.target)].color;
            float* channel = timeline.property == P::ColorR ? &c.r
                           : timeline.property == P::ColorG ? &c.g
                           : timeline.property == P::ColorB ? &c.b : &c.a;
            *channel = std::clamp(blend(*channel, v, alpha), 0.0f, 1.0f);
            continue;
        }
        if (size_t(timeline.target) >= bones.size()) continue;
        Bone& bone = bones[size_t(timeline.target)];
        // The keys of a bone are relative to its setup pose: added for rotation, translation and
        // shear, multiplied for scale. The result is the target that the bone's present value is
        // blended towards.
        const BoneData& setup = *bone.data;
        switch (timeline.property) {
        case P::Rotate: {
            // With the bone at 350 and the target at 10, the difference of -340 becomes 20, so
            // half the weight gives 360 and not 180.
            const float target = setup.rotation + v;
            // Blending turns the short way round.
            bone.rotation = alpha >= 1 ? target
                                       : bone.rotation + std::remainder(target - bone.rotation, 360.0f) * alpha;
            break;
        }
        case P::TranslateX: bone.x = blend(bone.x, setup.x + v, alpha); break;
        case P::TranslateY: bone.y = blend(bone.y, setup.y + v, alpha); break;
        case P::ScaleX: bone.scaleX = blend(bone.scaleX, setup.scaleX * v, alpha); break;
        case P::ScaleY: bone.scaleY = blend(bone.scaleY, setup.scaleY * v, alpha); break;
        case P::ShearX: bone.shearX = blend(bone.shearX, setup.shearX + v, alpha); break;
        case P::ShearY: bone.shearY = blend(bone.shearY, setup.shearY + v, alpha); break;
        default: break;
        }
    }
    if (!switches) return;
    for (const AttachmentTimeline& timeline : animation.attachments) {
        if (timeline.times.empty() || !(t >= timeline.times.front())) continue;
        // The last key at or before t counts: for keys at 0, 0.5 and 1 and t at 0.5, upper_bound
        // gives 2 and the index is 1. The check above keeps the index from going below 0 when t
        // lies before the first key.
        const size_t i = size_t(std::upper_bound(timeline.times.begin(), timeline.times.end(), t) - timeline.times.begin()) - 1;
        skeleton.setAttachment(timeline.slot, timeline.names[i]);
    }
    const DrawOrderTimeline& order = animation.drawOrder;
    if (!order.times.empty() && t >= order.times.front()) {
        const size_t i = size_t(std::upper_bound(order.times.begin(), order.times.end(), t) - order.times.begin()) - 1;
        std::vector<int>& drawOrder = skeleton.getDrawOrder();
        if (order.orders[i].size() == drawOrder.size()) {
            drawOrder = order.orders[i];
        } else {
            for (size_t s = 0; s < drawOrder.size(); ++s) drawOrder[s] = static_cast<int>(s);
        }
    }
}

} // namespace

float TrackEntry::animationTime() const {
    const float duration = animation ? animation->duration : 0;
    // A loop of 2 seconds at track time 5 stands at 1, and at exactly 4 it is back at 0. A loop
    // without length falls through to the clamp, as fmod by 0 would give NaN.
    if (loop && duration > 0) return std::fmod(trackTime, duration);
    return std::min(trackTime, duration);
}

// Mix times are kept, since they are stored under animation names and not under the data.
void AnimationState::setData(std::shared_ptr<const SkeletonData> data) {
    _data = std::move(data);
    _tracks.clear();
}

std::shared_ptr<TrackEntry> AnimationState::makeEntry(const std::string& name, bool loop) {
    const Animation* animation = _data ? _data->findAnimation(name) : nullptr;
    if (!animation) {
        tavik2d::log("skeleton: no animation \"%s\"", name.c_str());
        return nullptr;
    }
    auto entry = std::make_shared<TrackEntry>();
    entry->animation = animation;
    entry->owner = _data;
    entry->loop = loop;
    return entry;
}

float AnimationState::mixFor(const Animation* from, const Animation* to) const {
    if (!from || !to) return _defaultMix;
    // The pair has a direction: a mix set from walk to run says nothing of run to walk.
    auto it = _mixes.find({from->name, to->name});
    return it == _mixes.end() ? _defaultMix : it->second;
}

void AnimationState::setMix(const std::string& from, const std::string& to, float duration) {
    if (!std::isfinite(duration) || duration < 0) {
        tavik2d::log("skeleton: a mix time of %g from \"%s\" to \"%s\" is refused", double(duration), from.c_str(),
                     to.c_str());
        return;
    }
    _mixes[{from, to}] = duration;
}

void AnimationState::setDefaultMix(float duration) {
    if (std::isfinite(duration) && duration >= 0) _defaultMix = duration;
}

TrackEntry* AnimationState::getCurrent(int trackIndex) const {
    auto it = _tracks.find(trackIndex);
    return it == _tracks.end() ? nullptr : it->second.current.get();
}

// Puts the entry on the _reporting stack for the length of a scope, so that getReportedEntry can
// answer from inside a listener. The held pointer keeps alive an entry that the listener drops
// from its track. Copying is barred because a copy would pop once more.
struct AnimationState::Reporting {
    Reporting(AnimationState& state, int trackIndex, std::shared_ptr<const TrackEntry> entry) : _state(state) {
        _state._reporting.emplace_back(trackIndex, std::move(entry));
    }
    ~Reporting() { _state._reporting.pop_back(); }
    Reporting(const Reporting&) = delete;
    Reporting& operator=(const Reporting&) = delete;

private:
    AnimationState& _state;
};

const TrackEntry* AnimationState::getReportedEntry(int trackIndex) const {
    if (!_reporting.empty() && _reporting.back().first == trackIndex) return _reporting.back().second.get();
    return getCurrent(trackIndex);
}

bool AnimationState::isCurrent(int trackIndex, const std::shared_ptr<TrackEntry>& entry) const {
    auto it = _tracks.find(trackIndex);
    return it != _tracks.end() && it->second.current == entry;
}

// `own` gives the entry's listener of the kind (read after the state's listener ran).
template <class Listener, class Own, class... Args>
bool AnimationState::tell(int trackIndex, const std::shared_ptr<TrackEntry>& entry, const Listener& listener, Own own,
                          Args... args) {
    const Reporting reporting(*this, trackIndex, entry);
    // Copies: a listener may replace itself.
    if (listener) {
        const Listener call = listener;
        call(trackIndex, args...);
        if (!isCurrent(trackIndex, entry)) return false;
    }
    if (const Listener call = own(*entry)) {
        call(trackIndex, args...);
        if (!isCurrent(trackIndex, entry)) return false;
    }
    return true;
}

void AnimationState::reportEnd(int trackIndex, const std::shared_ptr<TrackEntry>& entry) {
    // An entry replaced before its delay ran out was never reported as started, so it gets no end
    // either.
    if (!entry || !entry->started) return;
    const Reporting reporting(*this, trackIndex, entry);
    if (_endListener) {
        const EndListener call = _endListener;
        call(trackIndex);
    }
    if (entry->endListener) {
        const EndListener call = entry->endListener;
        call(trackIndex);
    }
}

bool AnimationState::replaceCurrent(int trackIndex, const std::shared_ptr<TrackEntry>& next) {
    Track& track = _tracks[trackIndex];
    std::shared_ptr<TrackEntry> old = std::move(track.current);
    const float mix = old && old->started ? mixFor(old->animation, next->animation) : 0;
    // A fade needs both entries to come from the same data: apply checks the owner of the current
    // entry only and relies on this for the one fading out, whose bone and slot indexes would
    // otherwise belong to another skeleton.
    if (old && mix > 0 && old->owner == next->owner) {
        // The old entry fades out under the new one; one that was fading out under it ends now.
        std::shared_ptr<TrackEntry> older = std::move(old->mixingFrom);
        // With the older entry taken out first, the fade stays one level deep: of A, B and C in
        // quick succession, C fades in over B, and A ends.
        next->mixingFrom = old;
        next->mixDuration = mix;
        next->mixTime = 0;
        track.current = next;
        reportEnd(trackIndex, older);
        return isCurrent(trackIndex, next);
    }
    // The track is empty while the old entry's end is told; then the new one takes it, whatever
    // the listener put there.
    if (old) {
        std::shared_ptr<TrackEntry> older = std::move(old->mixingFrom);
        reportEnd(trackIndex, older);
        reportEnd(trackIndex, old);
    }
    // Looked up again, as an end listener may have cleared the track and so erased the map element
    // that the first reference named.
    Track& now = _tracks[trackIndex];
    now.current = next;
    return true;
}

TrackEntry* AnimationState::setAnimation(int trackIndex, const std::string& name, bool loop) {
    std::shared_ptr<TrackEntry> entry = makeEntry(name, loop);
    if (!entry) return nullptr;
    _tracks[trackIndex].queue.clear();
    replaceCurrent(trackIndex, entry);
    return entry.get();
}

TrackEntry* AnimationState::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    std::shared_ptr<TrackEntry> entry = makeEntry(name, loop);
    if (!entry) return nullptr;
    if (!std::isfinite(delay)) delay = 0;
    Track& track = _tracks[trackIndex];
    const std::shared_ptr<TrackEntry>& last = track.queue.empty() ? track.current : track.queue.back();
    if (!last) {
        entry->delay = std::max(0.0f, delay);
        track.current = entry;
        return entry.get();
    }
    // The delay turns into a time on the track clock of the last entry. For a 2 second loop at
    // track time 5 with a mix of 0.5 and a delay of 0, the third pass ends at 6 and the new entry
    // takes over at 5.5, so that the fade is over at the loop's end.
    if (delay <= 0) {
        const float duration = last->animation->duration;
        if (duration > 0) {
            if (last->loop) delay += duration * (1 + std::floor(last->trackTime / duration));
            else delay += std::max(duration, last->trackTime);
            delay -= mixFor(last->animation, entry->animation);
        } else {
            delay += last->trackTime;
        }
    }
    entry->delay = std::max(0.0f, delay);
    track.queue.push_back(entry);
    return entry.get();
}

void AnimationState::clearTrack(int trackIndex) {
    auto it = _tracks.find(trackIndex);
    if (it == _tracks.end()) return;
    it->second.queue.clear();
    // The entry is taken out and the track erased before any listener runs, so a listener finds
    // the track empty and may start something new on it, which then stays.
    std::shared_ptr<TrackEntry> old = std::move(it->second.current);
    _tracks.erase(it);
    if (!old) return;
    std::shared_ptr<TrackEntry> older = std::move(old->mixingFrom);
    reportEnd(trackIndex, older);
    reportEnd(trackIndex, old);
}

void AnimationState::clearTracks() {
    std::vector<int> indexes;
    for (const auto& entry : _tracks) indexes.push_back(entry.first);
    for (int index : indexes) clearTrack(index);
}

void AnimationState::update(float delta) {
    if (!(delta >= 0) || !std::isfinite(delta)) return;
    std::vector<int> indexes;
    // Walks a copy of the indexes, as listeners may change the map. A track index that a listener
    // adds is not in it and first moves at the next update.
    for (const auto& entry : _tracks) indexes.push_back(entry.first);
    for (int index : indexes) advance(index, delta);
}

void AnimationState::advance(int trackIndex, float delta) {
    auto found = _tracks.find(trackIndex);
    if (found == _tracks.end() || !found->second.current) return;
    std::shared_ptr<TrackEntry> entry = found->second.current;
    float step = delta;
    if (entry->delay > 0) {
        // What the step has beyond the delay is played at once: a delay of 0.1 and a step of 0.25
        // leave 0.15 for the entry.
        entry->delay -= step;
        if (entry->delay > 0) return;
        step = -entry->delay;
        entry->delay = 0;
    }
    for (int takeovers = 0; takeovers < kMaxTakeoversPerStep; ++takeovers) {
        const bool first = !entry->started;
        if (first) {
            // Set before the listener is told, so that an entry replaced from inside its own start
            // listener still counts as started and can fade out or report its end.
            entry->started = true;
            if (!tell(trackIndex, entry, _startListener, [](const TrackEntry& e) { return e.startListener; })) return;
        }
        const float from = entry->trackTime;
        entry->trackTime = from + step;
        if (std::shared_ptr<TrackEntry> out = entry->mixingFrom) {
            // The entry fading out goes on moving, silently, until the mix is done.
            out->trackTime += step;
            entry->mixTime += step;
            if (entry->mixTime >= entry->mixDuration) {
                entry->mixingFrom.reset();
                reportEnd(trackIndex, out);
                if (!isCurrent(trackIndex, entry)) return;
            }
        }
        if (!reportKeys(trackIndex, entry, from, first)) return;
        // The next queued entry takes over at its delay into this one, with what is left of the step.
        Track& track = _tracks[trackIndex];
        // Queued delays are measured on this entry's track time: with 1.2 reached and a delay of
        // 1, the next entry starts with a step of 0.2.
        if (track.queue.empty() || entry->trackTime < track.queue.front()->delay) return;
        std::shared_ptr<TrackEntry> next = track.queue.front();
        track.queue.pop_front();
        step = entry->trackTime - next->delay;
        next->delay = 0;
        if (!replaceCurrent(trackIndex, next)) return;
        entry = next;
    }
}

bool AnimationState::reportKeys(int trackIndex, const std::shared_ptr<TrackEntry>& entry, float from, bool first) {
    const Animation& animation = *entry->animation;
    const float to = entry->trackTime;
    const float duration = animation.duration;
    // A step covers the time after its start up to and including its end, so a key at 0.5 is told
    // once by the steps 0 to 0.5 and 0.5 to 1. Only the entry's first step includes its own start,
    // or a key at 0 would be missed there.
    auto inStep = [&](double at) { return (at > from || (first && at >= from)) && at <= to; };
    auto event = [&](const EventKey& key) {
        Event e{key.data, key.time, key.intValue, key.floatValue, key.stringValue.c_str()};
        return tell(trackIndex, entry, _eventListener, [](const TrackEntry& t) { return t.eventListener; }, &e);
    };
    auto complete = [&]() {
        ++entry->loopCount;
        return tell(trackIndex, entry, _completeListener, [](const TrackEntry& e) { return e.completeListener; },
                    entry->loopCount);
    };
    if (!entry->loop || duration <= 0) {
        for (const EventKey& key : animation.events) {
            if (key.time >= 0 && key.time <= duration && inStep(key.time) && !event(key)) return false;
        }
        // A zero-length animation completes on its first step only.
        const bool ends = duration > 0 ? (from < duration && to >= duration) : first;
        return !ends || complete();
    }
    // Each pass through the loop that the step touches: its keys in the step, then its end.
    // The passes are counted from the first, so that neither end nor the count runs past the type's
    // range when a huge time scale carries the track to the end of it.
    const long long firstPass = tavik2d::saturatingCast<long long>(std::floor(double(from) / duration));
    const long long lastPass = tavik2d::saturatingCast<long long>(std::floor(double(to) / duration));
    // Subtracted as unsigned, because two saturated ends far apart would overflow the signed type.
    const unsigned long long span = static_cast<unsigned long long>(lastPass) - static_cast<unsigned long long>(firstPass);
    const long long passes = lastPass < firstPass ? 0 : static_cast<long long>(std::min<unsigned long long>(span, kMaxPassesPerStep)) + 1;
    for (long long k = 0; k < passes; ++k) {
        const double start = double(firstPass + k) * duration;
        // Within a pass the keys come before its completion, and a key at the loop's very end
        // before one at the start of the next pass.
        for (const EventKey& key : animation.events) {
            if (key.time >= 0 && key.time <= duration && inStep(start + key.time) && !event(key)) return false;
        }
        if (inStep(start + duration) && start + duration > from && !complete()) return false;
    }
    return true;
}

bool AnimationState::apply(Skeleton& skeleton) const {
    auto plays = [&](const std::shared_ptr<TrackEntry>& e) {
        return e && e->delay <= 0 && e->owner == skeleton.getData();
    };
    if (std::none_of(_tracks.begin(), _tracks.end(), [&](const auto& track) { return plays(track.second.current); }))
        return false;
    // Starting over from the setup pose gives the blending a fixed base; without it a partial
    // weight would add up from call to call.
    skeleton.setToSetupPose();
    for (const auto& track : _tracks) {
        const std::shared_ptr<TrackEntry>& entry = track.second.current;
        if (!plays(entry)) continue;
        float alpha = 1;
        // The outgoing animation is laid down at full weight and the new one blended over it: a
        // mix time of 0.1 out of 0.4 gives 0.25. A track without an outgoing entry is applied at
        // weight 1.
        if (const std::shared_ptr<TrackEntry>& out = entry->mixingFrom) {
            // The outgoing entry's attachments and drawing order stop at once.
            applyAnimation(*out->animation, skeleton, out->animationTime(), 1, false);
            alpha = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1;
        }
        applyAnimation(*entry->animation, skeleton, entry->animationTime(), alpha, true);
    }
    return true;
}

} // namespace spine
