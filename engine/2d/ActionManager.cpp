// The action manager.
#include "engine/2d/ActionManager.h"

#include "engine/2d/Action.h"
#include "engine/2d/Node.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace tavik2d {

namespace {

// Steps the actions of registered targets once per update and lets actions, targets and nodes come
// and go while that happens. addAction gives a target an Element holding one reference to the
// target and one to each listed action. Removal nulls action slots and marks elements, and
// collectGarbage later erases them, but not before _updating is false and _busy is back to 0. The
// constructor and destructor keep a list of the managers alive, which removeAllActionsEverywhere
// walks.
std::vector<ActionManager*>& liveManagers() {
    // Never destroyed: managers may die after the statics, at the end of the process.
    static auto* managers = new std::vector<ActionManager*>();
    return *managers;
}

} // namespace

ActionManager::ActionManager() {
    liveManagers().push_back(this);
}

// Leaves the live list first, so a removeAllActionsEverywhere reached while the actions below are
// stopped cannot retain a manager that is being destroyed.
ActionManager::~ActionManager() {
    auto& managers = liveManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    removeAllActions();
    collectGarbage();
}

void ActionManager::removeAllActionsEverywhere() {
    // Held while emptied: a node let go here may take the last reference to its manager.
    std::vector<ActionManager*> managers = liveManagers();
    for (ActionManager* manager : managers) manager->retain();
    for (ActionManager* manager : managers) manager->removeAllActions();
    // A manager held by nothing else dies here and erases itself from the live list, which is why
    // the loops walk a copy of it.
    for (ActionManager* manager : managers) manager->release();
}

// Skips marked elements, so a target emptied during an update gets a fresh element from addAction
// while the old one still waits for collection. A null target matches nothing, as addAction
// refuses it.
ActionManager::Element* ActionManager::find(const Node* target) {
    for (Element* element : _targets)
        if (element->target == target && !element->removed) return element;
    return nullptr;
}

const ActionManager::Element* ActionManager::find(const Node* target) const {
    return const_cast<ActionManager*>(this)->find(target);
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager: an action needs an action and a target");
        return;
    }
    Element* element = find(target);
    if (!element) {
        target->retain();
        // Elements live on the heap, so growing _targets moves pointers only; an Element held by
        // update or a removal stays put when an action adds another target.
        element = new Element{target, {}, paused, false};
        _targets.push_back(element);
    }
    // Compares pointers, and nulled slots do not match: an action removed during an update can be
    // added again at once and goes to the end of the list.
    if (std::find(element->actions.begin(), element->actions.end(), action) != element->actions.end()) {
        log("ActionManager: the action already runs on this target");
        return;
    }
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

// The slot is nulled before stop and release, so a nested call that reaches it returns early and
// the reference is dropped once. The list keeps its length; callers run collectGarbage when they
// are finished with their indexes.
void ActionManager::removeActionAt(Element& element, size_t index) {
    Action* action = element.actions[index];
    if (!action) return;
    element.actions[index] = nullptr;  // erased by collectGarbage
    // A removed action forgets its target, so it cannot hand out a node that may die.
    ++_busy;
    if (action->getTarget()) action->stop();
    action->release();
    --_busy;
}

// Goes from the last action to the first. _busy is 1 here and 2 inside removeActionAt, so nested
// collections return at once. The final collectGarbage may delete the element, so callers must not
// touch it afterwards.
void ActionManager::removeElement(Element& element) {
    ++_busy;
    for (size_t i = element.actions.size(); i-- > 0;) removeActionAt(element, i);
    element.removed = true;
    --_busy;
    collectGarbage();
}

void ActionManager::collectGarbage() {
    if (_updating || _busy > 0) return;
    std::vector<Node*> released;
    for (Element* element : _targets) {
        element->actions.erase(std::remove(element->actions.begin(), element->actions.end(), nullptr),
                               element->actions.end());
        // A target whose last action has gone is dropped too: a list of null, null becomes empty
        // and marks its element.
        if (element->actions.empty()) element->removed = true;
    }
    // Stable, because update runs targets in list order. Unlike std::remove_if, a partition leaves
    // the marked pointers intact at the end, where the loop below deletes them.
    auto keep = std::stable_partition(_targets.begin(), _targets.end(),
                                      [](const Element* e) { return !e->removed; });
    for (auto it = keep; it != _targets.end(); ++it) {
        released.push_back((*it)->target);
        delete *it;
    }
    _targets.erase(keep, _targets.end());
    // Last: releasing a target may destroy it, and its destructor may come back here.
    for (Node* target : released) target->release();
}

