// The clipping node: the stencil's life cycle follows the node's, and its shape is drawn into a
// stencil clip of the renderer's that the children are then drawn in.
#include "engine/2d/ClippingNode.h"

#include "engine/2d/Camera.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"

#include <functional>
#include <vector>

namespace tavik2d {

namespace {

void forEachInTree(Node* node, const std::function<void(Node*)>& f) {
    f(node);
    for (Node* child : node->getChildren()) forEachInTree(child, f);
}

} // namespace

ClippingNode* ClippingNode::create(Node* stencil) {
    return createWith<ClippingNode>([stencil](ClippingNode* node) { return node->init(stencil); });
}

ClippingNode::~ClippingNode() {
    if (_stencil) _stencil->stopAllActions();
    releaseHeldNode(_stencil);
    _stencil = nullptr;
    safeRelease(_alphaTestState);
}

bool ClippingNode::init(Node* stencil) {
    setStencil(stencil);
    _alphaThreshold = 1.f;
    _inverted = false;
    return true;
}

template <class F>
void ClippingNode::throughStencil(F f) {
    if (!_stencil || _inStencil) return;
    // A stencil above the node in the tree enters, exits and draws as the node's ancestor.
    for (Node* p = _parent; p; p = p->getParent())
        if (p == _stencil) return;
    _inStencil = true;
    Node* stencil = _stencil;
    stencil->retain();
    f(stencil);
    stencil->release();
    _inStencil = false;
}

void ClippingNode::setStencil(Node* stencil) {
    if (_stencil == stencil) return;
    if (stencil == this) {
        log("ClippingNode::setStencil: a clipping node cannot be its own stencil");
        return;
    }
    // A stencil that holds the node (an ancestor, or a node that reaches it through what it
    // holds) and the node would keep each other alive for good.
    static const char* const holdsNode =
        "ClippingNode::setStencil: the stencil holds the clipping node (an ancestor, or a node that reaches it through its children, user objects, stencils or sprites); refused";
    if (stencil && stencil->isSelfOrAncestorOf(this)) {
        log("%s", holdsNode);
        return;
    }
    retain();  // the outgoing stencil may hold the node's last other reference
    // The outgoing stencil leaves the running tree, the incoming one joins it.
    if (_stencil && _stencil->isRunning()) {
        throughStencil([](Node* s) {
            s->onExitTransitionDidStart();
            s->onExit();
        });
    }
    // The outgoing stencil's exit handlers may have made the incoming one hold the node: it is
    // refused then, and the node is left without a stencil.
    if (!holdNode(_stencil, stencil, holdsNode)) holdNode(_stencil, static_cast<Node*>(nullptr), holdsNode);
    if (_stencil && isRunning()) {
        throughStencil([this](Node* s) {
            s->onEnter();
            if (_isTransitionFinished) s->onEnterTransitionDidFinish();
        });
    }
    release();
}

// The node's own handlers, or the stencil's, may drop the node's last other reference: it is held
// until both have heard the event.
void ClippingNode::onEnter() {
    const KeepAlive self(this);
    Node::onEnter();
    throughStencil([](Node* s) { s->onEnter(); });
}

void ClippingNode::onEnterTransitionDidFinish() {
    const KeepAlive self(this);
    Node::onEnterTransitionDidFinish();
    throughStencil([](Node* s) { s->onEnterTransitionDidFinish(); });
}

void ClippingNode::onExitTransitionDidStart() {
    const KeepAlive self(this);
    throughStencil([](Node* s) { s->onExitTransitionDidStart(); });
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    const KeepAlive self(this);  // the stencil's handlers may drop the node's last other reference
    throughStencil([](Node* s) { s->onExit(); });
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !hasContent()) return;
    const Mat4 transform = parentTransform * getNodeToParentTransform();
    if (!renderer) {
        throughStencil([&](Node* s) { s->visit(renderer, transform, parentFlags); });
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    renderer->pushStencilClip(_globalZOrder, _inverted);
    // The stencil belongs to the clipping node: the cameras that draw the node draw its shape,
    // whatever the stencil's own mask says.
    if (isVisitableByVisitingCamera()) {
        Camera::EveryMaskScope everyMask;
        throughStencil([&](Node*) { visitStencil(renderer, transform, parentFlags); });
    }
    renderer->endStencilShape();
    Node::visit(renderer, parentTransform, parentFlags);
    renderer->popScope();
}

void ClippingNode::visitStencil(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!(_alphaThreshold < 1.f)) {
        _stencil->visit(renderer, transform, flags);
        return;
    }
    if (!_alphaTestState) {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        _alphaTestState = GLProgramState::create(program);
        safeRetain(_alphaTestState);
    }
    if (!_alphaTestState) {
        _stencil->visit(renderer, transform, flags);
        return;
    }
    _alphaTestState->setUniformFloat("u_alphaValue", _alphaThreshold);
    // The queued commands keep the state they were queued with: the stencil's own programs are
    // put back right after the visit.
    std::vector<std::pair<Node*, GLProgramState*>> saved;
    forEachInTree(_stencil, [&](Node* node) {
        GLProgramState* own = node->getGLProgramState();
        node->retain();
        safeRetain(own);
        saved.emplace_back(node, own);
        node->setGLProgramState(_alphaTestState);
    });
    _stencil->visit(renderer, transform, flags);
    for (auto& entry : saved) {
        entry.first->setGLProgramState(entry.second);
        safeRelease(entry.second);
        entry.first->release();
    }
}

} // namespace tavik2d
