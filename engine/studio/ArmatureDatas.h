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

// The transform and colour shared by bone records and frames.
class BaseData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(BaseData)

    virtual void copy(const BaseData* node);
    void setColor(const tavik2d::Color4B& color);
    tavik2d::Color4B getColor() const;

    float x = 0, y = 0;
    int zOrder = 0;
    float skewX = 0, skewY = 0;
    float scaleX = 1, scaleY = 1;
    bool isUseColorInfo = false;
    int a = 255, r = 255, g = 255, b = 255;
};

// One key frame of a bone's movement; a non-empty event is sent as a frame event when reached.
class FrameData : public BaseData {
public:
    TV_CREATE_PLAIN(FrameData)

    void copy(const BaseData* baseData) override;

    int frameID = 0;
    int duration = 1;
    int displayIndex = 0;
    std::string strEvent;
    std::string strMovement;
    std::string strSound;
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
    float dataVersion = 0.1f;
};

class MovementBoneData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(MovementBoneData)

    virtual bool init() { return true; }
    void addFrameData(FrameData* frameData);
    FrameData* getFrameData(int index);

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

    std::string name;
    int duration = 0;
    float scale = 1;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    tavik2d::Map<std::string, MovementBoneData*> movBoneDataDic;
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
