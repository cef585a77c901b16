// The scene graph's answers to the event dispatcher: which nodes run, their children, and the
// draw order that ranks scene-graph listeners.
#include "engine/2d/NodeEventOrder.h"

#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/base/Stage.h"
#include "engine/events/SceneGraphOrder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tavik2d {

// Listeners are ranked by draw-order numbers kept in the nodes from the last walk of the running
// tree. The numbering depends only on the running scene, the notification node and the tree
// under them, so one numbering serves every dispatcher and the walk runs again only when one of
// those changed.
class NodeEventOrder final : public SceneGraphOrder {
public:
    bool isRunning(const Node* node) const override { return node->isRunning(); }

    void appendChildren(const Node* node, std::vector<Node*>& out) const override {
        const Vector<Node*>& children = node->getChildren();
        out.insert(out.end(), children.begin(), children.end());
    }

    void updateDrawOrder() override;

    std::pair<float, int> drawRank(const Node* node) const override {
        return {node->getGlobalZOrder(), node->_eventOrderWalk == _last.walk ? node->_eventOrder : -1};
    }

private:
    struct Walk {
        uint64_t generation = 0;
        Scene* scene = nullptr;
        Node* notification = nullptr;
        unsigned walk = 0;  // 0: none yet
    };

    void number(Node* node, int& next);

    Walk _last;};

void NodeEventOrder::updateDrawOrder() {
    Stage* stage = Stage::get();
    Scene* scene = stage->getRunningScene();
    Node* notification = stage->getNotificationNode();
    // A root numbered by the last walk is the same object, not a new one at the same address.
    auto numbered = [this](Node* root) { return !root || root->_eventOrderWalk == _last.walk; };
    if (_last.walk != 0 && _last.generation == Node::getTreeGeneration() && _last.scene == scene &&
        _last.notification == notification && numbered(scene) && numbered(notification))
        return;
    // A walk's numbers are told apart from those of earlier walks by the walk's own number, so
    // nothing needs clearing in nodes that left the tree.
    const unsigned walk = _last.walk + 1 == 0 ? 1 : _last.walk + 1;
    _last = Walk{Node::getTreeGeneration(), scene, notification, walk};
    int next = 0;
    if (scene) number(scene, next);
    if (notification) number(notification, next);
}

// Numbers the nodes under node in the order they are drawn: children of negative local z-order,
// then the node, then its other children.
void NodeEventOrder::number(Node* node, int& next) {
    // The draw keeps each children list sorted, so between frames a list is nearly always in
    // order already and is walked where it is; only a list changed since the last frame is copied
    // and sorted.
    auto before = [](const Node* a, const Node* b) {
        return a->_localZOrder < b->_localZOrder ||
               (a->_localZOrder == b->_localZOrder && a->_orderOfArrival < b->_orderOfArrival);
    };
    auto walk = [&](auto first, auto last) {
        for (; first != last && (*first)->_localZOrder < 0; ++first) number(*first, next);
        node->_eventOrder = next++;
        node->_eventOrderWalk = _last.walk;
        for (; first != last; ++first) number(*first, next);
    };
    const Vector<Node*>& children = node->getChildren();
    if (std::is_sorted(children.begin(), children.end(), before)) {
        walk(children.begin(), children.end());
        return;
    }
    std::vector<Node*> sorted(children.begin(), children.end());
    std::stable_sort(sorted.begin(), sorted.end(), before);
    walk(sorted.begin(), sorted.end());
}

void installNodeEventOrder() {
    // Kept to the end of the process: nodes may still die during the static destructors.
    static NodeEventOrder* order = new NodeEventOrder;
    SceneGraphOrder::install(order);
}

} // namespace tavik2d
