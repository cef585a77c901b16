// The preload of the embedded script debugger.
#include "lib/runtime/debugger/DebuggerPreload.h"

#include "lib/runtime/debugger/DebuggerText.h"

int luaopen_debugger(lua_State* L) {
    // The status is not checked: a failed compile leaves its message, and require reports it.
    luaL_loadbuffer(L, debugger_lua_text, debugger_lua_text_size, "debugger");  // [-1] chunk
    return 1;
}

const luaL_Reg debugger_lua_module_table[] = {
    {"debugger", luaopen_debugger},
    {nullptr, nullptr},
};

void register_debugger_modules(lua_State* L) {
    lua_getglobal(L, "package");                         // [-1] package
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "preload");                      // [-1] preload, [-2] package
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    for (const luaL_Reg* entry = debugger_lua_module_table; entry->func; ++entry) {
        entry->func(L);                                  // [-1] chunk, [-2] preload
        lua_setfield(L, -2, entry->name);                // [-1] preload
    }
    lua_pop(L, 2);
}
