// Hand-written physics and navigation accessors of tv.Node and tv.Scene.
//
// The engine's nodes and scenes carry no physics body, physics world or navigation mesh yet, so
// the bindings keep their whole script interface (counts, argument tests, results, chaining) and
// answer as a scene without physics would: getters give nil, a body or mesh can only be cleared,
// and createWithPhysics makes a plain scene. Each engine call sits in one marked place.
#include "manual/tavik2d/AccessorBindings.h"

#include "engine/2d/Camera.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "manual/tavik2d/ManualSupport.h"

#include <string>

namespace tavik2d::manual {

namespace {

constexpr const char* kMemberCountError = "%s has wrong number of arguments: %d, was expecting %d \n";

[[noreturn]] void invalidArguments(lua_State* L, const char* binding) {
    const std::string message = std::string("invalid arguments in function '") + binding + "'";
    tolua_error(L, message.c_str(), nullptr);
}

// A getter of no arguments whose object the engine does not have: nil.
template <class T>
int pushNothingFor(lua_State* L, const char* luaType, const char* luaName, const char* binding) {
    self<T>(L, luaType, binding);
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, luaName, argc, 0, kMemberCountError);
    lua_pushnil(L);
    return 1;
}

// An object argument of luaType or nil (nil for a type no registration declares).
Ref* objectArgument(lua_State* L, int index, const char* luaType, const char* binding) {
    Ref* object = nullptr;
    if (!toEngineObject<Ref>(L, index, luaType, &object, binding)) invalidArguments(L, binding);
    return object;
}

int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_tavik_Node_getPhysicsBody(lua_State* L) {
    return pushNothingFor<Node>(L, "tv.Node", "tv.Node:getPhysicsBody", "lua_tavik_Node_getPhysicsBody");
}

int lua_tavik_Node_setPhysicsBody(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Node_setPhysicsBody";
    self<Node>(L, "tv.Node", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Node:setPhysicsBody", argc, 1, kMemberCountError);
    objectArgument(L, 2, "tv.PhysicsBody", binding);  // engine: the node's body
    return returnSelf(L);
}

int lua_tavik_Node_removeFromPhysicsWorld(lua_State* L) {
    self<Node>(L, "tv.Node", "lua_tavik_Node_removeFromPhysicsWorld");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.Node:removeFromPhysicsWorld", argc, 0, kMemberCountError);
    return returnSelf(L);  // engine: leave the scene's physics world
}

int lua_tavik_Scene_createWithPhysics(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0)
        return countError(L, "tv.Scene:createWithPhysics", argc, 0, "%s has wrong number of arguments: %d, was expecting %d\n ");
    return pushObject(L, Scene::create(), "tv.Scene");  // engine: a scene with a physics world
}

int lua_tavik_Scene_getPhysicsWorld(lua_State* L) {
    return pushNothingFor<Scene>(L, "tv.Scene", "tv.Scene:getPhysicsWorld", "lua_tavik_Scene_getPhysicsWorld");
}

int lua_tavik_Scene_getPhysics3DWorld(lua_State* L) {
    return pushNothingFor<Scene>(L, "tv.Scene", "tv.Scene:getPhysics3DWorld", "lua_tavik_Scene_getPhysics3DWorld");
}

int lua_tavik_Scene_getNavMesh(lua_State* L) {
    return pushNothingFor<Scene>(L, "tv.Scene", "tv.Scene:getNavMesh", "lua_tavik_Scene_getNavMesh");
}

int lua_tavik_Scene_setNavMesh(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Scene_setNavMesh";
    self<Scene>(L, "tv.Scene", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Scene:setNavMesh", argc, 1, kMemberCountError);
    objectArgument(L, 2, "tv.NavMesh", binding);  // engine: the scene's navigation mesh
    return returnSelf(L);
}

int lua_tavik_Scene_setNavMeshDebugCamera(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Scene_setNavMeshDebugCamera";
    self<Scene>(L, "tv.Scene", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Scene:setNavMeshDebugCamera", argc, 1, kMemberCountError);
    objectArgument(L, 2, "tv.Camera", binding);  // engine: the camera the mesh is drawn for
    return returnSelf(L);
}

// Returns nothing, unlike its navigation twin. A value that is not a camera is refused rather
// than handed on as one.
int lua_tavik_Scene_setPhysics3DDebugCamera(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Scene_setPhysics3DDebugCamera";
    self<Scene>(L, "tv.Scene", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Scene:setPhysics3DDebugCamera", argc, 1, kMemberCountError);
    objectArgument(L, 2, "tv.Camera", binding);  // engine: the camera the 3D world is drawn for
    return 0;
}

} // namespace tavik2d::manual
