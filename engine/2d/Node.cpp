// The node: its memory, construction, order, tree, holders, life cycle, physics body and components.
// Its geometry and transforms are in NodeTransform.cpp, its drawing in NodeDrawing.cpp, its share
// of the managers in NodeManagers.cpp.
#include "engine/2d/Node.h"

#include "engine/2d/Action.h"
#include "engine/2d/ActionManager.h"
#include "engine/2d/ActionTargets.h"
#include "engine/2d/Component.h"
#include "engine/2d/NodeBinding.h"
#include "engine/2d/NodeEventOrder.h"
#include "engine/2d/Scene.h"
#include "engine/base/Log.h"
#include "engine/base/NamePattern.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptSupport.h"
#include "engine/base/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/renderer/GLProgramState.h"

#include <algorithm>
#include <cstdio>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace tavik2d {

namespace {

// Order of arrival: one counter for every node of the process, so later additions sort later.
int nextOrderOfArrival = 1;

uint64_t treeGeneration = 0;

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
      _part(false),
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
        child->_part = false;  // refused: it joins nothing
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
        child->_part = false;  // refused: it joins nothing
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
    takeIntoLook(child);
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

// Walks the path parts from index on below node; returns true when the callback stopped it, or
// the search ran out of its budget. The callback may add, remove, move or release any node: each
// level walks a retained copy of its children and passes over those that left the node
// meanwhile. A part's time on a name grows with the pattern's program times the name's length
// (NamePattern): both are bounded, and so is the whole search (kSearchSteps, about what a pattern
// of the longest program costs on two names of the longest length), so no pattern stalls a frame
// on long names nor on many of them.
constexpr size_t kLongestNamePattern = 256;
constexpr size_t kLongestMatchedName = 1024;
constexpr size_t kSearchSteps = size_t(1) << 23;

bool enumeratePath(const Node* node, const std::vector<NamePattern>& parts, size_t index, bool recursive,
                   bool fromParent, const std::function<bool(Node*)>& callback, size_t* budget) {
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (child->getParent() != node) continue;
        const std::string& childName = child->getName();
        if (childName.size() <= kLongestMatchedName && parts[index].matches(childName, budget)) {
            if (index + 1 == parts.size()) {
                Node* found = fromParent ? child->getParent() : child;
                if (found && callback(found)) return true;
                if (child->getParent() != node) continue;
            } else if (enumeratePath(child, parts, index + 1, false, fromParent, callback, budget)) {
                return true;
            }
        }
        if (*budget == 0) return true;
        if (recursive && enumeratePath(child, parts, index, true, fromParent, callback, budget)) return true;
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
    size_t budget = kSearchSteps;
    enumeratePath(this, parts, 0, recursive, fromParent, callback, &budget);
    if (budget == 0)
        log("Node::enumerateChildren: the search by \"%s\" took its %zu steps and ends there; what it found stands",
            name.c_str(), kSearchSteps);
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
    if (!parent) _part = false;  // a part that leaves is a node of its own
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
    // The list is taken out first and the children leave from it, so that none stays listed here
    // once it has left: a later child's exit handler may put a child that left somewhere else, or
    // put this node under it, and a list still holding it drew it twice, or made a loop the walk
    // up the parents could not see (the next colour change or drawing went round it for good).
    // What the handlers add meanwhile stays. What a child lets go of (its actions' targets, its
    // handlers) may hold this node's last other reference.
    const KeepAlive self(this);
    keepChildrenForVisit();
    ++treeGeneration;
    const Vector<Node*> children = std::move(_children);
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

} // namespace tavik2d
