// The value controls: slider, stepper, switch and potentiometer.
#include "engine/extension/ValueControls.h"

#include "engine/2d/ClippingNode.h"
#include "engine/2d/Label.h"
#include "engine/2d/ProgressTimer.h"
#include "engine/2d/Sprite.h"

#include "engine/base/Finite.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {
namespace extension {

namespace {

// A control's value, bound or step must be a number: NaN passes every comparison that keeps a
// value within its bounds and stays in the control for good. Logs the refusal.
bool takesNumber(const char* where, double value) { return takesValue(where, std::isfinite(value)); }

} // namespace

// Puts the node in the slot as a child of the owner and lets the old one go; a null node empties
// the slot. The slot has a reference of its own besides the parent's, so its pointer stays valid
// when the child is removed from outside. dropChild gives that reference back.
void replaceChild(Node* owner, Node** slot, Node* node, int zOrder) {
    if (*slot == node) return;
    Node* old = *slot;
    *slot = node;
    if (node) {
        // Comes before the removal, because the former parent may hold the last reference.
        node->retain();
        if (Node* parent = node->getParent()) parent->removeChild(node, false);
        owner->addChild(Node::asPart(node), zOrder);
    }
    if (old) {
        // The old node may have gone to another parent in the meantime; then the slot's reference
        // is released and the new parent is left alone.
        if (old->getParent() == owner) owner->removeChild(old, true);
        old->release();
    }
}

namespace {

// The slot is typed; replaceChild works on the Node part.
template <class T>
void replace(Node* owner, T*& slot, T* node, int zOrder = 0) {
    // A Node** cannot point at a slot of a derived pointer type, so a local takes its place and
    // the slot is written afterwards.
    Node* current = slot;
    replaceChild(owner, &current, node, zOrder);
    slot = node;
}

// Used by the destructors: it releases the slot's own reference and does not take the node from
// its parent.
template <class T>
void dropChild(T*& slot) {
    Node* node = slot;
    slot = nullptr;
    if (node) node->release();
}

Sprite* spriteOf(const char* file) {
    return file ? Sprite::create(file) : nullptr;
}

const Color3B kHighlightColor(128, 128, 128);

} // namespace

// ---------------------------------------------------------------------------------------------
// Slider

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    return createWith<ControlSlider>(
        [&](ControlSlider* s) { return s->initWithSprites(backgroundSprite, progressSprite, thumbSprite); });
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    return create(spriteOf(bgFile), spriteOf(progressFile), spriteOf(thumbFile));
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                     const char* selectedThumbFile) {
    return create(spriteOf(bgFile), spriteOf(progressFile), spriteOf(thumbFile), spriteOf(selectedThumbFile));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite) {
    return createWith<ControlSlider>([&](ControlSlider* s) {
        return s->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite);
    });
}

ControlSlider::~ControlSlider() {
    dropChild(_backgroundSprite);
    dropChild(_progressSprite);
    dropChild(_thumbSprite);
    dropChild(_selectedThumbSprite);
}

bool ControlSlider::init() {
    return initWithSprites(nullptr, nullptr, nullptr, nullptr);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, nullptr);
}

// The sprite setters lay out as they go, with the size and bounds of that moment. The closing
// needsLayout is the one that counts, once the background's size and the range from 0 to 1 are in
// place. Without a background the size stays as Control::init left it.
bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite) {
    if (!Control::init()) return false;
    ignoreAnchorPointForPosition(false);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);
    if (backgroundSprite) setContentSize(backgroundSprite->getContentSize());
    _minimumValue = _minimumAllowedValue = 0;
    _maximumValue = _maximumAllowedValue = 1;
    _value = 0;
    needsLayout();
    return true;
}

