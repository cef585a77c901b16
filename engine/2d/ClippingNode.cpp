// The clipping node: the stencil's life cycle follows the node's, and its shape is drawn into a
// bit of the stencil buffer that the children are then tested against.
#include <GL/glew.h>

#include "engine/2d/ClippingNode.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Renderer.h"

#include <functional>
#include <vector>

namespace tavik2d {

namespace {

// The stencil bits in use by the clipping nodes being drawn: each nested clip takes the next bit,
// so an inner clip tests its own bit and every outer one.
int g_stencilLayer = -1;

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
    safeRelease(_stencil);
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
    retain();  // the outgoing stencil may hold the node's last other reference
    // The outgoing stencil leaves the running tree, the incoming one joins it.
    if (_stencil && _stencil->isRunning()) {
        throughStencil([](Node* s) {
            s->onExitTransitionDidStart();
            s->onExit();
        });
    }
    setRetained(_stencil, stencil);
    if (_stencil && isRunning()) {
        throughStencil([this](Node* s) {
            s->onEnter();
            if (_isTransitionFinished) s->onEnterTransitionDidFinish();
        });
    }
    release();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    throughStencil([](Node* s) { s->onEnter(); });
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    throughStencil([](Node* s) { s->onEnterTransitionDidFinish(); });
}

void ClippingNode::onExitTransitionDidStart() {
    throughStencil([](Node* s) { s->onExitTransitionDidStart(); });
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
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
    _groupCommand.init(_globalZOrder);
    renderer->pushGroup(&_groupCommand);

    _beforeVisitCommand.init(_globalZOrder);
    _beforeVisitCommand.func = [this] { onBeforeVisitStencil(); };
    renderer->addCommand(&_beforeVisitCommand);
    throughStencil([&](Node*) { visitStencil(renderer, transform, parentFlags); });
    _afterDrawStencilCommand.init(_globalZOrder);
    _afterDrawStencilCommand.func = [this] { onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCommand);

    Node::visit(renderer, parentTransform, parentFlags);

    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.func = [this] { onAfterVisit(); };
    renderer->addCommand(&_afterVisitCommand);
    renderer->popGroup();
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

void ClippingNode::onBeforeVisitStencil() {
    _saved = SavedStencil();
    if (!hasGLContext()) return;
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    _saved.depthMask = depthMask;
    // Whatever happens, the stencil itself never shows.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    if (g_stencilLayer + 1 >= bits) {
        static bool told = false;
        if (!told) {
            told = true;
            if (bits <= 0) log("ClippingNode: the frame buffer has no stencil buffer; children are not clipped");
            else log("ClippingNode: clipping nested deeper than the %d stencil bits; children are not clipped", bits);
        }
        return;
    }
    _saved.clipping = true;
    ++g_stencilLayer;
    _saved.test = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &_saved.writeMask);
    glGetIntegerv(GL_STENCIL_FUNC, &_saved.func);
    glGetIntegerv(GL_STENCIL_REF, &_saved.ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &_saved.valueMask);
    glGetIntegerv(GL_STENCIL_FAIL, &_saved.fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &_saved.depthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &_saved.depthPass);

    const GLuint layer = 1u << g_stencilLayer;
    glEnable(GL_STENCIL_TEST);
    glStencilMask(layer);
    // The layer's bit starts clear (set when inverted: the stencil's shape clears it then).
    glClearStencil(_inverted ? ~0 : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    // Every fragment of the stencil fails the test and so writes the layer's bit.
    glStencilFunc(GL_NEVER, GLint(layer), layer);
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterDrawStencil() {
    if (!hasGLContext()) return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(_saved.depthMask);
    if (!_saved.clipping) return;
    // Children draw where this layer's bit and those of the clips around it are all set.
    const GLuint layer = 1u << g_stencilLayer;
    const GLuint layerAndBelow = layer | (layer - 1);
    glStencilFunc(GL_EQUAL, GLint(layerAndBelow), layerAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterVisit() {
    if (!_saved.clipping || !hasGLContext()) return;
    glStencilFunc(GLenum(_saved.func), _saved.ref, GLuint(_saved.valueMask));
    glStencilOp(GLenum(_saved.fail), GLenum(_saved.depthFail), GLenum(_saved.depthPass));
    glStencilMask(GLuint(_saved.writeMask));
    if (!_saved.test) glDisable(GL_STENCIL_TEST);
    --g_stencilLayer;
    _saved.clipping = false;
}

} // namespace tavik2d
