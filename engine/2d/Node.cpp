// The node: tree, life cycle, geometry, transforms, colour and the node's share of the managers.
#include "engine/2d/Node.h"

#include "engine/2d/Action.h"
#include "engine/2d/ActionManager.h"
#include "engine/2d/ActionTargets.h"
#include "engine/2d/Camera.h"
#include "engine/2d/Component.h"
#include "engine/2d/NodeBinding.h"
#include "engine/2d/NodeEventOrder.h"
#include "engine/2d/RenderTexture.h"
#include "engine/2d/Scene.h"
#include "engine/2d/SceneSimulation.h"
#include "engine/base/Finite.h"
#include "engine/base/Log.h"
#include "engine/base/NamePattern.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptSupport.h"
#include "engine/base/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace tavik2d {

namespace {
uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Order of arrival: one counter for every node of the process, so later additions sort later.
int nextOrderOfArrival = 1;

uint64_t treeGeneration = 0;

float toRadians(float degrees) {
    return degrees * 3.14159265358979323846f / 180.f;
}

AffineTransform affineOf(const Mat4& m) {
    return AffineTransform(m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]);
}

Mat4 matOf(const AffineTransform& t) {
    Mat4 m;
    m.m[0] = t.a;
    m.m[1] = t.b;
    m.m[4] = t.c;
    m.m[5] = t.d;
    m.m[12] = t.tx;
    m.m[13] = t.ty;
    return m;
}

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

Vec2 apply(const Mat4& m, const Vec2& p) {
    Vec3 v(p.x, p.y, 0);
    m.transformPoint(&v);
    return Vec2(v.x, v.y);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Memory

namespace {

// Blocks of freed nodes, by size in steps of kNodeStep bytes up to kNodeLargest; larger nodes
// come from the general heap. The step is the C library's own granularity: a node takes no more
// than malloc would give it (a scene of thousands of sprites pays any rounding thousands of
// times). Each thread keeps its own lists. With the address sanitizer every
// node has memory of its own, so that a use after destruction is still caught.
constexpr std::size_t kNodeStep = 16;
constexpr std::size_t kNodeLargest = 4096;

#if defined(__SANITIZE_ADDRESS__)
#define TAVIK_NODE_MEMORY_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVIK_NODE_MEMORY_CHECKED 1
#endif
#endif
#if defined(TAVIK_NODE_MEMORY_CHECKED)
constexpr bool kKeepNodeMemory = false;
#else
constexpr bool kKeepNodeMemory = true;
#endif

struct FreeNode {
    FreeNode* next;
};

thread_local FreeNode* t_freeNodes[kNodeLargest / kNodeStep];

std::size_t nodeSizeClass(std::size_t size) { return (size - 1) / kNodeStep; }

void* takeNodeMemory(std::size_t size) noexcept {
    if (kKeepNodeMemory && size && size <= kNodeLargest) {
        const std::size_t sizeClass = nodeSizeClass(size);
        if (FreeNode* block = t_freeNodes[sizeClass]) {
            t_freeNodes[sizeClass] = block->next;
            return block;
        }
        return std::malloc((sizeClass + 1) * kNodeStep);
    }
    return std::malloc(size ? size : 1);
}

} // namespace

void* Node::operator new(std::size_t size) {
    if (void* memory = takeNodeMemory(size)) return memory;
    throw std::bad_alloc();
}

void* Node::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return takeNodeMemory(size);
}

void Node::operator delete(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    if (kKeepNodeMemory && size && size <= kNodeLargest) {
        auto* block = static_cast<FreeNode*>(memory);
        FreeNode*& list = t_freeNodes[nodeSizeClass(size)];
        block->next = list;
        list = block;
        return;
    }
    std::free(memory);
}

// ---------------------------------------------------------------------------------------------
// Construction

Node::Node()
    : _visible(true),
      _usingNormalizedPosition(false),
      _normalizedPositionDirty(false),
      _contentSizeDirty(true),
      _transformDirty(true),
      _transformUpdated(true),
      _ignoreAnchorPointForPosition(false),
      _useAdditionalTransform(false),
      _running(false),
      _reorderChildDirty(false),
      _isTransitionFinished(false),
      _beingRemoved(false),
      _leavingParent(false),
      _cascadeColorEnabled(false),
      _cascadeOpacityEnabled(false),
      _inverseDirty(true),
      _visitingChildren(false) {
    // The event dispatchers and the program states learn about nodes from the scene graph once
    // the first node exists.
    static const bool answering = (installNodeEventOrder(), installNodeBinding(), true);
    (void)answering;
    Stage* stage = Stage::get();
    _services = Services::hold(stage->getScheduler(), stage->getActionManager(), stage->getEventDispatcher());
}

// The next node with the same three shares it.
Node::Services* Node::Services::last = nullptr;

Node::Services* Node::Services::hold(Scheduler* scheduler, ActionManager* actionManager,
                                     EventDispatcher* eventDispatcher) {
    Services* services = last;
    if (!services || services->scheduler != scheduler || services->actionManager != actionManager ||
        services->eventDispatcher != eventDispatcher) {
        services = new Services{scheduler, actionManager, eventDispatcher, 0};
        safeRetain(scheduler);
        safeRetain(actionManager);
        safeRetain(eventDispatcher);
        last = services;
    }
    ++services->holders;
    return services;
}

void Node::Services::drop(Services* services) {
    if (--services->holders != 0) return;
    if (last == services) last = nullptr;
    safeRelease(services->actionManager);
    safeRelease(services->scheduler);
    safeRelease(services->eventDispatcher);
    delete services;
}

static std::vector<Node*>& actionUserObjectHolders();

