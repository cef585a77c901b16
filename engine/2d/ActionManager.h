// The action manager: runs the actions of every target each frame.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"

#include <sys/types.h>
#include <vector>

namespace tavik2d {

class Action;
class Node;

// Holds the running actions per target. Targets and actions are retained while they are here;
// targets run in the order they first got an action, and each target's actions in the order
// they were added. Actions may add or remove actions (their own included) while they step.
class ActionManager : public Ref {
public:
    TV_CREATE_PLAIN(ActionManager)
    ActionManager();
    ~ActionManager() override;

    // Empties every action manager there is (the director's reset): a node that holds its own
    // manager is held by it while its actions run, and would otherwise never be let go.
    static void removeAllActionsEverywhere();

    // Starts the action on the target; paused only affects a target new to the manager.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    // The first action with the tag.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    // Every action whose flags share a bit with flags.
    void removeActionsByFlags(unsigned int flags, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    // The target's running action that is `action` or holds it (a repeat, sequence or ease of
    // it), or null.
    Action* getActionHolding(const Action* action, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    ssize_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;
    // Pauses every target with actions and returns the ones that were running.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targetsToResume);

    // Steps every action of every unpaused target by dt; finished actions stop and leave.
    void update(float dt);

private:
    struct Element {
        Node* target;                  // retained
        std::vector<Action*> actions;  // retained; null where an action left during update
        bool paused;
        bool removed;
    };

    Element* find(const Node* target);
    const Element* find(const Node* target) const;
    // Removes the action at index of the element (stopping nothing).
    void removeActionAt(Element& element, size_t index);
    void removeElement(Element& element);
    void collectGarbage();

    std::vector<Element*> _targets;
    bool _updating = false;
    // Stopping or releasing an action may destroy nodes whose destructors come back here (their
    // own actions stopped): while it does, elements and their lists of actions are only nulled
    // and marked, and freed once the outermost call is done.
    int _busy = 0;
};

} // namespace tavik2d
