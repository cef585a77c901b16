// The protected node: its second child list and what it shares with the first.
#include "engine/2d/ProtectedNode.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>

namespace tavik2d {

void ProtectedNode::forEachProtectedChild(const std::function<void(Node*)>& call) {
    // A callback may change the list: walk a copy, skipping children that left on the way.
    Vector<Node*> children = _protectedChildren;
    for (Node* child : children) {
        if (child->getParent() == this) call(child);
    }
}

ProtectedNode::~ProtectedNode() {
    // Let go of them first: a child leaves only a parent that no longer holds it.
    Vector<Node*> children = _protectedChildren;
    _protectedChildren.clear();
    for (Node* child : children) child->setParent(nullptr);
}

void ProtectedNode::addProtectedChild(Node* child) {
    addProtectedChild(child, child ? child->getLocalZOrder() : 0, child ? child->getTag() : INVALID_TAG);
}

bool ProtectedNode::holdsChild(const Node* child) const {
    return Node::holdsChild(child) ||
           std::find(_protectedChildren.rbegin(), _protectedChildren.rend(), child) != _protectedChildren.rend();
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    addProtectedChild(child, localZOrder, child ? child->getTag() : INVALID_TAG);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!child || child == this || child->getParent()) {
        log("ProtectedNode: a protected child must be a node without a parent");
        return;
    }
    if (child->isSelfOrAncestorOf(this)) {
        log("ProtectedNode: a protected child cannot be an ancestor of the node (a transition counts as one of the scenes it shows)");
        return;
    }
    // The child's enter handlers may drop this node's last other reference, or the child's.
    const KeepAlive self(this), kept(child);
    _protectedChildren.pushBack(child);
    _reorderProtectedChildDirty = true;
    child->setTag(tag);
    // A protected child is a part of the node's look (see Node::asPart).
    asPart(child);
    child->setParent(this);
    takeIntoLook(child);
    // The node's own reordering gives the child its z-order and a new order of arrival.
    Node::reorderChild(child, localZOrder);
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished && child->getParent() == this) child->onEnterTransitionDidFinish();
    }
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::detachProtectedChild(Node* child, bool cleanup) {
    // Its handlers run while it goes; they may drop the last other reference to it or to this node.
    const KeepAlive self(this), kept(child);
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    _protectedChildren.eraseObject(child);
    child->setParent(nullptr);
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (!child || _protectedChildren.getIndex(child) < 0) return;
    detachProtectedChild(child, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    Node* child = getProtectedChildByTag(tag);
    if (!child) {
        log("ProtectedNode: no protected child with tag %d", tag);
        return;
    }
    removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    const KeepAlive self(this);
    // A handler run on the way may change the list: work from a copy.
    Vector<Node*> children = _protectedChildren;
    for (Node* child : children) {
        if (_protectedChildren.getIndex(child) >= 0) detachProtectedChild(child, cleanup);
    }
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child || _protectedChildren.getIndex(child) < 0) return;
    _reorderProtectedChildDirty = true;
    Node::reorderChild(child, localZOrder);
}

void ProtectedNode::reorderChild(Node* child, int localZOrder) {
    if (child && _protectedChildren.getIndex(child) >= 0) {
        reorderProtectedChild(child, localZOrder);
        return;
    }
    Node::reorderChild(child, localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) return;
    std::stable_sort(_protectedChildren.begin(), _protectedChildren.end(), [](const Node* a, const Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder() ||
               (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
    });
    _reorderProtectedChildDirty = false;
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    sortAllProtectedChildren();
    applyNormalizedPosition();
    const Mat4 transform = parentTransform * getNodeToParentTransform();
    // Children may change while they are visited: walk a copy.
    Vector<Node*> parts = _protectedChildren;
    ssize_t i = 0;
    for (; i < parts.size() && parts.at(i)->getLocalZOrder() < 0; ++i) parts.at(i)->visit(renderer, transform, parentFlags);
    Node::visit(renderer, parentTransform, parentFlags);
    for (; i < parts.size(); ++i) parts.at(i)->visit(renderer, transform, parentFlags);
}

// The node's own handlers, run by the Node part, may drop its last other reference: it is held
// until its protected children have heard the event too.
void ProtectedNode::onEnter() {
    const KeepAlive self(this);
    Node::onEnter();
    forEachProtectedChild([](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    const KeepAlive self(this);
    Node::onEnterTransitionDidFinish();
    forEachProtectedChild([](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    const KeepAlive self(this);
    Node::onExitTransitionDidStart();
    forEachProtectedChild([](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::onExit() {
    retain();  // what Node::onExit stops may have held the node's last other reference
    Node::onExit();
    forEachProtectedChild([](Node* child) { child->onExit(); });
    release();
}

void ProtectedNode::cleanup() {
    retain();  // the actions Node::cleanup stops may have held the node's last other reference
    Node::cleanup();
    forEachProtectedChild([](Node* child) { child->cleanup(); });
    release();
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_cascadeColorEnabled) {
        for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
    }
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    for (Node* child : _protectedChildren) child->updateDisplayedColor(Color3B::WHITE);
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(255);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    passCameraMask(_protectedChildren, mask, applyChildren);
}

} // namespace tavik2d