Node::~Node() {
    // Off the list of nodes whose user object is an action before anything it lets go of can
    // reach the list (Node::actionKeepsChanged).
    if (_extras && dynamic_cast<Action*>(_extras->userObject)) {
        std::vector<Node*>& listed = actionUserObjectHolders();
        listed.erase(std::remove(listed.begin(), listed.end(), this), listed.end());
    }
    setPhysicsBody(nullptr);
    releaseScriptUpdateHandler();
    if (!_children.empty()) ++treeGeneration;
    for (Node* child : _children) child->_parent = nullptr;
    _children.clear();
    removeAllComponents();
    // Nothing may call back into a dead node: drop what the managers still hold for it.
    if (actionManager()) actionManager()->removeAllActionsFromTarget(this);
    forgetActionOriginalTarget(this);
    if (scheduler()) scheduler()->unscheduleAllForTarget(this);
    EventDispatcher::removeEventListenersForDeadTarget(this);
    if (_extras) setUserObject(nullptr);
    safeRelease(_glProgramState);
    Services::drop(_services);
}

std::string Node::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string Node::getDescription() const {
    char tag[32];
    std::snprintf(tag, sizeof tag, "%d", _tag);
    return "<" + className() + " | Tag = " + tag + ">";
}

// ---------------------------------------------------------------------------------------------
// Order

uint64_t Node::getTreeGeneration() {
    return treeGeneration;
}

void Node::setOrderOfArrival(int orderOfArrival) {
    _orderOfArrival = orderOfArrival;
    ++treeGeneration;
}

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) return;
    if (_parent) {
        _parent->reorderChild(this, localZOrder);
    } else {
        _localZOrder = localZOrder;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

namespace {

// Where a node's transform lands: a place, scale, turn or skew that is not finite (an action's
// overflow, NaN from anywhere) leaves the node with its last finite one.
FiniteGuard positionGuard("Node: the position");
FiniteGuard scaleGuard("Node: the scale");
FiniteGuard rotationGuard("Node: the rotation");
FiniteGuard skewGuard("Node: the skew");
FiniteGuard transformGuard("Node: the transform");
FiniteGuard worldGuard("Node: the transform in the world (a node there is not drawn)");

} // namespace

void Node::markTransformDirty() {
    _transformDirty = true;
    _inverseDirty = true;
    _transformUpdated = true;
}

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y && !_usingNormalizedPosition) return;
    if (!positionGuard.takes(x, y)) return;
    _position.set(x, y);
    _usingNormalizedPosition = false;
    markTransformDirty();
}

void Node::getPosition(float* x, float* y) const {
    if (x) *x = _position.x;
    if (y) *y = _position.y;
}

void Node::setPositionX(float x) {
    setPosition(x, _position.y);
}

void Node::setPositionY(float y) {
    setPosition(_position.x, y);
}

void Node::setPositionZ(float z) {
    if (getPositionZ() == z || !positionGuard.takes(z)) return;
    extras().positionZ = z;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const {
    return Vec3(_position.x, _position.y, getPositionZ());
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (!positionGuard.takes(position)) return;
    extras().normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::placeAtNormalizedPosition() const {
    if (!_usingNormalizedPosition || !_normalizedPositionDirty || !_parent) return;
    const Size& size = _parent->getContentSize();
    auto* self = const_cast<Node*>(this);
    const Vec2& normalized = getNormalizedPosition();
    self->_position.set(normalized.x * size.width, normalized.y * size.height);
    _normalizedPositionDirty = false;
    _transformDirty = true;
    _inverseDirty = true;
}

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX || !scaleGuard.takes(scaleX)) return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY || !scaleGuard.takes(scaleY)) return;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ || !scaleGuard.takes(scaleZ)) return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (!scaleGuard.takes(scale)) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    if (!scaleGuard.takes(scaleX, scaleY)) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

float Node::getScale() const {
    if (_scaleX != _scaleY) log("Node::getScale: the x and y scales differ, returning the x scale");
    return _scaleX;
}

void Node::setRotation(float rotation) {
    if ((_rotationZ_X == rotation && _rotationZ_Y == rotation) || !rotationGuard.takes(rotation)) return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
}

float Node::getRotation() const {
    if (_rotationZ_X != _rotationZ_Y)
        log("Node::getRotation: the skew rotations differ, returning the x one");
    return _rotationZ_X;
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX || !rotationGuard.takes(rotationX)) return;
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY || !rotationGuard.takes(rotationY)) return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (!rotationGuard.takes(rotation)) return;
    // Kept without a record only when both tilts are exactly +0.
    if (_extras || bitsOf(rotation.x) != 0 || bitsOf(rotation.y) != 0) {
        extras().rotationX = rotation.x;
        _extras->rotationY = rotation.y;
    }
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
}

Vec3 Node::getRotation3D() const {
    return _extras ? Vec3(_extras->rotationX, _extras->rotationY, _rotationZ_X) : Vec3(0, 0, _rotationZ_X);
}