void ActionManager::removeAllActions() {
    ++_busy;
    // Walks by index and rereads the size, since stopping an action may append a target. The
    // raised _busy keeps elements from being erased, so no index shifts.
    for (size_t i = 0; i < _targets.size(); ++i)
        if (!_targets[i]->removed) removeElement(*_targets[i]);
    --_busy;
    collectGarbage();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (Element* element = find(target)) removeElement(*element);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // The original target narrows the search to its own element; when it is null, the lists of all
    // targets are searched.
    Node* target = action->getOriginalTarget();
    for (Element* element : _targets) {
        if (element->removed || (target && element->target != target)) continue;
        auto it = std::find(element->actions.begin(), element->actions.end(), action);
        if (it == element->actions.end()) continue;
        removeActionAt(*element, static_cast<size_t>(it - element->actions.begin()));
        collectGarbage();
        // Has to end the loop: the collection may have changed _targets and deleted this element.
        return;
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t i = 0; i < element->actions.size(); ++i) {
        Action* action = element->actions[i];
        if (action && action->getTag() == tag) {
            removeActionAt(*element, i);
            break;
        }
    }
    collectGarbage();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t i = element->actions.size(); i-- > 0;) {
        Action* action = element->actions[i];
        if (action && action->getTag() == tag) removeActionAt(*element, i);
    }
    collectGarbage();
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target) {
    if (flags == 0) return;
    Element* element = find(target);
    if (!element) return;
    // One shared bit is enough: flags 6 removes an action with flags 2 (6 & 2 is 2) but keeps one
    // with flags 1 (6 & 1 is 0).
    for (size_t i = element->actions.size(); i-- > 0;) {
        Action* action = element->actions[i];
        if (action && (action->getFlags() & flags) != 0) removeActionAt(*element, i);
    }
    collectGarbage();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = find(target);
    if (!element) return nullptr;
    for (Action* action : element->actions)
        if (action && action->getTag() == tag) return action;
    return nullptr;
}

Action* ActionManager::getActionHolding(const Action* action, const Node* target) const {
    const Element* element = action ? find(target) : nullptr;
    if (!element) return nullptr;
    for (Action* running : element->actions)
        if (running && running->holds(action)) return running;
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    if (!element) return 0;
    // Slots nulled during an update are still in the list, so its size would count too many.
    return std::count_if(element->actions.begin(), element->actions.end(),
                         [](const Action* a) { return a != nullptr; });
}

ssize_t ActionManager::getNumberOfRunningActions() const {
    ssize_t count = 0;
    for (const Element* element : _targets)
        if (!element->removed) count += getNumberOfRunningActionsInTarget(element->target);
    return count;
}

// Without an element nothing is remembered: pausing a target before its first action has no
// effect, and the paused argument of addAction decides then.
void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const {
    const Element* element = find(target);
    return element && element->paused;
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    for (Element* element : _targets) {
        // Targets already paused are left out of the result, so handing it to resumeTargets does
        // not wake those that were paused before.
        if (element->removed || element->paused) continue;
        element->paused = true;
        paused.pushBack(element->target);
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume) {
    for (Node* target : targetsToResume) resumeTarget(target);
}

void ActionManager::update(float dt) {
    if (_updating) return;
    _updating = true;
    // Elements and actions are only appended or nulled while this runs; what is added now
    // waits for the next frame (its first step would count no time anyway).
    size_t targetCount = _targets.size();
    for (size_t t = 0; t < targetCount; ++t) {
        Element* element = _targets[t];
        if (element->removed || element->paused) continue;
        size_t actionCount = element->actions.size();
        for (size_t i = 0; i < actionCount; ++i) {
            Action* action = element->actions[i];
            if (!action) continue;
            // The step may remove its own action, which drops the manager's reference; this one
            // keeps the action alive for the checks below.
            action->retain();
            action->step(dt);
            // If the step removed the action, its slot is null by now and it must not be stopped
            // again. The index still fits because nothing is erased while _updating is set.
            if (element->actions[i] == action && action->isDone()) {
                action->stop();
                removeActionAt(*element, i);
            }
            action->release();
            // The step may have removed or paused its own target; the remaining actions are then
            // not stepped in this frame.
            if (element->removed || element->paused) break;
        }
    }
    // Cleared before the call below, which would otherwise return without collecting.
    _updating = false;
    collectGarbage();
}

} // namespace tavik2d
