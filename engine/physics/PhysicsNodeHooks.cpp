// The members of nodes and scenes that tie them to the physics: a node's body, a scene's worlds
// and navigation mesh as far as the engine itself knows them.
#include "engine/2d/Camera.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/2d/SceneSimulation.h"
#include "engine/base/Director.h"
#include "engine/base/RetainedSlot.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace tavik2d {

namespace {

PhysicsWorld* worldOf(const Node* node) {
    const Scene* scene = node->getScene();
    return scene ? scene->getPhysicsWorld() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Node

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == _physicsBody) return;
    if (body && body->getNode()) body->getNode()->setPhysicsBody(nullptr);
    if (PhysicsBody* old = _physicsBody) {
        _physicsBody = nullptr;
        old->removeFromWorld();
        old->setNode(nullptr);
        old->release();
    }
    if (!body) return;
    body->retain();
    _physicsBody = body;
    body->setNode(this);
    if (_running) enterPhysicsWorld();
}

void Node::removeFromPhysicsWorld() {
    if (_physicsBody) _physicsBody->removeFromWorld();
    for (Node* child : _children) child->removeFromPhysicsWorld();
}

void Node::enterPhysicsWorld() {
    if (!_physicsBody) return;
    if (PhysicsWorld* world = worldOf(this)) world->addBody(_physicsBody);
}

void Node::exitPhysicsWorld() {
    if (_physicsBody) _physicsBody->removeFromWorld();
}

// ---------------------------------------------------------------------------------------------
// Scene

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

Scene* Scene::createWithPhysics() {
    return createWith<Scene>([](Scene* scene) { return scene->initWithPhysics(); });
}

bool Scene::initWithPhysics() {
    if (!init()) return false;
    if (!_physicsWorld) _physicsWorld = new PhysicsWorld(this);
    _withPhysics = true;
    return true;
}

void Scene::setPhysics3DDebugCamera(Camera* camera) {
    setRetained(_physics3DDebugCamera, camera);
}

void Scene::setNavMeshDebugCamera(Camera* camera) {
    setRetained(_navMeshDebugCamera, camera);
}

void Scene::stepPhysics() {
    Director* director = Director::getInstance();
    if (director->isPaused()) return;
    const float dt = director->getDeltaTime();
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

} // namespace tavik2d
