// Test fixtures that a Lua test loads on demand with luarun.fixture(name).
#pragma once

#include <lua.hpp>

namespace luarun {

// Installs the global table `luarun`; luarun.fixture(name) installs a fixture once per state and
// raises "unknown fixture '<name>'" for a name it does not know.
void installRunnerTable(lua_State* L);

// Frees what fixtures keep outside Lua (objects the "engine" owns); call after lua_close.
void closeFixtures();

// Steps the director count frames of dt seconds, as the player's main loop does. Raises a Lua
// error when a handler the engine called (a listener, a call-func, a ray-cast or query callback)
// asks for it: the player never runs a frame inside one, and a frame there may free what the
// engine is walking (a scene replaced in a ray cast's callback takes its world along).
void stepFrames(lua_State* L, lua_Integer count, float dt);

// The fixtures (one file each).
void installToluaFixture(lua_State* L);
void closeToluaFixture();
void installEngineFixture(lua_State* L);
void closeEngineFixture();
void installGLFixture(lua_State* L);
void closeGLFixture();
void installManualFixture(lua_State* L);
void closeManualFixture();
void installPhysicsFixture(lua_State* L);
void closePhysicsFixture();
void installUiFixture(lua_State* L);
void closeUiFixture();
void installNetworkFixture(lua_State* L);
void closeNetworkFixture();
void installStudioFixture(lua_State* L);
void closeStudioFixture();
void installSonaraFixture(lua_State* L);
void closeSonaraFixture();
void installExperimentalFixture(lua_State* L);
void closeExperimentalFixture();
void installAudioEngineFixture(lua_State* L);
void closeAudioEngineFixture();
void installSpineFixture(lua_State* L);
void closeSpineFixture();
void installBuilderFixture(lua_State* L);
void closeBuilderFixture();
void install3dFixture(lua_State* L);
void close3dFixture();
void installNavMeshFixture(lua_State* L);
void closeNavMeshFixture();
void installExtensionFixture(lua_State* L);
void closeExtensionFixture();
void installPhysics3DFixture(lua_State* L);
void closePhysics3DFixture();

} // namespace luarun
