// luarun: runs each Lua file named on the command line, in order, in one Lua state. The first
// error is printed with its traceback and ends the run with exit code 1.
#include <lua.hpp>

#include <cstdio>

namespace {

int traceback(lua_State* L) {
    // [-1] error message -> [-1] message with traceback
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: luarun file.lua...\n");
        return 2;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    int status = 0;
    for (int i = 1; i < argc && status == 0; ++i) {
        lua_pushcfunction(L, traceback);
        int handler = lua_gettop(L);
        status = luaL_loadfile(L, argv[i]);
        if (status == 0) status = lua_pcall(L, 0, 0, handler);
        if (status != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        }
        lua_settop(L, 0);
    }
    lua_close(L);
    return status == 0 ? 0 : 1;
}