void Node::setRotationQuat(const Quaternion& quat) {
    // Euler angles (x, then y, then z; degrees, z clockwise) of the rotation. Worked in double on
    // the unit quaternion: a scaled one means the same rotation, and float rounding would push
    // the sine of the y angle past 1 near the poles. Something that is no rotation (zero or not
    // finite) turns the node back to none.
    double x = quat.x, y = quat.y, z = quat.z, w = quat.w;
    const double norm = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(norm > 0.0) || !std::isfinite(norm)) {
        setRotation3D(Vec3(0.f, 0.f, 0.f));
        return;
    }
    x /= norm, y /= norm, z /= norm, w /= norm;
    const double sinY = std::clamp(2.0 * (w * y - z * x), -1.0, 1.0);
    const double xSinCos = 2.0 * (w * x + y * z), xCosCos = 1.0 - 2.0 * (x * x + y * y);
    const double cosY = std::hypot(xSinCos, xCosCos);
    constexpr double kPi = 3.14159265358979323846;
    double rx, ry = std::atan2(sinY, cosY), rz;
    if (cosY < 1e-6) {
        // y at +-90 degrees: x and z turn about one axis and only their sum or difference is
        // known; both terms above are rounding noise. Put the whole turn into z.
        rx = 0.0;
        ry = std::copysign(kPi / 2.0, sinY);
        rz = 2.0 * std::atan2(z, w);
    } else {
        rx = std::atan2(xSinCos, xCosCos);
        rz = std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z));
    }
    rz = std::remainder(rz, 2.0 * kPi);  // the pole's doubled angle back into -180..180
    const double toDegrees = 180.0 / kPi;
    setRotation3D(Vec3(static_cast<float>(rx * toDegrees), static_cast<float>(ry * toDegrees),
                       static_cast<float>(-rz * toDegrees)));
}

Quaternion Node::getRotationQuat() const {
    const float rotationX = _extras ? _extras->rotationX : 0, rotationY = _extras ? _extras->rotationY : 0;
    Quaternion qx(Vec3::UNIT_X, toRadians(rotationX));
    Quaternion qy(Vec3::UNIT_Y, toRadians(rotationY));
    Quaternion qz(Vec3::UNIT_Z, -toRadians(_rotationZ_X));
    Quaternion qzy, result;
    Quaternion::multiply(qz, qy, &qzy);
    Quaternion::multiply(qzy, qx, &result);
    return result;
}

void Node::setSkewX(float skewX) {
    if (getSkewX() == skewX || !skewGuard.takes(skewX)) return;
    extras().skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (getSkewY() == skewY || !skewGuard.takes(skewY)) return;
    extras().skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint == _anchorPoint) return;
    _anchorPoint = anchorPoint;
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize == _contentSize) return;
    _contentSize = contentSize;
    _contentSizeDirty = true;
    markTransformDirty();
    // Children placed by normalized positions follow the new size.
    for (Node* child : _children) {
        if (child->_usingNormalizedPosition) {
            child->_normalizedPositionDirty = true;
            child->markTransformDirty();
        }
    }
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    if (_visible) markTransformDirty();
}

