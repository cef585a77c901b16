// The debugger's Lua text, joined from its modules at build time.
#pragma once

#include <cstddef>

extern const char debugger_lua_text[];
extern const std::size_t debugger_lua_text_size;  // without the terminating NUL
