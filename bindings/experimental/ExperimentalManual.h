// The experimental tile-map module's hand-written registration.
#pragma once

struct lua_State;

// Adds getTileGIDAt to tvexp.TMXLayer when that class is registered; returns 0.
int lua_tavik_experimental_manual_register(lua_State* L);
