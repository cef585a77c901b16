// The controls that hold a value: slider, stepper, switch and potentiometer.
#pragma once

#include "engine/extension/Control.h"

#include <string>

namespace tavik2d {

class ClippingNode;
class Label;
class ProgressTimer;
class Sprite;

namespace extension {

// Shows `node` as a child of `owner` in place of `*slot` (retained while shown); null clears it.
void replaceChild(Node* owner, Node** slot, Node* node, int zOrder = 0);

// A horizontal track with a thumb; the value runs from the minimum to the maximum, and touches
// may only set it within the allowed range (which follows the range when it is changed).
class ControlSlider : public Control {
public:
    TV_CREATE_FUNC(ControlSlider)
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                 const char* selectedThumbFile);
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);
    ControlSlider() = default;
    ~ControlSlider() override;

    bool init() override;
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    // Clamped to the range; a change sends VALUE_CHANGED.
    virtual void setValue(float value);
    float getValue() const { return _value; }
    virtual void setMinimumValue(float value);
    float getMinimumValue() const { return _minimumValue; }
    virtual void setMaximumValue(float value);
    float getMaximumValue() const { return _maximumValue; }
    // The bounds a touch may move the value within; a bound that is not finite is refused with a
    // log line.
    void setMinimumAllowedValue(float value);
    float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    void setMaximumAllowedValue(float value);
    float getMaximumAllowedValue() const { return _maximumAllowedValue; }

    Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    void setBackgroundSprite(Sprite* sprite);
    Sprite* getProgressSprite() const { return _progressSprite; }
    void setProgressSprite(Sprite* sprite);
    Sprite* getThumbSprite() const { return _thumbSprite; }
    void setThumbSprite(Sprite* sprite);
    Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    void setSelectedThumbSprite(Sprite* sprite);

    // The touch in the slider's space, limited to the track.
    virtual Vec2 locationFromTouch(Touch* touch);
    void setEnabled(bool enabled) override;
    void needsLayout() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

protected:
    float valueForLocation(const Vec2& location) const;

    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 1;
    float _minimumAllowedValue = 0;
    float _maximumAllowedValue = 1;
    Sprite* _backgroundSprite = nullptr;     // child
    Sprite* _progressSprite = nullptr;       // child
    Sprite* _thumbSprite = nullptr;          // child
    Sprite* _selectedThumbSprite = nullptr;  // child
    float _progressFullWidth = 0;
};

// Minus and plus parts that step a double-precision value, optionally wrapping around the range;
// a held part repeats while autorepeat runs.
class ControlStepper : public Control {
public:
    TV_CREATE_FUNC(ControlStepper)
    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);
    ControlStepper() = default;
    ~ControlStepper() override;

    bool init() override;
    virtual bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

    virtual void setWraps(bool wraps) { _wraps = wraps; }
    bool getWraps() const { return _wraps; }
    // A minimum at or above the maximum is refused.
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    // A step that is not positive is refused.
    virtual void setStepValue(double stepValue);
    virtual void setValue(double value);
    // Clamped (or wrapped) into the range; sends VALUE_CHANGED when asked to.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual double getValue() const { return _value; }
    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }
    bool isContinuous() const { return _continuous; }

    Sprite* getMinusSprite() const { return _minusSprite; }
    void setMinusSprite(Sprite* sprite);
    Sprite* getPlusSprite() const { return _plusSprite; }
    void setPlusSprite(Sprite* sprite);
    Label* getMinusLabel() const { return _minusLabel; }
    void setMinusLabel(Label* label);
    Label* getPlusLabel() const { return _plusLabel; }
    void setPlusLabel(Label* label);

    // Which part the location (in the stepper's space) falls on: the left half is minus.
    virtual void updateLayoutUsingTouchLocation(const Vec2& location);
    // Steps once per scheduled tick in the touched part's direction until stopped.
    void startAutorepeat();
    void stopAutorepeat();
    bool isAutorepeating() const { return _autorepeat; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    enum class Part { MINUS, PLUS, NONE };
    Part getTouchedPart() const { return _touchedPart; }

protected:
    void stepOnce();
    // Sizes the stepper to its two parts side by side and centres each label on its part.
    void layoutParts();

    double _value = 0;
    double _minimumValue = 0;
    double _maximumValue = 100;
    double _stepValue = 1;
    bool _wraps = false;
    bool _continuous = true;
    bool _autorepeat = false;
    Part _touchedPart = Part::NONE;
    Sprite* _minusSprite = nullptr;  // child
    Sprite* _plusSprite = nullptr;   // child
    Label* _minusLabel = nullptr;    // child
    Label* _plusLabel = nullptr;     // child
};

