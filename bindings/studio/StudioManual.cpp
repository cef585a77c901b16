// The scene-editor module's hand-written methods: the ones that take Lua functions.
#include "bindings/studio/StudioSetup.h"

#include <lua.hpp>

int lua_tavik_studio_manual_register(lua_State* L) {
    (void)L;
    return 0;
}
