// The stack discipline check of hand-written bindings.
#include "bridge/StackCheck.h"

#include <gtest/gtest.h>

namespace {

// Checks the rule that a binding leaves on the Lua stack no more than its arguments and the
// results it reports. A table first feeds stack tops and result counts to the bare predicate. Two
// small bindings then run through the checking wrapper, one that breaks the rule and must end the
// process, and one that keeps it.
struct Case {
    const char* what;
    int entryTop, exitTop, results;
    bool balanced;
};

TEST(StackCheck, ABindingLeavesNothingBeyondItsResults) {
    // Balanced means results <= exitTop <= entryTop + results, with -1 standing for a yield. Entry
    // 1, exit 3 and one result fails, since 3 is more than 2.
    const Case cases[] = {
        {"pushes its one result", 2, 3, 1, true},
        {"returns its receiver without pushing", 1, 1, 1, true},
        {"cuts its arguments and pushes one result", 3, 2, 1, true},
        {"returns nothing with the arguments left", 2, 2, 0, true},
        {"yields", 1, 1, -1, true},
        {"leaves a value it does not return", 1, 3, 1, false},
        {"returns more results than the stack holds", 0, 1, 2, false},
        {"returns nothing after pushing", 1, 2, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(luastack::balanced(c.entryTop, c.exitTop, c.results), c.balanced) << c.what;
}

// Starts from an empty stack and leaves two values while reporting one.
int leavesAnExtraValue(lua_State* L) {
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    return 1;
}

int pushesOne(lua_State* L) {
    lua_pushnumber(L, 7);
    return 1;
}

TEST(StackCheck, AnUnbalancedBindingStopsTheTestRunWithItsName) {
#if SIM_STACK_CHECKS
    // Runs the dying statement in a newly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            lua_State* L = luaL_newstate();
            lua_pushcfunction(L, LUA_CHECKED(leavesAnExtraValue));
            lua_call(L, 0, 1);
        },
        "unbalanced Lua stack in .*leavesAnExtraValue.*returned 1 results, left 2 values");
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, LUA_CHECKED(pushesOne));
    lua_call(L, 0, 1);
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    lua_close(L);
#else
    GTEST_SKIP() << "stack checks are compiled into test builds only";
#endif
}

} // namespace
