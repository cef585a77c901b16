// The experimental audio module's set-up function.
#pragma once

struct lua_State;

// Registers tvexp.AudioProfile and tvexp.AudioEngine with their hand-written additions; returns 1.
int lua_tavik_audioengine_setup(lua_State* L);
