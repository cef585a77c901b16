// luarun: runs each Lua file named on the command line, in order, in one Lua state made like the
// player's. The first error is printed with its traceback and ends the run with exit code 1.
#include "tests/luarun/Fixtures.h"
#include "tests/luarun/PlayerState.h"

#include <cstdio>

namespace {

// Error handler: [1] error value -> [-1] its text with a traceback.
int traceback(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        if (!luaL_callmeta(L, 1, "__tostring") || !lua_isstring(L, -1))
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {                         // no traceback available: the message
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

int runFile(lua_State* L, const char* path) {
    lua_pushcfunction(L, traceback);
    int handler = lua_gettop(L);
    int status = luaL_loadfile(L, path);
    if (status == 0) status = lua_pcall(L, 0, 0, handler);
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        std::fprintf(stderr, "%s\n", message ? message : "(error without a message)");
    }
    lua_settop(L, 0);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: luarun file.lua...\n");
        return 2;
    }
    lua_State* L = luarun::createPlayerState();
    luarun::installRunnerTable(L);
    int status = 0;
    for (int i = 1; i < argc && status == 0; ++i) status = runFile(L, argv[i]);
    luarun::closePlayerState();
    luarun::closeFixtures();
    return status == 0 ? 0 : 1;
}
