// The generic control: state, targets and the control events sent to them and to scripts.
#include "engine/extension/Control.h"

#include "engine/base/ScriptSupport.h"
#include "engine/events/InputSpace.h"
#include "engine/events/Touch.h"

#include <algorithm>

namespace tavik2d {
namespace extension {

// Holds what the controls share: the enabled, selected and highlighted flags, the one state worked
// out from them, the registered actions, and the test of whether a touch may begin. A flag setter
// stores its flag, has updateState work out the state and then calls needsLayout, which a derived
// control overrides to show that state. Events go outward through sendActionsForControlEvents,
// which runs the matching actions bit by bit and then tells the script engine once. The base
// claims a touch that falls inside it but sends no event for it.
Control::Control() = default;

Control::~Control() = default;

bool Control::init() {
    if (!Layer::init()) return false;
    // A control's colour and opacity reach what it draws, as a widget's do: the sprites, labels
    // and inner controls it is made of are its children.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    _enabled = true;
    _selected = false;
    _highlighted = false;
    _state = State::NORMAL;
    setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    setTouchEnabled(true);
    return true;
}

// A mask of 257 (1 + 256) runs the TOUCH_DOWN actions, then the VALUE_CHANGED ones, each with its
// own single bit; scripts then get one record carrying 257. An empty mask reaches nobody.
void Control::sendActionsForControlEvents(EventType controlEvents) {
    const int mask = static_cast<int>(controlEvents);
    // An action may drop the last reference to the control (a script removing it, say).
    retain();
    for (int bit = 0; bit < EVENT_KIND_COUNT; ++bit) {
        const auto event = static_cast<EventType>(1 << bit);
        if (!(mask & (1 << bit))) continue;
        // A copy: actions may add or remove targets while they run.
        const std::vector<Invocation> invocations = _invocations;
        // The copy is made afresh for each bit, so an action removed while its event is being sent
        // still runs for that event, but not for later bits of the mask.
        for (const Invocation& invocation : invocations) {
            if (invocation.event == event && invocation.action) invocation.action(this, event);
        }
    }
    if (mask != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine()) {
            int sent = mask;
            ObjectEventPayload payload{static_cast<Ref*>(this), &sent};
            ScriptEventRecord record{ScriptEventKind::ControlAction, &payload};
            engine->deliverScriptEvent(&record);
        }
    }
    release();
}

void Control::addTargetWithActionForControlEvents(Ref* target, const Action& action, int controlEvents) {
    for (int bit = 0; bit < EVENT_KIND_COUNT; ++bit) {
        // One entry is stored per bit, so a single event can be removed later without the others.
        // Adding the same action twice makes it run twice.
        if (controlEvents & (1 << bit)) _invocations.push_back({target, action, static_cast<EventType>(1 << bit)});
    }
}

void Control::removeTargetWithActionForControlEvents(Ref* target, int controlEvents) {
    _invocations.erase(std::remove_if(_invocations.begin(), _invocations.end(),
                                      [&](const Invocation& invocation) {
                                          const bool eventMatches = (static_cast<int>(invocation.event) & controlEvents) != 0;
                                          return eventMatches && (!target || invocation.target == target);
                                      }),
                       _invocations.end());
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    updateState();
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    updateState();
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    updateState();
    needsLayout();
}

// The first flag that applies wins: a disabled control is DISABLED even while highlighted, and
// highlight hides selection until it ends.
void Control::updateState() {
    if (!_enabled) {
        _state = State::DISABLED;
    } else if (_highlighted) {
        _state = State::HIGH_LIGHTED;
    } else if (_selected) {
        _state = State::SELECTED;
    } else {
        _state = State::NORMAL;
    }
}

bool Control::hasVisibleParents() const {
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

void Control::needsLayout() {}

Vec2 Control::getTouchLocation(Touch* touch) {
    if (!touch) return Vec2::ZERO;
    return input::toNodeSpace(this, touch->getLocation());
}

bool Control::isTouchInside(Touch* touch) {
    if (!touch) return false;
    return input::pointInArea(this, touch->getLocation(), Rect(0, 0, _contentSize.width, _contentSize.height));
}

void Control::setOpacityModifyRGB(bool value) {
    _isOpacityModifyRGB = value;
    for (Node* child : getChildren()) child->setOpacityModifyRGB(value);
}

// hasVisibleParents starts at the parent, so the control's own visibility is tested here as well.
bool Control::acceptsTouches() const {
    return _enabled && isVisible() && hasVisibleParents();
}

bool Control::onTouchBegan(Touch* touch, Event*) {
    return acceptsTouches() && isTouchInside(touch);
}

void Control::onTouchMoved(Touch*, Event*) {}

void Control::onTouchEnded(Touch*, Event*) {}

void Control::onTouchCancelled(Touch*, Event*) {}

} // namespace extension
} // namespace tavik2d
