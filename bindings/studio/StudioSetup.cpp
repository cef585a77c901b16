// The scene-editor module's set-up: its registrations in their fixed order.
#include "bindings/studio/StudioSetup.h"

#include "bridge/ModuleSetUps.h"

int lua_tavik_studio_setup(lua_State* L) {
    // The loader's registrations are weak references: skipped when its library is not linked in.
    return setUpModule(L, {lua_tavik_studio_register, lua_tavik_tsloader_register,
                           lua_tavik_studio_manual_register, lua_tavik_tsloader_manual_register,
                           lua_tavik_studio_CustomGUIReader_register});
}
