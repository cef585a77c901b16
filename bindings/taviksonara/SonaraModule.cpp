// The simple audio module's set-up, the first entry of the application's module set-ups.
#include "bindings/taviksonara/SonaraModule.h"

#include "bindings/taviksonara/GeneratedBindings.h"

#include <lua.hpp>

int lua_tavik_taviksonara_setup(lua_State* L) {
    lua_getglobal(L, "_G");  // [-1] the globals table, the module's parent
    if (lua_istable(L, -1)) lua_tavik_taviksonara_register(L);
    lua_pop(L, 1);
    return 1;
}
