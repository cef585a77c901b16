// Interval actions that animate one property of their target node.
#pragma once

#include "engine/actions/Animate.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Vec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik2d {

class Animation;

// Moves by a delta. Several moves on one node add up: each applies the change of its own
// progress to wherever the node is now.
class MoveBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(MoveBy)
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    bool initWithDuration(float duration, const Vec2& deltaPosition);
    bool initWithDuration(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool _is3D = false;
    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

class MoveTo : public MoveBy {
public:
    TV_CREATE_PLAIN(MoveTo)
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    bool initWithDuration(float duration, const Vec2& position);
    bool initWithDuration(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // A move to a place has no reverse: null.
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    Vec3 _endPosition;
};

class SkewTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(SkewTo)
    static SkewTo* create(float t, float sx, float sy);
    bool initWithDuration(float t, float sx, float sy);

    SkewTo* clone() const override;
    SkewTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _skewX = 0, _skewY = 0;
    float _startSkewX = 0, _startSkewY = 0;
    float _endSkewX = 0, _endSkewY = 0;
    float _deltaX = 0, _deltaY = 0;
};

class SkewBy : public SkewTo {
public:
    TV_CREATE_PLAIN(SkewBy)
    static SkewBy* create(float t, float deltaSkewX, float deltaSkewY);
    bool initWithDuration(float t, float deltaSkewX, float deltaSkewY);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Jumps along parabolas while moving by a delta.
class JumpBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(JumpBy)
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0;
    int _jumps = 0;
    Vec2 _previousPosition;
};

class JumpTo : public JumpBy {
public:
    TV_CREATE_PLAIN(JumpTo)
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    Vec2 _endPosition;
};

// A cubic Bezier curve: start at the target's position, two control points, an end point.
struct _tvBezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

class BezierBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(BezierBy)
    static BezierBy* create(float t, const _tvBezierConfig& c);
    bool initWithDuration(float t, const _tvBezierConfig& c);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    _tvBezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class BezierTo : public BezierBy {
public:
    TV_CREATE_PLAIN(BezierTo)
    static BezierTo* create(float t, const _tvBezierConfig& c);
    bool initWithDuration(float t, const _tvBezierConfig& c);

    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    _tvBezierConfig _toConfig;
};

// Rotates to an angle by the shorter way round. The Vec3 forms set the 3D rotation.
class RotateTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(RotateTo)
    static RotateTo* create(float duration, float dstAngleX, float dstAngleY);
    static RotateTo* create(float duration, float dstAngle);
    static RotateTo* create(float duration, const Vec3& dstAngle3D);

    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);
    bool initWithDuration(float duration, const Vec3& dstAngle3D);

    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool _is3D = false;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

class RotateBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(RotateBy)
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    bool initWithDuration(float duration, float deltaAngle);
    bool initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

class ScaleTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(ScaleTo)
    static ScaleTo* create(float duration, float s);
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    bool initWithDuration(float duration, float s);
    bool initWithDuration(float duration, float sx, float sy);
    bool initWithDuration(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec3 _start;
    Vec3 _end;
    Vec3 _delta;
};

// Scales by factors of the scale the target has when it starts.
class ScaleBy : public ScaleTo {
public:
    TV_CREATE_PLAIN(ScaleBy)
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Hides and shows the target a number of times, restoring its visibility at the end.
class Blink : public ActionInterval {
public:
    TV_CREATE_PLAIN(Blink)
    static Blink* create(float duration, int blinks);
    bool initWithDuration(float duration, int blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    int _times = 0;
    bool _originalState = true;
};

class FadeTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(FadeTo)
    static FadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);

    ~FadeTo() override;

    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Names the fade that reverse() hands back (null: a new fade of the other way). The fade is
    // retained, unless retaining it would close a loop of fades that hold one another (a fade
    // named as its own reverse, two fades naming each other): that link is held weakly, and the
    // fade it names clears it when it dies, so the loop is freed once scripts let it go.
    void setReverseFade(FadeTo* fade);

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
    FadeTo* _reverseAction = nullptr;

private:
    // Releases a reverse this fade held, or leaves its weak holders.
    void letGoOf(FadeTo* reverse, bool weak);

    bool _reverseWeak = false;
    // The fades whose reverse is this one, held weakly.
    std::vector<FadeTo*> _weakReverseHolders;
};

// Fades to full opacity; its reverse fades out.
class FadeIn : public FadeTo {
public:
    TV_CREATE_PLAIN(FadeIn)
    static FadeIn* create(float duration);

    // The fade that reverse() hands back; null for a new fade-out.
    void setReverseAction(FadeTo* ac) { setReverseFade(ac); }

    FadeIn* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Fades to transparency; its reverse fades in.
class FadeOut : public FadeTo {
public:
    TV_CREATE_PLAIN(FadeOut)
    static FadeOut* create(float duration);

    // The fade that reverse() hands back; null for a new fade-in.
    void setReverseAction(FadeTo* ac) { setReverseFade(ac); }

    FadeOut* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
};

class TintTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(TintTo)
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);
    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    TintTo* clone() const override;
    TintTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Color3B _to;
    Color3B _from;
};

class TintBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(TintBy)
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    int16_t _deltaR = 0, _deltaG = 0, _deltaB = 0;
    int16_t _fromR = 0, _fromG = 0, _fromB = 0;
};

// What an ActionTween drives: a named property of some object.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

// Interpolates a named value and hands it to its target, which must be an ActionTweenDelegate
// (targets that are not get nothing).
class ActionTween : public ActionInterval {
public:
    TV_CREATE_PLAIN(ActionTween)
    static ActionTween* create(float duration, const std::string& key, float from, float to);
    bool initWithDuration(float duration, const std::string& key, float from, float to);

    ActionTween* clone() const override;
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    std::string _key;
    float _from = 0, _to = 0;
    float _delta = 0;
};

// Drives the percentage of a progress timer from where it stands to a value; other targets are
// left alone.
class ProgressTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(ProgressTo)
    static ProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);

    ProgressTo* clone() const override;
    ProgressTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _to = 0;
    float _from = 0;
};

// Drives the percentage of a progress timer from one value to another.
class ProgressFromTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(ProgressFromTo)
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void update(float t) override;

protected:
    float _to = 0;
    float _from = 0;
};

} // namespace tavik2d
