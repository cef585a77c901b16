// The colour controls: hue, saturation and brightness, and their conversion to a colour.
#include "engine/extension/ColourPickers.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/events/InputSpace.h"
#include "engine/events/Touch.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tavik2d {
namespace extension {

namespace {

// Draws the colour controls from pictures computed in code and turns touches on them into hue,
// saturation and brightness. A touch is brought into the space of a picker's parts, becomes a
// value, moves the marker and sends VALUE_CHANGED. The colour picker listens to its hue ring and
// its square, merges their values into one colour and sends its own event. Values set from code
// move the markers without sending events, which keeps the pickers from calling each other in a
// loop.
constexpr float kPi = 3.14159265358979f;

// The pictures the pickers draw: made once, kept in the texture cache under keys no file path
// takes.
constexpr int kRingSize = 200;        // the hue ring's picture, square
// The smoothed edge reaches half a pixel further, to 100, which is just half of the 200 pixel
// picture, so the ring is not cut off.
constexpr float kRingOuter = 99.5f;   // radii of the band of hues
constexpr float kRingInner = 74.0f;
constexpr int kSquareSize = 100;      // the saturation-brightness square
constexpr int kMarkerSize = 18;       // the selection markers
constexpr int kPanelSize = 220;       // the colour picker's panel

Color3B colorFromHSV(float h, float s, float v);

// A picture of w x h pixels from a function of the pixel's centre (bottom-left origin).
Texture2D* picture(const std::string& key, int w, int h, const std::function<Color4B(float x, float y)>& at) {
    TextureCache* cache = Stage::get()->getTextureCache();
    if (!cache) return nullptr;
    // A picture already cached is returned without calling at, so a key must stand for one size
    // and one set of pixels.
    if (Texture2D* made = cache->getTextureForKey(key)) return made;
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            // Image rows run from the top.
            const Color4B c = at(col + 0.5f, h - row - 0.5f);
            // Four bytes a pixel, in the order r, g, b, a.
            unsigned char* p = &pixels[(size_t(row) * w + col) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    Image* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), ssize_t(pixels.size()), w, h, 8, false))
        texture = cache->addImage(image, key);
    // Drops this function's own reference whether or not the texture was made; a refused image
    // leaves texture null.
    image->release();
    return texture;
}

// Coverage of a pixel by a disc edge at distance d from the edge (inside positive): smooth over
// one pixel.
uint8_t coverage(float inside) {
    // On the edge itself 0.5 * 255 rounds to 128; half a pixel inside gives 255, half a pixel
    // outside 0.
    return static_cast<uint8_t>(std::lround(std::max(0.0f, std::min(inside + 0.5f, 1.0f)) * 255));
}

Texture2D* hueRingPicture() {
    return picture("/tavik-control/hue-ring", kRingSize, kRingSize, [](float x, float y) {
        const float dx = x - kRingSize / 2.0f, dy = y - kRingSize / 2.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        float hue = std::atan2(dy, dx) * 180.0f / kPi;
        // atan2 gives -180 to 180 degrees; the lower half is moved up to 180 to 360. Hue 0 lies to
        // the right of the centre and grows counterclockwise, the same angles placeSlider and
        // pickAt use.
        if (hue < 0) hue += 360.0f;
        const Color3B c = colorFromHSV(hue, 1, 1);
        // The nearer of the two edges decides: at r = 86 the distances are 13.5 and 12, so the
        // pixel is opaque; at r = 74 the inner distance is 0 and alpha is 128.
        return Color4B(c.r, c.g, c.b, coverage(std::min(kRingOuter - r, r - kRingInner)));
    });
}

// A white square the hue tints.
Texture2D* squarePicture() {
    return picture("/tavik-control/sb-square", kSquareSize, kSquareSize,
                   [](float, float) { return Color4B(255, 255, 255, 255); });
}

// White fading out to the right: over the hue it gives the saturation of each column.
Texture2D* overlayPicture() {
    return picture("/tavik-control/sb-overlay", kSquareSize, kSquareSize, [](float x, float) {
        // x is a pixel centre, so alpha runs from 254 in the first column (x = 0.5) to 1 in the
        // last (x = 99.5).
        return Color4B(255, 255, 255, uint8_t(std::lround((1 - x / kSquareSize) * 255)));
    });
}

