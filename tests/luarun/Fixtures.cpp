// The fixture list and the `luarun` table through which Lua tests load fixtures.
#include "tests/luarun/Fixtures.h"

#include "bridge/HandlerCalls.h"
#include "bridge/LuaStack.h"
#include "engine/app/Director.h"

#include <cstring>

namespace luarun {

namespace {

// Pairs each Lua name with an install and a close function; luarun.fixture(name) searches the
// pairs and installs the match into the calling state. A registry table records what that state
// has loaded, so installRunnerTable must run before a script asks for a fixture. Closing takes no
// state and covers every row, loaded or not, so a close function must also work when its install
// never ran.
struct Fixture {
    const char* name;
    void (*install)(lua_State* L);
    void (*close)();
};

// Add a fixture here: its name in Lua, how it registers itself, how it frees what it keeps.
const Fixture kFixtures[] = {
    {"tolua", installToluaFixture, closeToluaFixture},
    {"engine", installEngineFixture, closeEngineFixture},
    {"gl", installGLFixture, closeGLFixture},
    {"manual", installManualFixture, closeManualFixture},
    {"physics", installPhysicsFixture, closePhysicsFixture},
    {"ui", installUiFixture, closeUiFixture},
    {"network", installNetworkFixture, closeNetworkFixture},
    {"studio", installStudioFixture, closeStudioFixture},
    {"taviksonara", installSonaraFixture, closeSonaraFixture},
    {"experimental", installExperimentalFixture, closeExperimentalFixture},
    {"audioengine", installAudioEngineFixture, closeAudioEngineFixture},
    {"spine", installSpineFixture, closeSpineFixture},
    {"tavikbuilder", installBuilderFixture, closeBuilderFixture},
    {"3d", install3dFixture, close3dFixture},
    {"navmesh", installNavMeshFixture, closeNavMeshFixture},
    {"extension", installExtensionFixture, closeExtensionFixture},
    {"physics3d", installPhysics3DFixture, closePhysics3DFixture},
};

// Registry key of the table that maps a loaded fixture's name to true; each Lua state has its own.
constexpr const char* kLoadedKey = "luarun.fixtures";

int fixture(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    for (const Fixture& f : kFixtures) {
        if (std::strcmp(f.name, name) != 0) continue;
        lua_getfield(L, LUA_REGISTRYINDEX, kLoadedKey);   // [-1] loaded fixtures
        lua_getfield(L, -1, name);
        bool loaded = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (!loaded) {
            // The name is marked only after install returns, so an install that raises an error
            // can be tried again. Install must leave the stack balanced: the setfield below
            // expects the loaded table at -2.
            f.install(L);
            lua_pushboolean(L, 1);
            lua_setfield(L, -2, name);
        }
        lua_pop(L, 1);
        return 0;
    }
    return luaL_error(L, "unknown fixture '%s'", name);
}

} // namespace

void stepFrames(lua_State* L, lua_Integer count, float dt) {
    tavik2d::LuaStack* stack = tavik2d::currentLuaStack(L);
    // Without a LuaStack for this state there is no call depth to check, and the frames run.
    if (stack && stack->callDepth() > 0)
        luaL_error(L, "luarun: a frame stepped inside a handler the engine called, where the player never runs one");
    // A count of zero or less steps nothing.
    for (lua_Integer i = 0; i < count; ++i) tavik2d::Director::getInstance()->stepFrame(dt);
}

void installRunnerTable(lua_State* L) {
    lua_newtable(L);
    // A second call on the same state would put an empty table here, and fixtures would install
    // again.
    lua_setfield(L, LUA_REGISTRYINDEX, kLoadedKey);
    lua_newtable(L);                                      // [-1] luarun
    lua_pushcfunction(L, fixture);
    lua_setfield(L, -2, "fixture");
    lua_setglobal(L, "luarun");
}

void closeFixtures() {
    for (const Fixture& f : kFixtures) f.close();
}

} // namespace luarun