Rect Node::getBoundingBox() const {
    const Mat4& m = getNodeToParentTransform();
    Vec2 corners[4] = {apply(m, Vec2(0, 0)), apply(m, Vec2(_contentSize.width, 0)),
                       apply(m, Vec2(0, _contentSize.height)),
                       apply(m, Vec2(_contentSize.width, _contentSize.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---------------------------------------------------------------------------------------------
// Tree

void Node::addChild(Node* child) {
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    addChild(child, child->_localZOrder, storedName(child));
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    addChild(child, localZOrder, storedName(child));
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, child ? storedName(child) : std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (!child) {
        log("Node::addChild: the child is null");
        return;
    }
    if (child == this) {
        log("Node::addChild: a node cannot be its own child");
        return;
    }
    if (child->_parent) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    // Views that forward their children to an inner node reach here with the inner node. A
    // transition drawn inside a scene it shows would visit, enter and leave itself for ever.
    if (child->isSelfOrAncestorOf(this)) {
        log("Node::addChild: the child is an ancestor of this node (a transition counts as one of the scenes it shows)");
        return;
    }
    // The child's enter handlers may drop this node's last other reference, or take the child out
    // and let go of it while its own onEnter goes on.
    const KeepAlive self(this), kept(child);
    if (_children.empty()) childrenAlloc();
    insertChild(child, localZOrder);
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival++);
    child->markTransformDirty();
    if (child->_usingNormalizedPosition) child->_normalizedPositionDirty = true;

    if (_running) {
        child->onEnter();
        // A child added during the enter transition gets its finish call from the transition;
        // one that its enter handlers took out again gets none.
        if (_isTransitionFinished && child->_parent == this) child->onEnterTransitionDidFinish();
    }
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

void Node::insertChild(Node* child, int z) {
    keepChildrenForVisit();
    ++treeGeneration;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->setLocalZOrderDirect(z);
}

Node* Node::getChildByTag(int tag) const {
    if (tag == INVALID_TAG) return nullptr;
    for (Node* child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : _children)
        if (storedName(child) == name) return child;
    return nullptr;
}

namespace {

// Walks the path parts from index on below node; returns true when the callback stopped it.
// The callback may add, remove, move or release any node: each level walks a retained copy of
// its children and passes over those that left the node meanwhile. A part's time on a name grows
// with the pattern's program times the name's length (NamePattern): both are bounded, so no
// pattern stalls a frame on a long name.
constexpr size_t kLongestNamePattern = 256;
constexpr size_t kLongestMatchedName = 1024;

bool enumeratePath(const Node* node, const std::vector<NamePattern>& parts, size_t index, bool recursive,
                   bool fromParent, const std::function<bool(Node*)>& callback) {
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (child->getParent() != node) continue;
        const std::string& childName = child->getName();
        if (childName.size() <= kLongestMatchedName && parts[index].matches(childName)) {
            if (index + 1 == parts.size()) {
                Node* found = fromParent ? child->getParent() : child;
                if (found && callback(found)) return true;
                if (child->getParent() != node) continue;
            } else if (enumeratePath(child, parts, index + 1, false, fromParent, callback)) {
                return true;
            }
        }
        if (recursive && enumeratePath(child, parts, index, true, fromParent, callback)) return true;
    }
    return false;
}

} // namespace

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    if (name.empty() || !callback) return;
    if (name.size() > kLongestNamePattern) {
        log("Node::enumerateChildren: a name pattern of %zu characters is refused (at most %zu)", name.size(),
            kLongestNamePattern);
        return;
    }
    std::string path = name;
    bool recursive = false;
    bool fromParent = false;
    if (path.size() > 2 && path.compare(0, 2, "//") == 0) {
        recursive = true;
        path = path.substr(2);
    }
    if (path.size() > 3 && path.compare(path.size() - 3, 3, "/..") == 0) {
        fromParent = true;
        path.resize(path.size() - 3);
    }
    std::vector<NamePattern> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        parts.emplace_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (!parts.back().isValid()) {
            log("Node::enumerateChildren: invalid name pattern \"%s\": %s", name.c_str(), parts.back().error().c_str());
            return;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    enumeratePath(this, parts, 0, recursive, fromParent, callback);
}

bool Node::isSelfOrAncestorOf(const Node* node) const {
    // Up the parents, and from every node with other holders up from each of them too. Each such
    // node is walked from once: the holders of one scene may meet again above it.
    std::vector<const Node*> pending;
    std::vector<const Node*> held;
    for (const Node* p = node;;) {
        for (; p; p = p->_parent) {
            if (p == this) return true;
            const std::vector<Node*>* holders = p->otherHolders();
            if (!holders || holders->empty()) continue;
            if (std::find(held.begin(), held.end(), p) != held.end()) break;
            held.push_back(p);
            pending.insert(pending.end(), holders->begin(), holders->end());
        }
        if (pending.empty()) return false;
        p = pending.back();
        pending.pop_back();
    }
}

void Node::setParent(Node* parent) {
    if (parent && isSelfOrAncestorOf(parent)) {
        log("Node::setParent: the parent is the node or lies below it");
        return;
    }
    if (parent && parent != _parent && !parent->holdsChild(this)) {
        log("Node::setParent: the parent does not hold the node; add it as a child instead");
        return;
    }
    if (!parent && _parent && !_leavingParent && _parent->holdsChild(this)) {
        log("Node::setParent: the parent still holds the node; remove it from its parent instead");
        return;
    }
    _parent = parent;
}

void Node::leaveParent() {
    _leavingParent = true;
    setParent(nullptr);
    _leavingParent = false;
}

bool Node::holdsChild(const Node* child) const {
    // The newest child is the likeliest: addChild sets the parent right after appending it.
    return std::find(_children.rbegin(), _children.rend(), child) != _children.rend();
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || _children.empty()) return;
    ssize_t index = _children.getIndex(child);
    if (index >= 0) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (tag == INVALID_TAG) {
        log("Node::removeChildByTag: the tag is invalid");
        return;
    }
    Node* child = getChildByTag(tag);
    if (!child) {
        log("Node::removeChildByTag: no child with tag %d", tag);
        return;
    }
    removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (name.empty()) {
        log("Node::removeChildByName: the name is empty");
        return;
    }
    Node* child = getChildByName(name);
    if (!child) {
        log("Node::removeChildByName: no child named \"%s\"", name.c_str());
        return;
    }
    removeChild(child, cleanup);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // A child's exit handler may change the list: work on a copy, detach what is still ours.
    // What a child lets go of (its actions' targets, its handlers) may hold this node's last
    // other reference.
    const KeepAlive self(this);
    Vector<Node*> children = _children;
    for (Node* child : children) {
        if (child->_parent != this || child->_beingRemoved) continue;
        child->_beingRemoved = true;
        if (child->_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->leaveParent();
        child->_beingRemoved = false;
    }
    keepChildrenForVisit();
    ++treeGeneration;
    for (Node* child : children)
        if (child->_parent == nullptr) _children.eraseObject(child);
}

void Node::detachChild(Node* child, ssize_t index, bool doCleanup) {
    // An exit handler that removes the node again would otherwise start this over and over.
    if (child->_beingRemoved) return;
    child->_beingRemoved = true;
    // Exit handlers and cleanup may drop the last other reference to the child or to this node.
    const KeepAlive self(this), kept(child);
    // The child's own state decides: in its enter handlers it has entered while this node, still
    // entering, has not.
    if (child->_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->leaveParent();
    // The exit handlers may have moved it.
    ssize_t at = _children.at(index) == child ? index : _children.getIndex(child);
    if (at >= 0) {
        keepChildrenForVisit();
        ++treeGeneration;
        _children.erase(at);
    }
    child->_beingRemoved = false;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    _reorderChildDirty = true;
    child->setOrderOfArrival(nextOrderOfArrival++);
    child->setLocalZOrderDirect(localZOrder);
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    keepChildrenForVisit();
    std::stable_sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        return a->_localZOrder < b->_localZOrder ||
               (a->_localZOrder == b->_localZOrder && a->_orderOfArrival < b->_orderOfArrival);
    });
    _reorderChildDirty = false;
}

// The nodes an action keeps for good, through the actions it is made of (Action::forEachHeld)
// and the targets set on them by hand; object itself when it is a node.
static std::vector<Node*> nodesKeptBy(Ref* object) {
    std::vector<Node*> nodes;
    std::vector<Ref*> pending{object};
    std::vector<Ref*> seen;
    while (!pending.empty()) {
        Ref* ref = pending.back();
        pending.pop_back();
        if (!ref || std::find(seen.begin(), seen.end(), ref) != seen.end()) continue;
        seen.push_back(ref);
        if (auto* held = dynamic_cast<Node*>(ref)) {
            nodes.push_back(held);
        } else if (auto* action = dynamic_cast<Action*>(ref)) {
            action->forEachHeld([&pending](Ref* r) { pending.push_back(r); });
            if (Node* target = action->targetSetByHand()) pending.push_back(target);
        }
    }
    return nodes;
}

// The nodes whose user object is an action, for the checks of what such an action comes to keep
// after it was taken (Node::actionMayKeep). A node is listed while it holds the action.
static std::vector<Node*>& actionUserObjectHolders() {
    static std::vector<Node*> holders;
    return holders;
}

static bool isListedHolder(const Node* node) {
    const std::vector<Node*>& holders = actionUserObjectHolders();
    return std::find(holders.begin(), holders.end(), node) != holders.end();
}

void Node::setUserObject(Ref* userObject) {
    if (!_extras && !userObject) return;
    Ref* old = extras().userObject;
    if (old == userObject) return;
    // Nodes that held each other (or a node that held itself) would never end.
    static const char* const holdsNode =
        "Node::setUserObject: the user object holds this node (it is the node, an ancestor, or reaches it through its children, user objects, stencils, sprites or the nodes its actions keep); refused";
    auto* node = dynamic_cast<Node*>(userObject);
    std::vector<Node*> kept;
    if (node) {
        if (!holdNodeChecked(node, holdsNode)) return;
    } else if (userObject) {
        // The nodes an action keeps are held through it: this node holds them too (retained and
        // as one of their holders), so that none of them can later take this node below it.
        kept = nodesKeptBy(userObject);
        for (Node* n : kept) {
            if (n->isSelfOrAncestorOf(this)) {
                log("%s", holdsNode);
                return;
            }
        }
        userObject->retain();
    }
    std::vector<Node*>& listed = actionUserObjectHolders();
    const bool action = dynamic_cast<Action*>(userObject) != nullptr;
    if (action && !isListedHolder(this)) listed.push_back(this);
    else if (!action) listed.erase(std::remove(listed.begin(), listed.end(), this), listed.end());
    _extras->userObject = userObject;
    holdUserObjectNodes(std::move(kept));
    if (auto* oldNode = dynamic_cast<Node*>(old)) releaseHeldNode(oldNode);
    else if (old) old->release();
}

void Node::holdUserObjectNodes(std::vector<Node*> kept) {
    for (Node* n : kept) {
        n->retain();
        n->addHolder(this);
    }
    std::vector<Node*> oldKept;
    oldKept.swap(_extras->userObjectNodes);
    _extras->userObjectNodes = std::move(kept);
    for (Node* n : oldKept) releaseHeldNode(n);
}

bool Node::actionMayKeep(const Action* action, Ref* kept, const char* refusal) {
    if (!action || !kept || actionUserObjectHolders().empty()) return true;
    std::vector<Node*> nodes;
    bool found = false;
    for (Node* holder : actionUserObjectHolders()) {
        auto* top = dynamic_cast<Action*>(holder->_extras->userObject);
        if (!top || !top->holds(action)) continue;
        if (!found) {
            nodes = nodesKeptBy(kept);
            found = true;
        }
        for (Node* n : nodes) {
            if (n->isSelfOrAncestorOf(holder)) {
                log("%s", refusal);
                return false;
            }
        }
    }
    return true;
}

void Node::actionKeepsChanged(const Action* action) {
    if (!action || actionUserObjectHolders().empty()) return;
    // Letting go of nodes may end others, holders among them: each is looked up again first.
    const std::vector<Node*> holders = actionUserObjectHolders();
    for (Node* holder : holders) {
        if (!isListedHolder(holder)) continue;
        auto* top = dynamic_cast<Action*>(holder->_extras->userObject);
        if (!top || !top->holds(action)) continue;
        holder->retain();
        holder->holdUserObjectNodes(nodesKeptBy(top));
        holder->release();
    }
}

void Node::addHolder(Node* holder) {
    if (holder) extras().holders.push_back(holder);
}

void Node::removeHolder(Node* holder) {
    if (!_extras) return;
    std::vector<Node*>& holders = _extras->holders;
    auto at = std::find(holders.begin(), holders.end(), holder);
    if (at == holders.end()) return;
    *at = holders.back();
    holders.pop_back();
}

bool Node::holdNodeChecked(Node* node, const char* refusal) {
    if (!node) return true;
    if (node->isSelfOrAncestorOf(this)) {
        log("%s", refusal);
        return false;
    }
    node->retain();
    node->addHolder(this);
    return true;
}

void Node::releaseHeldNode(Node* node) {
    if (!node) return;
    node->removeHolder(this);
    node->release();
}

Node::Extras& Node::extras() {
    if (!_extras) _extras = std::make_unique<Extras>();
    return *_extras;
}

const std::string& Node::noName() {
    static const std::string none;
    return none;
}

Scene* Node::getScene() const {
    const Node* node = this;
    while (node->_parent) node = node->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Node::sendLifecycleEventToScript(int action) {
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!engine) return;
    ObjectEventPayload payload{this, &action};
    ScriptEventRecord record{ScriptEventKind::NodeLifecycle, &payload};
    engine->deliverScriptEvent(&record);
}

Node::Callbacks& Node::callbacks() {
    std::unique_ptr<Callbacks>& callbacks = extras().callbacks;
    if (!callbacks) callbacks = std::make_unique<Callbacks>();
    return *callbacks;
}

const Node::Callbacks& Node::callbacksOrNone() const {
    static const Callbacks none;
    return _extras && _extras->callbacks ? *_extras->callbacks : none;
}

void Node::runCallback(std::function<void()> Callbacks::*which) {
    if (!_extras || !_extras->callbacks || !((*_extras->callbacks).*which)) return;
    // A copy runs: the callback may set another in its place.
    const std::function<void()> callback = (*_extras->callbacks).*which;
    callback();
}

void Node::onEnter() {
    retain();  // a handler may remove the node from its parent
    runCallback(&Callbacks::onEnter);
    _isTransitionFinished = false;
    Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this) child->onEnter();
    resume();
    _running = true;
    enterPhysicsWorld();
    if (_extras && !_extras->components.empty()) {
        Vector<Component*> components = _extras->components;
        for (Component* component : components) component->onEnter();
    }
    sendLifecycleEventToScript(kNodeOnEnter);
    release();
}

void Node::onEnterTransitionDidFinish() {
    retain();
    runCallback(&Callbacks::onEnterTransitionDidFinish);
    _isTransitionFinished = true;
    Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this) child->onEnterTransitionDidFinish();
    sendLifecycleEventToScript(kNodeOnEnterTransitionDidFinish);
    release();
}

