// What the event dispatcher needs of the scene graph, which it knows only through this face.
#pragma once

#include "engine/base/Vec.h"

#include <functional>
#include <vector>

namespace tavik2d {

class Node;
class Ref;

// Where a listener's node stands in the picture: the one of the higher rank hears first.
struct DrawRank {
    int camera = 0;      // the render order of the last camera that draws the node
    float globalZ = 0;   // the node's global z-order
    int order = -1;      // later in the draw order of the running tree; -1 outside it

    bool operator>(const DrawRank& other) const {
        if (camera != other.camera) return camera > other.camera;
        if (globalZ != other.globalZ) return globalZ > other.globalZ;
        return order > other.order;
    }
};

// Nodes are opaque to the dispatcher: it keeps them as the targets of scene-graph listeners and
// asks this face about them. The scene graph installs its face when it makes its first node;
// without one no node exists, so there is nothing to ask. Cameras are nodes to this layer too.
class SceneGraphOrder {
public:
    virtual ~SceneGraphOrder() = default;
    // Whether the node is in the running tree (its listeners are then heard).
    virtual bool isRunning(const Node* node) const = 0;
    // Appends the node's children to out.
    virtual void appendChildren(const Node* node, std::vector<Node*>& out) const = 0;
    // Brings the draw order of the running tree up to date; called before ranking listeners.
    virtual void updateDrawOrder() = 0;
    // The node's rank as the last updateDrawOrder left it: a node drawn by a later camera is on
    // top of any drawn by an earlier one; among those of one camera, global z-order, then the
    // draw order decide. Nodes outside the running tree rank below all others.
    virtual DrawRank drawRank(const Node* node) const = 0;

    // Hands visit the cameras that may show node, in the order a tap meets their pictures (the
    // one drawn last first), until visit returns true, and tells whether it did; a node outside
    // a scene is handed a null camera once.
    virtual bool forEachCamera(const Node* node, const std::function<bool(const Node* camera)>& visit) = 0;
    // The point of node's space that camera shows at the GL point: where its line of sight meets
    // the plane z = 0 of node's space; false when camera does not draw node or the line misses
    // the plane within the camera's view. A null camera is the plain 2D view of the transforms.
    virtual bool pointThrough(const Node* camera, const Node* node, const Vec2& glPoint, Vec2* local) const = 0;
    // The other way: the GL point at which camera shows the point of node's plane; false when
    // camera does not draw node or the point lies behind it.
    virtual bool viewPointThrough(const Node* camera, const Node* node, const Vec2& local, Vec2* glPoint) const = 0;

    // The node as the counted object it is, for the dispatcher to hold while a listener of the
    // node runs.
    virtual Ref* counted(Node* node) const = 0;
    static SceneGraphOrder* get() { return _installed; }
    static void install(SceneGraphOrder* order) { _installed = order; }

private:
    static inline SceneGraphOrder* _installed = nullptr;
};

} // namespace tavik2d
