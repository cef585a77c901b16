// What the event dispatcher needs of the scene graph, which it knows only through this face.
#pragma once

#include <utility>
#include <vector>

namespace tavik2d {

class Node;

// Nodes are opaque to the dispatcher: it keeps them as the targets of scene-graph listeners and
// asks this face about them. The scene graph installs its face when it makes its first node;
// without one no node exists, so there is nothing to ask.
class SceneGraphOrder {
public:
    virtual ~SceneGraphOrder() = default;
    // Whether the node is in the running tree (its listeners are then heard).
    virtual bool isRunning(const Node* node) const = 0;
    // Appends the node's children to out.
    virtual void appendChildren(const Node* node, std::vector<Node*>& out) const = 0;
    // Brings the draw order of the running tree up to date; called before ranking listeners.
    virtual void updateDrawOrder() = 0;
    // The node's rank as the last updateDrawOrder left it: the listener of the higher rank hears
    // first (global z-order, then later in the draw order; -1 for nodes outside the running tree).
    virtual std::pair<float, int> drawRank(const Node* node) const = 0;

    static SceneGraphOrder* get() { return _installed; }
    static void install(SceneGraphOrder* order) { _installed = order; }

private:
    static inline SceneGraphOrder* _installed = nullptr;
};

} // namespace tavik2d