void Node::onExitTransitionDidStart() {
    retain();
    runCallback(&Callbacks::onExitTransitionDidStart);
    Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this) child->onExitTransitionDidStart();
    sendLifecycleEventToScript(kNodeOnExitTransitionDidStart);
    release();
}

// ---------------------------------------------------------------------------------------------
// Physics

void Node::setPhysicsBody(NodeBody* body) {
    if (body == physicsBody()) return;
    if (body && body->getNode()) body->getNode()->setPhysicsBody(nullptr);
    if (NodeBody* old = physicsBody()) {
        _extras->physicsBody = nullptr;
        old->removeFromWorld();
        old->setNode(nullptr);
        old->release();
    }
    if (!body) return;
    body->retain();
    extras().physicsBody = body;
    body->setNode(this);
    if (_running) enterPhysicsWorld();
}

PhysicsBody* Node::getPhysicsBody() const {
    NodeBody* body = physicsBody();
    return body ? body->asPhysicsBody() : nullptr;
}

void Node::removeFromPhysicsWorld() {
    if (NodeBody* body = physicsBody()) body->removeFromWorld();
    for (Node* child : _children) child->removeFromPhysicsWorld();
}

void Node::enterPhysicsWorld() {
    if (NodeBody* body = physicsBody()) body->joinWorldOf(getScene());
}

