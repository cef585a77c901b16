// bridge_cost: the bridge's hot paths beside their floors, each run between callgrind client
// requests so that bench/bridge_cost.py can read the instructions of every region and print
// the ratios. Outside valgrind the requests do nothing and the program only checks its results.
//
// Every region is dumped under its own name. A line "measure NAME CALLS FLOOR LOOP LIMIT" on
// standard output tells the script how to read it: the instructions per call are
// (NAME - LOOP) / CALLS, with LOOP a region of the same shape without the measured work ("-" for
// none); FLOOR is the region read the same way that the result is divided by ("-": the result is
// an absolute count); LIMIT is the ratio (or count) the result must stay within.
#include "bridge/LuaEngine.h"
#include "bridge/ModuleSetUps.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "engine/2d/Node.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/events/Event.h"
#include "engine/events/Touch.h"

#include <lua.hpp>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace tavik2d;

constexpr int kCalls = 10000;
constexpr int kCreates = 20000;
constexpr int kFrames = 100;
constexpr int kCreatesPerFrame = 200;
constexpr int kFrameWarmUps = 3;
constexpr const char* kPlainType = "bench.Plain";

lua_State* L = nullptr;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bridge_cost: %s\n", what);
    std::exit(1);
}

// Runs `work` as the region `name`: its instructions are dumped on their own.
void region(const char* name, const std::function<void()>& work) {
    CALLGRIND_ZERO_STATS;
    work();
    CALLGRIND_DUMP_STATS_AT(name);
}

void measure(const char* name, int calls, const char* floor, const char* loop, const char* limit) {
    std::printf("measure %s %d %s %s %s\n", name, calls, floor, loop, limit);
}

// ---------------------------------------------------------------------------------------------
// The floors: what a hand-written C method on a plain userdata costs

// luaL_checkudata + luaL_checknumber + store + return self.
int plainSet(lua_State* L) {
    auto* value = static_cast<float*>(luaL_checkudata(L, 1, kPlainType));
    *value = static_cast<float>(luaL_checknumber(L, 2));
    lua_settop(L, 1);
    return 1;
}

int plainEmpty(lua_State*) { return 0; }

// The tight floor: the receiver's metatable compared with the one held as an upvalue, instead of
// luaL_checkudata's look-up of the type name (a string key in the registry) on every call.
int tightSet(lua_State* L) {
    auto* value = static_cast<float*>(lua_touserdata(L, 1));
    if (!value || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
        return luaL_typerror(L, 1, kPlainType);
    lua_pop(L, 1);
    *value = static_cast<float>(luaL_checknumber(L, 2));
    lua_settop(L, 1);
    return 1;
}

// [+1] a plain userdata whose metatable is its own method table.
void pushPlainObject() {
    *static_cast<float*>(lua_newuserdata(L, sizeof(float))) = 0;
    luaL_newmetatable(L, kPlainType);  // [-1] metatable, [-2] userdata
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, plainSet);
    lua_setfield(L, -2, "set");
    lua_pushcfunction(L, plainEmpty);
    lua_setfield(L, -2, "empty");
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, tightSet, 1);
    lua_setfield(L, -2, "tight");
    lua_setmetatable(L, -2);
}

// ---------------------------------------------------------------------------------------------
// Lua loops

// A Lua function (object, n) compiled from `body`, kept in the registry.
int compileLoop(const char* body) {
    const char* source = lua_pushfstring(L, "return function(obj, n) for i = 1, n do %s end end", body);
    if (luaL_loadstring(L, source) != 0) fail(lua_tostring(L, -1));
    lua_call(L, 0, 1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return ref;
}

// Calls the loop with the object held under objectRef (0: nil).
void runLoop(int loopRef, int objectRef, int n) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loopRef);
    if (objectRef) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, objectRef);
    } else {
        lua_pushnil(L);
    }
    lua_pushinteger(L, n);
    if (lua_pcall(L, 2, 0, 0) != 0) fail(lua_tostring(L, -1));
}