// Black fading out upwards: over the rest it gives the brightness of each row.
Texture2D* shadowPicture() {
    return picture("/tavik-control/sb-shadow", kSquareSize, kSquareSize, [](float, float y) {
        return Color4B(0, 0, 0, uint8_t(std::lround((1 - y / kSquareSize) * 255)));
    });
}

// A white ring with a dark rim, seen on any colour.
Texture2D* markerPicture() {
    return picture("/tavik-control/marker", kMarkerSize, kMarkerSize, [](float x, float y) {
        const float dx = x - kMarkerSize / 2.0f, dy = y - kMarkerSize / 2.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float outer = kMarkerSize / 2.0f - 0.5f;
        // With outer at 8.5, pixels between radius 2 and 6 are white and the others dark, so the
        // marker has a dark edge on both sides of the white.
        const uint8_t grey = r > outer - 2.5f || r < outer - 6.5f ? 40 : 255;
        return Color4B(grey, grey, grey, coverage(std::min(outer - r, r - (outer - 8.0f))));
    });
}

// At 220 pixels the panel leaves a margin of 10 round the 200 pixel ring.
Texture2D* panelPicture() {
    return picture("/tavik-control/panel", kPanelSize, kPanelSize,
                   [](float, float) { return Color4B(48, 48, 48, 255); });
}

// A part of a picker: a sprite of the picture shown on the host at the position with the anchor.
Sprite* addPart(Node* host, Texture2D* texture, const Vec2& pos, const Vec2& anchor, int zOrder) {
    // Without a texture the part is still made as a plain sprite, so that it can be placed and
    // later replaced.
    Sprite* sprite = texture ? Sprite::createWithTexture(texture) : Sprite::create();
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(pos);
    if (host) host->addChild(Node::asPart(sprite), zOrder);
    return sprite;
}

void removePart(Sprite*& part) {
    // The part may hang on a target instead of the picker, so it is taken off whatever parent it
    // has before the slot's reference is released.
    if (part && part->getParent()) part->removeFromParentAndCleanup(true);
    safeRelease(part);
}

// Puts sprite in the part's place: under the old part's parent, at its position, anchor and
// order; the old part leaves that parent.
void replacePart(Sprite*& part, Sprite* sprite) {
    // Going on with the same sprite would take it off its host for nothing.
    if (part == sprite) return;
    if (sprite && part) {
        sprite->setAnchorPoint(part->getAnchorPoint());
        sprite->setPosition(part->getPosition());
        if (Node* host = part->getParent()) {
            // A node has one parent at a time, so the sprite leaves its old one first; no cleanup,
            // since it lives on here.
            if (sprite->getParent()) sprite->removeFromParentAndCleanup(false);
            host->addChild(Node::asPart(sprite), part->getLocalZOrder());
        }
    }
    Sprite* old = part;
    // The new sprite is retained before the old one is released, and the old one keeps the slot's
    // reference until it has left its parent. A null sprite just empties the slot.
    safeRetain(sprite);
    part = sprite;
    if (old && old->getParent() && old != sprite) old->removeFromParentAndCleanup(true);
    safeRelease(old);
}

// A picker's touch in the space its parts are drawn in (the host's).
Vec2 partSpacePoint(Node* part, Touch* touch) {
    if (!touch) return Vec2::ZERO;
    // Bounding boxes of the parts are in their parent's space, so the touch must be brought there
    // to be compared with them. A part without a parent gets the plain GL location.
    if (part && part->getParent()) return input::toNodeSpace(part->getParent(), touch->getLocation());
    return touch->getLocation();
}

// Where a picker whose parts start at pos stands and how big it is; without a target the picker
// holds its parts itself, from its origin.
Node* placePicker(Control* picker, Node* target, const Vec2& pos, Vec2* partsAt) {
    // Makes pos the picker's bottom left corner, matching the background, which is anchored at its
    // own corner.
    picker->ignoreAnchorPointForPosition(true);
    picker->setPosition(pos);
    *partsAt = target ? pos : Vec2::ZERO;
    // With a target the parts become the target's children and stand at pos in its space; the
    // picker then has to be added there too if its box is to cover them.
    return target ? target : picker;
}