void Node::exitPhysicsWorld() {
    if (NodeBody* body = physicsBody()) body->removeFromWorld();
}

void Node::onExit() {
    retain();
    runCallback(&Callbacks::onExit);
    pause();
    _running = false;
    exitPhysicsWorld();
    Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this) child->onExit();
    if (_extras && !_extras->components.empty()) {
        Vector<Component*> components = _extras->components;
        for (Component* component : components) component->onExit();
    }
    sendLifecycleEventToScript(kNodeOnExit);
    release();
}

void Node::cleanup() {
    retain();
    stopAllActions();
    unscheduleAllCallbacks();
    sendLifecycleEventToScript(kNodeOnCleanup);
    Vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this) child->cleanup();
    release();
}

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
// Managers

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == eventDispatcher()) return;
    if (eventDispatcher()) eventDispatcher()->removeEventListenersForTarget(this);
    replaceServices(scheduler(), actionManager(), dispatcher);
}

void Node::setActionManager(ActionManager* manager) {
    if (manager == actionManager()) return;
    retain();  // its actions may have held the node's last other reference
    stopAllActions();
    replaceServices(scheduler(), manager, eventDispatcher());
    release();
}

void Node::setScheduler(Scheduler* newScheduler) {
    if (newScheduler == scheduler()) return;
    unscheduleAllCallbacks();
    replaceServices(newScheduler, actionManager(), eventDispatcher());
}

void Node::replaceServices(Scheduler* newScheduler, ActionManager* manager, EventDispatcher* dispatcher) {
    Services* old = _services;
    _services = Services::hold(newScheduler, manager, dispatcher);
    Services::drop(old);
}

// ---------------------------------------------------------------------------------------------
// Actions

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node::runAction: the action is null");
        return nullptr;
    }
    if (actionManager()) actionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    const KeepAlive self(this);  // a stopped action may have held the node's last other reference
    if (actionManager()) actionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    const KeepAlive self(this);
    if (actionManager()) actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (tag == Action::INVALID_TAG) {
        log("Node::stopActionByTag: the tag is invalid");
        return;
    }
    const KeepAlive self(this);
    if (actionManager()) actionManager()->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (tag == Action::INVALID_TAG) {
        log("Node::stopAllActionsByTag: the tag is invalid");
        return;
    }
    const KeepAlive self(this);
    if (actionManager()) actionManager()->removeAllActionsByTag(tag, this);
}

void Node::stopActionsByFlags(unsigned int flags) {
    const KeepAlive self(this);
    if (flags > 0 && actionManager()) actionManager()->removeActionsByFlags(flags, this);
}

Action* Node::getActionByTag(int tag) {
    if (tag == Action::INVALID_TAG || !actionManager()) return nullptr;
    return actionManager()->getActionByTag(tag, this);
}

