// The script loader of `require` and the loading of zip archives of scripts.
#pragma once

#include <lua.hpp>

#include <string>

namespace tavik2d {

// A package.loaders entry: finds "<entry prefix><module path>.luac" or ".lua" for each entry of
// package.path through the file utilities, and returns the compiled chunk (or the compile
// error message); returns nothing when no file matches.
int luaModuleLoader(lua_State* L);

// The file that luaModuleLoader loads for the module name (as require is given it: "src.game",
// or "src/game.lua"), along package.path as it stands; empty when none is there.
std::string findModuleFile(lua_State* L, const std::string& module);

// Takes a zip archive's path from the top of the stack, empties the stack, compiles every entry
// of the archive into package.preload and leaves one boolean: whether the archive opened.
int loadChunksFromZipWorker(lua_State* L);

} // namespace tavik2d
