// The 3D animate action: plays a stretch of a clip on a skinned 3D sprite.
#pragma once

#include "engine/3d/Animation3D.h"
#include "engine/3d/Sprite3D.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Value.h"

#include <map>

namespace tavik2d {

enum class Animate3DQuality { QUALITY_NONE = 0, QUALITY_LOW = 1, QUALITY_HIGH = 2 };

// Plays a stretch of a clip (from a start time, for a duration) at a speed and weight.
//
// One started on a 3D sprite that another still plays on takes over from it across the transition
// time (getTransitionTime), or across its own duration when that is shorter: both clips play on,
// the sprite's pose moving steadily from the other's to this one's, and then the action that
// plays the other (the other itself, or a repeat or sequence that holds it) stops. Started while
// none plays, it poses the sprite at once.
//
// The information given to a key frame (setKeyFrameUserInfo; frames counted from the clip's start
// at the frame rate given to createWithFrames, else 30) is told as the clip reaches that frame,
// in whichever direction it plays: the sprite's event dispatcher dispatches the custom event
// EVENT_KEY_FRAME, whose user data is a KeyFrame record; a script listener of that name gets the
// event and a table {frame =, info =, target = the sprite, action = this}.
class Animate3D : public ActionInterval {
public:
    static const char* EVENT_KEY_FRAME;  // "animate3d_key_frame"
    struct KeyFrame {
        Animate3D* action;
        Sprite3D* sprite;
        int frame;
        const ValueMap* info;
    };

    TV_CREATE_PLAIN(Animate3D)
    // The whole clip; null for no clip.
    static Animate3D* create(Animation3D* animation);
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    static Animate3D* createWithFrames(Animation3D* animation, int startFrame, int endFrame,
                                       float frameRate = 30.0f);
    ~Animate3D() override;

    bool init(Animation3D* animation);
    bool init(Animation3D* animation, float fromTime, float duration);
    bool initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate);

    Animate3D* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    // Poses a skinned 3D sprite target at the clip's time for the progress t (0..1).
    void update(float t) override;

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
    // What a sprite that goes tells the animate that plays on it.
    void forgetSprite(Sprite3D* sprite);

    // The blend time shared by every 3D animate action.
    static float getTransitionTime() { return _transTime; }
    static void setTransitionTime(float transTime) { if (transTime >= 0) _transTime = transTime; }

protected:
    // The crossing from the animate taken over from ends: the action that plays that one stops.
    void endBlend();
    void dropBlend();
    // Tells the key frames the clip reached since the last update; false when a listener stopped
    // this action or took it off its sprite.
    bool tellKeyFrames(Sprite3D* sprite, float clipTime);

    Animation3D* _animation = nullptr;  // retained
    float _start = 0;
    float _last = 0;
    float _speed = 1;
    float _weight = 1;
    float _originInterval = 0;
    float _frameRate = 30;
    Animate3DQuality _quality = Animate3DQuality::QUALITY_HIGH;
    std::map<int, ValueMap> _keyFrameUserInfos;
    // Where this action has the clip now, for one taking over from it.
    Sprite3D::ClipSample _sample;
    Animate3D* _blendFrom = nullptr;   // retained: the animate this one took over from
    bool _blending = false;            // the crossing from _blendFrom lasts
    Animate3D* _replacedBy = nullptr;  // the one that took over from this; it unlinks itself
    Sprite3D* _playingOn = nullptr;    // the sprite this is the playing animate of; it unlinks itself
    int _lastFrame = 0;
    bool _framesTold = false;  // _lastFrame holds the frame of the last update of this run
    static float _transTime;
};

} // namespace tavik2d
