// The cold start of the player's Lua side: a new state with every linked registration, then the
// module set-ups, as the launch hook makes it before the entry script runs.
#include "bridge/LuaRegistrations.h"
#include "bridge/LuaStack.h"
#include "engine/base/AutoreleasePool.h"
#include "bridge/ModuleSetUps.h"

#include <benchmark/benchmark.h>

namespace {

void LuaColdStart(benchmark::State& state) {
    int registrations = 0;
    for (const tavik2d::LuaRegistration* entry = tavik2d::luaRegistrations(); entry->name; ++entry)
        registrations += entry->function != nullptr;
    int setUps = 0;
    for (const ScriptModuleSetUp* entry = scriptModuleSetUps(); entry->name; ++entry) setUps += entry->function != nullptr;
    for (auto _ : state) {
        tavik2d::AutoreleasePool pool;
        tavik2d::LuaStack* stack = tavik2d::LuaStack::create();  // state, libraries, registrations
        setUpScriptModules(stack->getState());
        benchmark::DoNotOptimize(stack->getState());
    }  // the pool releases the stack, which closes the state
    state.counters["registrations"] = registrations;
    state.counters["setUps"] = setUps;
}
BENCHMARK(LuaColdStart)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
