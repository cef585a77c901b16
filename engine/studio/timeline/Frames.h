// The frames of a scene-editor timeline: the common frame and its fourteen kinds.
#pragma once

#include "engine/actions/Easing.h"
#include "engine/base/Color.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace tavik2d {
class Node;
}

namespace tavikstudio {
namespace timeline {

class Timeline;

// How a tween frame moves toward the next frame: a curve of the easing table, linear unless set
// (the custom curve takes the frame's four easing parameters).
using TweenType = tavik2d::EaseCurve;

class Frame : public tavik2d::Ref {
public:
    ~Frame() override;

    void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    unsigned int getFrameIndex() const { return _frameIndex; }
    // The timeline that holds the frame, or none: another is refused (logged), since only the
    // timeline that holds a frame tells it when it dies.
    void setTimeline(Timeline* timeline);
    Timeline* getTimeline() const { return _timeline; }
    // Retained.
    void setNode(tavik2d::Node* node);
    tavik2d::Node* getNode() const { return _node; }
    void setTween(bool tween) { _tween = tween; }
    bool isTween() const { return _tween; }
    void setTweenType(TweenType tweenType) { _tweenType = tweenType; }
    TweenType getTweenType() const { return _tweenType; }
    void setEasingParams(const std::vector<float>& easingParams) { _easingParams = easingParams; }
    const std::vector<float>& getEasingParams() const { return _easingParams; }
    bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // Playback reaches the frame: its value goes to the node; a tween remembers the next frame.
    virtual void onEnter(Frame* nextFrame, int currentFrameIndex);
    // The frame a tween moves toward; it forgets a next frame that dies.
    void setNextFrame(Frame* nextFrame);
    Frame* getNextFrame() const { return _nextFrame; }
    // Between this frame (0) and the next one (1): a tween sets the value in between.
    virtual void apply(float percent);
    // A copy of the same kind, without timeline or node.
    virtual Frame* clone() = 0;

protected:
    Frame() = default;
    // A copy takes the values, not the timeline, node or next frame of the original.
    Frame(const Frame& other)
        : tavik2d::Ref(other), _frameIndex(other._frameIndex), _tween(other._tween), _tweenType(other._tweenType),
          _easingParams(other._easingParams), _enterWhenPassed(other._enterWhenPassed) {}
    virtual void onEnterValue() {}
    virtual void applyBetween(Frame* next, float percent) { (void)next; (void)percent; }

