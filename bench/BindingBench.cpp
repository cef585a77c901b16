// The cost of a generated binding against a minimal checked C setter, and of pushing an object
// that Lua already holds.
#include "bindings/core/GeneratedBindings.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Node.h"
#include "engine/base/AutoreleasePool.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> cppAllocations{0};
long luaAllocations = 0;

void* countingAlloc(void*, void* block, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    if (newSize > oldSize) ++luaAllocations;
    return std::realloc(block, newSize);
}

// The same store as tv.Node:setPositionX with the least checking a sound binding can do: a live
// object in argument 1.
int bareSetPositionX(lua_State* L) {
    auto* node = static_cast<tavik2d::Node*>(tolua_tousertype(L, 1, nullptr));
    if (!node) return luaL_error(L, "no node");
    node->setPositionX(static_cast<float>(lua_tonumber(L, 2)));
    lua_settop(L, 1);
    return 1;
}

struct State {
    State() {
        L = lua_newstate(countingAlloc, nullptr);
        luaL_openlibs(L);
        toluafix_create_tables(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_tavik_register(L);
        lua_pop(L, 1);
        luaL_getmetatable(L, "tv.Node");  // [-1] class metatable: found the way the binding is
        tolua_function(L, "bareSetPositionX", bareSetPositionX);
        lua_pop(L, 1);
        node = tavik2d::Node::create();
        node->retain();
        pushEngineObject(L, "tv.Node", node);
        lua_setglobal(L, "node");
    }
    ~State() {
        lua_close(L);
        node->release();
    }
    // A Lua function running `calls` calls of the named method on the node.
    void loop(const char* method) {
        lua_pushfstring(L, "local node = node; return function(n) for i = 1, n do node:%s(i) end end",
                        method);
        luaL_loadstring(L, lua_tostring(L, -1));
        lua_call(L, 0, 1);
        lua_setglobal(L, "loop");
        lua_pop(L, 1);
    }
    void run(int calls) {
        lua_getglobal(L, "loop");
        lua_pushinteger(L, calls);
        lua_call(L, 1, 0);
    }
    lua_State* L;
    tavik2d::Node* node;
};

constexpr int kCalls = 1000;

void callFromLua(benchmark::State& bench, const char* method) {
    State s;
    s.loop(method);
    const long luaBefore = luaAllocations;
    for (auto _ : bench) s.run(kCalls);
    bench.SetItemsProcessed(bench.iterations() * kCalls);
    bench.counters["lua_allocs_per_call"] = static_cast<double>(luaAllocations - luaBefore) /
                                            static_cast<double>(bench.iterations() * kCalls);
    if (s.node->getPositionX() != kCalls) bench.SkipWithError("the store did not happen");
}

void BoundSetPositionX(benchmark::State& bench) { callFromLua(bench, "setPositionX"); }
void BareSetPositionX(benchmark::State& bench) { callFromLua(bench, "bareSetPositionX"); }

void RepushKnownObject(benchmark::State& bench) {
    State s;
    const long luaBefore = luaAllocations;
    const long cppBefore = cppAllocations;
    for (auto _ : bench) {
        pushEngineObject(s.L, "tv.Node", s.node);
        lua_pop(s.L, 1);
    }
    bench.counters["lua_allocs_per_push"] =
        static_cast<double>(luaAllocations - luaBefore) / static_cast<double>(bench.iterations());
    bench.counters["cpp_allocs_per_push"] =
        static_cast<double>(cppAllocations - cppBefore) / static_cast<double>(bench.iterations());
}

BENCHMARK(BoundSetPositionX);
BENCHMARK(BareSetPositionX);
BENCHMARK(RepushKnownObject);

} // namespace

// Counts every C++ allocation of the process; the pair below replaces the global new and delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    ++cppAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
