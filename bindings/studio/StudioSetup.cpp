// The scene-editor module's set-up: its registrations in their fixed order.
#include "bindings/studio/StudioSetup.h"

#include <lua.hpp>

int lua_tavik_studio_setup(lua_State* L) {
    lua_getglobal(L, "_G");  // [-1] _G
    if (lua_istable(L, -1)) {
        lua_tavik_studio_register(L);
        if (lua_tavik_tsloader_register) lua_tavik_tsloader_register(L);
        lua_tavik_studio_manual_register(L);
        if (lua_tavik_tsloader_manual_register) lua_tavik_tsloader_manual_register(L);
        lua_tavik_studio_CustomGUIReader_register(L);
    }
    lua_pop(L, 1);
    return 1;
}
