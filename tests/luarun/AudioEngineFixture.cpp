// The "audioengine" fixture: runs the experimental audio module's set-up on the runner's state,
// as the player's module set-ups do, and gives tests luarun.audio:
//   frames(n, dt)   steps the director n frames of dt seconds (sounds advance and end)
//   setupGrowth     how much the set-up left on the stack
#include "tests/luarun/Fixtures.h"

#include "bindings/audioengine/AudioEngineModule.h"
#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"

namespace luarun {

namespace {

int frames(lua_State* L) {
    const int count = static_cast<int>(luaL_checkinteger(L, 1));
    stepFrames(L, count, static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

} // namespace

void installAudioEngineFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_audioengine_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.audio
    lua_pushcfunction(L, frames);
    lua_setfield(L, -2, "frames");
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "audio");
    lua_pop(L, 1);
}

// Sounds hold Lua handlers: they go before the state does.
void closeAudioEngineFixture() { tavik2d::experimental::AudioEngine::end(); }

} // namespace luarun
