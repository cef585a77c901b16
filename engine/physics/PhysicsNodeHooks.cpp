// The members of nodes and scenes that tie them to the physics: a node's body, a scene's world.
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/base/Director.h"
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
    delete _physicsWorld;
}

Scene* Scene::createWithPhysics() {
    return createWith<Scene>([](Scene* scene) { return scene->initWithPhysics(); });
}

bool Scene::initWithPhysics() {
    if (!init()) return false;
    if (!_physicsWorld) _physicsWorld = new PhysicsWorld(this);
    return true;
}

void Scene::stepPhysics() {
    if (!_physicsWorld) return;
    Director* director = Director::getInstance();
    if (!director->isPaused()) _physicsWorld->update(director->getDeltaTime());
}

} // namespace tavik2d
