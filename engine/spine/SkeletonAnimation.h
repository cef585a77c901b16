// Skeleton nodes: a renderer that shows a skeleton and an animation node that plays its
// animations on tracks and reports their start, end, completion and key events.
//
// The skeleton data file is JSON: {"skins": [names], "animations": {name: {"duration": seconds,
// "events": [{"time", "name", "int", "float", "string"}]}}}; nothing is drawn.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/Vector.h"
#include "engine/renderer/RenderCommand.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace spine {

using tavik2d::BlendFunc;

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// A key event of an animation, as a listener receives it.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    const char* stringValue = nullptr;
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<EventData> eventData;  // one per key event, in time order
    std::vector<float> eventTimes;
};

// What a script's skeleton file holds; shared by the nodes made from it.
// A picture the skeleton shows: an image placed by its centre in the node's space (before the
// node's scale), turned counter-clockwise by its rotation in degrees, of the image's size times
// its scales. It shows under its skin only, or under every skin when that is "default".
struct Attachment {
    std::string name;
    std::string image;  // as the file system finds it, or beside the skeleton file
    std::string skin = "default";
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SkeletonData {
    std::vector<std::string> skins;
    std::vector<Animation> animations;
    std::vector<Attachment> attachments;  // in drawing order
    const Animation* findAnimation(const std::string& name) const;
};

// Skeletons have no script form; the node hands out its opaque record.
struct Skeleton {
    std::string skin = "default";
};

struct TrackEntry {
    const Animation* animation = nullptr;
    bool loop = false;
    float delay = 0;  // seconds into the previous entry at which this one takes over
    float time = 0;
    int loopCount = 0;
    bool started = false;
};

class SkeletonRenderer : public tavik2d::Node {
public:
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);
    SkeletonRenderer();
    SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonRenderer() override;

    // Reads the skeleton file; a missing or unreadable one leaves a skeleton without animations
    // (logged).
    void initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    void initWithData(SkeletonData* data, bool ownsSkeletonData = false);
    virtual void initialize();

    Skeleton* getSkeleton() { return &_skeleton; }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }
    bool getDebugBonesEnabled() const { return _debugBones; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    // False for a skin the skeleton file does not name.
    bool setSkin(const std::string& skinName);
    void setToSetupPose() {}
    void setBonesToSetupPose() {}
    void setSlotsToSetupPose() {}
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    float getScale() const { return _scale; }

    // The attachments of the current skin, each from its image; an image that cannot be loaded
    // is logged once and not drawn.
    void draw(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags) override;

protected:
    std::shared_ptr<const SkeletonData> _data;
    Skeleton _skeleton;
    float _timeScale = 1;
    float _scale = 1;
    bool _debugBones = false;
    bool _debugSlots = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

private:
    // The attachments' textures by attachment index, loaded on first draw; null: not drawable.
    std::vector<tavik2d::Texture2D*> _attachmentTextures;
    tavik2d::Vector<tavik2d::Texture2D*> _heldTextures;
    bool _texturesLoaded = false;
    std::vector<std::unique_ptr<tavik2d::QuadCommand>> _commands;
    std::vector<tavik2d::V3F_C4B_T2F_Quad> _quads;
    void loadAttachmentTextures();
};

class SkeletonAnimation : public SkeletonRenderer {
public:
    using StartListener = std::function<void(int trackIndex)>;
    using EndListener = std::function<void(int trackIndex)>;
    using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
    using EventListener = std::function<void(int trackIndex, Event* event)>;

    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                             float scale = 1);
    // A constructor's virtual calls reach only the renderer's part: the animation sets itself up
    // (and schedules its per-frame update) once its base is built.
    SkeletonAnimation();
    SkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonAnimation() override;

    void initialize() override;
    // Advances every track by delta times the time scale, reporting as it goes.
    void update(float delta) override;

    // The new entry, or null for an animation the skeleton lacks (logged). setAnimation replaces
    // the track's entry at once; addAnimation queues behind it, taking over `delay` seconds into
    // the entry before it (at its end for a delay of 0 or less).
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    TrackEntry* getCurrent(int trackIndex = 0);
    void clearTracks();
    void clearTrack(int trackIndex = 0);
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);

    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }
    // Per-entry listeners are not kept by this runtime: entries report through the node's.
    void setTrackStartListener(TrackEntry*, const StartListener&) {}
    void setTrackEndListener(TrackEntry*, const EndListener&) {}
    void setTrackCompleteListener(TrackEntry*, const CompleteListener&) {}
    void setTrackEventListener(TrackEntry*, const EventListener&) {}

private:
    struct Track {
        std::unique_ptr<TrackEntry> current;
        std::vector<std::unique_ptr<TrackEntry>> queue;
    };
    TrackEntry* queueEntry(int trackIndex, const std::string& name, bool loop, float delay, bool replace);
    void advance(int trackIndex, Track& track, float delta);
    void endCurrent(int trackIndex, Track& track);

    std::map<int, Track> _tracks;
    std::map<std::pair<std::string, std::string>, float> _mixes;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

} // namespace spine
