// The node's share of the managers: its scheduler, action manager and event dispatcher, the actions
// it runs and the callbacks it schedules.
#include "engine/2d/Node.h"

#include "engine/2d/Action.h"
#include "engine/2d/ActionManager.h"
#include "engine/2d/Component.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptSupport.h"
#include "engine/events/EventDispatcher.h"

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Managers

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    // Setting the dispatcher already in use returns here, before any listener is touched;
    // otherwise the node would lose its listeners for no change.
    if (dispatcher == eventDispatcher()) return;
    // Must come before the swap, while eventDispatcher() still gives the old one. The listeners
    // are removed, not carried over, so they have to be added again on the new dispatcher.
    if (eventDispatcher()) eventDispatcher()->removeEventListenersForTarget(this);
    replaceServices(scheduler(), actionManager(), dispatcher);
}

void Node::setActionManager(ActionManager* manager) {
    if (manager == actionManager()) return;
    retain();  // its actions may have held the node's last other reference
    // Goes through the current manager, so it has to precede replaceServices. Running actions end
    // here and do not move to the new manager.
    stopAllActions();
    replaceServices(scheduler(), manager, eventDispatcher());
    // May destroy the node, so no member is touched after it.
    release();
}

// Everything scheduled on the old scheduler is dropped, the per-frame update and its script
// handler included; callers schedule again what should go on.
void Node::setScheduler(Scheduler* newScheduler) {
    if (newScheduler == scheduler()) return;
    unscheduleAllCallbacks();
    replaceServices(newScheduler, actionManager(), eventDispatcher());
}

// The three managers are replaced as one set, so a setter that changes one passes the other two as
// they are. The new set is taken before the old one is dropped, so a manager found in both is not
// let go in between.
void Node::replaceServices(Scheduler* newScheduler, ActionManager* manager, EventDispatcher* dispatcher) {
    Services* old = _services;
    _services = Services::hold(newScheduler, manager, dispatcher);
    Services::drop(old);
}

// ---------------------------------------------------------------------------------------------
// Actions

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node::runAction: the action is null");
        return nullptr;
    }
    // On a node that is not running the action is added paused, and resume() sets it going. With
    // no action manager nothing is added, yet the action is still returned.
    if (actionManager()) actionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    const KeepAlive self(this);  // a stopped action may have held the node's last other reference
    if (actionManager()) actionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    const KeepAlive self(this);
    if (actionManager()) actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (tag == Action::INVALID_TAG) {
        log("Node::stopActionByTag: the tag is invalid");
        return;
    }
    const KeepAlive self(this);
    if (actionManager()) actionManager()->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (tag == Action::INVALID_TAG) {
        log("Node::stopAllActionsByTag: the tag is invalid");
        return;
    }
    const KeepAlive self(this);
    if (actionManager()) actionManager()->removeAllActionsByTag(tag, this);
}

void Node::stopActionsByFlags(unsigned int flags) {
    const KeepAlive self(this);
    // The flags are unsigned, so this shuts out only 0, which selects no action.
    if (flags > 0 && actionManager()) actionManager()->removeActionsByFlags(flags, this);
}

Action* Node::getActionByTag(int tag) {
    // An invalid tag gives null without a log, unlike in the stop methods.
    if (tag == Action::INVALID_TAG || !actionManager()) return nullptr;
    return actionManager()->getActionByTag(tag, this);
}

