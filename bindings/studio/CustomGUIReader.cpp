// tvs.CustomGUIReader: widget classes that scripts define for the GUI reader.
#include "bindings/studio/StudioSetup.h"

#include <lua.hpp>

int lua_tavik_studio_CustomGUIReader_register(lua_State* L) {
    (void)L;
    return 1;
}