void ControlSlider::setBackgroundSprite(Sprite* sprite) {
    replace(this, _backgroundSprite, sprite, 0);
    needsLayout();
}
void ControlSlider::setProgressSprite(Sprite* sprite) {
    replace(this, _progressSprite, sprite, 1);
    // The progress shows a share of its picture: its full width is the one it came with.
    _progressFullWidth = sprite ? sprite->getTextureRect().size.width : 0;
    needsLayout();
}
void ControlSlider::setThumbSprite(Sprite* sprite) {
    replace(this, _thumbSprite, sprite, 2);
    needsLayout();
}

void ControlSlider::setSelectedThumbSprite(Sprite* sprite) {
    // Shares the thumb's z order, since the two trade places: this one stays hidden until
    // onTouchBegan shows it and hides the thumb.
    replace(this, _selectedThumbSprite, sprite, 2);
    if (sprite) sprite->setVisible(false);
    needsLayout();
}

// Clamps to the minimum and maximum; the narrower allowed range is applied to touches alone, in
// valueForLocation. An unchanged value sends no event, so a listener that sets the same value
// again does not start a loop.
void ControlSlider::setValue(float value) {
    value = std::max(_minimumValue, std::min(value, _maximumValue));
    if (value == _value) return;
    _value = value;
    needsLayout();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// The new minimum wins over the maximum: with a maximum of 1, a minimum of 5 pushes it to 6. Both
// allowed bounds return to the full range, so a narrower allowed range has to be set after this
// call. The closing setValue pulls the value inside and sends an event if that moves it.
void ControlSlider::setMinimumValue(float value) {
    if (!takesNumber("ControlSlider::setMinimumValue", value)) return;
    _minimumValue = value;
    _minimumAllowedValue = value;
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
    _maximumAllowedValue = _maximumValue;
    setValue(_value);
}

// The mirror of setMinimumValue: a maximum of -3 pushes a minimum of 0 down to -4, and the allowed
// range is reset here too.
void ControlSlider::setMaximumValue(float value) {
    if (!takesNumber("ControlSlider::setMaximumValue", value)) return;
    _maximumValue = value;
    _maximumAllowedValue = value;
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
    _minimumAllowedValue = _minimumValue;
    setValue(_value);
}

void ControlSlider::setMinimumAllowedValue(float value) {
    if (takesNumber("ControlSlider::setMinimumAllowedValue", value)) _minimumAllowedValue = value;
}

void ControlSlider::setMaximumAllowedValue(float value) {
    if (takesNumber("ControlSlider::setMaximumAllowedValue", value)) _maximumAllowedValue = value;
}

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    Vec2 location = getTouchLocation(touch);
    const float width = getContentSize().width;
    location.x = std::max(0.0f, std::min(location.x, width));
    return location;
}

// Turns a place on the track into a value. On a slider 200 wide with a range from 0 to 10, x = 50
// is a quarter of the way and gives 2.5; an allowed minimum of 4 raises that to 4. A slider
// without width starts from the minimum instead of dividing by zero.
float ControlSlider::valueForLocation(const Vec2& location) const {
    const float width = getContentSize().width;
    const float percent = width > 0 ? location.x / width : 0;
    const float value = _minimumValue + percent * (_maximumValue - _minimumValue);
    return std::max(_minimumAllowedValue, std::min(value, _maximumAllowedValue));
}

void ControlSlider::needsLayout() {
    const Size& size = getContentSize();
    const float range = _maximumValue - _minimumValue;
    float percent = range > 0 ? (_value - _minimumValue) / range : 0;
    // A range that overflows float can make the quotient not a number; the parts then stand at the
    // start of the track.
    percent = std::isfinite(percent) ? std::max(0.0f, std::min(percent, 1.0f)) : 0;
    // The track fills the slider, the progress grows from its left end to the thumb.
    if (_backgroundSprite) {
        _backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        _backgroundSprite->setPosition(Vec2(size.width / 2, size.height / 2));
    }
    const Vec2 thumbAt(percent * size.width, size.height / 2);
    if (_progressSprite) {
        _progressSprite->setAnchorPoint(Vec2(0, 0.5f));
        _progressSprite->setPosition(Vec2(0, size.height / 2));
        Rect rect = _progressSprite->getTextureRect();
        // Taken from the stored full width, because the sprite's own rectangle was narrowed by the
        // last layout. A width of 200 gives 50 at a quarter and 100 at a half, whatever was shown
        // before.
        rect.size.width = _progressFullWidth * percent;
        _progressSprite->setTextureRect(rect, _progressSprite->isTextureRectRotated(), rect.size);
    }
    if (_thumbSprite) _thumbSprite->setPosition(thumbAt);
    if (_selectedThumbSprite) _selectedThumbSprite->setPosition(thumbAt);
}

