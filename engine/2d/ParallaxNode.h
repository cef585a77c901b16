// The parallax node: children that move by a ratio of the node's own movement.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

#include <vector>

namespace tavik2d {

// Each child added with a ratio and an offset is kept, at every visit, where the node's own
// position (summed with its ancestors') times the ratio plus the offset puts it: moving the node
// (or scrolling a parent) moves each child by its ratio of that movement.
class ParallaxNode : public Node {
public:
    TV_CREATE_FUNC(ParallaxNode)

    void addChild(Node* child, int z, const Vec2& parallaxRatio, const Vec2& positionOffset);
    // Children need a ratio and an offset: the plain forms are refused (logged).
    void addChild(Node* child) override;
    void addChild(Node* child, int zOrder) override;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // The ratio and offset of a child; false when it was not added with them.
    bool getParallax(Node* child, Vec2* ratio, Vec2* offset) const;

protected:
    struct Entry {
        Node* child;  // a child of this node (the tree holds the reference)
        Vec2 ratio;
        Vec2 offset;
    };
    Vec2 absolutePosition() const;
    static void place(const Entry& entry, const Vec2& pos);
    // Moves the children for the node's current position.
    void placeChildren();

    std::vector<Entry> _entries;
    Vec2 _lastPosition{-100, -100};
};

} // namespace tavik2d
