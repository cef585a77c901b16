// The stack discipline of hand-written bindings, checked in test builds and compiled out otherwise.
//
// A binding registered as LUA_CHECKED(fn) declares its results by what it returns: on its way out
// the stack must hold at least that many values and nothing beyond them that the binding pushed
// (its top no higher than where it started plus its results). A binding that breaks this aborts
// the test run with its name. A negative return (a yield) and an error raised through the binding
// are not checked.
#pragma once

#include "bridge/StackCheckConfig.h"

#include <lua.hpp>

namespace luastack {

// Whether a binding that started at entryTop and returned `results` with the stack at exitTop
// kept the discipline above.
constexpr bool balanced(int entryTop, int exitTop, int results) {
    return results < 0 || (exitTop >= results && exitTop <= entryTop + results);
}

// Reports the binding (its checked wrapper's signature names it) and aborts.
[[noreturn]] void unbalanced(const char* binding, int entryTop, int exitTop, int results);

template <lua_CFunction F>
int checked(lua_State* L) {
    const int entryTop = lua_gettop(L);
    const int results = F(L);
    const int exitTop = lua_gettop(L);
    if (!balanced(entryTop, exitTop, results)) unbalanced(__PRETTY_FUNCTION__, entryTop, exitTop, results);
    return results;
}

} // namespace luastack

#if SIM_STACK_CHECKS
#define LUA_CHECKED(fn) (&::luastack::checked<fn>)
#else
#define LUA_CHECKED(fn) (fn)
#endif