// Returning true claims the touch. The value jumps to the touched place at once, without the thumb
// having to be hit, and the selected thumb, if there is one, stands in for the normal one until
// onTouchEnded.
bool ControlSlider::onTouchBegan(Touch* touch, Event*) {
    if (!acceptsTouches() || !isTouchInside(touch)) return false;
    setSelected(true);
    setHighlighted(true);
    if (_selectedThumbSprite) {
        _selectedThumbSprite->setVisible(true);
        if (_thumbSprite) _thumbSprite->setVisible(false);
    }
    setValue(valueForLocation(locationFromTouch(touch)));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*) {
    setValue(valueForLocation(locationFromTouch(touch)));
}

void ControlSlider::onTouchEnded(Touch* touch, Event*) {
    // Takes the last position before the selection is dropped, so a listener still finds the
    // slider selected during this event.
    setValue(valueForLocation(locationFromTouch(touch)));
    setSelected(false);
    setHighlighted(false);
    if (_selectedThumbSprite) {
        _selectedThumbSprite->setVisible(false);
        if (_thumbSprite) _thumbSprite->setVisible(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Stepper

namespace {
constexpr const char* kAutorepeatKey = "autorepeat";
constexpr float kAutorepeatInterval = 0.15f;
} // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
    return createWith<ControlStepper>(
        [&](ControlStepper* s) { return s->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite); });
}

ControlStepper::~ControlStepper() {
    dropChild(_minusSprite);
    dropChild(_plusSprite);
    dropChild(_minusLabel);
    dropChild(_plusLabel);
}

bool ControlStepper::init() {
    return initWithMinusSpriteAndPlusSprite(nullptr, nullptr);
}

// Assigns the state directly, so that setting up sends no event. Each part setter calls
// layoutParts, so the size and the centres are right after the last of them.
bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
    if (!Control::init()) return false;
    _value = 0;
    _minimumValue = 0;
    _maximumValue = 100;
    _stepValue = 1;
    _wraps = false;
    _continuous = true;
    ignoreAnchorPointForPosition(false);
    setMinusSprite(minusSprite);
    setPlusSprite(plusSprite);
    setMinusLabel(Label::createWithSystemFont("-", "Courier-Bold", 40));
    setPlusLabel(Label::createWithSystemFont("+", "Courier-Bold", 40));
    return true;
}

// The control takes its size from the two sprites side by side; labels do not count, and a missing
// sprite has size zero. Two sprites of 40 by 40 give 80 by 40, with centres at x = 20 and x = 60.
void ControlStepper::layoutParts() {
    const Size minus = _minusSprite ? _minusSprite->getContentSize() : Size::ZERO;
    const Size plus = _plusSprite ? _plusSprite->getContentSize() : Size::ZERO;
    setContentSize(Size(minus.width + plus.width, std::max(minus.height, plus.height)));
    // Each part and its label share the centre of their half.
    const Vec2 minusCentre(minus.width / 2, minus.height / 2);
    const Vec2 plusCentre(minus.width + plus.width / 2, plus.height / 2);
    if (_minusSprite) _minusSprite->setPosition(minusCentre);
    if (_plusSprite) _plusSprite->setPosition(plusCentre);
    if (_minusLabel) _minusLabel->setPosition(minusCentre);
    if (_plusLabel) _plusLabel->setPosition(plusCentre);
}

