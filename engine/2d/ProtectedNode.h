// The protected node: a second list of children that the ordinary child operations leave alone.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

#include <functional>

namespace tavik2d {

// Widgets keep their own parts (backgrounds, labels) as protected children: they have this node
// as parent, share its life cycle, colour, opacity and camera mask (taken as they are added, and
// whenever the node's changes), and are drawn with it: those of negative local z first (behind
// the ordinary children: backgrounds), the others after them. getChildren, addChild and
// removeChild never see them.
class ProtectedNode : public Node {
public:
    TV_CREATE_FUNC(ProtectedNode)
    ~ProtectedNode() override;

    // A null child, the node itself or a child that has a parent already is refused (logged).
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    // By local z-order, then order of arrival.
    virtual void sortAllProtectedChildren();
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    // Resets the displayed colour (opacity) of every child, protected ones included.
    void disableCascadeColor();
    void disableCascadeOpacity();

    void reorderChild(Node* child, int localZOrder) override;
    bool holdsChild(const Node* child) const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

protected:
    void detachProtectedChild(Node* child, bool cleanup);
    void forEachProtectedChild(const std::function<void(Node*)>& call);

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace tavik2d
