// What an armature file holds: armatures with their bones and displays, animations with their
// movements and per-bone frames, and texture data with contours.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Map.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"

#include <string>
#include <vector>

namespace tavikstudio {

// What a display of a bone shows.
enum DisplayType {
    CS_DISPLAY_SPRITE = 0,
    CS_DISPLAY_ARMATURE = 1,
    CS_DISPLAY_PARTICLE = 2,
    CS_DISPLAY_MAX = 3,
};

// How a frame's values go over to the next frame's. NO_TWEEN holds them until the next frame;
// the others ease from one to the other over the frames between.
enum TweenType {
    TWEEN_EASING_NONE = -1,
    LINEAR = 0,
    SINE_EASEIN = 1,
    SINE_EASEOUT = 2,
    SINE_EASEINOUT = 3,
    QUAD_EASEIN = 4,
    QUAD_EASEOUT = 5,
    QUAD_EASEINOUT = 6,
    CUBIC_EASEIN = 7,
    CUBIC_EASEOUT = 8,
    CUBIC_EASEINOUT = 9,
};

// Frame indices and lengths beyond this are taken as this.
inline constexpr int kMaxFrameIndex = 1 << 24;

// The eased share (0 to 1) of the way at the share t of the time; unknown kinds are linear.
float tweenEase(int tweenEasing, float t);

// The transform and colour shared by bone records and frames. A bone record's values are its rest
// place relative to its parent bone; a frame's are added to the rest place (the scales multiply).
// The skews turn the bone's x and y axes clockwise, in degrees (equal skews are a rotation).
class BaseData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(BaseData)

    virtual void copy(const BaseData* node);
    // Also marks the record as carrying colour.
    void setColor(const tavik2d::Color4B& color);
    tavik2d::Color4B getColor() const;

    float x = 0, y = 0;
    int zOrder = 0;
    float skewX = 0, skewY = 0;
    float scaleX = 1, scaleY = 1;
    // Whole turns added to the rotation on the way to the next frame.
    float tweenRotate = 0;
    bool isUseColorInfo = false;
    int a = 255, r = 255, g = 255, b = 255;
};

// One key frame of a bone's movement. It starts at frameID (frames from the movement's start)
// and lasts `duration` frames; a frame whose frameID does not come after the one before it starts
// where that one ends. Reaching it shows its display (-1 none), sends its event as a frame event
// and plays its movement on the bone's child armature.
class FrameData : public BaseData {
public:
    TV_CREATE_PLAIN(FrameData)

    void copy(const BaseData* baseData) override;

    int frameID = 0;
    int duration = 1;
    int tweenEasing = LINEAR;
    bool isTween = true;
    int displayIndex = 0;
    tavik2d::BlendFunc blendFunc = tavik2d::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string strEvent;
    std::string strMovement;
    std::string strSound;
    std::string strSoundEffect;
};

class DisplayData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(DisplayData)

    // The texture name an image display stands for: its file name with the extension ".png".
    static std::string changeDisplayToTexture(const std::string& displayName);
    virtual void copy(DisplayData* displayData);

    DisplayType displayType = CS_DISPLAY_MAX;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    TV_CREATE_PLAIN(SpriteDisplayData)
    SpriteDisplayData() { displayType = CS_DISPLAY_SPRITE; }

    void copy(DisplayData* displayData) override;

    BaseData skinData;
};

class ArmatureDisplayData : public DisplayData {
public:
    TV_CREATE_PLAIN(ArmatureDisplayData)
    ArmatureDisplayData() { displayType = CS_DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
public:
    TV_CREATE_PLAIN(ParticleDisplayData)
    ParticleDisplayData() { displayType = CS_DISPLAY_PARTICLE; }
};

class BoneData : public BaseData {
public:
    TV_CREATE_PLAIN(BoneData)

    virtual bool init() { return true; }
    void addDisplayData(DisplayData* displayData);
    // Null outside the list.
    DisplayData* getDisplayData(int index);

    std::string name;
    std::string parentName;
    tavik2d::Vector<DisplayData*> displayDataList;
};

class ArmatureData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ArmatureData)

    virtual bool init() { return true; }
    // Filed under the record's name; replaces an earlier bone of that name.
    void addBoneData(BoneData* boneData);
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    tavik2d::Map<std::string, BoneData*> boneDataDic;
    // The bone names in the order they were first added.
    std::vector<std::string> boneNames;
    float dataVersion = 0.1f;
};

class MovementBoneData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(MovementBoneData)

    virtual bool init() { return true; }
    void addFrameData(FrameData* frameData);
    FrameData* getFrameData(int index);
    // Where each frame of the list starts, in frames from the movement's start (see FrameData).
    std::vector<int> frameStarts() const;

    // Frames by which the bone's frames start late.
    float delay = 0;
    float scale = 1;
    float duration = 0;
    std::string name;
    tavik2d::Vector<FrameData*> frameList;
};

class MovementData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(MovementData)

    void addMovementBoneData(MovementBoneData* movBoneData);
    MovementBoneData* getMovementBoneData(const std::string& boneName);
    // The frames the movement lasts: its duration, or without one (0) where its bones' frames end.
    int playingDuration() const;

    std::string name;
    int duration = 0;
    // Played at this multiple of the animation's speed.
    float scale = 1;
    // Frames over which the bones go from where they were to the movement's first frame.
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    // Eases the way through the whole movement (LINEAR keeps it even).
    int tweenEasing = LINEAR;
    tavik2d::Map<std::string, MovementBoneData*> movBoneDataDic;
    // The bone names in the order they were first added.
    std::vector<std::string> movBoneNames;
};

class AnimationData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(AnimationData)

    // Filed under the movement's name; the names keep the order in which they were first added.
    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName);
    ssize_t getMovementCount();

    std::string name;
    tavik2d::Map<std::string, MovementData*> movementDataDic;
    std::vector<std::string> movementNames;
    // Frames a second at speed scale 1.
    float frameRate = 60;
};

class ContourData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ContourData)

    virtual bool init() { return true; }
    virtual void addVertex(const tavik2d::Vec2& vertex);

    std::vector<tavik2d::Vec2> vertexList;
};

class TextureData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(TextureData)

    virtual bool init() { return true; }
    void addContourData(ContourData* contourData);
    ContourData* getContourData(int index);

    float height = 0, width = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    std::string name;
    tavik2d::Vector<ContourData*> contourDataList;
};

} // namespace tavikstudio
