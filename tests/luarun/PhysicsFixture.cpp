// The "physics" fixture: a running scene with a physics world and what the scene and node
// bindings would offer for it: luarun.physicsScene() runs a new scene made with physics and
// returns it and its world, luarun.setPhysicsBody(node, body) gives a node its body, and
// luarun.frames(n, dt) steps the director n frames of dt seconds.
#include "tests/luarun/Fixtures.h"

#include "bridge/conversions/ObjectConversions.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/base/Director.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace luarun {

namespace {

using namespace tavik2d;

int physicsScene(lua_State* L) {
    Scene* scene = Scene::createWithPhysics();
    Director* director = Director::getInstance();
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    director->stepFrame(0);  // the scene enters
    pushEngineObject<Scene>(L, "tv.Scene", scene);                           // [-1] scene
    pushEngineObject<PhysicsWorld>(L, "tv.PhysicsWorld", scene->getPhysicsWorld());  // [-1] world
    return 2;
}

int setPhysicsBody(lua_State* L) {
    Node* node = nullptr;
    PhysicsBody* body = nullptr;
    if (!toEngineObject<Node>(L, 1, "tv.Node", &node, "") || !node ||
        !toEngineObject<PhysicsBody>(L, 2, "tv.PhysicsBody", &body, "")) {
        return luaL_error(L, "luarun.setPhysicsBody(node, body or nil)");
    }
    node->setPhysicsBody(body);
    return 0;
}

int frames(lua_State* L) {
    const int count = static_cast<int>(luaL_checkinteger(L, 1));
    const float dt = static_cast<float>(luaL_optnumber(L, 2, 1.0 / 60));
    for (int i = 0; i < count; ++i) Director::getInstance()->stepFrame(dt);
    return 0;
}

} // namespace

void installPhysicsFixture(lua_State* L) {
    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_pushcfunction(L, physicsScene);
    lua_setfield(L, -2, "physicsScene");
    lua_pushcfunction(L, setPhysicsBody);
    lua_setfield(L, -2, "setPhysicsBody");
    lua_pushcfunction(L, frames);
    lua_setfield(L, -2, "frames");
    lua_pop(L, 1);
}

void closePhysicsFixture() {
    // The scenes end with the director, before the script engine and its state go.
}

} // namespace luarun