// The value of a Lua expression, kept in the registry.
int refOf(const char* expression) {
    lua_pushfstring(L, "return %s", expression);
    if (luaL_loadstring(L, lua_tostring(L, -1)) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        fail(lua_tostring(L, -1));
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return ref;
}

void run(const char* code) {
    if (luaL_dostring(L, code) != 0) fail(lua_tostring(L, -1));
}

// ---------------------------------------------------------------------------------------------
// Regions

void memberCalls() {
    pushPlainObject();
    const int plain = luaL_ref(L, LUA_REGISTRYINDEX);
    const int setLoop = compileLoop("obj:set(i)");
    const int emptyLoop = compileLoop("obj:empty()");
    const int tightLoop = compileLoop("obj:tight(i)");
    const int bareLoop = compileLoop("");
    const int setPositionX = compileLoop("obj:setPositionX(i)");
    const int getParent = compileLoop("obj:getParent()");

    // A scene of the four depths; the first child is kept pushed as the parent of a re-push.
    run("bench = { node = tv.Node:create(), sprite = tv.Sprite:create(),\n"
        "          button = tvui.Button:create(), list = tvui.ListView:create() }\n"
        "for _, n in pairs(bench) do n:retain() end\n"
        "bench.child = tv.Node:create() bench.child:retain() bench.node:addChild(bench.child)");
    struct Receiver {
        const char* region;
        const char* expression;
    };
    const Receiver receivers[] = {
        {"call.Node", "bench.node"},
        {"call.Sprite", "bench.sprite"},
        {"call.Button", "bench.button"},
        {"call.ListView", "bench.list"},
    };
    // Warm-up: every path runs once before it is measured.
    runLoop(setLoop, plain, 2);
    runLoop(emptyLoop, plain, 2);
    runLoop(tightLoop, plain, 2);
    for (const Receiver& r : receivers) runLoop(setPositionX, refOf(r.expression), 2);
    const int child = refOf("bench.child");
    runLoop(getParent, child, 2);

    region("loop", [&] { runLoop(bareLoop, plain, kCalls); });
    region("floor.set", [&] { runLoop(setLoop, plain, kCalls); });
    region("floor.empty", [&] { runLoop(emptyLoop, plain, kCalls); });
    region("floor.tight", [&] { runLoop(tightLoop, plain, kCalls); });
    for (const Receiver& r : receivers) {
        const int object = refOf(r.expression);
        region(r.region, [&] { runLoop(setPositionX, object, kCalls); });
        measure(r.region, kCalls, "floor.set", "loop", "1.25");
        // No limit yet against the tight floor; the aim is below 1.5.
        measure(r.region, kCalls, "floor.tight", "loop", "-");
    }
    region("repush", [&] { runLoop(getParent, child, kCalls); });
    measure("repush", kCalls, "floor.set", "loop", "1.5");
    measure("floor.empty", kCalls, "floor.set", "loop", "-");
    measure("floor.tight", kCalls, "floor.set", "loop", "-");

    lua_rawgeti(L, LUA_REGISTRYINDEX, refOf("bench.list:getPositionX()"));
    if (lua_tonumber(L, -1) != kCalls) fail("the stores did not happen");
    lua_pop(L, 1);
}

// tv.Node:create() with its first push, the autorelease pool's drain that destroys the node and
// releases its binding, and the collection of its box.
void createPushCollect() {
    const int create = compileLoop("obj:create()");
    const int bareLoop = compileLoop("");
    const int nodeClass = refOf("tv.Node");
    auto createAndCollect = [&](int loop) {
        {
            AutoreleasePool pool;
            runLoop(loop, nodeClass, kCreates);
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
    };
    createAndCollect(create);
    region("create.loop", [&] { createAndCollect(bareLoop); });
    region("create", [&] { createAndCollect(create); });
    measure("create", kCreates, "-", "create.loop", "5000");

    // As a game creates: a frame's nodes are released by the frame's own pool, and a full
    // collection follows every frame. Each frame takes the ids the frame before freed. The warm-up
    // frames bring the id tables from the batch's size to the size frames keep them at, so that
    // the bare frames traverse tables of the same size as the measured ones.
    auto frames = [&](int loop) {
        for (int frame = 0; frame < kFrames; ++frame) {
            {
                AutoreleasePool pool;
                runLoop(loop, nodeClass, kCreatesPerFrame);
            }
            lua_gc(L, LUA_GCCOLLECT, 0);
        }
    };
    for (int warmUp = 0; warmUp < kFrameWarmUps; ++warmUp) frames(create);
    region("create.frames.loop", [&] { frames(bareLoop); });
    region("create.frames", [&] { frames(create); });
    measure("create.frames", kFrames * kCreatesPerFrame, "-", "create.frames.loop", "5000");
}

// The engine calling a Lua handler, beside the same function called by a raw registry read and
// protected call with the same arguments, pushed the same way.
void handlerCalls() {
    LuaEngine* engine = LuaEngine::getInstance();
    run("bench.ticks = 0\n"
        "function bench.update(dt) bench.ticks = bench.ticks + 1 end\n"
        "function bench.touched(touch, event) bench.ticks = bench.ticks + 1 return true end");
    const int update = refOf("bench.update");
    const int touched = refOf("bench.touched");

    lua_rawgeti(L, LUA_REGISTRYINDEX, update);
    const int updateHandler = toluafix_store_function(L, -1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, touched);
    const int touchHandler = toluafix_store_function(L, -1);
    lua_pop(L, 2);

    Touch* touch = Touch::create();
    touch->retain();
    auto* event = new EventTouch();
    Node* listener = Node::create();
    listener->retain();
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, touchHandler,
                                                           ScriptHandlerKind::SingleTouchBegan);

    auto rawUpdate = [&] {
        for (int i = 0; i < kCalls; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, update);
            lua_pushnumber(L, 0.016);
            if (lua_pcall(L, 1, 1, 0) != 0) fail(lua_tostring(L, -1));
            lua_settop(L, 0);
        }
    };
    auto engineUpdate = [&] {
        for (int i = 0; i < kCalls; ++i) {
            SchedulePayload payload{updateHandler, 0.016f, nullptr};
            ScriptEventRecord record{ScriptEventKind::ScheduleTick, &payload};
            engine->deliverScriptEvent(&record);
        }
    };
    // The floor pushes the same arguments the same way: an engine object has no cheaper way into
    // Lua, and pushing one has a measure of its own (a re-push).
    auto rawTouch = [&] {
        for (int i = 0; i < kCalls; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, touched);
            pushEngineObject(L, "tv.Touch", touch);
            pushEngineObject(L, "tv.Event", static_cast<Event*>(event));
            if (lua_pcall(L, 2, 1, 0) != 0) fail(lua_tostring(L, -1));
            if (!lua_toboolean(L, -1)) fail("the touch was not claimed");
            lua_settop(L, 0);
        }
    };
    auto engineTouch = [&] {
        for (int i = 0; i < kCalls; ++i) {
            TouchEventData data{touch, event};
            ObjectEventPayload payload{listener, &data};
            if (engine->dispatchHandlerKind(static_cast<int>(ScriptHandlerKind::SingleTouchBegan),
                                            &payload) != 1)
                fail("the touch was not claimed");
        }
    };
    rawUpdate();
    engineUpdate();
    rawTouch();
    engineTouch();
    region("floor.update", rawUpdate);
    region("schedule", engineUpdate);
    measure("schedule", kCalls, "floor.update", "-", "1.3");
    region("floor.touch", rawTouch);
    region("touch", engineTouch);
    measure("touch", kCalls, "floor.touch", "-", "1.3");

    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(listener);
    listener->release();
    touch->release();
    event->release();
}

// A new state with every registration, and its close: the test runner's state. Then the same
// with the launch hook's module set-ups, which also compile the embedded socket modules.
void coldStart() {
    region("coldstart", [] {
        AutoreleasePool pool;
        LuaStack::create();
    });
    measure("coldstart", 1, "-", "-", "12000000");
    region("coldstart.player", [] {
        AutoreleasePool pool;
        LuaStack* stack = LuaStack::create();
        setUpScriptModules(stack->getState());
    });
    // The player's set-up compiles the ten socket-library texts that package.preload serves
    // (about 9 million instructions on top of the bare state's 12), so its limit is that much higher.
    measure("coldstart.player", 1, "-", "-", "22000000");
}

} // namespace

int main() {
    {
        AutoreleasePool pool;
        LuaEngine* engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getStack()->getState();
        setUpScriptModules(L);
        lua_settop(L, 0);
    }
    memberCalls();
    createPushCollect();
    handlerCalls();
    coldStart();
    ScriptEngineManager::destroyInstance();
    ScriptHandlerMgr::destroyInstance();
    return 0;
}
