// The simple audio module's set-up, the first entry of the application's module set-ups.
#include "bindings/taviksonara/SonaraModule.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/taviksonara/GeneratedBindings.h"

#include <lua.hpp>

int lua_tavik_taviksonara_setup(lua_State* L) {
    return setUpModule(L, {lua_tavik_taviksonara_register});
}
