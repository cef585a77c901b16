// The simple audio module's set-up function.
#pragma once

struct lua_State;

// Registers tv.SimpleAudioEngine into the globals' tv table; returns 1.
int lua_tavik_taviksonara_setup(lua_State* L);