void ControlStepper::setMinusSprite(Sprite* sprite) {
    replace(this, _minusSprite, sprite);
    layoutParts();
}

void ControlStepper::setPlusSprite(Sprite* sprite) {
    replace(this, _plusSprite, sprite);
    layoutParts();
}

void ControlStepper::setMinusLabel(Label* label) {
    replace(this, _minusLabel, label, 1);
    layoutParts();
}

void ControlStepper::setPlusLabel(Label* label) {
    replace(this, _plusLabel, label, 1);
    layoutParts();
}

void ControlStepper::setMinimumValue(double minimumValue) {
    if (!takesNumber("ControlStepper::setMinimumValue", minimumValue)) return;
    // Unlike the slider, the stepper refuses a bound that meets or crosses the other one and keeps
    // its range.
    if (minimumValue >= _maximumValue) return;
    _minimumValue = minimumValue;
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximumValue) {
    if (!takesNumber("ControlStepper::setMaximumValue", maximumValue)) return;
    if (maximumValue <= _minimumValue) return;
    _maximumValue = maximumValue;
    setValue(_value);
}

void ControlStepper::setStepValue(double stepValue) {
    if (!takesNumber("ControlStepper::setStepValue", stepValue)) return;
    // A step of zero would leave touches without effect, and a negative one would swap minus and
    // plus.
    if (stepValue <= 0) return;
    _stepValue = stepValue;
}

void ControlStepper::setValue(double value) {
    setValueWithSendingEvent(value, true);
}

// Going past a bound stops there or, with _wraps, lands on the opposite bound; the excess is not
// carried over. With 0 to 100, 103 becomes 100, or 0 when wrapping. The value is not compared with
// the old one, so a sending call sends even when nothing changed.
void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    // An infinite value stands at a bound like any other beyond it; NaN is no value at all.
    if (value != value) {
        refuseValue("ControlStepper::setValue");
        return;
    }
    if (value < _minimumValue) {
        value = _wraps ? _maximumValue : _minimumValue;
    } else if (value > _maximumValue) {
        value = _wraps ? _minimumValue : _maximumValue;
    }
    _value = value;
    if (!_wraps) {
        if (_minusLabel) _minusLabel->setColor(value == _minimumValue ? kHighlightColor : Color3B::WHITE);
        if (_plusLabel) _plusLabel->setColor(value == _maximumValue ? kHighlightColor : Color3B::WHITE);
    }
    if (send) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// Picks the half that was touched and tints its sprite; stepOnce reads the choice from
// _touchedPart. A half whose bound is already reached gives NONE, and then there is no step and no
// repeat.
void ControlStepper::updateLayoutUsingTouchLocation(const Vec2& location) {
    const float half = getContentSize().width / 2;
    if (location.x < half && _value > _minimumValue) {
        _touchedPart = Part::MINUS;
    } else if (location.x >= half && _value < _maximumValue) {
        _touchedPart = Part::PLUS;
    } else {
        _touchedPart = Part::NONE;
    }
    if (_minusSprite) _minusSprite->setColor(_touchedPart == Part::MINUS ? Color3B::GRAY : Color3B::WHITE);
    if (_plusSprite) _plusSprite->setColor(_touchedPart == Part::PLUS ? Color3B::GRAY : Color3B::WHITE);
}

// _continuous decides whether each step sends an event. Otherwise the steps are silent, and
// onTouchEnded sends one for them.
void ControlStepper::stepOnce() {
    if (_touchedPart == Part::MINUS) {
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    } else if (_touchedPart == Part::PLUS) {
        setValueWithSendingEvent(_value + _stepValue, _continuous);
    }
}

void ControlStepper::startAutorepeat() {
    // The flag keeps one repeat under the key, and tells stopAutorepeat whether there is anything
    // to unschedule.
    if (_autorepeat) return;
    _autorepeat = true;
    schedule([this](float) { stepOnce(); }, kAutorepeatInterval, kAutorepeatKey);
}

