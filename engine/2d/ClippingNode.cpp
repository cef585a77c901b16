// The clipping node: the stencil's life cycle follows the node's.
#include "engine/2d/ClippingNode.h"

#include "engine/base/RetainedSlot.h"

namespace tavik2d {

ClippingNode* ClippingNode::create(Node* stencil) {
    return createWith<ClippingNode>([stencil](ClippingNode* node) { return node->init(stencil); });
}

ClippingNode::~ClippingNode() {
    if (_stencil) _stencil->stopAllActions();
    safeRelease(_stencil);
}

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    _alphaThreshold = 1.f;
    _inverted = false;
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    if (_stencil == stencil) return;
    // The outgoing stencil leaves the running tree, the incoming one joins it.
    if (_stencil && _stencil->isRunning()) {
        _stencil->onExitTransitionDidStart();
        _stencil->onExit();
    }
    setRetained(_stencil, stencil);
    if (_stencil && isRunning()) {
        _stencil->onEnter();
        if (_isTransitionFinished) _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (_stencil) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !hasContent()) return;
    if (_stencil) {
        Mat4 transform = parentTransform * getNodeToParentTransform();
        _stencil->visit(renderer, transform, parentFlags);
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace tavik2d
