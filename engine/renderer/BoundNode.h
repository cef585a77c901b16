// What a program state needs of the node its auto bindings read, which it knows only through
// this face.
#pragma once

#include "engine/base/Vec.h"

namespace tavik2d {

class Node;

// Nodes are opaque to the renderer: a program state keeps the node bound to it and asks this
// face about it. The scene graph installs its face when it makes its first node; without one no
// node exists, so none can be bound.
class BoundNode {
public:
    virtual ~BoundNode() = default;
    // Holds the node while a state is bound to it (a state outliving its node stays safe), and
    // lets it go.
    virtual void retain(Node* node) const = 0;
    virtual void release(Node* node) const = 0;
    // The node's displayed colour and opacity, each 0..1.
    virtual Vec4 displayedColor(const Node* node) const = 0;

    static const BoundNode* get() { return _installed; }
    static void install(const BoundNode* face) { _installed = face; }

private:
    static inline const BoundNode* _installed = nullptr;
};

} // namespace tavik2d
