// The timeline node: a node that owns a root node and the timeline that animates it.
#pragma once

#include "engine/2d/Node.h"

namespace tavikstudio {
namespace timeline {

class ActionTimeline;

// A node that owns a root node and the timeline that animates it; the timeline runs on the root
// once the node enters the scene.
class ActionTimelineNode : public tavik2d::Node {
public:
    static ActionTimelineNode* create(tavik2d::Node* root, ActionTimeline* action);
    ActionTimelineNode() = default;
    ~ActionTimelineNode() override;

    using tavik2d::Node::init;
    virtual bool init(tavik2d::Node* root, ActionTimeline* action);
    void setRoot(tavik2d::Node* root);
    tavik2d::Node* getRoot() const { return _root; }
    void setActionTimeline(ActionTimeline* action);
    ActionTimeline* getActionTimeline() const { return _action; }
    void onEnter() override;

protected:
    void runOnRoot();

    tavik2d::Node* _root = nullptr;       // retained
    ActionTimeline* _action = nullptr;    // retained
};

} // namespace timeline
} // namespace tavikstudio
