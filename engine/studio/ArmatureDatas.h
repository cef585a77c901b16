// What an armature file holds: armatures with their bones and displays, animations with their
// movements and per-bone frames, and texture data with contours.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavikstudio {

class BaseData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(BaseData)
};

class FrameData : public BaseData {
public:
    TV_CREATE_PLAIN(FrameData)
};

class BoneData : public BaseData {
public:
    TV_CREATE_PLAIN(BoneData)
};

class DisplayData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(DisplayData)
};

class SpriteDisplayData : public DisplayData {
public:
    TV_CREATE_PLAIN(SpriteDisplayData)
};

class ArmatureDisplayData : public DisplayData {
public:
    TV_CREATE_PLAIN(ArmatureDisplayData)
};

class ParticleDisplayData : public DisplayData {
public:
    TV_CREATE_PLAIN(ParticleDisplayData)
};

class ArmatureData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ArmatureData)
};

class MovementBoneData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(MovementBoneData)
};

class MovementData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(MovementData)
};

class AnimationData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(AnimationData)
};

class ContourData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ContourData)
};

class TextureData : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(TextureData)
};

} // namespace tavikstudio
