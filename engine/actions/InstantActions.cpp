// Instant actions.
#include "engine/actions/InstantActions.h"
#include "engine/base/Finite.h"

#include "engine/2d/Node.h"
#include "engine/2d/Sprite.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/ScriptSupport.h"

namespace tavik2d {

// Applies one-shot changes to a node: visibility, flipping, position, removal from its parent, or
// a call. Stepping goes through step, which runs the virtual update once; each subclass's update
// first calls ActionInstant::update to raise _done, then touches the target only if it has one.
// startWithTarget lowers _done, so the same object can run again. Parameters are stored by the
// init methods, and clone and reverse build new actions from them instead of copying run state.
void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    // Stepped by a script rather than the manager, the action may be what its own update lets go
    // of (a node removing itself drops its actions).
    retain();
    // A composite such as Sequence calls update directly and skips step, which is why
    // ActionInstant::update raises _done too.
    update(1);
    _done = true;
    // Must stay last: this may drop the final reference, so no member can be touched after it.
    release();
}

void ActionInstant::update(float time) {
    (void)time;
    _done = true;
}

// ---------------------------------------------------------------------------------------------

void Show::update(float time) {
    ActionInstant::update(time);
    if (_target) _target->setVisible(true);
}

Show* Show::clone() const {
    return Show::create();
}

// Returns the common base type because a Hide is not a Show.
ActionInstant* Show::reverse() const {
    return Hide::create();
}

void Hide::update(float time) {
    ActionInstant::update(time);
    if (_target) _target->setVisible(false);
}

Hide* Hide::clone() const {
    return Hide::create();
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

void ToggleVisibility::update(float time) {
    ActionInstant::update(time);
    if (_target) _target->setVisible(!_target->isVisible());
}

ToggleVisibility* ToggleVisibility::clone() const {
    return ToggleVisibility::create();
}

// Toggling a second time restores the first state, so the action is its own reverse.
ToggleVisibility* ToggleVisibility::reverse() const {
    return ToggleVisibility::create();
}

// ---------------------------------------------------------------------------------------------

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp) {
    return createWith<RemoveSelf>([&](RemoveSelf* r) { return r->init(isNeedCleanUp); });
}

bool RemoveSelf::init(bool isNeedCleanUp) {
    _isNeedCleanUp = isNeedCleanUp;
    return true;
}

void RemoveSelf::update(float time) {
    ActionInstant::update(time);
    // The flag is read before the call and no member after it, since the removal can drop this
    // action.
    if (_target) _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const {
    return RemoveSelf::create(_isNeedCleanUp);
}

// The former parent is not recorded, so the reverse cannot put the node back; it removes it as
// well.
RemoveSelf* RemoveSelf::reverse() const {
    return RemoveSelf::create(_isNeedCleanUp);
}

// ---------------------------------------------------------------------------------------------

FlipX* FlipX::create(bool x) {
    return createWith<FlipX>([&](FlipX* f) { return f->initWithFlipX(x); });
}

bool FlipX::initWithFlipX(bool x) {
    _flipX = x;
    return true;
}

void FlipX::update(float time) {
    ActionInstant::update(time);
    // The cast gives null for a missing target and for a node that is no Sprite; the action then
    // finishes without effect.
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setFlippedX(_flipX);
}

FlipX* FlipX::clone() const {
    return FlipX::create(_flipX);
}

// Reverses the stored value, not the sprite's earlier state: FlipX(true) on an already flipped
// sprite reverses to unflipped.
FlipX* FlipX::reverse() const {
    return FlipX::create(!_flipX);
}

FlipY* FlipY::create(bool y) {
    return createWith<FlipY>([&](FlipY* f) { return f->initWithFlipY(y); });
}

bool FlipY::initWithFlipY(bool y) {
    _flipY = y;
    return true;
}

void FlipY::update(float time) {
    ActionInstant::update(time);
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setFlippedY(_flipY);
}

FlipY* FlipY::clone() const {
    return FlipY::create(_flipY);
}

FlipY* FlipY::reverse() const {
    return FlipY::create(!_flipY);
}

// ---------------------------------------------------------------------------------------------

Place* Place::create(const Vec2& position) {
    return createWith<Place>([&](Place* p) { return p->initWithPosition(position); });
}

bool Place::initWithPosition(const Vec2& position) {
    // Checked before the store, so a refused position leaves _position as it was.
    if (!takesValue("Place: the position", allFinite(position))) return false;
    _position = position;
    return true;
}

void Place::update(float time) {
    ActionInstant::update(time);
    if (_target) _target->setPosition(_position);
}

Place* Place::clone() const {
    return Place::create(_position);
}

// The place the node came from is not recorded, so the reverse puts it at the same position.
Place* Place::reverse() const {
    return clone();
}

// ---------------------------------------------------------------------------------------------

CallFunc* CallFunc::create(const std::function<void()>& func) {
    return createWith<CallFunc>([&](CallFunc* c) { return c->initWithFunction(func); });
}

CallFunc::~CallFunc() {
    safeRelease(_selectorTarget);
}

bool CallFunc::initWithFunction(const std::function<void()>& func) {
    _function = func;
    return true;
}

void CallFunc::setTargetCallback(Ref* selectorTarget) {
    if (selectorTarget == _selectorTarget) return;
    // Asked before the slot changes, so a refusal keeps the earlier object.
    if (!Node::actionMayKeep(this, selectorTarget,
            "CallFunc::setTargetCallback: the target holds this action as its user object (or reaches a node that does); refused"))
        return;
    setRetained(_selectorTarget, selectorTarget);
    Node::actionKeepsChanged(this);
}

// Reports only the retained object; whatever _function captures is not visible here.
void CallFunc::forEachHeld(const std::function<void(Ref*)>& f) const {
    if (_selectorTarget) f(_selectorTarget);
}

void CallFunc::execute() {
    if (_function) {
        _function();
        return;
    }
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!engine) return;
    // Payload and record live on this stack frame, so their pointers hold only until
    // deliverScriptEvent returns.
    ObjectEventPayload payload{this, _target};
    ScriptEventRecord record{ScriptEventKind::CallFuncAction, &payload};
    engine->deliverScriptEvent(&record);
}

void CallFunc::update(float time) {
    ActionInstant::update(time);
    // The call may end the action's run (stopping it clears the target): keep the action.
    retain();
    execute();
    release();
}

CallFunc* CallFunc::clone() const {
    CallFunc* copy = CallFunc::create(_function);
    // The copy starts with an empty slot, so this gives it a reference of its own to the same
    // object.
    if (copy) copy->setTargetCallback(_selectorTarget);
    return copy;
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

} // namespace tavik2d
