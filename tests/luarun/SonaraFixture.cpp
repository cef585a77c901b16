// The "taviksonara" fixture: runs the simple audio module's set-up on the runner's state, as the
// player's module set-ups do, and gives tests luarun.sonara:
//   effect(id) -> {filePath, loop, pitch, pan, gain, paused} or nil: what the engine holds
//   music() -> track path, looping: the background track the engine holds
//   setupGrowth   how much the set-up left on the stack
#include "tests/luarun/Fixtures.h"

#include "bindings/taviksonara/SonaraModule.h"
#include "engine/audio/SimpleAudioEngine.h"

namespace luarun {

namespace {

using TavikSonara::SimpleAudioEngine;

int effect(lua_State* L) {
    const auto id = static_cast<unsigned int>(luaL_checknumber(L, 1));
    const SimpleAudioEngine::Effect* e = SimpleAudioEngine::getInstance()->effect(id);
    if (!e) return 0;
    lua_newtable(L);  // [-1] the effect
    lua_pushstring(L, e->filePath.c_str());
    lua_setfield(L, -2, "filePath");
    lua_pushboolean(L, e->loop);
    lua_setfield(L, -2, "loop");
    lua_pushnumber(L, e->pitch);
    lua_setfield(L, -2, "pitch");
    lua_pushnumber(L, e->pan);
    lua_setfield(L, -2, "pan");
    lua_pushnumber(L, e->gain);
    lua_setfield(L, -2, "gain");
    lua_pushboolean(L, e->paused);
    lua_setfield(L, -2, "paused");
    return 1;
}

int music(lua_State* L) {
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    lua_pushstring(L, engine->backgroundMusic().c_str());
    lua_pushboolean(L, engine->isBackgroundMusicLooping());
    return 2;
}

} // namespace

void installSonaraFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_taviksonara_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.sonara
    lua_pushcfunction(L, effect);
    lua_setfield(L, -2, "effect");
    lua_pushcfunction(L, music);
    lua_setfield(L, -2, "music");
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "sonara");
    lua_pop(L, 1);
}

void closeSonaraFixture() { SimpleAudioEngine::end(); }

} // namespace luarun
