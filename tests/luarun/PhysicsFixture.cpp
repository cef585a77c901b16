// The "physics" fixture: a running scene with a physics world and what the scene and node
// bindings would offer for it: luarun.physicsScene() runs a new scene made with physics and
// returns it and its world, luarun.setPhysicsBody(node, body) gives a node its body, and
// luarun.frames(n, dt) steps the director n frames of dt seconds, and
// luarun.addListener(listener) adds an event listener to the director's dispatcher at fixed
// priority 1, luarun.removeListener(listener) takes it out. luarun.registerPhysics(t) runs both
// physics registrations with the table t on top and returns their results and how much the
// stack grew.
#include "tests/luarun/Fixtures.h"

#include "bindings/physics/GeneratedBindings.h"
#include "bridge/conversions/ObjectConversions.h"
#include "manual/tavik2d/PhysicsManualBindings.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/base/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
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

EventListener* listenerArgument(lua_State* L) {
    EventListener* listener = nullptr;
    if (!toEngineObject<EventListener>(L, 1, "tv.EventListener", &listener, "") || !listener)
        luaL_error(L, "luarun: an event listener expected");
    return listener;
}

int addListener(lua_State* L) {
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listenerArgument(L), 1);
    return 0;
}

int removeListener(lua_State* L) {
    Director::getInstance()->getEventDispatcher()->removeEventListener(listenerArgument(L));
    return 0;
}

int registerPhysics(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);  // [-1] the table that receives tv and the constant
    const int top = lua_gettop(L);
    const int generated = lua_tavik_physics_register(L);
    const int manual = lua_tavik_physics_manual_register(L);
    const int grown = lua_gettop(L) - top;
    lua_pushinteger(L, generated);
    lua_pushinteger(L, manual);
    lua_pushinteger(L, grown);
    return 3;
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
    lua_pushcfunction(L, addListener);
    lua_setfield(L, -2, "addListener");
    lua_pushcfunction(L, removeListener);
    lua_setfield(L, -2, "removeListener");
    lua_pushcfunction(L, registerPhysics);
    lua_setfield(L, -2, "registerPhysics");
    lua_pop(L, 1);
}

void closePhysicsFixture() {
    // The scenes end with the director, before the script engine and its state go.
}

} // namespace luarun