ssize_t Node::getNumberOfRunningActions() const {
    return actionManager() ? actionManager()->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---------------------------------------------------------------------------------------------
// Schedules

bool Node::isScheduled(const std::string& key) const {
    return scheduler() && scheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

namespace {

// The node's per-frame update, which keeps the node alive while it runs: a script handler it
// calls may remove and release the node, and the update goes on after the handler returns.
void scheduleNodeUpdate(Scheduler* scheduler, Node* node, int priority, bool paused) {
    scheduler->schedulePerFrame(
        [node](float dt) {
            node->retain();
            node->update(dt);
            node->release();
        },
        node, priority, paused);
}

} // namespace

void Node::scheduleUpdateWithPriority(int priority) {
    if (scheduler()) scheduleNodeUpdate(scheduler(), this, priority, !_running);
}

void Node::releaseScriptUpdateHandler() {
    if (!_extras || _extras->updateScriptHandler == 0) return;
    int handler = _extras->updateScriptHandler;
    _extras->updateScriptHandler = 0;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
        engine->releaseHandler(handler);
}

void Node::unscheduleUpdate() {
    if (scheduler()) scheduler()->unscheduleUpdate(this);
    releaseScriptUpdateHandler();
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    unscheduleUpdate();
    if (_extras || handler != 0) extras().updateScriptHandler = handler;
    if (scheduler()) scheduleNodeUpdate(scheduler(), this, priority, !_running);
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    schedule(callback, 0, TV_REPEAT_FOREVER, 0, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, TV_REPEAT_FOREVER, 0, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat,
                    float delay, const std::string& key) {
    if (!callback) {
        log("Node::schedule: the callback is empty");
        return;
    }
    if (interval < 0) {
        log("Node::schedule: the interval is negative");
        return;
    }
    if (!scheduler()) return;
    // The node is held through each call: what the callback runs (a handler, a delegate) may let
    // go of the node, and the callback goes on with it.
    Node* node = this;
    scheduler()->schedule(
        [node, callback](float dt) {
            const KeepAlive self(node);
            callback(dt);
        },
        this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    schedule(callback, 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (scheduler()) scheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    if (scheduler()) scheduler()->unscheduleAllForTarget(this);
    releaseScriptUpdateHandler();
}

void Node::resume() {
    if (scheduler()) scheduler()->resumeTarget(this);
    if (actionManager()) actionManager()->resumeTarget(this);
    if (eventDispatcher()) eventDispatcher()->resumeEventListenersForTarget(this);
}

void Node::pause() {
    if (scheduler()) scheduler()->pauseTarget(this);
    if (actionManager()) actionManager()->pauseTarget(this);
    if (eventDispatcher()) eventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::update(float delta) {
    if (!_extras) return;
    const KeepAlive self(this);  // a component or the script handler may let go of the node
    if (!_extras->components.empty()) {
        Vector<Component*> components = _extras->components;
        for (Component* component : components)
            if (component->isEnabled()) component->update(delta);
    }
    if (_extras->updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine()) {
            SchedulePayload payload{_extras->updateScriptHandler, delta, this};
            ScriptEventRecord record{ScriptEventKind::ScheduleTick, &payload};
            engine->deliverScriptEvent(&record);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Transforms

void Node::updateTransform() {
    for (Node* child : _children) child->updateTransform();
}

namespace {

// The sine and cosine of a clockwise angle in degrees. Worked out whenever a turned node's
// transform is: a kept copy would take room in every node, turned or not.
void sinCos(float degrees, float* sine, float* cosine) {
    const float radians = toRadians(degrees);
    *sine = std::sin(radians);
    *cosine = std::cos(radians);
}


} // namespace

const Mat4& Node::getNodeToParentTransform() const {
    applyNormalizedPosition();
    if (!_transformDirty) return _transform;
    // Most nodes turn in the plane alike on both axes, neither tilted nor skewed, with no
    // additional transform: the matrix computeTransform makes of them, with fewer questions
    // asked (on the angles' bits: either zero is zero).
    const uint32_t turn = bitsOf(_rotationZ_X);
    if (turn != bitsOf(_rotationZ_Y) || _useAdditionalTransform || (_extras && _extras->posed())) {
        computeTransform();
        return _transform;
    }
    float sine = 0, cosine = 1;
    if (turn << 1) sinCos(_rotationZ_X, &sine, &cosine);
    const float a = cosine * _scaleX, b = -sine * _scaleX, c = sine * _scaleY, d = cosine * _scaleY;
    float x = _position.x;
    float y = _position.y;
    const Vec2 anchor = anchorInPoints();
    const float ax = anchor.x, ay = anchor.y;
    if (_ignoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }
    if ((bitsOf(ax) | bitsOf(ay)) << 1) {
        x += a * -ax + c * -ay;
        y += b * -ax + d * -ay;
    }
    _transformDirty = false;
    // Finite parts can still overflow together (a huge scale times the anchor's offset).
    if (!transformGuard.takes(a, b, c, d, x, y, _scaleZ)) return _transform;
    float* m = _transform.m;
    m[0] = a, m[1] = b, m[2] = 0, m[3] = 0;
    m[4] = c, m[5] = d, m[6] = 0, m[7] = 0;
    m[8] = 0, m[9] = 0, m[10] = _scaleZ, m[11] = 0;
    m[12] = x, m[13] = y, m[14] = 0, m[15] = 1;
    return _transform;
}

bool Node::Extras::posed() const {
    return ((bitsOf(rotationX) | bitsOf(rotationY) | bitsOf(skewX) | bitsOf(skewY)) << 1) != 0 || bitsOf(positionZ) != 0;
}

__attribute__((noinline)) void Node::computeTransform() const {
    Mat4 result(Mat4::UNINITIALIZED);
    const Vec2 anchor = anchorInPoints();
    const Extras* pose = _extras.get();
    const float positionZ = pose ? pose->positionZ : 0, rotationX = pose ? pose->rotationX : 0;
    const float rotationY = pose ? pose->rotationY : 0, skewX = pose ? pose->skewX : 0, skewY = pose ? pose->skewY : 0;
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        x += anchor.x;
        y += anchor.y;
    }

    if (rotationX == 0 && rotationY == 0) {
        // Turned in the plane: the 2x2 part, its skew and the anchor's offset worked out
        // directly. Clockwise degrees: rotationSkewY turns the x axis, rotationSkewX the y axis.
        float sinX = 0, cosX = 1, sinY = 0, cosY = 1;
        if (_rotationZ_X != 0) sinCos(_rotationZ_X, &sinX, &cosX);
        if (_rotationZ_Y == _rotationZ_X) {
            sinY = sinX;
            cosY = cosX;
        } else if (_rotationZ_Y != 0) {
            const float ry = toRadians(_rotationZ_Y);
            sinY = std::sin(ry);
            cosY = std::cos(ry);
        }
        // Columns (a, b) and (c, d).
        float a = cosY * _scaleX, b = -sinY * _scaleX, c = sinX * _scaleY, d = cosX * _scaleY;
        if (skewX != 0 || skewY != 0) {
            // Times the skew, whose columns are (1, tan skewY) and (tan skewX, 1).
            const float tanY = std::tan(toRadians(skewY)), tanX = std::tan(toRadians(skewX));
            const float a2 = a + c * tanY, b2 = b + d * tanY;
            c = a * tanX + c;
            d = b * tanX + d;
            a = a2;
            b = b2;
        }
        // Times the translation by minus the anchor point.
        if (anchor.x != 0 || anchor.y != 0) {
            x += a * -anchor.x + c * -anchor.y;
            y += b * -anchor.x + d * -anchor.y;
        }
        float* m = result.m;
        m[0] = a, m[1] = b, m[2] = 0, m[3] = 0;
        m[4] = c, m[5] = d, m[6] = 0, m[7] = 0;
        m[8] = 0, m[9] = 0, m[10] = _scaleZ, m[11] = 0;
        m[12] = x, m[13] = y, m[14] = positionZ, m[15] = 1;
    } else {
        Mat4 m;
        Mat4::createRotation(getRotationQuat(), &m);
        m.scale(_scaleX, _scaleY, _scaleZ);
        m.m[12] = x;
        m.m[13] = y;
        m.m[14] = positionZ;
        if (skewX != 0 || skewY != 0) {
            Mat4 skew;
            skew.m[1] = std::tan(toRadians(skewY));
            skew.m[4] = std::tan(toRadians(skewX));
            m.multiply(skew);
        }
        if (anchor.x != 0 || anchor.y != 0)
            m.translate(-anchor.x, -anchor.y, 0);
        result = m;
    }
    if (_useAdditionalTransform && _extras && _extras->additionalTransform)
        result.multiply(*_extras->additionalTransform);
    _transformDirty = false;
    // Finite parts can still overflow together (a huge scale times the anchor's offset).
    if (transformGuard.takes(result)) _transform = result;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const {
    Mat4 t = getNodeToParentTransform();
    for (Node* p = _parent; p && p != ancestor; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return affineOf(getNodeToParentTransform());
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const {
    return affineOf(getNodeToParentTransform(ancestor));
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    if (!transformGuard.takes(transform)) return;
    _transform = transform;
    _transformDirty = false;
    _inverseDirty = true;
    _transformUpdated = true;
}

const Mat4& Node::getParentToNodeTransform() const {
    std::unique_ptr<Mat4>& kept = const_cast<Node*>(this)->extras().inverse;
    if (_inverseDirty || _transformDirty || !kept) {
        const Mat4 inverse = getNodeToParentTransform().getInversed();
        if (kept) *kept = inverse;
        else kept = std::make_unique<Mat4>(inverse);
        _inverseDirty = false;
    }
    return *kept;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return affineOf(getParentToNodeTransform());
}

Mat4 Node::getNodeToWorldTransform() const {
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    return affineOf(getNodeToWorldTransform());
}

Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return affineOf(getWorldToNodeTransform());
}

void Node::setAdditionalTransform(Mat4* additionalTransform) {
    if (additionalTransform) {
        std::unique_ptr<Mat4>& kept = extras().additionalTransform;
        if (kept) *kept = *additionalTransform;
        else kept = std::make_unique<Mat4>(*additionalTransform);
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    Mat4 m = matOf(additionalTransform);
    setAdditionalTransform(&m);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return apply(getWorldToNodeTransform(), worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return apply(getNodeToWorldTransform(), nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - anchorInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorInPoints());
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    if (!touch) return Vec2::ZERO;
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    if (!touch) return Vec2::ZERO;
    return convertToNodeSpaceAR(touch->getLocation());
}

// ---------------------------------------------------------------------------------------------
// Components

Component* Node::getComponent(const std::string& name) {
    if (!_extras) return nullptr;
    for (Component* component : _extras->components)
        if (component->getName() == name) return component;
    return nullptr;
}

bool Node::addComponent(Component* component) {
    if (!component) return false;
    if (component->getOwner()) {
        log("Node::addComponent: the component already has an owner");
        return false;
    }
    if (getComponent(component->getName())) {
        log("Node::addComponent: a component named \"%s\" is already there", component->getName().c_str());
        return false;
    }
    // Components are updated from the node's update.
    scheduleUpdate();
    extras().components.pushBack(component);
    component->setOwner(this);
    component->onAdd();
    if (_running) component->onEnter();
    return true;
}

bool Node::removeComponent(const std::string& name) {
    return removeComponent(getComponent(name));
}

bool Node::removeComponent(Component* component) {
    if (!component || !_extras || !_extras->components.contains(component)) return false;
    component->retain();
    _extras->components.eraseObject(component);
    if (_running) component->onExit();
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

void Node::removeAllComponents() {
    while (_extras && !_extras->components.empty()) removeComponent(_extras->components.back());
}

// ---------------------------------------------------------------------------------------------
// Colour and opacity

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
    updateColor();
    if (_cascadeOpacityEnabled)
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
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
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) child->updateDisplayedOpacity(255);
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
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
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
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
}

// ---------------------------------------------------------------------------------------------
// Cameras and shaders

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren)
        for (Node* child : _children) child->setCameraMask(mask, applyChildren);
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
