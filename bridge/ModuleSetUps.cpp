// The fixed list of module set-ups of the player's Lua state.
#include "bridge/ModuleSetUps.h"

#include <lua.hpp>

const ScriptModuleSetUp* scriptModuleSetUps() {
    // Built at first use: the addresses of weak references are only known after linking.
    static const ScriptModuleSetUp list[] = {
        {"lua_tavik_taviksonara_setup", lua_tavik_taviksonara_setup},
        {"lua_tavik_network_setup", lua_tavik_network_setup},
        {"lua_tavik_tavikbuilder_setup", lua_tavik_tavikbuilder_setup},
        {"lua_tavik_studio_setup", lua_tavik_studio_setup},
        {"lua_tavik_ui_setup", lua_tavik_ui_setup},
        {"lua_tavik_extension_setup", lua_tavik_extension_setup},
        {"lua_tavik_spine_setup", lua_tavik_spine_setup},
        {"lua_tavik_3d_setup", lua_tavik_3d_setup},
        {"lua_tavik_audioengine_setup", lua_tavik_audioengine_setup},
        {"lua_tavik_physics3d_setup", lua_tavik_physics3d_setup},
        {"lua_tavik_navmesh_setup", lua_tavik_navmesh_setup},
        {nullptr, nullptr},
    };
    return list;
}

int setUpScriptModules(lua_State* L) {
    // Nearly all that the set-ups make lives as long as the state: a collection meanwhile would
    // only walk it, again and again, as the registrations grow.
    lua_gc(L, LUA_GCSTOP, 0);
    for (const ScriptModuleSetUp* entry = scriptModuleSetUps(); entry->name; ++entry) {
        if (!entry->function) continue;
        const int top = lua_gettop(L);
        entry->function(L);
        lua_settop(L, top);
    }
    lua_gc(L, LUA_GCRESTART, 0);
    return 1;
}

int setUpModule(lua_State* L, std::initializer_list<int (*)(lua_State*)> registrations) {
    lua_getglobal(L, "_G");  // [-1] the globals table, the module's parent
    if (lua_istable(L, -1)) {
        for (auto registration : registrations)
            if (registration) registration(L);
    }
    lua_pop(L, 1);
    return 1;
}
