// The generic control: a layer that takes touches one at a time, keeps a state (normal,
// highlighted, disabled, selected) and sends control events to its targets and to scripts.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/base/CreateFunc.h"

#include <functional>
#include <vector>

namespace tavik2d {
namespace extension {

class Control : public Layer {
public:
    // Control events, one bit each; a mask may hold several. Scripts see them as these numbers.
    enum class EventType : int {
        TOUCH_DOWN = 1 << 0,        // a touch began inside the control
        DRAG_INSIDE = 1 << 1,       // a touch moved inside the control
        DRAG_OUTSIDE = 1 << 2,      // a touch moved outside the control
        DRAG_ENTER = 1 << 3,        // a touch moved from outside to inside
        DRAG_EXIT = 1 << 4,         // a touch moved from inside to outside
        TOUCH_UP_INSIDE = 1 << 5,   // a touch ended inside the control
        TOUCH_UP_OUTSIDE = 1 << 6,  // a touch ended outside the control
        TOUCH_CANCEL = 1 << 7,      // the system cancelled the touch
        VALUE_CHANGED = 1 << 8,     // the control's value changed
    };
    static constexpr int EVENT_KIND_COUNT = 9;

    enum class State : int {
        NORMAL = 1 << 0,
        HIGH_LIGHTED = 1 << 1,
        DISABLED = 1 << 2,
        SELECTED = 1 << 3,
    };

    // Called with the control that sent the event and the single event bit.
    using Action = std::function<void(Ref* sender, EventType event)>;

    TV_CREATE_FUNC(Control)
    Control();
    ~Control() override;

    // Enabled, normal state, touches one at a time (swallowed).
    bool init() override;

    // Each set bit calls the actions registered for that event, in the order they were added;
    // then scripts get one control event with the whole mask.
    virtual void sendActionsForControlEvents(EventType controlEvents);
    // The target identifies the action for removal; it is not retained.
    virtual void addTargetWithActionForControlEvents(Ref* target, const Action& action, int controlEvents);
    // Removes the target's actions for each bit of the mask; a null target removes every action
    // of those events.
    virtual void removeTargetWithActionForControlEvents(Ref* target, int controlEvents);

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    State getState() const { return _state; }
    // Whether every ancestor is visible.
    bool hasVisibleParents() const;
    // Lays the control out again after a change of its look; the base has nothing to lay out.
    virtual void needsLayout();

    // The touch's location in the control's space (the origin for no touch).
    virtual Vec2 getTouchLocation(Touch* touch);
    // Whether the touch lies inside the control's bounding box.
    virtual bool isTouchInside(Touch* touch);

    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setOpacityModifyRGB(bool value) override;

    // The controls answer their own touches; none of them hands layer touches to scripts.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    // Whether a touch may start an interaction: enabled, visible and shown.
    bool acceptsTouches() const;
    void updateState();

    struct Invocation {
        Ref* target;
        Action action;
        EventType event;
    };

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;
    std::vector<Invocation> _invocations;
};

inline int operator&(Control::EventType a, Control::EventType b) {
    return static_cast<int>(a) & static_cast<int>(b);
}

} // namespace extension
} // namespace tavik2d