// Hue in degrees, saturation and value 0..1 to a colour.
Color3B colorFromHSV(float h, float s, float v) {
    // A NaN would pass through fmod, and converting it to int is undefined.
    if (!std::isfinite(h)) h = 0;
    // Negative hues become 0 and 360 wraps to 0, so the sector is 0 to 5.
    h = std::fmod(std::max(h, 0.0f), 360.0f) / 60.0f;
    const int sector = static_cast<int>(h);
    const float f = h - static_cast<float>(sector);
    // p is the lowest channel, q one that falls across the sector and t one that rises. Hue 30 at
    // full s and v gives sector 0 and f = 0.5, so r = 1, g = t = 0.5, b = p = 0: the colour (255,
    // 128, 0).
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    float r = v, g = v, b = v;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    // Sector 5, hues from 300 up to 360: red stays full while blue falls.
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
    // Greys have no hue; 0 is given, and the division by delta below is avoided.
    if (delta <= 0) {
        *h = 0;
        return;
    }
    float hue;
    // Each branch measures from the hue of the strongest channel: red 0, green 2, blue 4, in steps
    // of 60 degrees. (255, 0, 128) gives about -0.5, so -30, which the wrap below turns into 330.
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
    // A repeated init first clears away the parts of the one before; they would otherwise stay on
    // their host beside the new ones.
    removePart(_background);
    removePart(_slider);
    Vec2 at;
    Node* host = placePicker(this, target, pos, &at);
    setRetained(_background, addPart(host, hueRingPicture(), at, Vec2::ZERO, 0));
    setRetained(_slider, addPart(host, markerPicture(), at, Vec2(0.5f, 0.5f), 1));
    if (_background) setContentSize(_background->getContentSize());
    _startPos = pos;
    _hue = 0;
    _huePercentage = 0;
    placeSlider();
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite) {
    replacePart(_background, sprite);
    // Size first, then the marker: its place is worked out from the new ring's box.
    if (_background) setContentSize(_background->getContentSize());
    placeSlider();
}

void ControlHuePicker::setSlider(Sprite* sprite) {
    replacePart(_slider, sprite);
    placeSlider();
}

// Sends no event; pickAt does that after calling this. Hue and percentage are stored together and
// must stay in step.
void ControlHuePicker::setHue(float hue) {
    if (!std::isfinite(hue)) {
        log("ControlHuePicker: the hue %f is refused", hue);
        return;
    }
    // Any finite angle is wrapped into one turn: 725 becomes 5, and -30 becomes 330 with the line
    // below.
    hue = std::fmod(hue, 360.0f);
    if (hue < 0) hue += 360.0f;
    _hue = hue;
    _huePercentage = hue / 360.0f;
    placeSlider();
}

void ControlHuePicker::setHuePercentage(float percentage) {
    if (!std::isfinite(percentage)) {
        log("ControlHuePicker: the hue percentage %f is refused", percentage);
        return;
    }
    // Clamped, not wrapped: 1 is kept as hue 360, which puts the marker where hue 0 does.
    percentage = std::max(0.0f, std::min(percentage, 1.0f));
    _huePercentage = percentage;
    _hue = percentage * 360.0f;
    placeSlider();
}

void ControlHuePicker::placeSlider() {
    if (!_slider || !_background) return;
    // On the middle of the band, at the hue's angle.
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(box.getMidX(), box.getMidY());
    // The middle of the band is at (99.5 + 74) / 2 = 86.75 of the picture's half width of 100. A
    // ring shown 100 wide therefore gets a radius of 43.375.
    const float radius = box.size.width / 2 * (kRingOuter + kRingInner) / 2 / (kRingSize / 2.0f);
    const float angle = _hue * kPi / 180.0f;
    _slider->setPosition(centre + Vec2(radius * std::cos(angle), radius * std::sin(angle)));
}

