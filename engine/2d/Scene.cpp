// The scene.
#include "engine/2d/Scene.h"

#include "engine/2d/Camera.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TranslucentPass.h"

#include <algorithm>

namespace tavik2d {

Scene::DefaultCamera::DefaultCamera() {
    camera = Camera::create();
    safeRetain(camera);
}

Scene::DefaultCamera::~DefaultCamera() {
    if (camera) camera->setScene(nullptr);
    safeRelease(camera);
}

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    if (Camera* camera = _defaultCamera.camera) camera->setScene(this);
    _projectionSeen = Stage::get()->getProjectionGeneration();
}

Scene::~Scene() {
    // No camera may keep naming a dead scene.
    std::vector<Camera*> cameras;
    cameras.swap(_namingCameras);
    for (Camera* camera : cameras) camera->_scene = nullptr;
    delete _physicsWorld;
    safeRelease(_physics3DWorld);
    safeRelease(_navMesh);
    safeRelease(_physics3DDebugCamera);
    safeRelease(_navMeshDebugCamera);
}

void Scene::setPhysicsWorld(SceneWorld* world) {
    if (world != _physicsWorld) {
        delete _physicsWorld;
        _physicsWorld = world;
    }
    _withPhysics = true;
}

void Scene::setPhysics3DSimulation(SceneSimulation* world) {
    setRetained(_physics3DWorld, world);
}

void Scene::setNavMeshSimulation(SceneSimulation* navMesh) {
    setRetained(_navMesh, navMesh);
}

void Scene::setPhysics3DDebugCamera(Camera* camera) {
    setRetained(_physics3DDebugCamera, camera);
}

void Scene::setNavMeshDebugCamera(Camera* camera) {
    setRetained(_navMeshDebugCamera, camera);
}

void Scene::stepPhysics() {
    Stage* stage = Stage::get();
    if (stage->isPaused()) return;
    const float dt = stage->getDeltaTime();
    if (_physicsWorld) _physicsWorld->update(dt);
    // A script called from a step may take the 3D world's or the mesh's place: each steps held.
    for (SceneSimulation* simulation : {_physics3DWorld, _navMesh}) {
        if (!simulation) continue;
        simulation->retain();
        simulation->stepWithScene(dt);
        simulation->release();
    }
}

void Scene::drawSimulationDebug(Renderer* renderer, Camera* camera) {
    // The 2D world's picture is part of the 2D scene: the cameras that draw its nodes draw it.
    if (_physicsWorld && renderer && camera && (static_cast<int>(camera->getCameraFlag()) & static_cast<int>(CameraFlag::DEFAULT)))
        _physicsWorld->debugDraw(renderer);
    const std::pair<SceneSimulation*, Camera*> pictures[] = {{_physics3DWorld, _physics3DDebugCamera},
                                                             {_navMesh, _navMeshDebugCamera}};
    for (const auto& [simulation, debugCamera] : pictures)
        if (simulation && debugCamera == camera) simulation->drawDebugWithScene(renderer);
}

Scene* Scene::createWithSize(const Size& size) {
    return createWith<Scene>([&](Scene* scene) { return scene->initWithSize(size); });
}

bool Scene::init() {
    return initWithSize(Stage::get()->getWinSize());
}

bool Scene::initWithSize(const Size& size) {
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const {
    return Node::getDescription();
}

namespace {

// The cameras anywhere in the tree below node, depth first.
void collectCameras(const Node* node, Vector<Camera*>& cameras) {
    for (Node* child : node->getChildren()) {
        if (auto* camera = dynamic_cast<Camera*>(child)) cameras.pushBack(camera);
        collectCameras(child, cameras);
    }
}

} // namespace

Vector<Camera*> Scene::getCameras() const {
    Vector<Camera*> cameras;
    if (_defaultCamera.camera) cameras.pushBack(_defaultCamera.camera);
    collectCameras(this, cameras);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
    return cameras;
}

void Scene::onProjectionChanged(EventCustom* event) {
    (void)event;
    _projectionSeen = Stage::get()->getProjectionGeneration();
    if (Camera* camera = _defaultCamera.camera) camera->initDefault();
}

void Scene::render(Renderer* renderer) {
    stepPhysics();
    Stage* stage = Stage::get();
    if (_projectionSeen != stage->getProjectionGeneration()) onProjectionChanged(nullptr);
    // Held for the frame: a node's draw may take a camera out of the tree.
    const Vector<Camera*> cameras = getCameras();
    _cameraOrderDirty = false;
    const bool draws = renderer && stage->getOpenGLView();
    // Whatever a pass does, no camera is left visiting once the frame is drawn.
    struct EndOfPasses {
        ~EndOfPasses() { Camera::_visitingCamera = nullptr; }
    } endOfPasses;
    for (Camera* camera : cameras) {
        if (!camera->isVisible()) continue;
        Camera::_visitingCamera = camera;
        stage->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        // A custom projection of the director is what the default camera shows.
        if (camera != _defaultCamera.camera || stage->getProjection() != Stage::Projection::CUSTOM)
            stage->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
        if (draws) {
            camera->apply();
            camera->clearBackground();
        }
        {
            // Translucent 3D draws of the pass go last of their global order, sorted by distance.
            TranslucentPass translucent(renderer);
            visit(renderer, Mat4::IDENTITY, 0);
            translucent.finish();
        }
        drawSimulationDebug(renderer, camera);
        if (renderer) {
            if (draws) renderer->render();
            else renderer->clean();
        }
        stage->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    }
}

void Scene::rememberCamera(Camera* camera) {
    if (std::find(_namingCameras.begin(), _namingCameras.end(), camera) == _namingCameras.end())
        _namingCameras.push_back(camera);
}

void Scene::forgetCamera(Camera* camera) {
    _namingCameras.erase(std::remove(_namingCameras.begin(), _namingCameras.end(), camera), _namingCameras.end());
}

void Scene::onEnter() {
    Node::onEnter();
    if (Camera* camera = _defaultCamera.camera) {
        camera->setScene(this);
        camera->onEnter();
        camera->setScene(this);
    }
}

void Scene::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (Camera* camera = _defaultCamera.camera) camera->onEnterTransitionDidFinish();
}

void Scene::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    if (Camera* camera = _defaultCamera.camera) camera->onExitTransitionDidStart();
}

void Scene::onExit() {
    const KeepAlive self(this);  // the camera's handlers may drop the scene's last other reference
    if (Camera* camera = _defaultCamera.camera) {
        if (camera->isRunning()) camera->onExit();
        camera->setScene(this);  // it stays this scene's camera
    }
    Node::onExit();
}

void Scene::cleanup() {
    retain();  // the actions Node::cleanup stops may have held the scene's last other reference
    Node::cleanup();
    if (Camera* camera = _defaultCamera.camera) camera->cleanup();
    release();
}

} // namespace tavik2d
