// The legacy action frame family: the key-frame base and the move, scale, rotation, fade and tint
// frames of the scene editor's older action system.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"

#include <vector>

namespace tavik2d {
class ActionInterval;
} // namespace tavik2d

namespace tavikstudio {

enum FrameType { kKeyframeMove = 0, kKeyframeScale, kKeyframeRotate, kKeyframeTint, kKeyframeFade, kKeyframeMax };

// One key frame of a legacy action: it makes the interval action that leads to its state, eased
// by the frame's easing type (a curve of the easing table: 0 linear, -1 the cubic Bezier of its
// four parameters; the elastic curves take their period as parameter).
class ActionFrame : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ActionFrame)

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float time) { _frameTime = time; }
    float getFrameTime() const { return _frameTime; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }
    virtual void setEasingParameter(const std::vector<float>& parameter) { _parameter = parameter; }

    // The action that reaches this frame's state in `duration` seconds (null for a plain frame);
    // the form with the frame before is the same for every kind but rotation.
    virtual tavik2d::ActionInterval* getAction(float duration);
    virtual tavik2d::ActionInterval* getAction(float duration, ActionFrame* srcFrame);

protected:
    // The action eased by the frame's easing type (the action itself when it goes straight).
    tavik2d::ActionInterval* eased(tavik2d::ActionInterval* action) const;

    int _frameType = kKeyframeMove;
    int _easingType = 0;
    int _frameIndex = 0;
    float _frameTime = 0;
    std::vector<float> _parameter;
};

class ActionMoveFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionMoveFrame)
    ActionMoveFrame() { _frameType = kKeyframeMove; }
    void setPosition(const tavik2d::Vec2& position) { _position = position; }
    tavik2d::Vec2 getPosition() const { return _position; }
    using ActionFrame::getAction;
    tavik2d::ActionInterval* getAction(float duration) override;

protected:
    tavik2d::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionScaleFrame)
    ActionScaleFrame() { _frameType = kKeyframeScale; }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }
    using ActionFrame::getAction;
    tavik2d::ActionInterval* getAction(float duration) override;

protected:
    float _scaleX = 1, _scaleY = 1;
};

class ActionRotationFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionRotationFrame)
    ActionRotationFrame() { _frameType = kKeyframeRotate; }
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    tavik2d::ActionInterval* getAction(float duration) override;
    // Turns by the difference from the frame before.
    tavik2d::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

protected:
    float _rotation = 0;
};

class ActionFadeFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionFadeFrame)
    ActionFadeFrame() { _frameType = kKeyframeFade; }
    void setOpacity(int opacity) { _opacity = opacity; }
    int getOpacity() const { return _opacity; }
    using ActionFrame::getAction;
    tavik2d::ActionInterval* getAction(float duration) override;

protected:
    int _opacity = 255;
};

class ActionTintFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionTintFrame)
    ActionTintFrame() { _frameType = kKeyframeTint; }
    void setColor(const tavik2d::Color3B& color) { _color = color; }
    tavik2d::Color3B getColor() const { return _color; }
    using ActionFrame::getAction;
    tavik2d::ActionInterval* getAction(float duration) override;

protected:
    tavik2d::Color3B _color{255, 255, 255};
};

} // namespace tavikstudio
