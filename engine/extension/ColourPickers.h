// The colour controls: a hue ring, a saturation and brightness square, and the picker that joins them.
#pragma once

#include "engine/extension/Control.h"

namespace tavik2d {

class Sprite;

namespace extension {

// Picks a hue (0 to 360 degrees) with a marker on a ring of hues: the hue of a point of the ring
// is its angle, counter-clockwise from the right.
//
// The pickers draw their parts (sprites of pictures they make themselves) into the target they
// are created with, at the position given; the picker itself stands at that position with the
// size of its background, so it answers touches on what it draws and nowhere else. A picker
// created without a target holds its parts itself.
class ControlHuePicker : public Control {
public:
    static ControlHuePicker* create(Node* target, Vec2 pos);
    ControlHuePicker() = default;
    ~ControlHuePicker() override;

    // Adds the picker's background and slider to the target at the position.
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);

    float getHue() const { return _hue; }
    // Wrapped into 0..360; moves the marker.
    virtual void setHue(float hue);
    float getHuePercentage() const { return _huePercentage; }
    // Clamped into 0..1; sets the hue.
    virtual void setHuePercentage(float percentage);
    Sprite* getBackground() const { return _background; }
    // The new sprite takes the old one's place (parent, position, anchor); the picker takes its size.
    void setBackground(Sprite* sprite);
    Sprite* getSlider() const { return _slider; }
    void setSlider(Sprite* sprite);
    const Vec2& getStartPos() const { return _startPos; }

    void setEnabled(bool enabled) override;

    // A touch on the ring picks the hue under it; dragging turns the marker round the ring.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

protected:
    // The hue of the touch's angle round the ring's centre; sends VALUE_CHANGED when it changed.
    void pickAt(Touch* touch);
    void placeSlider();

    float _hue = 0;
    float _huePercentage = 0;
    Sprite* _background = nullptr;  // retained
    Sprite* _slider = nullptr;      // retained
    Vec2 _startPos;
};

// Picks saturation and brightness (each 0 to 1) for the hue it is shown with.
class ControlSaturationBrightnessPicker : public Control {
public:
    static ControlSaturationBrightnessPicker* create(Node* target, Vec2 pos);
    ControlSaturationBrightnessPicker() = default;
    ~ControlSaturationBrightnessPicker() override;

    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    // Shows the square for the hue (0 to 360 degrees).
    virtual void updateWithHSV(float hue, float saturation, float brightness);

    float getSaturation() const { return _saturation; }
    float getBrightness() const { return _brightness; }
    Sprite* getBackground() const { return _background; }
    Sprite* getOverlay() const { return _overlay; }
    Sprite* getShadow() const { return _shadow; }
    Sprite* getSlider() const { return _slider; }
    const Vec2& getStartPos() const { return _startPos; }

    void setEnabled(bool enabled) override;

    // A touch on the square picks saturation (left to right) and brightness (bottom to top).
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

protected:
    void pickAt(Touch* touch);
    void placeSlider();

    float _hue = 0;
    float _saturation = 0;
    float _brightness = 0;
    Sprite* _background = nullptr;  // retained
    Sprite* _overlay = nullptr;     // retained
    Sprite* _shadow = nullptr;      // retained
    Sprite* _slider = nullptr;      // retained
    Vec2 _startPos;
};

// A panel holding a hue picker (the ring) and a saturation-brightness picker (the square inside
// it) whose changes set the picker's colour. The picker's position is the panel's centre.
class ControlColourPicker : public Control {
public:
    TV_CREATE_FUNC(ControlColourPicker)
    ControlColourPicker() = default;
    ~ControlColourPicker() override;

    bool init() override;

    // The colour as picked; setting it moves both pickers. It is the picker's value, not a tint:
    // the panel shows in its parents' displayed colour as any node that cascades.
    void setColor(const Color3B& colorValue) override;
    const Color3B& getColor() const override { return _picked; }
    void setEnabled(bool enabled) override;
    // Touches belong to the two pickers; the panel takes none.
    bool onTouchBegan(Touch* touch, Event* event) override;

    // Reads the hue picker (sender) and sends VALUE_CHANGED.
    void hueSliderValueChanged(Ref* sender, Control::EventType controlEvent);
    // Reads the saturation-brightness picker (sender) and sends VALUE_CHANGED.
    void colourSliderValueChanged(Ref* sender, Control::EventType controlEvent);

    ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    ControlHuePicker* getHuePicker() const { return _huePicker; }
    void setHuePicker(ControlHuePicker* picker);
    Sprite* getBackground() const { return _background; }
    void setBackground(Sprite* sprite);

    float getHue() const { return _hue; }
    float getSaturation() const { return _saturation; }
    float getBrightness() const { return _brightness; }

protected:
    // Takes the colour of the picked hue, saturation and brightness. (Not named updateColor: that
    // is the node's hook for a changed displayed colour, which setColor itself calls.)
    void applyPickedColor();

    float _hue = 0;
    float _saturation = 0;
    float _brightness = 0;
    Color3B _picked = Color3B::WHITE;
    ControlSaturationBrightnessPicker* _colourPicker = nullptr;  // retained
    ControlHuePicker* _huePicker = nullptr;                      // retained
    Sprite* _background = nullptr;                               // retained
};

} // namespace extension
} // namespace tavik2d
