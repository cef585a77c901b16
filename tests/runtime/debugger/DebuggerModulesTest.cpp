// Runs the Lua tests of the debugger's helper modules (modules.lua) in a debuggee state.
#include "tests/runtime/debugger/DebuggerTestHost.h"

#include <gtest/gtest.h>

namespace {

TEST(DebuggerModules, HelperModulesPassTheirLuaTests) {
    lua_State* L = dbgtest::newDebuggeeState();
    lua_pushstring(L, DEBUGGER_TEST_DIR "/fixtures");
    lua_setglobal(L, "FIXTURES");
    EXPECT_EQ(dbgtest::runFile(L, DEBUGGER_TEST_DIR "/modules.lua"), "");
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
}

} // namespace
