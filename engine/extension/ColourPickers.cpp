// The colour controls: hue, saturation and brightness, and their conversion to a colour.
#include "engine/extension/ColourPickers.h"

#include "engine/2d/Sprite.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {
namespace extension {

namespace {

// A part of a picker: an empty sprite shown on the target at the position.
Sprite* addPart(Node* target, const Vec2& pos, int zOrder) {
    Sprite* sprite = Sprite::create();
    if (!sprite) return nullptr;
    sprite->setPosition(pos);
    if (target) target->addChild(sprite, zOrder);
    return sprite;
}

void removePart(Sprite*& part) {
    if (part && part->getParent()) part->removeFromParentAndCleanup(true);
    safeRelease(part);
}

// Hue in degrees, saturation and value 0..1 to a colour.
Color3B colorFromHSV(float h, float s, float v) {
    h = std::fmod(std::max(h, 0.0f), 360.0f) / 60.0f;
    const int sector = static_cast<int>(h);
    const float f = h - static_cast<float>(sector);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    float r = v, g = v, b = v;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    auto byte = [](float c) { return static_cast<uint8_t>(std::lround(std::max(0.0f, std::min(c, 1.0f)) * 255)); };
    return Color3B(byte(r), byte(g), byte(b));
}

// A colour to hue in degrees, saturation and value 0..1.
void hsvFromColor(const Color3B& color, float* h, float* s, float* v) {
    const float r = color.r / 255.0f, g = color.g / 255.0f, b = color.b / 255.0f;
    const float max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    *v = max;
    *s = max > 0 ? delta / max : 0;
    if (delta <= 0) {
        *h = 0;
        return;
    }
    float hue;
    if (r >= max) {
        hue = (g - b) / delta;
    } else if (g >= max) {
        hue = 2 + (b - r) / delta;
    } else {
        hue = 4 + (r - g) / delta;
    }
    hue *= 60;
    if (hue < 0) hue += 360;
    *h = hue;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Hue picker

ControlHuePicker* ControlHuePicker::create(Node* target, Vec2 pos) {
    return createWith<ControlHuePicker>([&](ControlHuePicker* p) { return p->initWithTargetAndPos(target, pos); });
}

ControlHuePicker::~ControlHuePicker() {
    safeRelease(_background);
    safeRelease(_slider);
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, Vec2 pos) {
    if (!Control::init()) return false;
    removePart(_background);
    removePart(_slider);
    setBackground(addPart(target, pos, 0));
    setSlider(addPart(target, pos, 1));
    _startPos = pos;
    _hue = 0;
    _huePercentage = 0;
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite) { setRetained(_background, sprite); }
void ControlHuePicker::setSlider(Sprite* sprite) { setRetained(_slider, sprite); }

void ControlHuePicker::setHue(float hue) {
    hue = std::fmod(hue, 360.0f);
    if (hue < 0) hue += 360.0f;
    _hue = hue;
    _huePercentage = hue / 360.0f;
}

void ControlHuePicker::setHuePercentage(float percentage) {
    percentage = std::max(0.0f, std::min(percentage, 1.0f));
    _huePercentage = percentage;
    _hue = percentage * 360.0f;
    if (_slider) {
        // The slider runs round the ring, starting at the top.
        const float radius = _background ? _background->getContentSize().width / 2 : 0;
        const float angle = percentage * 2 * 3.14159265f - 3.14159265f / 2;
        _slider->setPosition(_startPos + Vec2(radius * std::cos(angle), radius * std::sin(angle)));
    }
}

void ControlHuePicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

// ---------------------------------------------------------------------------------------------
// Saturation and brightness picker

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, Vec2 pos) {
    return createWith<ControlSaturationBrightnessPicker>(
        [&](ControlSaturationBrightnessPicker* p) { return p->initWithTargetAndPos(target, pos); });
}

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
    safeRelease(_background);
    safeRelease(_overlay);
    safeRelease(_shadow);
    safeRelease(_slider);
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, Vec2 pos) {
    if (!Control::init()) return false;
    for (Sprite** part : {&_background, &_overlay, &_shadow, &_slider}) removePart(*part);
    setRetained(_background, addPart(target, pos, 0));
    setRetained(_overlay, addPart(target, pos, 1));
    setRetained(_shadow, addPart(target, pos, 2));
    setRetained(_slider, addPart(target, pos, 3));
    _startPos = pos;
    return true;
}

void ControlSaturationBrightnessPicker::updateWithHSV(float hue, float saturation, float brightness) {
    _hue = hue;
    _saturation = std::max(0.0f, std::min(saturation, 1.0f));
    _brightness = std::max(0.0f, std::min(brightness, 1.0f));
    if (_background) _background->setColor(colorFromHSV(hue, 1, 1));
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

// ---------------------------------------------------------------------------------------------
// Colour picker

ControlColourPicker::~ControlColourPicker() {
    safeRelease(_colourPicker);
    safeRelease(_huePicker);
    safeRelease(_background);
}

bool ControlColourPicker::init() {
    if (!Control::init()) return false;
    setBackground(Sprite::create());
    if (_background) addChild(_background, 0);
    setHuePicker(ControlHuePicker::create(this, Vec2::ZERO));
    setcolourPicker(ControlSaturationBrightnessPicker::create(this, Vec2::ZERO));
    if (_huePicker) {
        addChild(_huePicker);
        _huePicker->addTargetWithActionForControlEvents(
            this, [this](Ref* sender, EventType event) { hueSliderValueChanged(sender, event); },
            static_cast<int>(EventType::VALUE_CHANGED));
    }
    if (_colourPicker) {
        addChild(_colourPicker);
        _colourPicker->addTargetWithActionForControlEvents(
            this, [this](Ref* sender, EventType event) { colourSliderValueChanged(sender, event); },
            static_cast<int>(EventType::VALUE_CHANGED));
    }
    _hue = 0;
    _saturation = 0;
    _brightness = 0;
    return true;
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
    setRetained(_colourPicker, picker);
}

void ControlColourPicker::setHuePicker(ControlHuePicker* picker) { setRetained(_huePicker, picker); }
void ControlColourPicker::setBackground(Sprite* sprite) { setRetained(_background, sprite); }

void ControlColourPicker::setColor(const Color3B& colorValue) {
    Control::setColor(colorValue);
    hsvFromColor(colorValue, &_hue, &_saturation, &_brightness);
    if (_huePicker) _huePicker->setHue(_hue);
    if (_colourPicker) _colourPicker->updateWithHSV(_hue, _saturation, _brightness);
}

void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker) _huePicker->setEnabled(enabled);
    if (_colourPicker) _colourPicker->setEnabled(enabled);
}

void ControlColourPicker::updateColor() {
    Control::setColor(colorFromHSV(_hue, _saturation, _brightness));
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, Control::EventType) {
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (!picker) return;
    _hue = picker->getHue();
    if (_colourPicker) _colourPicker->updateWithHSV(_hue, _saturation, _brightness);
    updateColor();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, Control::EventType) {
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!picker) return;
    _saturation = picker->getSaturation();
    _brightness = picker->getBrightness();
    updateColor();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

} // namespace extension
} // namespace tavik2d