// An on/off switch made of a mask, the two faces and a thumb, with optional labels, drawn
// clipped to the mask's shape (its texels above half alpha). The on face, the thumb and the off
// face make a strip that slides under the mask, the on label on the on face and the off label on
// the off face, so only the label of the state shows; the thumb stands at the right end when on
// and at the left end when off. It follows a drag and settles on the nearer side on release; a
// tap toggles.
class ControlSwitch : public Control {
public:
    TV_CREATE_FUNC(ControlSwitch)
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);
    ControlSwitch() = default;
    ~ControlSwitch() override;

    bool init() override;
    virtual bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    virtual bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                    Label* onLabel, Label* offLabel);

    // A change sends VALUE_CHANGED at once; animated, the strip slides to the new side over
    // SLIDE_SECONDS of the scheduler's time, else it stands there at once.
    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    // Whether the touch being handled (or the last one) dragged the thumb.
    bool hasMoved() const { return _moved; }
    virtual Vec2 locationFromTouch(Touch* touch);
    void setEnabled(bool enabled) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    static constexpr float SLIDE_SECONDS = 0.2f;

    // The switch shows its faces through its clipper.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;

protected:
    // The thumb's centre at the on and off ends.
    float onX() const;
    float offX() const;
    // Places the mask, the strip and its labels for the thumb at _thumbX.
    void layoutParts();
    void slideTo(float x, bool animated);
    void stopSliding();

    bool _on = true;
    bool _moved = false;
    Vec2 _initialTouch;
    float _initialThumbX = 0;
    float _thumbX = 0;
    // The slide under way: from, to, the time it has run.
    float _slideFrom = 0, _slideTo = 0, _slideTime = 0;
    // mask, on, off, thumb, on label, off label; the mask is the clipper's stencil, the others
    // are the clipper's children
    Node* _parts[6] = {};
    ClippingNode* _clipper = nullptr;  // a child, held (see Node::holdNode)
};

// A dial: a track, a progress timer that shows the value and a thumb turned by touches.
class ControlPotentiometer : public Control {
public:
    TV_CREATE_FUNC(ControlPotentiometer)
    static ControlPotentiometer* create(const char* backgroundFile, const char* progressFile, const char* thumbFile);
    ControlPotentiometer() = default;
    ~ControlPotentiometer() override;

    bool init() override;
    virtual bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                               Sprite* thumbSprite);

    // Clamped to the range; a change sends VALUE_CHANGED.
    void setValue(float value);
    float getValue() const { return _value; }
    // Each keeps the value inside the new range.
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    Sprite* getThumbSprite() const { return _thumbSprite; }
    void setThumbSprite(Sprite* sprite);
    ProgressTimer* getProgressTimer() const { return _progressTimer; }
    void setProgressTimer(ProgressTimer* timer);
    const Vec2& getPreviousLocation() const { return _previousLocation; }
    void setPreviousLocation(const Vec2& location) { _previousLocation = location; }

    float distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2);
    // The angle in degrees from the first line (beginA to endA) to the second (beginB to endB).
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA, Vec2 endLineA,
                                                                            Vec2 beginLineB, Vec2 endLineB);
    void potentiometerBegan(Vec2 location);
    void potentiometerMoved(Vec2 location);
    void potentiometerEnded(Vec2 location);

    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

protected:
    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 1;
    Vec2 _previousLocation;
    Sprite* _thumbSprite = nullptr;           // child
    ProgressTimer* _progressTimer = nullptr;  // child
};

} // namespace extension
} // namespace tavik2d