ssize_t Node::getNumberOfRunningActions() const {
    return actionManager() ? actionManager()->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---------------------------------------------------------------------------------------------
// Schedules

bool Node::isScheduled(const std::string& key) const {
    return scheduler() && scheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

namespace {

// The node's per-frame update, which keeps the node alive while it runs: a script handler it
// calls may remove and release the node, and the update goes on after the handler returns.
void scheduleNodeUpdate(Scheduler* scheduler, Node* node, int priority, bool paused) {
    // The callback keeps a bare pointer and holds the node only during a call, so this schedule is
    // no reason for the node to stay alive between frames.
    scheduler->schedulePerFrame(
        [node](float dt) {
            node->retain();
            node->update(dt);
            node->release();
        },
        node, priority, paused);
}

} // namespace

void Node::scheduleUpdateWithPriority(int priority) {
    if (scheduler()) scheduleNodeUpdate(scheduler(), this, priority, !_running);
}

void Node::releaseScriptUpdateHandler() {
    if (!_extras || _extras->updateScriptHandler == 0) return;
    int handler = _extras->updateScriptHandler;
    // Cleared before the engine is called: should the release lead back here, the handler reads 0
    // and is not released twice.
    _extras->updateScriptHandler = 0;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
        engine->releaseHandler(handler);
}

void Node::unscheduleUpdate() {
    if (scheduler()) scheduler()->unscheduleUpdate(this);
    releaseScriptUpdateHandler();
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    // Releases the former script handler along with its update; overwriting the number alone would
    // leave that handler unreleased.
    unscheduleUpdate();
    // A handler of 0 means none, so a node without extras is not given them just to store 0.
    if (_extras || handler != 0) extras().updateScriptHandler = handler;
    if (scheduler()) scheduleNodeUpdate(scheduler(), this, priority, !_running);
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    schedule(callback, 0, TV_REPEAT_FOREVER, 0, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, TV_REPEAT_FOREVER, 0, key);
}

// The other schedule overloads and scheduleOnce end up here, so the checks, the hold on the node
// and the paused start apply to them too.
void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat,
                    float delay, const std::string& key) {
    if (!callback) {
        log("Node::schedule: the callback is empty");
        return;
    }
    if (interval < 0) {
        log("Node::schedule: the interval is negative");
        return;
    }
    if (!scheduler()) return;
    // The node is held through each call: what the callback runs (a handler, a delegate) may let
    // go of the node, and the callback goes on with it.
    Node* node = this;
    scheduler()->schedule(
        [node, callback](float dt) {
            const KeepAlive self(node);
            callback(dt);
        },
        this, interval, repeat, delay, !_running, key);
}

// The repeat count is for runs after the first, so 0 gives a single run: a delay of 2 becomes
// interval 0, repeat 0, delay 2.
void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    schedule(callback, 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (scheduler()) scheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    if (scheduler()) scheduler()->unscheduleAllForTarget(this);
    releaseScriptUpdateHandler();
}

// Acts on this node alone, its children are not visited, and does not look at whether the node is
// running.
void Node::resume() {
    if (scheduler()) scheduler()->resumeTarget(this);
    if (actionManager()) actionManager()->resumeTarget(this);
    if (eventDispatcher()) eventDispatcher()->resumeEventListenersForTarget(this);
}

void Node::pause() {
    if (scheduler()) scheduler()->pauseTarget(this);
    if (actionManager()) actionManager()->pauseTarget(this);
    if (eventDispatcher()) eventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::update(float delta) {
    if (!_extras) return;
    const KeepAlive self(this);  // a component or the script handler may let go of the node
    if (!_extras->components.empty()) {
        // A copy is walked because an update may add or remove components. One removed midway
        // still gets this frame's update if it is enabled; one added waits for the next.
        Vector<Component*> components = _extras->components;
        for (Component* component : components)
            if (component->isEnabled()) component->update(delta);
    }
    // Read after the components have run, so a handler that one of them released, by
    // unscheduleUpdate() for instance, is 0 by now and is not called.
    if (_extras->updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine()) {
            // The payload and the record live on the stack, so they are valid only until
            // deliverScriptEvent returns.
            SchedulePayload payload{_extras->updateScriptHandler, delta, this};
            ScriptEventRecord record{ScriptEventKind::ScheduleTick, &payload};
            engine->deliverScriptEvent(&record);
        }
    }
}

} // namespace tavik2d
