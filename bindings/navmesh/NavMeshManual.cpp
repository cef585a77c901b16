// The navigation module's set-up and tv.NavMeshAgent:move, whose completion calls a Lua function.
#include "bindings/navmesh/NavMeshManual.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/BindingForm.h"
#include "bindings/navmesh/GeneratedBindings.h"
#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "engine/navmesh/NavMeshAgent.h"

#include <lua.hpp>

using namespace tavik2d;

namespace {

// The completion of a move: the agent and the engine's number, handed to the script's function.
struct MoveCallback {
    int handler;

    void operator()(NavMeshAgent* agent, float totalTimeAfterMove) const {
        callScriptHandler(handler, 2, [&](LuaStack& stack) {
            pushEngineObject<NavMeshAgent>(stack.getState(), "tv.NavMeshAgent", agent);  // [-1] agent
            lua_pushnumber(stack.getState(), totalTimeAfterMove);                          // [-1] time
        });
    }
};

// agent:move(destination [, function]) -> agent.
int lua_tavik_navmesh_NavMeshAgent_move(lua_State* L) {
    NavMeshAgent* agent = bindform::self<NavMeshAgent>(L, "tv.NavMeshAgent", "lua_tavik_navmesh_NavMeshAgent_move");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2) {
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "tv.NavMeshAgent:move", argc, 1);
    }
    Vec3 destination;
    if (!lua_read_vec3(L, 2, &destination, "tv.NavMeshAgent:move")) {
        bindform::invalidArguments(L, "lua_tavik_navmesh_NavMeshAgent_move");
    }
    if (argc == 1) {
        agent->move(destination, nullptr);
    } else {
        // A value that is no function gives handler 0, which calls nothing.
        const int handler = toluafix_store_function(L, 3);
        agent->move(destination, MoveCallback{handler});
        // Filed under the agent, the function goes when the agent does.
        ScriptHandlerMgr::getInstance()->registerCustomScriptHandler(static_cast<void*>(agent), handler);
    }
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_tavik_navmesh_manual_register(lua_State* L) {
    extendClass(L, "tv.NavMeshAgent", {{"move", LUA_CHECKED(lua_tavik_navmesh_NavMeshAgent_move)}});
    return 0;
}

int lua_tavik_navmesh_setup(lua_State* L) {
    return setUpModule(L, {lua_tavik_navmesh_register, lua_tavik_navmesh_manual_register});
}
