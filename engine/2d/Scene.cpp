// The scene.
#include "engine/2d/Scene.h"

#include "engine/2d/Camera.h"
#include "engine/2d/CameraBackgroundBrush.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TranslucentPass.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

void Scene::addShowingTransition(Node* transition) {
    addHolder(transition);
}

void Scene::removeShowingTransition(Node* transition) {
    removeHolder(transition);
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

void Scene::drawSimulationDebug(Renderer* renderer, const Mat4& parentTransform) {
    // The scene's place where it is drawn now: the 2D world lives in the scene's space.
    const Mat4 place = parentTransform * getNodeToParentTransform();
    if (_physicsWorld) _physicsWorld->debugDraw(renderer, place);
    // So do the 3D world and the mesh.
    Camera* camera = Camera::getVisitingCamera();
    const std::pair<SceneSimulation*, Camera*> pictures[] = {{_physics3DWorld, _physics3DDebugCamera},
                                                             {_navMesh, _navMeshDebugCamera}};
    for (const auto& [simulation, debugCamera] : pictures)
        if (simulation && debugCamera && debugCamera == camera)
            simulation->drawDebugWithScene(renderer, place);
}

Mat4 Scene::nodeToSceneSpace(const Node* node) {
    if (!node || dynamic_cast<const Scene*>(node)) return Mat4::IDENTITY;
    Node* scene = nullptr;
    for (Node* up = node->getParent(); up && !scene; up = up->getParent())
        if (dynamic_cast<Scene*>(up)) scene = up;
    return node->getNodeToParentTransform(scene);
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

// The cameras anywhere in the tree below node, depth first, each children list in the order the
// draw sorts it into (a list reordered since the last draw is walked as it will be sorted, so the
// list found stays right once the draw sorts it).
void collectCameras(const Node* node, std::vector<Camera*>& cameras) {
    const auto before = [](const Node* a, const Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder() ||
               (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
    };
    const Vector<Node*>& children = node->getChildren();
    std::vector<Node*> sorted;
    if (!std::is_sorted(children.begin(), children.end(), before)) {
        sorted.assign(children.begin(), children.end());
        std::stable_sort(sorted.begin(), sorted.end(), before);
    }
    const auto walk = [&](Node* child) {
        if (auto* camera = dynamic_cast<Camera*>(child)) cameras.push_back(camera);
        collectCameras(child, cameras);
    };
    if (sorted.empty()) {
        for (Node* child : children) walk(child);
    } else {
        for (Node* child : sorted) walk(child);
    }
}

} // namespace

Vector<Camera*> Scene::getCameras() const {
    const uint64_t generation = Node::getTreeGeneration();
    if (!_treeCamerasWalked || _treeCamerasGeneration != generation) {
        _treeCameras.clear();
        collectCameras(this, _treeCameras);
        _treeCamerasGeneration = generation;
        _treeCamerasWalked = true;
    }
    Vector<Camera*> cameras;
    if (_defaultCamera.camera) cameras.pushBack(_defaultCamera.camera);
    for (Camera* camera : _treeCameras) cameras.pushBack(camera);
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
            // Translucent 3D draws of the pass are sorted by distance (see TranslucentPass).
            const OwnPass own(this);
            TranslucentPass translucent(renderer);
            visit(renderer, Mat4::IDENTITY, 0);
            translucent.finish();
        }
        if (renderer) {
            if (draws) renderer->render();
            else renderer->clean();
        }
        stage->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    }
}

void Scene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // In a pass of its own, or with nowhere to draw, the scene is visited as any node.
    if (_inOwnPass || !renderer) {
        Node::visit(renderer, parentTransform, parentFlags);
        // The worlds' and the mesh's pictures are part of the scene: they are drawn with it,
        // wherever it is drawn.
        if (renderer && _visible) drawSimulationDebug(renderer, parentTransform);
        return;
    }
    visitThroughCameras(renderer, parentTransform, parentFlags);
}

namespace {

// Takes normalised device coordinates of a viewport (a share of the target) to those of the
// whole target.
Mat4 viewportToTarget(const experimental::Viewport& viewport) {
    Mat4 m;
    m.m[0] = viewport._width;
    m.m[5] = viewport._height;
    m.m[12] = 2 * viewport._left + viewport._width - 1;
    m.m[13] = 2 * viewport._bottom + viewport._height - 1;
    return m;
}

// What a camera's background brush leaves in the depth buffer before its pass: false for none.
bool backgroundDepth(const Camera* camera, float* depth) {
    const CameraBackgroundBrush* brush = camera->getBackgroundBrush();
    if (!brush) return false;
    switch (brush->getBrushType()) {
    case CameraBackgroundBrush::BrushType::DEPTH:
    case CameraBackgroundBrush::BrushType::COLOR:
        *depth = static_cast<const CameraBackgroundDepthBrush*>(brush)->getDepth();
        return true;
    case CameraBackgroundBrush::BrushType::SKYBOX:
        *depth = 1.f;
        return true;
    default:
        return false;
    }
}

} // namespace