void ControlStepper::stopAutorepeat() {
    if (!_autorepeat) return;
    _autorepeat = false;
    unschedule(kAutorepeatKey);
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*) {
    if (!acceptsTouches() || !isTouchInside(touch)) return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    // The first step comes at once; the repeat then adds one every kAutorepeatInterval until
    // stopAutorepeat.
    stepOnce();
    if (_autorepeat || _touchedPart == Part::NONE) return true;
    startAutorepeat();
    return true;
}

void ControlStepper::onTouchEnded(Touch* touch, Event*) {
    stopAutorepeat();
    if (_minusSprite) _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite) _plusSprite->setColor(Color3B::WHITE);
    // The steps of a stepper that is not continuous were silent, so their one event goes out here,
    // provided the touch ends inside.
    if (!_continuous && isTouchInside(touch)) sendActionsForControlEvents(EventType::VALUE_CHANGED);
    _touchedPart = Part::NONE;
}

// ---------------------------------------------------------------------------------------------
// Switch

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
    return createWith<ControlSwitch>(
        [&](ControlSwitch* s) { return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite); });
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel) {
    return createWith<ControlSwitch>([&](ControlSwitch* s) {
        return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

// The mask got its reference in initWithMaskSprite and the other parts in replaceChild, so
// dropChild suits them alike. The clipper was taken with holdNode and goes back through
// releaseHeldNode.
ControlSwitch::~ControlSwitch() {
    for (Node*& part : _parts) dropChild(part);
    releaseHeldNode(_clipper);
    _clipper = nullptr;
}

bool ControlSwitch::init() {
    return initWithMaskSprite(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

// The places in _parts are 0 mask, 1 on face, 2 off face, 3 thumb, 4 on label and 5 off label; the
// other methods rely on these numbers. A second call keeps the clipper, exchanges the parts and
// starts again in the on state.
bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel) {
    if (!Control::init()) return false;
    if (!_clipper) {
        ClippingNode* clipper = ClippingNode::create();
        if (!clipper) return false;
        // Held, not only retained: the clipper stays the switch's picture once a script has taken
        // it out, and must not take the switch below it then (see Node::isSelfOrAncestorOf). A new
        // node holds nothing, so the hold is never refused.
        holdNode(_clipper, clipper, "ControlSwitch: the clipper holds the switch; refused");
        _clipper->setAlphaThreshold(0.5f);
        // The faces it holds are the switch's picture: they take its displayed opacity and colour.
        _clipper->setCascadeOpacityEnabled(true);
        _clipper->setCascadeColorEnabled(true);
        addChild(asPart(_clipper));
        showDisplayedThrough(_clipper);
    }
    // The mask only shapes the clip: it is the stencil, not a child.
    if (maskSprite != _parts[0]) {
        if (maskSprite) {
            maskSprite->retain();
            if (Node* parent = maskSprite->getParent()) parent->removeChild(maskSprite, false);
        }
        if (_parts[0]) _parts[0]->release();
        _parts[0] = maskSprite;
    }
    _clipper->setStencil(maskSprite);
    // Faces below the labels, the thumb on top.
    Node* parts[6] = {maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel};
    const int zOrders[6] = {0, 0, 0, 2, 1, 1};
    // Starts at 1 because the mask is no child. A null part empties its slot.
    for (int i = 1; i < 6; ++i) replaceChild(_clipper, &_parts[i], parts[i], zOrders[i]);
    _on = true;
    _moved = false;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Has to come before onX() and layoutParts(), which read this size.
    if (maskSprite) setContentSize(maskSprite->getContentSize());
    // A slide left over from before would move the thumb away from the place set next.
    stopSliding();
    _thumbX = onX();
    layoutParts();
    return true;
}

namespace {

const char* const kSlideKey = "ControlSwitch.slide";

// Stands the node so that its box's left (or right) edge is at x and its middle at y.
void placeEdge(Node* node, float x, bool rightEdge, float y) {
    // Shifts the node by what its present box is off, so anchor and scale need no thought. A node
    // at x = 10 whose box ends at 40, asked to end at 60, goes to 60 + 10 - 40 = 30.
    const Rect box = node->getBoundingBox();
    const Vec2 at = node->getPosition();
    node->setPosition(Vec2(x + at.x - (rightEdge ? box.getMaxX() : box.getMinX()), y + at.y - box.getMidY()));
}

} // namespace

void ControlSwitch::forEachPicturePart(const std::function<void(Node*)>& each) const {
    if (_clipper) each(_clipper);
}

float ControlSwitch::offX() const {
    return _parts[3] ? _parts[3]->getBoundingBox().size.width / 2 : 0;
}

// The thumb's centre when on, as offX() is when off: each is half a thumb from its end, so a width
// of 100 and a thumb of 40 give 80 and 20. A thumb wider than the switch would put this left of
// offX(); the maximum makes the two equal instead.
float ControlSwitch::onX() const {
    return std::max(offX(), getContentSize().width - offX());
}

// Places the picture from _thumbX and the size alone, so a drag or a slide just changes _thumbX
// and calls this.
void ControlSwitch::layoutParts() {
    const Size size = getContentSize();
    const float middle = size.height / 2;
    if (_parts[0]) _parts[0]->setPosition(Vec2(size.width / 2, middle));
    // The on face ends at the thumb's centre and the off face starts there: the strip shows the
    // face of the side the thumb leaves open.
    if (_parts[1]) placeEdge(_parts[1], _thumbX, true, middle);
    if (_parts[2]) placeEdge(_parts[2], _thumbX, false, middle);
    if (_parts[3]) _parts[3]->setPosition(Vec2(_thumbX, middle));
    // Each label in the middle of its face's open part at rest; the other side's label stands
    // outside the switch (cut by the mask, and hidden where no mask cuts it).
    const float labelX[2] = {_thumbX - size.width / 2, _thumbX + size.width / 2};
    // With a width of 100 and the thumb at 80, the on label stands at 30 and the off label at 130,
    // hidden. With the thumb at 20 they stand at -30, hidden, and at 70.
    for (int i = 0; i < 2; ++i) {
        if (Node* label = _parts[4 + i]) {
            label->setPosition(Vec2(labelX[i], middle));
            label->setVisible(labelX[i] > 0 && labelX[i] < size.width);
        }
    }
}

void ControlSwitch::stopSliding() {
    unschedule(kSlideKey);
}

void ControlSwitch::slideTo(float x, bool animated) {
    stopSliding();
    const float span = std::fabs(onX() - offX());
    // Without a span the division below has no meaning, and a thumb already in place needs no
    // slide.
    if (!animated || span <= 0 || x == _thumbX) {
        _thumbX = x;
        layoutParts();
        return;
    }
    // A part of the way takes its part of the time.
    _slideFrom = _thumbX;
    _slideTo = x;
    _slideTime = 0;
    // With ends at 20 and 80, a thumb let go at 50 has 30 of 60 to go and takes half of
    // SLIDE_SECONDS.
    const float duration = SLIDE_SECONDS * std::min(1.f, std::fabs(x - _thumbX) / span);
    schedule(
        [this, duration](float dt) {
            // A frame time that is negative or not finite is left out, or it could move the thumb
            // backwards or spoil _slideTime for the rest of the slide.
            if (std::isfinite(dt) && dt > 0) _slideTime += dt;
            const float t = duration > 0 ? std::min(1.f, _slideTime / duration) : 1.f;
            _thumbX = _slideFrom + (_slideTo - _slideFrom) * t;
            layoutParts();
            if (t >= 1) stopSliding();
        },
        kSlideKey);
}

void ControlSwitch::setOn(bool isOn) {
    setOn(isOn, false);
}

// The state changes and the event goes out at once, while an animated thumb arrives later. slideTo
// runs even for an unchanged state, which brings a dragged thumb back to its side.
void ControlSwitch::setOn(bool isOn, bool animated) {
    const bool changed = _on != isOn;
    _on = isOn;
    slideTo(isOn ? onX() : offX(), animated);
    if (changed) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_parts[3]) _parts[3]->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) {
    return getTouchLocation(touch);
}

// Stops a thumb in mid-slide and notes where it and the touch are, so that onTouchMoved moves the
// thumb by the distance travelled instead of making it jump to the finger.
bool ControlSwitch::onTouchBegan(Touch* touch, Event*) {
    if (!acceptsTouches() || !isTouchInside(touch)) return false;
    stopSliding();
    _moved = false;
    _initialTouch = locationFromTouch(touch);
    _initialThumbX = _thumbX;
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*) {
    const Vec2 location = locationFromTouch(touch);
    if (!std::isfinite(location.x) || !std::isfinite(location.y)) return;
    // Up to 2 units still count as a tap. Once that is passed the touch stays a drag, even when it
    // returns to its start.
    if (location.distance(_initialTouch) > 2) _moved = true;
    if (!_moved) return;
    // The thumb goes along with the touch, between the two ends.
    const float low = std::min(offX(), onX()), high = std::max(offX(), onX());
    _thumbX = std::clamp(_initialThumbX + location.x - _initialTouch.x, low, high);
    layoutParts();
}

// The middle itself counts as on: with ends at 20 and 80, a drag left at 50 turns the switch on.
// setOn sends the event only if the side differs from _on, so a drag there and back is silent.
void ControlSwitch::onTouchEnded(Touch*, Event*) {
    // A drag settles on the side nearer the thumb; a tap toggles.
    setOn(_moved ? _thumbX >= (offX() + onX()) / 2 : !_on, true);
}

// A cancelled drag settles like a finished one, but a cancelled tap does not toggle.
void ControlSwitch::onTouchCancelled(Touch*, Event*) {
    if (_moved) setOn(_thumbX >= (offX() + onX()) / 2, true);
}

// ---------------------------------------------------------------------------------------------
// Potentiometer

ControlPotentiometer* ControlPotentiometer::create(const char* backgroundFile, const char* progressFile,
                                                   const char* thumbFile) {
    return createWith<ControlPotentiometer>([&](ControlPotentiometer* p) {
        Sprite* progress = spriteOf(progressFile);
        return p->initWithTrackSprite_ProgressTimer_ThumbSprite(spriteOf(backgroundFile),
                                                                ProgressTimer::create(progress),
                                                                spriteOf(thumbFile));
    });
}

ControlPotentiometer::~ControlPotentiometer() {
    dropChild(_thumbSprite);
    dropChild(_progressTimer);
}

bool ControlPotentiometer::init() {
    return initWithTrackSprite_ProgressTimer_ThumbSprite(nullptr, nullptr, nullptr);
}

// The track is a plain child behind the rest, without a slot of its own, and gives the dial its
// size. It comes first because the setters for the progress and the thumb centre their parts on
// that size.
bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                        ProgressTimer* progressTimer,
                                                                        Sprite* thumbSprite) {
    if (!Control::init()) return false;
    if (trackSprite) {
        if (Node* parent = trackSprite->getParent()) parent->removeChild(trackSprite, false);
        addChild(asPart(trackSprite), -1);
        setContentSize(trackSprite->getContentSize());
        trackSprite->setPosition(Vec2(getContentSize().width / 2, getContentSize().height / 2));
    }
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    _minimumValue = 0;
    _maximumValue = 1;
    _value = 0;
    if (_progressTimer) _progressTimer->setPercentage(0);
    return true;
}

// The track, the progress and the thumb share the dial's centre.
void ControlPotentiometer::setThumbSprite(Sprite* sprite) {
    replace(this, _thumbSprite, sprite, 1);
    if (sprite) sprite->setPosition(Vec2(getContentSize().width / 2, getContentSize().height / 2));
}

void ControlPotentiometer::setProgressTimer(ProgressTimer* timer) {
    replace(this, _progressTimer, timer, 0);
    if (timer) timer->setPosition(Vec2(getContentSize().width / 2, getContentSize().height / 2));
}

// Shows the value as a share of the range: 0.25 in 0 to 1 is 25 percent on the timer, and times
// 3.6 that turns the thumb by 90 degrees. The picture is renewed even when the value stays,
// because a changed bound alters the share; the event is sent only for a new value.
void ControlPotentiometer::setValue(float value) {
    value = std::max(_minimumValue, std::min(value, _maximumValue));
    const bool changed = value != _value;
    _value = value;
    if (_progressTimer) {
        const float range = _maximumValue - _minimumValue;
        _progressTimer->setPercentage(range > 0 ? (value - _minimumValue) / range * 100.0f : 0);
        if (_thumbSprite) _thumbSprite->setRotation(_progressTimer->getPercentage() * 3.6f);
    }
    if (changed) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue) {
    if (!takesNumber("ControlPotentiometer::setMinimumValue", minimumValue)) return;
    _minimumValue = minimumValue;
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

void ControlPotentiometer::setMaximumValue(float maximumValue) {
    if (!takesNumber("ControlPotentiometer::setMaximumValue", maximumValue)) return;
    _maximumValue = maximumValue;
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

float ControlPotentiometer::distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2) {
    return point1.distance(point2);
}

// The direction of line A less that of line B, in degrees. atan2 gets x first, so 0 points along
// +y, angles grow towards +x, and the jump from 180 to -180 lies along -y. With A along +x and B
// along +y the result is 90.
float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    Vec2 beginLineA, Vec2 endLineA, Vec2 beginLineB, Vec2 endLineB) {
    const float a = endLineA.x - beginLineA.x;
    const float b = endLineA.y - beginLineA.y;
    const float c = endLineB.x - beginLineB.x;
    const float d = endLineB.y - beginLineB.y;
    const float atanA = std::atan2(a, b);
    const float atanB = std::atan2(c, d);
    return (atanA - atanB) * 180.0f / 3.14159265358979f;
}

// Leaves the value alone: the dial changes by turning, measured from this location on.
void ControlPotentiometer::potentiometerBegan(Vec2 location) {
    setSelected(true);
    if (_thumbSprite) _thumbSprite->setColor(Color3B::GRAY);
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerMoved(Vec2 location) {
    const Vec2 center(getContentSize().width / 2, getContentSize().height / 2);
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(center, location, center,
                                                                                     _previousLocation);
    // The short way round when the touch crosses the top of the dial.
    if (angle > 180) angle -= 360;
    // Going from 170 to -170 degrees reads as -340 and becomes a turn of 20.
    if (angle < -180) angle += 360;
    // A full turn covers the whole range, so in 0 to 1 a quarter turn adds 0.25. setValue stops at
    // the bounds, so turning on past the maximum does not come round to the minimum.
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Follows the touch even while the value is held at a bound, so that turning back takes effect
    // at once.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(Vec2) {
    if (_thumbSprite) _thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

// Takes the dial as a circle whose radius is half the shorter side: in a box of 100 by 80, points
// nearer than 40 to the centre count and the corners do not.
bool ControlPotentiometer::isTouchInside(Touch* touch) {
    if (!touch) return false;
    const Vec2 location = getTouchLocation(touch);
    const Vec2 center(getContentSize().width / 2, getContentSize().height / 2);
    const float radius = std::min(getContentSize().width, getContentSize().height) / 2;
    return location.distance(center) < radius;
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*) {
    if (!acceptsTouches() || !isTouchInside(touch)) return false;
    potentiometerBegan(getTouchLocation(touch));
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*) {
    potentiometerMoved(getTouchLocation(touch));
}

void ControlPotentiometer::onTouchEnded(Touch* touch, Event*) {
    potentiometerEnded(getTouchLocation(touch));
}

} // namespace extension
} // namespace tavik2d
