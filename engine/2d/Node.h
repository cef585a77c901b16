// The node: the element of the scene graph.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"

#include <cstdint>
#include <cstddef>
#include <functional>
#include <new>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavik2d {

class Action;
class ActionManager;
class Component;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class NodeBody;
class PhysicsBody;
class Renderer;
class Scene;
class Scheduler;
class Touch;

// A node has children (retained) ordered by local z-order and, within one z-order, by order of
// arrival; a transform relative to its parent; and a running state: a node runs while it is in
// the running scene, and then its actions, schedules and scene-graph listeners are active.
//
// Angles are in degrees, positive clockwise. rotationSkewX turns the node's y axis and
// rotationSkewY its x axis; equal values are a plain rotation.
//
// When a script engine is installed, the life-cycle callbacks (onEnter, onExit,
// onEnterTransitionDidFinish, onExitTransitionDidStart, cleanup) send it the node life-cycle
// event with the action numbers 0 to 4.
class Node : public Ref {
public:
    static const int INVALID_TAG = -1;

    // The node life-cycle actions as scripts number them.
    enum LifecycleAction {
        kNodeOnEnter = 0,
        kNodeOnExit = 1,
        kNodeOnEnterTransitionDidFinish = 2,
        kNodeOnExitTransitionDidStart = 3,
        kNodeOnCleanup = 4,
    };

    // Flags handed down by visit and draw.
    enum {
        FLAGS_TRANSFORM_DIRTY = 1 << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,
        FLAGS_RENDER_AS_3D = 1 << 3,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    TV_CREATE_FUNC(Node)
    Node();
    ~Node() override;

    // Nodes come and go in bursts (a scene built, a list refilled): the memory of a destroyed
    // node, or of any class derived from it, is kept for the next one of about the same size.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory, std::size_t size) noexcept;

    virtual bool init() { return true; }
    // "<Node | Tag = 3>", with the node's class name.
    virtual std::string getDescription() const;

    // Changes whenever a node anywhere gains or loses a child, a child is reordered, an order of
    // arrival is set, or a node with children dies: what is worked out from the shape of the
    // tree (the draw order the event dispatcher ranks listeners by) is kept until it changes.
    static uint64_t getTreeGeneration();

    // --- Order ----------------------------------------------------------------------------
    // Setting the local z-order of a child reorders it in its parent (as a new arrival).
    virtual void setLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual void setGlobalZOrder(float globalZOrder) { _globalZOrder = globalZOrder; }
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    virtual void setOrderOfArrival(int orderOfArrival);
    virtual int getOrderOfArrival() const { return _orderOfArrival; }

    // --- Geometry ---------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    virtual void setPosition(float x, float y);
    virtual const Vec2& getPosition() const { return _position; }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPositionZ(float z);
    virtual float getPositionZ() const { return _extras ? _extras->positionZ : 0; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    // A position relative to the parent's content size (0..1 per axis); it takes effect on the
    // next visit and from then on replaces the plain position.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getNormalizedPosition() const { return _extras ? _extras->normalizedPosition : Vec2::ZERO; }

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    // The x scale (logged when x and y differ).
    virtual float getScale() const;

    virtual void setRotation(float rotation);
    // The z rotation (logged when the two skew rotations differ).
    virtual float getRotation() const;
    virtual void setRotationSkewX(float rotationX);
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual void setRotationSkewY(float rotationY);
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    // x and y turn around the x and y axes, z is the plain rotation.
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const;

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _extras ? _extras->skewX : 0; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _extras ? _extras->skewY : 0; }

    // The point (in content-size units) that the position places and that rotations and scales
    // turn around.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual Vec2 getAnchorPointInPoints() const { return anchorInPoints(); }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    // When set, the position places the node's origin instead of its anchor point.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // The content rectangle in the parent's coordinates (the bounding box of its corners).
    virtual Rect getBoundingBox() const;

    // --- Tree -----------------------------------------------------------------------------
    // A null child, the node itself or one of its ancestors (see isSelfOrAncestorOf: a transition
    // counts as an ancestor of the scenes it shows), or a child that already has a parent is
    // refused (logged).
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);

    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    template <class T>
    T getChildByName(const std::string& name) const { return static_cast<T>(getChildByName(name)); }
    // Calls callback for each descendant whose name matches; stops when it returns true. The
    // name is a path of '/'-separated parts, each a regular expression matched against a whole
    // name; "//" in front searches the whole subtree, "/.." at the end means the parent of each
    // match.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;

