// The "navmesh" fixture: runs the navigation module's set-up on the runner's state, as the
// player's module set-ups do, and gives tests luarun.navmesh: setupGrowth (how much the set-up
// left on the stack), handlerCount(object) (the handler pairs kept under an object) and
// agentParam(agent) (the agent's ten parameters as a table).
#include "tests/luarun/Fixtures.h"

#include "bindings/navmesh/NavMeshManual.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/SceneRecordConversions.h"
#include "engine/navmesh/NavMeshAgent.h"

namespace luarun {

namespace {

using namespace tavik2d;

int handlerCount(lua_State* L) {
    void* object = tolua_tousertype(L, 1, nullptr);
    const auto* pairs = ScriptHandlerMgr::getInstance()->handlersOf(object);
    lua_pushinteger(L, pairs ? static_cast<lua_Integer>(pairs->size()) : 0);
    return 1;
}

int agentParam(lua_State* L) {
    NavMeshAgent* agent = nullptr;
    if (!toEngineObject<NavMeshAgent>(L, 1, "tv.NavMeshAgent", &agent, "") || !agent) {
        return luaL_error(L, "luarun.navmesh.agentParam(agent)");
    }
    lua_push_navmesh_agent_param(L, agent->getParam());
    return 1;
}

} // namespace

void installNavMeshFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_navmesh_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.navmesh
    lua_pushcfunction(L, handlerCount);
    lua_setfield(L, -2, "handlerCount");
    lua_pushcfunction(L, agentParam);
    lua_setfield(L, -2, "agentParam");
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "navmesh");
    lua_pop(L, 1);
}

void closeNavMeshFixture() {}

} // namespace luarun
