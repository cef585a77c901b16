// The fixed list of Lua registrations of a new state.
#include "bridge/LuaRegistrations.h"

namespace tavik2d {

// Supplies a null-terminated table of weakly linked binding functions and the loop that calls
// those present on a Lua state, table order being call order.
const LuaRegistration* luaRegistrations() {
    // Built at first use: the addresses of weak references are only known after linking.
    static const LuaRegistration list[] = {
        {"lua_tavik_register", lua_tavik_register},
        {"lua_tavik_opengl_register", lua_tavik_opengl_register},
        {"lua_tavik_manual_register", lua_tavik_manual_register},
        {"lua_tavik_utils_register", lua_tavik_utils_register},
        {"lua_tavik_math_register", lua_tavik_math_register},
        {"lua_tavik_experimental_register", lua_tavik_experimental_register},
        {"lua_tavik_experimental_manual_register", lua_tavik_experimental_manual_register},
        {"lua_tavik_GLNode_extend", lua_tavik_GLNode_extend},
        {"lua_tavik_physics_register", lua_tavik_physics_register},
        {"lua_tavik_physics_manual_register", lua_tavik_physics_manual_register},
        {"lua_tavik_deprecated_register", lua_tavik_deprecated_register},
        {"lua_tavik_deprecated_manual_register", lua_tavik_deprecated_manual_register},
        {"lua_tavik_ScriptHandlerMgr_register", lua_tavik_ScriptHandlerMgr_register},
        {nullptr, nullptr},
    };
    // The array is static, so the pointer stays valid and callers must not free it.
    return list;
}

// Functions are called directly, not through lua_pcall, so they share the caller's stack and an
// error is not caught here.
void runLuaRegistrations(lua_State* L) {
    // The name marks the end, because an unlinked entry also has a null function; stopping on that
    // would lose the entries after it.
    for (const LuaRegistration* entry = luaRegistrations(); entry->name; ++entry)
        if (entry->function) entry->function(L);
}

} // namespace tavik2d
