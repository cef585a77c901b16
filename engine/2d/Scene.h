// The scene: the root node the director runs.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/SceneSimulation.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/RenderCommand.h"

namespace tavik2d {

class Camera;
class EventCustom;

// A scene fills the view: its content size is the director's win size, and its position is
// its origin (the anchor point is ignored for positioning).
class Scene : public Node {
public:
    TV_CREATE_FUNC(Scene)
    static Scene* createWithSize(const Size& size);
    Scene();

    bool init() override;
    bool initWithSize(const Size& size);

    // A scene with physics owns its 2D world and steps it with the director's frames; the 2D
    // physics library makes such scenes (createSceneWithPhysics) and their worlds.
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld ? _physicsWorld->asPhysicsWorld() : nullptr; }
    // Takes the world (owned; a world the scene had is deleted) and makes this a scene with physics.
    void setPhysicsWorld(SceneWorld* world);
    bool isWithPhysics() const { return _withPhysics; }
    ~Scene() override;

    // The 3D physics world (retained) of a scene made with physics, which the 3D physics library
    // makes when first asked for by a script or by a physics component entering the scene; it
    // steps with the director's frames.
    SceneSimulation* getPhysics3DSimulation() const { return _physics3DWorld; }
    void setPhysics3DSimulation(SceneSimulation* world);
    // The camera the 3D world's debug picture is drawn for (retained); null draws none.
    void setPhysics3DDebugCamera(Camera* camera);
    Camera* getPhysics3DDebugCamera() const { return _physics3DDebugCamera; }

    // The navigation mesh (retained) that the scene updates with the director's frames; the
    // navigation library sets it (setSceneNavMesh) and lets agents and obstacles of nodes in the
    // scene join it.
    SceneSimulation* getNavMeshSimulation() const { return _navMesh; }
    void setNavMeshSimulation(SceneSimulation* navMesh);
    // The camera the mesh's debug picture is drawn for (retained); null draws none.
    void setNavMeshDebugCamera(Camera* camera);
    Camera* getNavMeshDebugCamera() const { return _navMeshDebugCamera; }

    std::string getDescription() const override;
    Scene* getScene() const override { return const_cast<Scene*>(this); }

    // The transform from a node's space to its scene's (the nearest scene above it; the world's
    // for a node in no scene; the identity for a scene). What a scene draws besides its nodes and
    // keeps where it was made (free particles, 3D particles left in the world, the bodies of its
    // 2D and 3D physics worlds and their debug pictures) lives in that space, so that it moves,
    // turns and fades with the scene wherever the scene is drawn: a transition, a grid, a render
    // texture.
    static Mat4 nodeToSceneSpace(const Node* node);

    // The camera every scene has from its creation: it follows the director's projection and
    // win size, and is not among the children (it runs with the scene).
    Camera* getDefaultCamera() const { return _defaultCamera.camera; }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }
    // The cameras whose scene this is (see Camera::setScene); not retained.
    void rememberCamera(Camera* camera);
    void forgetCamera(Camera* camera);
    bool isCameraOrderDirty() const { return _cameraOrderDirty; }
    // The cameras that draw the scene: the default one and those in the tree, in their render
    // order (the last draws on top). The tree is walked for them only when it changed shape
    // since the last walk (see Node::getTreeGeneration), so a frame of a large scene walks nothing.
    Vector<Camera*> getCameras() const;
    // One pass per visible camera (the default one and those in the tree), in the cameras' render
    // order: with that camera visiting and its view-projection as the director's projection, the
    // camera's viewport and background, a visit and, when the director has a view, a render
    // (else the queue is emptied). No camera is visiting after the frame.
    virtual void render(Renderer* renderer);
    // Visited by anything but its own render (a transition drawing the scenes it goes between,
    // a grid or a script drawing the scene), the scene is drawn through its own cameras all the
    // same, in the place it is visited in: one pass per visible camera, in their render order,
    // each a scope of the renderer that clears the depth as the camera's background would and
    // shows the camera's picture as the default camera shows the design area, placed where the
    // scene stands (a scene moved, scaled or faded by a transition takes its cameras' pictures
    // with it).
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    // Sets the default camera up again for the director's projection.
    virtual void onProjectionChanged(EventCustom* event);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    // The transitions that show the scene as their incoming or outgoing one, once for each (not
    // retained: a transition takes itself off before it lets go of the scene). They draw the
    // scene without being its parent, so the checks against a node becoming its own ancestor
    // walk up through them too.
    void addShowingTransition(Node* transition);
    void removeShowingTransition(Node* transition);

protected:
    // Holds the default camera (retained) and lets go of it after the scene's destructor ran.
    struct DefaultCamera {
        Camera* camera = nullptr;
        DefaultCamera();
        ~DefaultCamera();
        DefaultCamera(const DefaultCamera&) = delete;
        DefaultCamera& operator=(const DefaultCamera&) = delete;
    };
    std::vector<Camera*> _namingCameras;  // declared before the default camera: it outlives it
    DefaultCamera _defaultCamera;
    unsigned int _projectionSeen = 0;  // the director's projection the default camera was set for
    bool _cameraOrderDirty = true;
    // The cameras the last walk found in the tree, in tree order, and the tree generation it
    // walked. Not held: taking a camera out of the tree moves the generation on, and the list is
    // read only while its generation is current.
    mutable std::vector<Camera*> _treeCameras;
    mutable uint64_t _treeCamerasGeneration = 0;
    mutable bool _treeCamerasWalked = false;
    SceneWorld* _physicsWorld = nullptr;  // owned
    bool _withPhysics = false;
    SceneSimulation* _physics3DWorld = nullptr;  // retained
    SceneSimulation* _navMesh = nullptr;         // retained
    Camera* _physics3DDebugCamera = nullptr;     // retained
    Camera* _navMeshDebugCamera = nullptr;       // retained
    bool _inOwnPass = false;  // a pass of its own cameras visits it: it is drawn as a node
    // Marks the scene's visits as those of one of its own passes while it lives.
    struct OwnPass {
        Scene* scene;
        bool saved;
        explicit OwnPass(Scene* s) : scene(s), saved(s->_inOwnPass) { scene->_inOwnPass = true; }
        ~OwnPass() { scene->_inOwnPass = saved; }
        OwnPass(const OwnPass&) = delete;
        OwnPass& operator=(const OwnPass&) = delete;
    };
    // The passes of visit, when it is not in one of its own.
    void visitThroughCameras(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // In such a pass, what the camera's colour brush clears the window to in a pass of the
    // scene's own: its colour over the camera's picture (corners in the space the pass visits in).
    void paintBrush(Renderer* renderer, const Camera* camera, const Vec3 corners[4]);
    QuadCommand _brushCommand;
    V3F_C4B_T2F_Quad _brushQuad;
    // The frame's physics and navigation steps, unless the director is paused.
    void stepPhysics();
    // What the scene draws besides its nodes, in the pass of the camera visiting it, where it is
    // visited: the 2D world's debug picture (of the bodies whose nodes the camera draws) and those
    // of the 3D world and the mesh when the camera is theirs (see setPhysics3DDebugCamera).
    void drawSimulationDebug(Renderer* renderer, const Mat4& parentTransform);
};

} // namespace tavik2d
