// How a node draws: the visit, its camera mask, its displayed opacity and colour, its program.
#include "engine/2d/Node.h"

#include "engine/2d/Camera.h"
#include "engine/2d/RenderTexture.h"
#include "engine/base/Finite.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"

#include <algorithm>
#include <cstring>

namespace tavik2d {

namespace {

// A matrix column as four lanes.
typedef float Column __attribute__((vector_size(16)));

inline Column columnAt(const float* m) {
    Column c;
    std::memcpy(&c, m, sizeof c);
    return c;
}

// parent x local into out (which aliases neither). A local transform that leaves the z axis
// alone and keeps x and y in their plane (every 2D node's) needs half the products of a
// general one; the sums are the general product's without its zero terms.
inline void concatenate(const Mat4& parent, const Mat4& local, Mat4* out) {
    typedef uint32_t Bits __attribute__((vector_size(16)));
    const float* l = local.m;
    // Whether m[2], m[3], m[6], m[7], m[8], m[9] and m[11] are all zero (either sign), on their bits.
    const uint32_t s = 0x7fffffffu;
    const Bits off = ((Bits)columnAt(l) & Bits{0, 0, s, s}) | ((Bits)columnAt(l + 4) & Bits{0, 0, s, s}) |
                     ((Bits)columnAt(l + 8) & Bits{s, s, 0, s});
    uint64_t halves[2];
    std::memcpy(halves, &off, sizeof halves);
    if ((halves[0] | halves[1]) != 0) {
        Mat4::multiply(parent, local, out);
        return;
    }
    // Whole columns at a time.
    const Column p0 = columnAt(parent.m), p1 = columnAt(parent.m + 4), p2 = columnAt(parent.m + 8),
                 p3 = columnAt(parent.m + 12);
    const Column r0 = p0 * l[0] + p1 * l[1], r1 = p0 * l[4] + p1 * l[5], r2 = p2 * l[10],
                 r3 = p0 * l[12] + p1 * l[13] + p2 * l[14] + p3 * l[15];
    std::memcpy(out->m, &r0, sizeof r0);
    std::memcpy(out->m + 4, &r1, sizeof r1);
    std::memcpy(out->m + 8, &r2, sizeof r2);
    std::memcpy(out->m + 12, &r3, sizeof r3);
}

// The identity times local, into out: local as it is, but for zeros of either sign, which come
// out positive as they do from a product.
inline void copyTransform(const Mat4& local, Mat4* out) {
    const Column zero = {0, 0, 0, 0};
    const Column r0 = columnAt(local.m) + zero, r1 = columnAt(local.m + 4) + zero, r2 = columnAt(local.m + 8) + zero,
                 r3 = columnAt(local.m + 12) + zero;
    std::memcpy(out->m, &r0, sizeof r0);
    std::memcpy(out->m + 4, &r1, sizeof r1);
    std::memcpy(out->m + 8, &r2, sizeof r2);
    std::memcpy(out->m + 12, &r3, sizeof r3);
}

// Whether every element is finite, on their bits: an exponent of all ones is an infinity or not a
// number.
inline bool finiteMatrix(const Mat4& m) {
    typedef uint32_t Bits __attribute__((vector_size(16)));
    const Bits e = {0x7f800000u, 0x7f800000u, 0x7f800000u, 0x7f800000u};
    const auto bad = (((Bits)columnAt(m.m) & e) == e) | (((Bits)columnAt(m.m + 4) & e) == e) |
                     (((Bits)columnAt(m.m + 8) & e) == e) | (((Bits)columnAt(m.m + 12) & e) == e);
    uint64_t halves[2];
    std::memcpy(halves, &bad, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// Whether the camera being visited draws nodes of this mask (any camera when none is visited).
inline bool visitedByCamera(unsigned short cameraMask) {
    return Camera::drawsMask(cameraMask);
}

// A node whose transform in the world overflowed is not drawn.
FiniteGuard worldGuard("Node: the transform in the world (a node there is not drawn)");

} // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

void Node::draw() {
    draw(nullptr, getNodeToWorldTransform(), 0);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    const Mat4& local = getNodeToParentTransform();  // a pending normalized position applied first
    Mat4 transform(Mat4::UNINITIALIZED);
    // Under a parent whose world transform is the identity (handed down as Mat4::IDENTITY itself,
    // see visitChildren) the node's own transform is its world transform.
    if (&parentTransform == &Mat4::IDENTITY) {
        copyTransform(local, &transform);
    } else {
        concatenate(parentTransform, local, &transform);
        // Finite transforms can overflow together: what lies there cannot be drawn anyway.
        if (__builtin_expect(!finiteMatrix(transform), 0) && !worldGuard.takes(transform)) return;
    }
    _transformUpdated = false;
    _contentSizeDirty = false;

    // A camera draws the nodes whose mask has its flag; their children decide for themselves.
    const bool drawn = visitedByCamera(_cameraMask);
    if (_children.empty()) {
        if (drawn) draw(renderer, transform, flags);
        return;
    }
    visitChildren(renderer, transform, flags, drawn);
}

__attribute__((noinline)) void Node::visitChildren(Renderer* renderer, const Mat4& transform, uint32_t flags, bool drawn) {
    sortAllChildren();
    // The children of a node at the identity (a scene, a layer that did not move) take their own
    // transforms as they are.
    const Mat4& handed = transform.isIdentity() ? Mat4::IDENTITY : transform;
    // Children may change while they are visited (a script's draw, an exit handler): then
    // keepChildrenForVisit makes a copy and the visit goes on over it.
    struct VisitingChildren {
        Node* node;
        Vector<Node*>* outerCopy;
        bool outerVisiting;
        explicit VisitingChildren(Node* n)
            : node(n), outerCopy(n->_extras ? n->_extras->visitedChildren : nullptr), outerVisiting(n->_visitingChildren) {
            if (outerCopy) node->_extras->visitedChildren = nullptr;
            node->_visitingChildren = true;
        }
        ~VisitingChildren() {
            Vector<Node*>* copy = node->_extras ? node->_extras->visitedChildren : nullptr;
            // An enclosing visit of the same node saw the list this copy holds.
            if (!outerCopy && outerVisiting) outerCopy = copy;
            else delete copy;
            if (node->_extras) node->_extras->visitedChildren = outerCopy;
            node->_visitingChildren = outerVisiting;
        }
        const Vector<Node*>& list() const {
            return node->_extras && node->_extras->visitedChildren ? *node->_extras->visitedChildren : node->_children;
        }
    } visiting(this);
    size_t i = 0, end = static_cast<size_t>(_children.size());
    childrenInView(end, &i, &end);
    end = std::min(end, static_cast<size_t>(_children.size()));
    // The list is asked for again after each child: a child's visit may have made the copy.
    for (; i < end; ++i) {
        const Vector<Node*>& list = visiting.list();
        if (i >= static_cast<size_t>(list.size())) break;
        Node* child = list.begin()[static_cast<std::ptrdiff_t>(i)];
        if (child->_localZOrder >= 0) break;
        child->visit(renderer, handed, flags);
    }
    if (drawn) draw(renderer, transform, flags);
    for (; i < end; ++i) {
        const Vector<Node*>& list = visiting.list();
        if (i >= static_cast<size_t>(list.size())) break;
        list.begin()[static_cast<std::ptrdiff_t>(i)]->visit(renderer, handed, flags);
    }
}

void Node::keepChildrenForVisit() {
    if (_visitingChildren && !(_extras && _extras->visitedChildren)) extras().visitedChildren = new Vector<Node*>(_children);
}

bool Node::isVisitableByVisitingCamera() const {
    return visitedByCamera(_cameraMask);
}

void Node::visitPart(Node* part, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!part || !isVisitableByVisitingCamera()) return;
    const Camera::EveryMaskScope ownersMask;
    part->visit(renderer, transform, flags);
}

void Node::visit() {
    Mat4 parentTransform = _parent ? _parent->getNodeToWorldTransform() : Mat4::IDENTITY;
    // Between a render texture's begin and end, a script's visit draws into it.
    visit(RenderTexture::getVisitTarget(), parentTransform, 0);
}

// ---------------------------------------------------------------------------------------------
// Colour and opacity

namespace {

bool drawsThrough(const Node* owner, const Node* node) {
    bool found = false;
    owner->forEachPicturePart([&found, node](Node* part) { found = found || part == node; });
    return found;
}

// The node that draws its picture through node (see Node::forEachPicturePart): its parent or
// one of the nodes that hold it; null for none.
const Node* pictureOwner(const Node* node, const Node* parent, const std::vector<Node*>* holders) {
    if (parent && drawsThrough(parent, node)) return parent;
    if (holders)
        for (const Node* holder : *holders)
            if (drawsThrough(holder, node)) return holder;
    return nullptr;
}

} // namespace

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
    updateColor();
    if (_cascadeOpacityEnabled)
        for (Node* child : _children) child->updateDisplayedOpacity(passesLookTo(child) ? _displayedOpacity : 255);
    forEachPicturePart([this](Node* part) { part->updateDisplayedOpacity(_displayedOpacity); });
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled()) {
        if (_parent->passesLookTo(this)) parentOpacity = _parent->getDisplayedOpacity();
    } else if (const Node* owner = pictureOwner(this, _parent, otherHolders())) {
        // A part set anew still shows under its owner (whose getter may answer with the part's).
        parentOpacity = owner->_displayedOpacity;
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    forEachPicturePart([this](Node* part) { part->updateDisplayedOpacity(_displayedOpacity); });
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255);
    updateColor();
    if (_cascadeColorEnabled)
        for (Node* child : _children) child->updateDisplayedColor(passesLookTo(child) ? _displayedColor : Color3B::WHITE);
    forEachPicturePart([this](Node* part) { part->updateDisplayedColor(_displayedColor); });
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) {
        if (_parent->passesLookTo(this)) parentColor = _parent->getDisplayedColor();
    } else if (const Node* owner = pictureOwner(this, _parent, otherHolders())) {
        parentColor = owner->_displayedColor;
    }
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
    forEachPicturePart([this](Node* part) { part->updateDisplayedColor(_displayedColor); });
}

void Node::showDisplayedThrough(Node* part) const {
    if (!part) return;
    part->updateDisplayedOpacity(_displayedOpacity);
    part->updateDisplayedColor(_displayedColor);
}

// ---------------------------------------------------------------------------------------------
// Cameras and shaders

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    passCameraMask(_children, mask, applyChildren);
}

void Node::passCameraMask(const Vector<Node*>& children, unsigned short mask, bool applyChildren) {
    for (Node* child : children)
        if (applyChildren || child->_part) child->setCameraMask(mask, applyChildren);
}

void Node::setGLProgram(GLProgram* glProgram) {
    if (glProgram == getGLProgram()) return;
    // The node draws with the program's shared state (its uniforms shared with every node of it).
    setRetained(_glProgramState, glProgram ? GLProgramState::getOrCreateWithGLProgram(glProgram) : nullptr);
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) return;
    setRetained(_glProgramState, glProgramState);
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

} // namespace tavik2d