    // In the order of the last sort (sortAllChildren; visit sorts first).
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }

    // Sets the parent pointer only; addChild and removeChild keep the tree. A parent that does
    // not hold the node (holdsChild) is refused (logged): its death would leave the pointer
    // dangling, since a node tells only the nodes it holds that it dies. Nor may a node still
    // held leave its parent this way (even while it is being removed: its exit handlers run with
    // it still in place), or take the node itself or a node below it as its parent: the tree
    // would lose its ancestor and take a cycle.
    virtual void setParent(Node* parent);
    virtual Node* getParent() const { return _parent; }
    // Whether the node holds child among its children.
    virtual bool holdsChild(const Node* child) const;
    // Whether this node is node or one of node's ancestors: node cannot take it as a child. A
    // node's holders besides its parent (otherHolders: the transitions that show a scene, the
    // nodes whose user object, stencil, sprite or grid target it is) count as its ancestors, and
    // so do theirs: whether this node holds node, so that node cannot hold it back.
    bool isSelfOrAncestorOf(const Node* node) const;

    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    virtual void reorderChild(Node* child, int localZOrder);
    // Stable sort of the children by local z-order, then order of arrival.
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _extras ? _extras->name : noName(); }
    virtual void setName(const std::string& name) {
        if (_extras || !name.empty()) extras().name = name;
    }

    virtual void* getUserData() const { return _extras ? _extras->userData : nullptr; }
    virtual void setUserData(void* userData) {
        if (_extras || userData) extras().userData = userData;
    }
    virtual Ref* getUserObject() const { return _extras ? _extras->userObject : nullptr; }
    // Retained. A node that holds this one is refused (logged), as the two would keep each other
    // alive for good: the node itself, an ancestor, or a node that reaches this one through its
    // children and what it holds besides them (user objects, stencils, sprites, grid targets),
    // and so is an action that keeps such a node (Action::forEachHeld: a targeted action's
    // forced target, a followed node, a target set by hand); the nodes such an action keeps are
    // held by this node too while it is the user object. Later changes to what the action keeps
    // are checked the same way (actionMayKeep) and the nodes held with it follow them
    // (actionKeepsChanged).
    virtual void setUserObject(Ref* userObject);
    // Whether action (the user object of some nodes, or part of one) may come to keep `kept` (a
    // node, or an action and the nodes it keeps) for good: not when one of those nodes reaches a
    // node whose user object holds action, as they would keep each other alive; that is logged
    // with refusal and false returned. True for null.
    static bool actionMayKeep(const Action* action, Ref* kept, const char* refusal);
    // After action changed what it keeps: each node whose user object holds it holds the nodes
    // it keeps now, and lets go of those it no longer keeps.
    static void actionKeepsChanged(const Action* action);

    // The scene the node is in, or null.
    virtual Scene* getScene() const;

    // --- Life cycle -------------------------------------------------------------------------
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops the node's actions and schedules, for it and its children.
    virtual void cleanup();

    void setOnEnterCallback(const std::function<void()>& callback) { callbacks().onEnter = callback; }
    const std::function<void()>& getOnEnterCallback() const { return callbacksOrNone().onEnter; }
    void setOnExitCallback(const std::function<void()>& callback) { callbacks().onExit = callback; }
    const std::function<void()>& getOnExitCallback() const { return callbacksOrNone().onExit; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        callbacks().onEnterTransitionDidFinish = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
        return callbacksOrNone().onEnterTransitionDidFinish;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
        callbacks().onExitTransitionDidStart = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const {
        return callbacksOrNone().onExitTransitionDidStart;
    }

    // --- Drawing ----------------------------------------------------------------------------
    // Visit sorts the children, keeps the transforms current and draws the visible subtree:
    // children of negative local z, the node, then the other children. A plain node draws
    // nothing itself; see engine/renderer/Renderer.h for what draw does in the others.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();
    // Whether the camera being visited draws this node (its flag is in the node's camera mask);
    // true when no camera is being visited.
    bool isVisitableByVisitingCamera() const;
    // Visits a node this one owns and draws for itself outside its children (a render texture's
    // sprite, a clipping node's stencil) at the given world transform: the cameras that draw
    // this node draw it, whatever its own mask, here in this node's place; the others do not.
    // A scene visited so is drawn through its own cameras (see Scene::visit).
    void visitPart(Node* part, Renderer* renderer, const Mat4& transform, uint32_t flags);

    // --- Managers ---------------------------------------------------------------------------
    // Each is retained; the node's actions, schedules or listeners move to the new one only
    // when nothing of them runs in the old one (the old ones are dropped otherwise).
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _services->eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() const { return _services->actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() const { return _services->scheduler; }

    // --- Actions ----------------------------------------------------------------------------
    // Starts the action on this node (paused while the node is not running); returns it.
    virtual Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopActionsByFlags(unsigned int flags);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // --- Schedules --------------------------------------------------------------------------
    bool isScheduled(const std::string& key) const;
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    // Also stops a script update and gives its handler back to the script engine.
    void unscheduleUpdate();
    // Every frame, under a key.
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat,
                  float delay, const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    // Calls the script handler through the script engine's schedule event every frame; the node
    // owns the handler from now on and gives it back when the update ends.
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    int getScriptUpdateHandler() const { return _extras ? _extras->updateScriptHandler : 0; }

    // Resumes or pauses the node's schedules, actions and scene-graph listeners.
    virtual void resume();
    virtual void pause();

    // The per-frame update of scheduleUpdate: runs the components and the script update.
    virtual void update(float delta);

    // --- Transforms -------------------------------------------------------------------------
    virtual void updateTransform();
    // The transform from this node's space to its parent's.
    virtual const Mat4& getNodeToParentTransform() const;
    // To an ancestor's space (to the world when ancestor is null or not an ancestor).
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    // Fixes the node-to-parent transform until the next change of a geometry property.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    // Applied after the node's own transform; null clears it.
    virtual void setAdditionalTransform(Mat4* additionalTransform);
    virtual void setAdditionalTransform(const AffineTransform& additionalTransform);

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // The touch's GL location in node space; the origin for a null touch.
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // --- Components -------------------------------------------------------------------------
    Component* getComponent(const std::string& name);
    // False for a null component or a name already present.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // --- Colour and opacity -----------------------------------------------------------------
    // With cascading enabled, a node's displayed opacity (colour) is its own multiplied by its
    // parent's displayed one, and its children follow it. What a node draws itself through
    // (see forEachPicturePart) follows it whether it cascades or not.
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value) { (void)value; }
    virtual bool isOpacityModifyRGB() const { return false; }
    // The nodes a node draws its own picture through (the sprite a render texture or a progress
    // timer shows, a map's layers, the content a grid node draws): each takes the node's
    // displayed opacity and colour as a child of a cascading node does, whenever they change and
    // whether or not the node cascades to its other children, so that the node's picture fades
    // and tints as a sprite's does. A class that draws through such nodes lists them here and
    // hands one it takes later to showDisplayedThrough.
    virtual void forEachPicturePart(const std::function<void(Node*)>& each) const { (void)each; }
    // Whether the node, when it cascades, hands its displayed opacity and colour on to child: a
    // node that shows its children only through its own picture (a render texture drawing them
    // into its texture) keeps them, or they would show twice.
    virtual bool passesLookTo(const Node* child) const { (void)child; return true; }

    // --- Cameras and shaders ------------------------------------------------------------------
    virtual unsigned short getCameraMask() const { return _cameraMask; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    // What a node adds to its own tree for itself is a part of its look, drawn by the cameras
    // that draw the node whenever it was made: what it makes (a letter taken as a sprite, a
    // tile's sprite, a widget's renderers, a list's default item, an emitted particle system) and
    // what it shows in its own time (an armature's display, a multiplex's layer, a table's cell,
    // a toggle's item). The class hands it to whichever add it uses as asPart(node) (protected
    // children are parts as they are); as it joins its parent it takes the parent's camera mask,
    // down its subtree, and it follows the parent's later masks whatever applyChildren says
    // (its own children as applyChildren says). Once it leaves the parent it is a node of its
    // own again. A node that has a parent is not marked (the add refuses it anyway).
    static Node* asPart(Node* node) {
        if (node && !node->_parent) node->_part = true;
        return node;
    }
    bool isPart() const { return _part; }
    // Both retained. Setting a program gives the node the program's shared state; setting a
    // state gives it the state's program. Drawing nodes start with a built-in program's state.
    // The program of the program state the node draws with.
    GLProgram* getGLProgram() const;
    virtual void setGLProgram(GLProgram* glProgram);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    virtual void setGLProgramState(GLProgramState* glProgramState);

    // --- Physics ----------------------------------------------------------------------------
    // The body (retained) moves with the node; it takes part in the physics world of the
    // node's scene while the node runs. A body of another node is taken from it; null detaches.
    void setPhysicsBody(NodeBody* body);
    PhysicsBody* getPhysicsBody() const;
    // Takes the bodies of the node and its descendants out of their world; the nodes keep them.
    void removeFromPhysicsWorld();

protected:
    // The short class name used in descriptions.
    std::string className() const;
    void childrenAlloc() { _children.reserve(4); }
    void insertChild(Node* child, int z);
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    // A child that joined this node as a part takes its mask (see asPart); the others keep theirs.
    void takeIntoLook(Node* child) const {
        if (child->_part) child->setCameraMask(_cameraMask, true);
    }
    // Gives the mask to the nodes of a list of this node's children: to its parts always, to the
    // others when applyChildren is set.
    static void passCameraMask(const Vector<Node*>& children, unsigned short mask, bool applyChildren);
    // Clears the parent pointer of a node its parent lets go of (removal's own way out).
    void leaveParent();
    // Called before _children changes: while they are visited, the visit goes on over a copy.
    void keepChildrenForVisit();
    // The part of visit for a node with children: those of negative local z, the node (when
    // drawn), the others. Out of line: a visit of a leaf needs none of it.
    void visitChildren(Renderer* renderer, const Mat4& transform, uint32_t flags, bool drawn);
    // The children (sorted) that a visit reaches: [*first, *last) of count; all of them unless a
    // node knows that only some of a long run of children can show (a list's container).
    virtual void childrenInView(size_t /*count*/, size_t* /*first*/, size_t* /*last*/) const {}
    // The nodes besides the parent that hold this node (retain it): the transitions that show a
    // scene, the nodes whose user object, stencil, sprite or grid target it is; null or empty for
    // none. A holder is listed once per hold and takes itself off before it lets go.
    const std::vector<Node*>* otherHolders() const { return _extras ? &_extras->holders : nullptr; }
    void addHolder(Node* holder);
    void removeHolder(Node* holder);
    // Puts node in slot, retained and with this node as one of its holders, and lets go of what
    // the slot held. A node that holds this one (node->isSelfOrAncestorOf(this)) is refused: the
    // slot is left as it was, refusal is logged and false returned.
    template <class T>
    bool holdNode(T*& slot, T* node, const char* refusal) {
        if (slot == node) return true;
        Node* old = slot;
        if (!holdNodeChecked(node, refusal)) return false;
        slot = node;
        releaseHeldNode(old);
        return true;
    }
    // holdNode's halves: the check, the retain and the registration of the new node (true for
    // null, or for the node the slot holds already); the unregistration and release of the old.
    bool holdNodeChecked(Node* node, const char* refusal);
    void releaseHeldNode(Node* node);
    // Holds the nodes the user object keeps (an action's, see setUserObject) in userObjectNodes.
    void holdUserObjectNodes(std::vector<Node*> kept);
    void setLocalZOrderDirect(int localZOrder) { _localZOrder = localZOrder; }
    // The anchor point in the node's own units: worked out when needed, from two members read
    // with it anyway.
    Vec2 anchorInPoints() const { return Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y); }
    // Gives part (a node of forEachPicturePart, taken after the node's colour was set) the
    // node's displayed opacity and colour.
    void showDisplayedThrough(Node* part) const;
    void updateCascadeOpacity();
    void disableCascadeOpacity();
    void updateCascadeColor();
    void disableCascadeColor();
    virtual void updateColor() {}
    // Marks the transforms for recomputation (the node's and, through visit, its children's).
    void markTransformDirty();
    // Hands the life-cycle action to the script engine, when there is one.
    void sendLifecycleEventToScript(int action);
    void releaseScriptUpdateHandler();
    // _transform from position, turns, scale, skew, anchor point and additional transform.
    void computeTransform() const;
    // Applies a pending normalized position against the parent's size.
    void applyNormalizedPosition() const {
        if (_usingNormalizedPosition && _normalizedPositionDirty) placeAtNormalizedPosition();
    }
    void placeAtNormalizedPosition() const;
    // The body joins (leaves) the physics world of the scene as the node enters (exits).
    void enterPhysicsWorld();
    void exitPhysicsWorld();

    // What every visit reads comes first, together (a visit of many nodes is bound by memory):
    // flags, order, geometry, the children's list, the displayed colour and the transform.
    // The flags are bits, these in two bytes and the seldom read ones in a byte at the end; the
    // constructor sets their first values.
    bool _visible : 1;
    bool _usingNormalizedPosition : 1;
    mutable bool _normalizedPositionDirty : 1;
    bool _contentSizeDirty : 1;
    mutable bool _transformDirty : 1;
    bool _transformUpdated : 1;
    bool _ignoreAnchorPointForPosition : 1;
    bool _useAdditionalTransform : 1;
    bool _running : 1;
    bool _reorderChildDirty : 1;
    unsigned short _cameraMask = 1;
    Color3B _displayedColor = Color3B::WHITE;  // with the opacity after it: a vertex's colour in order
    uint8_t _displayedOpacity = 255;
    int _localZOrder = 0;
    float _globalZOrder = 0;
    Vec2 _position;
    float _rotationZ_X = 0;
    float _rotationZ_Y = 0;
    float _scaleX = 1;
    float _scaleY = 1;
    float _scaleZ = 1;
    int _tag = INVALID_TAG;
    Vector<Node*> _children;
    GLProgramState* _glProgramState = nullptr;
    mutable Mat4 _transform;

    Vec2 _anchorPoint;
    Size _contentSize;

    int _orderOfArrival = 0;
    // The node's place in the last walk of the running tree that ranks event listeners, valid
    // while _eventOrderWalk is that walk's number (0: never reached by a walk).
    friend class NodeEventOrder;
    int _eventOrder = -1;
    unsigned _eventOrderWalk = 0;
    uint8_t _realOpacity = 255;
    Color3B _realColor = Color3B::WHITE;

    Node* _parent = nullptr;

    // The scheduler, action manager and event dispatcher, each retained by a record that every
    // node with the same three shares (nearly all nodes have the stage's): see Services::hold.
    struct Services {
        Scheduler* scheduler = nullptr;
        ActionManager* actionManager = nullptr;
        EventDispatcher* eventDispatcher = nullptr;
        size_t holders = 0;
        static Services* last;  // the record handed out last, while a node holds it
        static Services* hold(Scheduler* scheduler, ActionManager* actionManager, EventDispatcher* eventDispatcher);
        static void drop(Services* services);
    };
    Services* _services = nullptr;  // never null
    void replaceServices(Scheduler* scheduler, ActionManager* actionManager, EventDispatcher* eventDispatcher);
    Scheduler* scheduler() const { return _services->scheduler; }
    ActionManager* actionManager() const { return _services->actionManager; }
    EventDispatcher* eventDispatcher() const { return _services->eventDispatcher; }


protected:
    // The enter and exit callbacks, made when the first is set.
    struct Callbacks {
        std::function<void()> onEnter;
        std::function<void()> onExit;
        std::function<void()> onEnterTransitionDidFinish;
        std::function<void()> onExitTransitionDidStart;
    };
    Callbacks& callbacks();
    const Callbacks& callbacksOrNone() const;
    void runCallback(std::function<void()> Callbacks::*which);

    // What most nodes never use, made on first use so that a node of a big scene stays small.
    // A node without it has the defaults: no name, user data, user object, components,
    // callbacks, physics body, script update, additional transform, tilt, skew or depth.
    struct Extras {
        std::string name;
        void* userData = nullptr;
        Ref* userObject = nullptr;  // retained; a node has this one among its holders
        std::vector<Node*> holders;  // see otherHolders
        // The nodes a user object that is an action keeps, held with it (retained; this node is
        // among their holders).
        std::vector<Node*> userObjectNodes;
        Vector<Component*> components;
        std::unique_ptr<Callbacks> callbacks;
        NodeBody* physicsBody = nullptr;  // retained
        Vec2 normalizedPosition;
        int updateScriptHandler = 0;
        mutable std::unique_ptr<Mat4> inverse;  // the parent-to-node transform, once asked for
        std::unique_ptr<Mat4> additionalTransform;
        // The children as they were when a visit of them started, kept only once they change
        // during it (the visit copies nothing otherwise).
        Vector<Node*>* visitedChildren = nullptr;
        // Tilts, skews and depth, which 2D nodes seldom have.
        float positionZ = 0;
        float rotationX = 0;
        float rotationY = 0;
        float skewX = 0;
        float skewY = 0;
        // Whether the transform needs more than a turn in the plane and a scale: any tilt or skew,
        // or a depth other than +0 (a -0 is kept as it is).
        bool posed() const;
    };
    std::unique_ptr<Extras> _extras;
    Extras& extras();
    static const std::string& noName();
    NodeBody* physicsBody() const { return _extras ? _extras->physicsBody : nullptr; }
    // The name as stored, whatever getName does in a derived class.
    static const std::string& storedName(const Node* node) {
        return node->_extras ? node->_extras->name : noName();
    }

    // Last, seldom read, in one byte: a derived class's first small members take the room after it.
    bool _isTransitionFinished : 1;
    bool _beingRemoved : 1;
    bool _leavingParent : 1;  // set while removal clears the parent pointer
    bool _cascadeColorEnabled : 1;
    bool _cascadeOpacityEnabled : 1;
    mutable bool _inverseDirty : 1;
    bool _part : 1;  // see asPart

private:
    bool _visitingChildren : 1;  // see Extras::visitedChildren

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

} // namespace tavik2d
