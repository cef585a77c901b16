// The 3D animate action: plays a stretch of a clip on a skinned 3D sprite.
#pragma once

#include "engine/3d/Animation3D.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Value.h"

#include <map>

namespace tavik2d {

enum class Animate3DQuality { QUALITY_NONE = 0, QUALITY_LOW = 1, QUALITY_HIGH = 2 };

// Plays a stretch of a clip (from a start time, for a duration) at a speed and weight.
class Animate3D : public ActionInterval {
public:
    TV_CREATE_PLAIN(Animate3D)
    // The whole clip; null for no clip.
    static Animate3D* create(Animation3D* animation);
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    static Animate3D* createWithFrames(Animation3D* animation, int startFrame, int endFrame,
                                       float frameRate = 30.0f);
    ~Animate3D() override;

    bool init(Animation3D* animation);
    bool init(Animation3D* animation, float fromTime, float duration);
    // Poses a skinned 3D sprite target at the clip's time for the progress t (0..1).
    void update(float t) override;
    bool initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate);

    Animation3D* getAnimation() const { return _animation; }
    float getStartTime() const { return _start; }

    float getSpeed() const { return _speed; }
    // A negative speed plays backwards; the duration follows the magnitude.
    void setSpeed(float speed);
    float getWeight() const { return _weight; }
    // How much of the clip's pose the sprite takes over its bind pose, 0 to 1 (clamped).
    void setWeight(float weight);
    Animate3DQuality getQuality() const { return _quality; }
    // HIGH interpolates between keys, LOW steps from key to key, NONE leaves the pose alone.
    void setQuality(Animate3DQuality quality) { _quality = quality; }
    float getOriginInterval() const { return _originInterval; }
    void setOriginInterval(float interval) { _originInterval = interval; }
    void setKeyFrameUserInfo(int keyFrame, const ValueMap& userInfo) { _keyFrameUserInfos[keyFrame] = userInfo; }
    const ValueMap* getKeyFrameUserInfo(int keyFrame) const;
    // Forgets the sprite this action played on; the stand-in keeps no map of running actions.
    void removeFromMap() {}

    // The blend time shared by every 3D animate action.
    static float getTransitionTime() { return _transTime; }
    static void setTransitionTime(float transTime) { if (transTime >= 0) _transTime = transTime; }

protected:
    Animation3D* _animation = nullptr;  // retained
    float _start = 0;
    float _last = 0;
    float _speed = 1;
    float _weight = 1;
    float _originInterval = 0;
    Animate3DQuality _quality = Animate3DQuality::QUALITY_HIGH;
    std::map<int, ValueMap> _keyFrameUserInfos;
    static float _transTime;
};

} // namespace tavik2d