void Scene::visitThroughCameras(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const KeepAlive self(this);  // a node's draw may let go of the scene
    Stage* stage = Stage::get();
    if (_projectionSeen != stage->getProjectionGeneration()) onProjectionChanged(nullptr);
    Camera* defaultCamera = _defaultCamera.camera;
    // The scene's place: a camera's picture spans the design area placed where the scene stands.
    // The cameras in the tree move with the scene, so their views are taken as if it stood at
    // the origin.
    const Mat4 place = parentTransform * getNodeToParentTransform();
    const Mat4 placeInverse = place.getInversed();
    const Mat4 sceneToWorld = getNodeToWorldTransform();
    const Mat4 outer = stage->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    // Whatever a pass does, the camera visiting around the scene visits again after it, by its
    // own flag.
    const KeepAlive outerCamera(Camera::_visitingCamera);
    struct Around {
        Camera* camera;
        bool everyMask;
        ~Around() {
            Camera::_visitingCamera = camera;
            Camera::_everyMask = everyMask;
        }
    } around{Camera::_visitingCamera, Camera::_everyMask};
    Camera::_everyMask = false;
    const Vector<Camera*> cameras = getCameras();  // held: a node's draw may take one out
    for (Camera* camera : cameras) {
        if (!camera->isVisible()) continue;
        // The default camera shows the scene as the pass around it does.
        const bool placed = camera != defaultCamera;
        const Mat4 view = placed ? viewportToTarget(camera->getViewport()) * camera->getViewProjectionMatrix() *
                                       sceneToWorld * placeInverse
                                 : Mat4::IDENTITY;
        float depth = 1.f;
        const bool clears = backgroundDepth(camera, &depth);
        renderer->pushView(_globalZOrder, placed ? &place : nullptr, view, clears, depth);
        // The picture's corners where the pass visits: the design area in the scene's place
        // for the default camera, the corners of the camera's view for the others.
        Vec3 corners[4];
        bool cornersFound = true;
        const Size win = stage->getWinSize();
        const Vec3 design[4] = {Vec3(0, 0, 0), Vec3(win.width, 0, 0), Vec3(0, win.height, 0),
                                Vec3(win.width, win.height, 0)};
        const Mat4 viewInverse = placed ? view.getInversed() : Mat4::IDENTITY;
        // At the depth the scene's plane has in the middle of the view, where its 2D lies.
        float planeDepth = 0.f;
        if (placed) {
            const Vec4 origin = view * Vec4(place.m[12], place.m[13], place.m[14], 1.f);
            if (origin.w > 0 && std::abs(origin.z / origin.w) < 1.f) planeDepth = origin.z / origin.w;
        }
        for (int i = 0; i < 4 && cornersFound; ++i) {
            if (!placed) {
                corners[i] = place * design[i];
                continue;
            }
            const Vec4 p = viewInverse * Vec4(i % 2 ? 1.f : -1.f, i / 2 ? 1.f : -1.f, planeDepth, 1.f);
            cornersFound = std::isfinite(p.w) && std::abs(p.w) > 1e-12f;
            if (cornersFound) corners[i] = Vec3(p.x / p.w, p.y / p.w, p.z / p.w);
        }
        if (cornersFound) paintBrush(renderer, camera, corners);
        struct Projection {
            Stage* stage;
            Projection(Stage* s, const Mat4& m) : stage(s) {
                stage->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
                stage->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, m);
            }
            ~Projection() { stage->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION); }
        };
        {
            const Projection projection(stage, placed ? Renderer::placedProjection(outer, place, view) : outer);
            Camera::_visitingCamera = camera;
            const OwnPass own(this);
            TranslucentPass translucent(renderer);
            visit(renderer, parentTransform, parentFlags);
            translucent.finish();
        }
        renderer->popScope();
    }
}

void Scene::paintBrush(Renderer* renderer, const Camera* camera, const Vec3 corners[4]) {
    const CameraBackgroundBrush* brush = camera->getBackgroundBrush();
    if (!brush || brush->getBrushType() != CameraBackgroundBrush::BrushType::COLOR) return;
    const Color4F& c = static_cast<const CameraBackgroundColorBrush*>(brush)->getColor();
    const auto byte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::min(1.f, std::max(0.f, std::isfinite(v) ? v : 0.f)) * 255.f));
    };
    const Color4B colour(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    for (const Vec3& corner : {corners[0], corners[1], corners[2], corners[3]})
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y) || !std::isfinite(corner.z)) return;
    _brushQuad.bl = {corners[0], colour, {0, 1}};
    _brushQuad.br = {corners[1], colour, {1, 1}};
    _brushQuad.tl = {corners[2], colour, {0, 0}};
    _brushQuad.tr = {corners[3], colour, {1, 0}};
    // Written as the window's clear writes it, under everything the pass draws.
    _brushCommand.init(std::numeric_limits<float>::lowest(), 0u,
                       GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP),
                       BlendFunc::DISABLE, &_brushQuad, 1, Mat4::IDENTITY);
    renderer->addCommand(&_brushCommand);
}

void Scene::rememberCamera(Camera* camera) {
    if (std::find(_namingCameras.begin(), _namingCameras.end(), camera) == _namingCameras.end())
        _namingCameras.push_back(camera);
}

void Scene::forgetCamera(Camera* camera) {
    _namingCameras.erase(std::remove(_namingCameras.begin(), _namingCameras.end(), camera), _namingCameras.end());
}

// The scene's own handlers may drop its last other reference (a scene can be a node's child): it
// is held until its camera has heard the event too.
void Scene::onEnter() {
    const KeepAlive self(this);
    Node::onEnter();
    if (Camera* camera = _defaultCamera.camera) {
        camera->setScene(this);
        camera->onEnter();
        camera->setScene(this);
    }
}

void Scene::onEnterTransitionDidFinish() {
    const KeepAlive self(this);
    Node::onEnterTransitionDidFinish();
    if (Camera* camera = _defaultCamera.camera) camera->onEnterTransitionDidFinish();
}

void Scene::onExitTransitionDidStart() {
    const KeepAlive self(this);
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
