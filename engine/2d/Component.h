// Components: named behaviours attached to a node.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/WeakLink.h"

#include <string>

namespace tavik2d {

class Node;

// A component belongs to at most one node (its owner, a link that reads null once the node ends),
// which retains it, tells it when it is added, removed, enters and exits, and updates it every
// frame its own update is scheduled.
class Component : public Ref {
public:
    TV_CREATE_FUNC(Component)
    Component() = default;

    virtual bool init() { return true; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    virtual void setOwner(Node* owner);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void onAdd() {}
    virtual void onRemove() {}
    virtual void update(float delta) { (void)delta; }
    // Component serialization is not part of the stand-in: nothing is read.
    virtual bool serialize(void* reader) { (void)reader; return false; }

protected:
    WeakLink<Node> _owner;
    std::string _name;
    bool _enabled = true;
};

} // namespace tavik2d