// Only the direction from the centre counts, so a drag that began on the band may wander off it
// and still turn the hue.
void ControlHuePicker::pickAt(Touch* touch) {
    if (!_background) return;
    const Rect box = _background->getBoundingBox();
    const Vec2 d = partSpacePoint(_background, touch) - Vec2(box.getMidX(), box.getMidY());
    // The centre itself has no direction; the hue stays as it was.
    if (d.isZero()) return;
    float hue = std::atan2(d.y, d.x) * 180.0f / kPi;
    if (hue < 0) hue += 360.0f;
    if (hue == _hue) return;
    setHue(hue);
    // Sent after the hue is stored, as listeners read it back from the picker, and only when it
    // changed.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event*) {
    if (!acceptsTouches() || !_background || !isTouchInside(touch)) return false;
    // Only the band of hues answers; the middle belongs to whatever is drawn there.
    const Rect box = _background->getBoundingBox();
    // The radii belong to the 200 pixel picture and are scaled to the size shown: at a width of
    // 100 the band answers from 37 to 50.75, one unit of slack at the rim included.
    const float scale = box.size.width / kRingSize;
    const float r = partSpacePoint(_background, touch).distance(Vec2(box.getMidX(), box.getMidY()));
    if (r < kRingInner * scale || r > kRingOuter * scale + 1) return false;
    // The press itself already picks; no move is needed.
    pickAt(touch);
    return true;
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event*) {
    pickAt(touch);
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
    // Walks the slots by address, because removePart works on the slot and not on a copy of its
    // pointer.
    for (Sprite** part : {&_background, &_overlay, &_shadow, &_slider}) removePart(*part);
    Vec2 at;
    Node* host = placePicker(this, target, pos, &at);
    // The stacking order makes the colours: hue, white over it for saturation, black over both for
    // brightness. For red in the middle of the square the white gives (1, 0.5, 0.5) and the black
    // halves it to (0.5, 0.25, 0.25), which is saturation 0.5 and brightness 0.5.
    setRetained(_background, addPart(host, squarePicture(), at, Vec2::ZERO, 0));
    setRetained(_overlay, addPart(host, overlayPicture(), at, Vec2::ZERO, 1));
    setRetained(_shadow, addPart(host, shadowPicture(), at, Vec2::ZERO, 2));
    setRetained(_slider, addPart(host, markerPicture(), at, Vec2(0.5f, 0.5f), 3));
    if (_background) setContentSize(_background->getContentSize());
    _startPos = pos;
    _hue = 0;
    // Full saturation and brightness put the marker in the top right corner.
    _saturation = 1;
    _brightness = 1;
    updateWithHSV(_hue, _saturation, _brightness);
    return true;
}

void ControlSaturationBrightnessPicker::updateWithHSV(float hue, float saturation, float brightness) {
    // One bad component refuses the whole colour, so the three values never come from different
    // calls here.
    if (!std::isfinite(hue) || !std::isfinite(saturation) || !std::isfinite(brightness)) {
        log("ControlSaturationBrightnessPicker: the colour (%f, %f, %f) is refused", hue, saturation, brightness);
        return;
    }
    _hue = hue;
    _saturation = std::max(0.0f, std::min(saturation, 1.0f));
    _brightness = std::max(0.0f, std::min(brightness, 1.0f));
    // The white square takes on the pure hue; saturation and brightness are shown by the marker
    // alone.
    if (_background) _background->setColor(colorFromHSV(hue, 1, 1));
    placeSlider();
}

void ControlSaturationBrightnessPicker::placeSlider() {
    if (!_slider || !_background) return;
    const Rect box = _background->getBoundingBox();
    _slider->setPosition(Vec2(box.getMinX() + _saturation * box.size.width,
                              box.getMinY() + _brightness * box.size.height));
}

