// The clipping node: children clipped by the shape of a stencil node.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/GLProgramState.h"

namespace tavik2d {

// The stencil is not a child: it is retained, runs (enters, exits, is visited) with the clipping
// node and is drawn into the stencil only. Pixels of the stencil whose alpha is above the alpha
// threshold clip; the default threshold 1 uses the stencil's whole shape. Inverted, the children
// show outside the stencil instead of inside it.
class ClippingNode : public Node {
public:
    TV_CREATE_FUNC(ClippingNode)
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    bool init() override { return init(nullptr); }
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    // Retained; null clips nothing away. A stencil that holds the node (an ancestor, or a node
    // that reaches it through what it holds: see Node::isSelfOrAncestorOf) is refused (logged).
    void setStencil(Node* stencil);
    // Whether there is anything to clip.
    virtual bool hasContent() const { return _children.size() > 0; }
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    // Visits the stencil with texels at or below the alpha threshold left out of the clip.
    void visitStencil(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // Runs f(stencil) unless the call came through the stencil itself: a stencil that holds the
    // clipping node (the node under its own stencil, an ancestor as the stencil) would otherwise
    // enter, exit and visit without end.
    template <class F>
    void throughStencil(F f);

    Node* _stencil = nullptr;
    bool _inStencil = false;
    float _alphaThreshold = 1.f;
    bool _inverted = false;

    GLProgramState* _alphaTestState = nullptr;  // retained; the stencil's program under a threshold
};

} // namespace tavik2d
