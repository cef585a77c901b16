// The parallax node.
#include "engine/2d/ParallaxNode.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>

namespace tavik2d {

// Keeps a list of entries beside the child list and sets the position of each entry's child from
// the summed positions of this node and its ancestors. Children enter the list through the
// four-argument addChild(), which places them at once; the plain forms log and add nothing. From
// then on visit() calls placeChildren() before the base class draws, and that does nothing while
// the sum equals _lastPosition.
void ParallaxNode::addChild(Node* child, int z, const Vec2& parallaxRatio, const Vec2& positionOffset) {
    if (!child) {
        log("ParallaxNode: the child is null");
        return;
    }
    const KeepAlive self(this), kept(child);  // the child's enter handlers may let go of either
    Node::addChild(child, z, child->getTag());
    // An enter handler may already have moved the child elsewhere; an entry for it would then be a
    // bare pointer that this node's tree does not keep alive.
    if (child->getParent() != this) return;
    _entries.push_back({child, parallaxRatio, positionOffset});
    // placeChildren() skips its work while the node stands still, so a child added between two
    // moves would otherwise wait for the next one.
    place(_entries.back(), absolutePosition());
}

void ParallaxNode::addChild(Node* child) {
    (void)child;
    log("ParallaxNode: add children with a parallax ratio and an offset");
}

void ParallaxNode::addChild(Node* child, int zOrder) {
    addChild(child);
    (void)zOrder;
}

void ParallaxNode::addChild(Node* child, int zOrder, int tag) {
    addChild(child);
    (void)zOrder;
    (void)tag;
}

void ParallaxNode::addChild(Node* child, int zOrder, const std::string& name) {
    addChild(child);
    (void)zOrder;
    (void)name;
}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    // Dropped before the base call, which may release the child the entry points to.
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [child](const Entry& e) { return e.child == child; }),
                   _entries.end());
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    _entries.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

bool ParallaxNode::getParallax(Node* child, Vec2* ratio, Vec2* offset) const {
    for (const Entry& e : _entries) {
        if (e.child != child) continue;
        if (ratio) *ratio = e.ratio;
        if (offset) *offset = e.offset;
        return true;
    }
    return false;
}

Vec2 ParallaxNode::absolutePosition() const {
    // Scrolling any ancestor counts, not only this node.
    Vec2 pos = getPosition();
    for (const Node* n = _parent; n; n = n->getParent()) pos = pos + n->getPosition();
    return pos;
}

// With pos.x 100, ratio 0.5 and offset 10 the child gets -100 + 50 + 10 = -40, which is 60 once
// this node's 100 is added.
void ParallaxNode::place(const Entry& e, const Vec2& pos) {
    // In this node's space, so that the child ends up at offset + ratio * pos.
    e.child->setPosition(-pos.x + pos.x * e.ratio.x + e.offset.x, -pos.y + pos.y * e.ratio.y + e.offset.y);
}

void ParallaxNode::placeChildren() {
    const Vec2 pos = absolutePosition();
    if (pos == _lastPosition) return;
    for (const Entry& e : _entries) place(e, pos);
    _lastPosition = pos;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    placeChildren();
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace tavik2d
