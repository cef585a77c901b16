// Actions: the action base.
#include "engine/2d/Action.h"
#include "engine/2d/ActionTargets.h"

#include "engine/2d/Node.h"
#include "engine/base/Finite.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Action

std::string Action::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<Action | Tag = %d>", _tag);
    return text;
}

namespace {

// The actions that name each node as their original target.
std::unordered_map<const Node*, std::vector<Action*>>& actionsByOriginalTarget() {
    // Never destroyed: actions may die after the statics, at the end of the process.
    static auto* actions = new std::unordered_map<const Node*, std::vector<Action*>>();
    return *actions;
}

} // namespace

void forgetActionOriginalTarget(Node* node) {
    auto& byTarget = actionsByOriginalTarget();
    if (byTarget.empty()) return;
    auto it = byTarget.find(node);
    if (it == byTarget.end()) return;
    const std::vector<Action*> actions = std::move(it->second);
    byTarget.erase(it);
    for (Action* action : actions) action->setOriginalTarget(nullptr);
}

Action::~Action() {
    safeRelease(_target);
    setOriginalTarget(nullptr);
}

void Action::setTarget(Node* target) {
    if (!Node::actionMayKeep(this, target,
            "Action::setTarget: the target holds this action as its user object (or reaches a node that does); refused"))
        return;
    setRetained(_target, target);
    _targetByHand = target != nullptr;
    Node::actionKeepsChanged(this);
}

// A retained original target would keep alive a node that holds its own action (as its user
// object, say) after the action stopped: the node tells the action when it dies instead.
void Action::setOriginalTarget(Node* originalTarget) {
    if (originalTarget == _originalTarget) return;
    auto& byTarget = actionsByOriginalTarget();
    if (_originalTarget) {
        auto it = byTarget.find(_originalTarget);
        if (it != byTarget.end()) {
            it->second.erase(std::remove(it->second.begin(), it->second.end(), this), it->second.end());
            if (it->second.empty()) byTarget.erase(it);
        }
    }
    _originalTarget = originalTarget;
    if (originalTarget) byTarget[originalTarget].push_back(this);
}

void Action::startWithTarget(Node* target) {
    setOriginalTarget(target);
    setRetained(_target, target);
    _targetByHand = false;
}

void Action::stop() {
    setRetained(_target, static_cast<Node*>(nullptr));
    _targetByHand = false;
}

void FiniteTimeAction::setDuration(float duration) {
    if (takesValue("FiniteTimeAction::setDuration", allFinite(duration))) _duration = duration;
}

} // namespace tavik2d