    unsigned int _frameIndex = 0;
    bool _tween = true;
    TweenType _tweenType = TweenType::Linear;
    std::vector<float> _easingParams;
    bool _enterWhenPassed = false;
    Timeline* _timeline = nullptr;  // the owner: not retained
    tavik2d::Node* _node = nullptr; // retained
    Frame* _nextFrame = nullptr;    // not retained: it tells this frame when it dies

private:
    // The frames whose next frame this one is, told when it dies.
    std::vector<Frame*> _previousFrames;
};

// A frame kind: create() and clone() by copy.
template <class Derived, class Base = Frame>
class FrameKind : public Base {
public:
    static Derived* create() {
        auto* frame = new (std::nothrow) Derived();
        if (frame) frame->autorelease();
        return frame;
    }
    Frame* clone() override {
        auto* copy = new (std::nothrow) Derived(static_cast<const Derived&>(*this));
        if (!copy) return nullptr;
        copy->setTimeline(nullptr);
        copy->setNode(nullptr);
        copy->autorelease();
        return copy;
    }
};

class AlphaFrame : public FrameKind<AlphaFrame> {
public:
    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }

protected:
    void onEnterValue() override;
    void applyBetween(Frame* next, float percent) override;
    uint8_t _alpha = 255;
};

class AnchorPointFrame : public FrameKind<AnchorPointFrame> {
public:
    void setAnchorPoint(const tavik2d::Vec2& point) { _anchorPoint = point; }
    tavik2d::Vec2 getAnchorPoint() const { return _anchorPoint; }

protected:
    void onEnterValue() override;
    tavik2d::Vec2 _anchorPoint;
};

class BlendFuncFrame : public FrameKind<BlendFuncFrame> {
public:
    void setBlendFunc(const tavik2d::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    tavik2d::BlendFunc getBlendFunc() const { return _blendFunc; }

protected:
    void onEnterValue() override;
    tavik2d::BlendFunc _blendFunc = tavik2d::BlendFunc::ALPHA_PREMULTIPLIED;
};

class ColorFrame : public FrameKind<ColorFrame> {
public:
    void setColor(const tavik2d::Color3B& color) { _color = color; }
    tavik2d::Color3B getColor() const { return _color; }

protected:
    void onEnterValue() override;
    void applyBetween(Frame* next, float percent) override;
    tavik2d::Color3B _color{255, 255, 255};
};

// Reaching it hands the frame to the playing timeline's frame-event listener.
class EventFrame : public FrameKind<EventFrame> {
public:
    EventFrame() { _enterWhenPassed = true; }
    void init() { _event.clear(); }
    void setEvent(std::string event) { _event = std::move(event); }
    std::string getEvent() const { return _event; }

protected:
    void onEnterValue() override;
    std::string _event;
};

enum class InnerActionType { LoopAction = 0, NoLoopAction = 1, SingleFrame = 2 };

// Drives the timeline of a nested node file on its node (see ActionTimeline::INNER_ACTION_TAG):
// plays a range of it looped or once, or holds one of its frames. The range is the animation of
// the name when entered with a name ("-- ALL --" for the whole timeline), else the start and end
// frames.
class InnerActionFrame : public FrameKind<InnerActionFrame> {
public:
    void setInnerActionType(InnerActionType type) { _innerActionType = type; }
    InnerActionType getInnerActionType() const { return _innerActionType; }
    void setStartFrameIndex(int index) { _startFrameIndex = index; }
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int index) { _endFrameIndex = index; }
    int getEndFrameIndex() const { return _endFrameIndex; }
    void setSingleFrameIndex(int index) { _singleFrameIndex = index; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }
    void setAnimationName(const std::string& name) { _animationName = name; }
    const std::string& getAnimationName() const { return _animationName; }
    void setEnterWithName(bool enterWithName) { _enterWithName = enterWithName; }
    bool isEnterWithName() const { return _enterWithName; }

protected:
    void onEnterValue() override;
    InnerActionType _innerActionType = InnerActionType::LoopAction;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    int _singleFrameIndex = 0;
    std::string _animationName;
    bool _enterWithName = false;
};

class PositionFrame : public FrameKind<PositionFrame> {
public:
    void setPosition(const tavik2d::Vec2& position) { _position = position; }
    tavik2d::Vec2 getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }

protected:
    void onEnterValue() override;
    void applyBetween(Frame* next, float percent) override;
    tavik2d::Vec2 _position;
};

class RotationFrame : public FrameKind<RotationFrame> {
public:
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

protected:
    void onEnterValue() override;
    void applyBetween(Frame* next, float percent) override;
    float _rotation = 0;
};

class ScaleFrame : public FrameKind<ScaleFrame> {
public:
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

protected:
    void onEnterValue() override;
    void applyBetween(Frame* next, float percent) override;
    float _scaleX = 1, _scaleY = 1;
};

class SkewFrame : public FrameKind<SkewFrame> {
public:
    void setSkewX(float skewX) { _skewX = skewX; }
    void setSkewY(float skewY) { _skewY = skewY; }
    float getSkewX() const { return _skewX; }
    float getSkewY() const { return _skewY; }

protected:
    void onEnterValue() override;
    void applyBetween(Frame* next, float percent) override;
    float _skewX = 0, _skewY = 0;
};

// Skews x and y alike as a rotation of the node.
class RotationSkewFrame : public FrameKind<RotationSkewFrame, SkewFrame> {};

class TextureFrame : public FrameKind<TextureFrame> {
public:
    void setTextureName(std::string textureName) { _textureName = std::move(textureName); }
    std::string getTextureName() const { return _textureName; }

protected:
    void onEnterValue() override;
    std::string _textureName;
};

class VisibleFrame : public FrameKind<VisibleFrame> {
public:
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

protected:
    void onEnterValue() override;
    bool _visible = true;
};

class ZOrderFrame : public FrameKind<ZOrderFrame> {
public:
    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }

protected:
    void onEnterValue() override;
    int _zOrder = 0;
};

} // namespace timeline
} // namespace tavikstudio
