// Timeline nodes: the root, its timeline and running one on the other.
#include "engine/studio/timeline/ActionTimelineNode.h"

#include "engine/base/RetainedSlot.h"
#include "engine/studio/timeline/ActionTimeline.h"

using tavik2d::setRetained;

namespace tavikstudio {
namespace timeline {

// Ties a root node to the timeline that animates it, and starts the timeline on the root once both
// are set and the node is running. The setters and onEnter meet in runOnRoot, so root and timeline
// may arrive in either order, before or after the node enters the scene.
ActionTimelineNode* ActionTimelineNode::create(tavik2d::Node* root, ActionTimeline* action) {
    return tavik2d::createWith<ActionTimelineNode>(
        [root, action](ActionTimelineNode* node) { return node->init(root, action); });
}

ActionTimelineNode::~ActionTimelineNode() {
    setRetained(_root, static_cast<tavik2d::Node*>(nullptr));
    setRetained(_action, static_cast<ActionTimeline*>(nullptr));
}

bool ActionTimelineNode::init(tavik2d::Node* root, ActionTimeline* action) {
    if (!Node::init()) return false;
    setRoot(root);
    setActionTimeline(action);
    return true;
}

void ActionTimelineNode::setRoot(tavik2d::Node* root) {
    if (_root == root) return;
    if (_root && _root->getParent() == this) removeChild(_root, true);
    setRetained(_root, root);
    // A root that already has a parent stays there: it is retained and animated, but does not
    // become a child of this node.
    if (root && !root->getParent()) addChild(asPart(root));
    if (_running) runOnRoot();
}

void ActionTimelineNode::setActionTimeline(ActionTimeline* action) {
    setRetained(_action, action);
    if (_running) runOnRoot();
}

void ActionTimelineNode::onEnter() {
    const tavik2d::KeepAlive self(this);  // enter handlers may drop the node's last other reference
    Node::onEnter();
    runOnRoot();
}

void ActionTimelineNode::runOnRoot() {
    // A timeline that already has a target is left alone, so repeated calls do not start it twice.
    if (!_root || !_action || _action->getTarget()) return;
    _root->runAction(_action);
}

} // namespace timeline
} // namespace tavikstudio