void ControlSaturationBrightnessPicker::pickAt(Touch* touch) {
    if (!_background) return;
    const Rect box = _background->getBoundingBox();
    // Guards the divisions below; the negated form also stops a NaN size.
    if (!(box.size.width > 0) || !(box.size.height > 0)) return;
    const Vec2 p = partSpacePoint(_background, touch);
    // For a box starting at x = 60 and 100 wide, a touch at 85 gives 0.25. Clamping lets a drag
    // outside the square slide along its edge.
    const float saturation = std::max(0.0f, std::min((p.x - box.getMinX()) / box.size.width, 1.0f));
    const float brightness = std::max(0.0f, std::min((p.y - box.getMinY()) / box.size.height, 1.0f));
    // A drag that stays pinned at a corner sends no further events.
    if (saturation == _saturation && brightness == _brightness) return;
    _saturation = saturation;
    _brightness = brightness;
    placeSlider();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event*) {
    if (!acceptsTouches() || !isTouchInside(touch)) return false;
    pickAt(touch);
    return true;
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*) {
    pickAt(touch);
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
    // The panel, with the ring round its middle and the square inside the ring.
    setBackground(addPart(this, panelPicture(), Vec2::ZERO, Vec2::ZERO, 0));
    // Without a panel sprite the layout falls back on the size the panel would have had.
    const Size panel = _background ? _background->getContentSize() : Size(kPanelSize, kPanelSize);
    setContentSize(panel);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    const Vec2 middle(panel.width / 2, panel.height / 2);
    // On the 220 pixel panel the ring starts at (10, 10) and the square at (60, 60). The square's
    // corners lie about 70.7 from the middle, inside the ring's inner radius of 74, so the two do
    // not overlap.
    setHuePicker(ControlHuePicker::create(this, middle - Vec2(kRingSize / 2.0f, kRingSize / 2.0f)));
    setcolourPicker(
        ControlSaturationBrightnessPicker::create(this, middle - Vec2(kSquareSize / 2.0f, kSquareSize / 2.0f)));
    if (_huePicker) {
        // The ring's parts already hang on this panel, its target; the picker itself is added as
        // well and stands at the same place.
        addChild(asPart(_huePicker), 1);
        _huePicker->addTargetWithActionForControlEvents(
            this, [this](Ref* sender, EventType event) { hueSliderValueChanged(sender, event); },
            static_cast<int>(EventType::VALUE_CHANGED));
    }
    if (_colourPicker) {
        addChild(asPart(_colourPicker), 1);
        _colourPicker->addTargetWithActionForControlEvents(
            this, [this](Ref* sender, EventType event) { colourSliderValueChanged(sender, event); },
            static_cast<int>(EventType::VALUE_CHANGED));
    }
    // Opens on pure red: the first hue at full saturation and brightness.
    setColor(Color3B(255, 0, 0));
    return true;
}

// Leaves the touch unclaimed here; the two inner pickers answer for their own areas.
bool ControlColourPicker::onTouchBegan(Touch*, Event*) {
    return false;
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
    setRetained(_colourPicker, picker);
}

void ControlColourPicker::setHuePicker(ControlHuePicker* picker) { setRetained(_huePicker, picker); }
// Swaps the reference only. Unlike ControlHuePicker::setBackground it moves no node in or out of
// the tree; init adds the panel through addPart beforehand.
void ControlColourPicker::setBackground(Sprite* sprite) { setRetained(_background, sprite); }

void ControlColourPicker::setColor(const Color3B& colorValue) {
    // The given colour is kept as it is rather than rebuilt from HSV, so no rounding gets into it.
    _picked = colorValue;
    hsvFromColor(colorValue, &_hue, &_saturation, &_brightness);
    // Neither of these calls sends VALUE_CHANGED, so the handlers below do not run and _picked is
    // not overwritten.
    if (_huePicker) _huePicker->setHue(_hue);
    if (_colourPicker) _colourPicker->updateWithHSV(_hue, _saturation, _brightness);
}

void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker) _huePicker->setEnabled(enabled);
    if (_colourPicker) _colourPicker->setEnabled(enabled);
}

void ControlColourPicker::applyPickedColor() {
    _picked = colorFromHSV(_hue, _saturation, _brightness);
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, Control::EventType) {
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (!picker) return;
    _hue = picker->getHue();
    // Tints the square with the new hue while its marker stays put, since saturation and
    // brightness are unchanged.
    if (_colourPicker) _colourPicker->updateWithHSV(_hue, _saturation, _brightness);
    // The colour must be renewed before the event goes out, or listeners would read the previous
    // one.
    applyPickedColor();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, Control::EventType) {
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!picker) return;
    // The hue is left alone, so the ring needs no update here.
    _saturation = picker->getSaturation();
    _brightness = picker->getBrightness();
    applyPickedColor();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

} // namespace extension
} // namespace tavik2d
