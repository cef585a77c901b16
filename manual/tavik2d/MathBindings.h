// The registrations of the math globals and of tv.utils.
#pragma once

#include <lua.hpp>

// Stores the ten mat4_*/vec3_cross functions in the globals; 0, at once for a null state.
int lua_tavik_math_register(lua_State* L);

// Creates tv.utils with "captureScreen" and "findChildren"; 0, at once for a null state.
int lua_tavik_utils_register(lua_State* L);

// tv.utils:captureScreen belongs with the one-shot callbacks, which define it; until they do the
// reference stays null and tv.utils holds findChildren only.
int lua_tavik_utils_captureScreen(lua_State* L) __attribute__((weak));
