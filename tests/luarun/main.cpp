// luarun: runs each Lua file named on the command line, in order, in one Lua state made like the
// player's. The first error is printed with its traceback and ends the run with exit code 1; so
// does a script error that the engine logged (a handler or callback that raised, whether or not a
// "__G__TRACKBACK__" of the file's took it) and that the file did not take with
// luarun.scriptErrors().
#include "tests/luarun/Fixtures.h"
#include "tests/luarun/PlayerState.h"

#include "bridge/LuaStack.h"
#include "engine/base/Log.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kScriptError = "[LUA ERROR] ";

// The script errors logged and not yet taken by the test.
std::vector<std::string> loggedErrors;

void logLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (line.compare(0, std::strlen(kScriptError), kScriptError) == 0)
        loggedErrors.push_back(line.substr(std::strlen(kScriptError)));
}

// luarun.scriptErrors() -> the messages of the script errors logged since the last call, oldest
// first, which it forgets: a test that provokes them reads them, any other fails the file.
int scriptErrors(lua_State* L) {
    lua_createtable(L, static_cast<int>(loggedErrors.size()), 0);  // [-1] messages
    for (size_t i = 0; i < loggedErrors.size(); ++i) {
        lua_pushlstring(L, loggedErrors[i].data(), loggedErrors[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    loggedErrors.clear();
    return 1;
}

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
    } else if (!loggedErrors.empty()) {
        std::fprintf(stderr, "%s: %zu script error(s) logged that the test did not expect, the first: %s\n", path,
                     loggedErrors.size(), loggedErrors.front().c_str());
        status = 1;
    }
    loggedErrors.clear();
    lua_settop(L, 0);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: luarun file.lua...\n");
        return 2;
    }
    tavik2d::setLogSink(logLine);
    tavik2d::LuaStack::logHandledErrors(true);
    lua_State* L = luarun::createPlayerState();
    luarun::installRunnerTable(L);
    lua_getglobal(L, "luarun");                           // [-1] luarun
    lua_pushcfunction(L, scriptErrors);
    lua_setfield(L, -2, "scriptErrors");
    lua_pop(L, 1);                                        // (balanced)
    int status = 0;
    for (int i = 1; i < argc && status == 0; ++i) status = runFile(L, argv[i]);
    luarun::closePlayerState();
    luarun::closeFixtures();
    tavik2d::setLogSink(nullptr);
    return status == 0 ? 0 : 1;
}
