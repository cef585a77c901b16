// Hand-written physics and navigation accessors of tv.Node and tv.Scene: a node's 2D body, a
// scene's 2D and 3D physics worlds, its navigation mesh and the cameras their debug pictures are
// drawn for.
#include "manual/tavik2d/AccessorBindings.h"

#include "engine/2d/Camera.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/navmesh/NavMesh.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "manual/tavik2d/ManualSupport.h"

#include <string>

namespace tavik2d::manual {

namespace {

// Gives scripts access to the physics and navigation objects of nodes and scenes. A member binding
// first checks its receiver, then the argument count, then converts its argument, and calls the
// engine last, so a refused call changes nothing. Getters share pushGot, which turns a null result
// into nil. Setters convert through objectArgument and, apart from the 3D debug camera's, return
// the receiver so that calls can be chained.
constexpr const char* kMemberCountError = "%s has wrong number of arguments: %d, was expecting %d \n";

// Raises a Lua error that names the binding. The noreturn promise rests on tolua_error not coming
// back, and objectArgument counts on it to avoid returning an object that failed to convert.
[[noreturn]] void invalidArguments(lua_State* L, const char* binding) {
    const std::string message = std::string("invalid arguments in function '") + binding + "'";
    tolua_error(L, message.c_str(), nullptr);
}

// A getter of no arguments: the receiver's object of class R, under luaType (nil for none).
template <class T, class R>
int pushGot(lua_State* L, const char* receiverType, const char* luaName, const char* binding,
            R* (*get)(T*), const char* luaType) {
    // The receiver is checked before the count, so a '.' call is reported as a wrong receiver and
    // not as a wrong count.
    T* receiver = self<T>(L, receiverType, binding);
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, luaName, argc, 0, kMemberCountError);
    // get is a plain function pointer, so the lambdas passed in cannot capture anything. Callers
    // name T and R themselves because a lambda does not let them be deduced.
    return pushObject<R>(L, get(receiver), luaType);
}

// An object argument of luaType or nil (nil for a type no registration declares).
template <class T>
T* objectArgument(lua_State* L, int index, const char* luaType, const char* binding) {
    T* object = nullptr;
    // The object starts as null and is returned only after a successful conversion, so a null
    // result means the script passed no object, not that the conversion failed.
    if (!toEngineObject<T>(L, index, luaType, &object, binding)) invalidArguments(L, binding);
    return object;
}

// Cuts the stack down to argument 1 and returns it, so the script gets back the very value it made
// the call on, without a new push.
int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_tavik_Node_getPhysicsBody(lua_State* L) {
    return pushGot<Node, PhysicsBody>(L, "tv.Node", "tv.Node:getPhysicsBody", "lua_tavik_Node_getPhysicsBody",
                                      [](Node* node) { return node->getPhysicsBody(); }, "tv.PhysicsBody");
}

int lua_tavik_Node_setPhysicsBody(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Node_setPhysicsBody";
    Node* node = self<Node>(L, "tv.Node", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Node:setPhysicsBody", argc, 1, kMemberCountError);
    // The argument is converted before the engine call starts, so a wrong type raises an error
    // while the node still has its former body.
    node->setPhysicsBody(objectArgument<PhysicsBody>(L, 2, "tv.PhysicsBody", binding));
    return returnSelf(L);
}

int lua_tavik_Node_removeFromPhysicsWorld(lua_State* L) {
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_removeFromPhysicsWorld");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.Node:removeFromPhysicsWorld", argc, 0, kMemberCountError);
    node->removeFromPhysicsWorld();
    return returnSelf(L);
}

int lua_tavik_Scene_createWithPhysics(lua_State* L) {
    // A static has no receiver to check: argument 1 is the class table of a ':' call. Called with
    // '.' and no arguments, the stack is empty, the count is 0 - 1 = -1 and the error is raised.
    const int argc = argumentCount(L);
    if (argc != 0)
        return countError(L, "tv.Scene:createWithPhysics", argc, 0, "%s has wrong number of arguments: %d, was expecting %d\n ");
    return pushObject(L, createSceneWithPhysics(), "tv.Scene");
}

int lua_tavik_Scene_getPhysicsWorld(lua_State* L) {
    // A scene without a 2D world gives nil, so a script can test the result.
    return pushGot<Scene, PhysicsWorld>(L, "tv.Scene", "tv.Scene:getPhysicsWorld", "lua_tavik_Scene_getPhysicsWorld",
                                        [](Scene* scene) { return scene->getPhysicsWorld(); }, "tv.PhysicsWorld");
}

int lua_tavik_Scene_getPhysics3DWorld(lua_State* L) {
    return pushGot<Scene, Physics3DWorld>(L, "tv.Scene", "tv.Scene:getPhysics3DWorld",
                                          "lua_tavik_Scene_getPhysics3DWorld",
                                          [](Scene* scene) { return getPhysics3DWorld(scene); }, "tv.Physics3DWorld");
}

int lua_tavik_Scene_getNavMesh(lua_State* L) {
    return pushGot<Scene, NavMesh>(L, "tv.Scene", "tv.Scene:getNavMesh", "lua_tavik_Scene_getNavMesh",
                                   [](Scene* scene) { return getSceneNavMesh(scene); }, "tv.NavMesh");
}

int lua_tavik_Scene_setNavMesh(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Scene_setNavMesh";
    Scene* scene = self<Scene>(L, "tv.Scene", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Scene:setNavMesh", argc, 1, kMemberCountError);
    // The mesh goes through a free function too; the count check above makes sure that index 2
    // holds an argument.
    setSceneNavMesh(scene, objectArgument<NavMesh>(L, 2, "tv.NavMesh", binding));
    return returnSelf(L);
}

int lua_tavik_Scene_setNavMeshDebugCamera(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Scene_setNavMeshDebugCamera";
    Scene* scene = self<Scene>(L, "tv.Scene", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Scene:setNavMeshDebugCamera", argc, 1, kMemberCountError);
    // Same order as the other setters: the camera has to convert before the scene is touched.
    scene->setNavMeshDebugCamera(objectArgument<Camera>(L, 2, "tv.Camera", binding));
    return returnSelf(L);
}

// Returns nothing, unlike its navigation twin. A value that is not a camera is refused rather
// than handed on as one.
int lua_tavik_Scene_setPhysics3DDebugCamera(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Scene_setPhysics3DDebugCamera";
    Scene* scene = self<Scene>(L, "tv.Scene", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Scene:setPhysics3DDebugCamera", argc, 1, kMemberCountError);
    scene->setPhysics3DDebugCamera(objectArgument<Camera>(L, 2, "tv.Camera", binding));
    return 0;
}

} // namespace tavik2d::manual
