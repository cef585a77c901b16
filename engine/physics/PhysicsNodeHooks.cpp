// What ties the 2D physics to nodes and scenes: scenes made with a world, and bodies that join
// their scene's world as their nodes enter it.
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace tavik2d {

Scene* createSceneWithPhysics() {
    return createWith<Scene>([](Scene* scene) { return initSceneWithPhysics(scene); });
}

bool initSceneWithPhysics(Scene* scene) {
    if (!scene || !scene->init()) return false;
    scene->setPhysicsWorld(scene->getPhysicsWorld() ? scene->getPhysicsWorld() : new PhysicsWorld(scene));
    return true;
}

void PhysicsBody::joinWorldOf(const Scene* scene) {
    if (PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr) world->addBody(this);
}

} // namespace tavik2d
