// What ties the 3D physics to scenes: a scene's world, and physics components that join it as
// their nodes enter the scene.
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/physics3d/Physics3DComponent.h"
#include "engine/physics3d/Physics3DWorld.h"

namespace tavik2d {

Physics3DWorld* getPhysics3DWorld(Scene* scene) {
    if (!scene) return nullptr;
    // Only scenes made with physics have one; the scene holds the only reference.
    if (!scene->getPhysics3DSimulation() && scene->isWithPhysics()) {
        auto* world = new Physics3DWorld();
        scene->setPhysics3DSimulation(world);
        world->release();
    }
    return static_cast<Physics3DWorld*>(scene->getPhysics3DSimulation());
}

namespace {

Physics3DWorld* sceneWorldOf(const Node* node) {
    Scene* scene = node ? node->getScene() : nullptr;
    return getPhysics3DWorld(scene);
}

} // namespace

void Physics3DComponent::onEnter() {
    Component::onEnter();
    Physics3DWorld* world = sceneWorldOf(_owner);
    if (!world || _world == world) return;
    // An object a script put into another world stays there.
    if (_physics3DObj && _physics3DObj->getPhysicsWorld() && _physics3DObj->getPhysicsWorld() != world) return;
    addToPhysicsWorld(world);
}

void Physics3DComponent::onExit() {
    Component::onExit();
    if (!_world || sceneWorldOf(_owner) != _world) return;
    Physics3DWorld* world = _world;
    _world = nullptr;
    world->removeComponent(this);
    if (_physics3DObj) world->removePhysics3DObject(_physics3DObj);
}

} // namespace tavik2d
