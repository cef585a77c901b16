// The script engine and the handler registry end to end: scripts register handlers, the engine
// sends events, handlers run with their arguments, and destroyed objects take their handlers along.
#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/actions/MenuItem.h"
#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/events/Touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavik2d {
namespace {

// The few Lua types these tests push objects as; the core module is not linked into this test.
void registerTestTypes(lua_State* L) {
    // The first column is the bare name inside the "tv" table, which the loops prefix with "tv.";
    // the second is the base class, already written in full. So {"Layer", "tv.Node"} declares
    // tv.Layer with the base tv.Node.
    static const char* const types[][2] = {
        {"Ref", ""}, {"Node", "tv.Ref"}, {"Layer", "tv.Node"}, {"MenuItem", "tv.Node"}, {"Touch", "tv.Ref"},
        {"Event", "tv.Ref"}, {"TableView", "tv.Node"}, {"TableViewCell", "tv.Node"},
    };
    tolua_open(L);
    // Every metatable is made in this first pass, so that the second pass can link a class to its
    // base whatever the order of the rows.
    for (const auto& type : types) tolua_usertype(L, (std::string("tv.") + type[0]).c_str());
    // tolua_module and tolua_beginmodule work on the table on top of the stack, so the globals
    // table has to be there before "tv" is created and opened.
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // [-1] globals
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");           // [-1] tv
    for (const auto& type : types)
        tolua_cclass(L, type[0], (std::string("tv.") + type[0]).c_str(), type[1], nullptr);
    tolua_endmodule(L);
    // tolua_endmodule has taken "tv" off, so this pop removes the globals table and leaves the
    // stack as it was found.
    lua_pop(L, 1);
}

// Gives each test its own engine, Lua state and autorelease pool. The stack and L pointers are
// borrowed from the engine and are dead once TearDown has destroyed it.
class LuaEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // This inner pool hides the member of the same name. It drains at the closing brace
            // whatever the engine's creation autoreleased, before the test's own objects exist;
            // the engine is used after that, so it must not depend on this pool.
            AutoreleasePool pool;
            engine = LuaEngine::getInstance();
        }
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getStack();
        L = stack->getState();
        registerTestTypes(L);
        // Initialisation may leave values behind, and many tests end by expecting a stack height
        // of 0, so they have to start from an empty stack.
        stack->clearStack();
        // Handlers report through the globals `events` and `caught`. The traceback function also
        // returns its message, and while it is installed a script error shows up in `caught`
        // rather than in the log.
        run("events = {} caught = {} __G__TRACKBACK__ = function(msg) caught[#caught + 1] = tostring(msg) return msg end");
    }

    void TearDown() override {
        // The test's objects go first, while the engine and the registry still exist, because a
        // destroyed object has its handlers and its Lua binding removed through them.
        pool.clear();
        ScriptEngineManager::destroyInstance();  // deletes the engine, which releases the stack
        ScriptHandlerMgr::destroyInstance();
        EXPECT_EQ(ScriptEngineManager::currentScriptEngine(), nullptr);
    }

    // Runs setup code or Lua asserts and then empties the whole stack, so a test cannot keep a
    // value on the stack across this call. A failed ASSERT here leaves only this function; the
    // test itself goes on.
    void run(const std::string& code) {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    // Evaluates a Lua expression to text.
    std::string eval(const std::string& expression) {
        // The height is restored rather than set to 0, so an expression can be evaluated while a
        // test has values on the stack. Wrapping it in tostring turns nil and booleans into text
        // as well.
        const int top = lua_gettop(L);
        EXPECT_EQ(luaL_dostring(L, ("return tostring(" + expression + ")").c_str()), 0) << lua_tostring(L, -1);
        std::string value = lua_tostring(L, -1);
        lua_settop(L, top);
        return value;
    }

    // Makes the object a Lua global under the type name.
    void setGlobal(const char* name, Ref* object, const char* type) {
        // The type name only chooses the Lua class: the table view test pushes a plain Node as
        // tv.TableView. The push and lua_setglobal cancel out, so the stack height does not
        // change.
        stack->putObject(object, type);
        lua_setglobal(L, name);
    }

    // Tells whether the reference table still holds a function for the id. Something is pushed in
    // either case, a non-function when the id is free, so the pop is unconditional.
    bool functionStored(int handlerId) {
        toluafix_push_function(L, handlerId);
        const bool stored = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return stored;
    }

    // Constructed with the fixture, before SetUp runs, so objects that a test makes with create()
    // live until TearDown clears it, or until the test does so itself.
    AutoreleasePool pool;
    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

// Follows one node through its life with a handler for kind 0. Each engine callback must reach Lua
// as a single event name, in the order of the calls.
TEST_F(LuaEngineTest, NodeHandlerRegisteredFromLuaReceivesLifecycleEvents) {
    Node* node = Node::create();
    setGlobal("node", node, "tv.Node");
    run(R"(kindBack = ScriptHandlerMgr:getInstance():registerScriptHandler(node, function(event)
               events[#events + 1] = event
           end, 0))");
    EXPECT_EQ(eval("kindBack"), "0");

    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    node->cleanup();
    EXPECT_EQ(eval("table.concat(events, ',')"), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup");
    EXPECT_EQ(lua_gettop(L), 0);

    // The same event sent by hand, with an action number that has no event name. The handler stays
    // registered, so the result 0 and the unchanged count of 5 show that the engine drops the
    // event before the call.
    int action = 5;
    ObjectEventPayload payload{node, &action};
    ScriptEventRecord record{ScriptEventKind::NodeLifecycle, &payload};
    EXPECT_EQ(engine->deliverScriptEvent(&record), 0);
    EXPECT_EQ(eval("#events"), "5") << "an unknown node action calls nothing";
}

TEST_F(LuaEngineTest, RegisteringTheSameKindAgainReplacesAndReleasesTheOldFunction) {
    Layer* layer = Layer::create();
    setGlobal("layer", layer, "tv.Layer");
    run("mgr = ScriptHandlerMgr:getInstance() mgr:registerScriptHandler(layer, function() events[#events + 1] = 'old' end, 0)");
    // The old id has to be read now, since after the replacement the registry no longer leads to
    // it.
    const int oldId = ScriptHandlerMgr::getInstance()->findScriptHandler(layer, ScriptHandlerKind::NodeLifecycle);
    // A pair of another kind is put in between so that the move can be seen: the list goes from [0
    // old] to [0 old, 5] and then to [5, 0 new].
    run("mgr:registerScriptHandler(layer, function(_, e) end, 5)");
    run("mgr:registerScriptHandler(layer, function() events[#events + 1] = 'new' end, 0)");
    EXPECT_FALSE(functionStored(oldId));
    const auto* pairs = ScriptHandlerMgr::getInstance()->handlersOf(layer);
    ASSERT_NE(pairs, nullptr);
    ASSERT_EQ(pairs->size(), 2u);
    EXPECT_EQ((*pairs)[1].first, ScriptHandlerKind::NodeLifecycle) << "the replacement moves to the end";

    layer->onEnter();
    EXPECT_EQ(eval("table.concat(events, ',')"), "new");

    // After removal the lookup gives 0, the value for no handler, and onExit finds nothing to
    // call, so `events` keeps its single entry.
    run("mgr:unregisterScriptHandler(layer, 0)");
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->findScriptHandler(layer, ScriptHandlerKind::NodeLifecycle), 0);
    layer->onExit();
    EXPECT_EQ(eval("#events"), "1");
}

TEST_F(LuaEngineTest, ScriptHandlerMgrClassRaisesTheToluaErrors) {
    Node* node = Node::create();
    setGlobal("node", node, "tv.Node");
    struct Case { const char* call; const char* message; };
    // The calls use a colon, so the object before it is argument #1 and the first written argument
    // is #2. That is why getInstance(1) complains about argument #2, and a missing kind is
    // reported as #4.
    const Case cases[] = {
        {"ScriptHandlerMgr:getInstance(1)",
         "error in function 'getInstance'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"ScriptHandlerMgr:getInstance():registerScriptHandler(node, 'f', 0)",
         "error in function 'registerScriptHandler'.\n     argument #3 is 'string'; '[not function]' expected.\n"},
        {"ScriptHandlerMgr:getInstance():registerScriptHandler(node, print)",
         "error in function 'registerScriptHandler'.\n     argument #4 is '[no object]'; 'number' expected.\n"},
        {"ScriptHandlerMgr:getInstance():unregisterScriptHandler({}, 0)",
         "error in function 'unregisterScriptHandler'.\n     argument #2 is 'table'; 'tv.Ref' expected.\n"},
        {"ScriptHandlerMgr:getInstance():removeObjectAllHandlers(node, 1)",
         "error in function 'removeObjectAllHandlers'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
    };
    for (const Case& c : cases) {
        // The code is only compiled here, so that a syntax error in a row is told apart from the
        // error the binding raises under lua_pcall.
        ASSERT_EQ(luaL_loadstring(L, c.call), 0);
        EXPECT_NE(lua_pcall(L, 0, 0, 0), 0) << c.call;
        // The message follows the calling script's position.
        const std::string message = lua_tostring(L, -1);
        // Lua shortens a long chunk name in its messages, so only the opening of the call is
        // compared. Its first 20 characters, "ScriptHandlerMgr:get", are the same in all rows.
        const std::string position = std::string("[string \"") + std::string(c.call).substr(0, 20);
        EXPECT_EQ(message.substr(0, position.size()), position) << message;
        // The mark "]:1: " is 5 characters long, so adding 5 to its position gives the start of
        // the binding's own text, which must match to the last character.
        EXPECT_EQ(message.substr(message.find("]:1: ") + 5), c.message) << c.call;
        lua_settop(L, 0);
    }
    // No row above got as far as registering a handler, so this also covers removal from an object
    // that has none. The call's first result prints as the node itself does.
    EXPECT_EQ(eval("ScriptHandlerMgr:getInstance():removeObjectAllHandlers(node)"), eval("node"));
    // The kind comes back as the number that was passed, 3.9, not cut to an integer.
    EXPECT_EQ(eval("ScriptHandlerMgr:getInstance():unregisterScriptHandler(node, 3.9)"), "3.9");
}

// One control event can stand for several actions at once, so a single delivery may run several
// handlers, each with the sender and the whole mask.
TEST_F(LuaEngineTest, ControlEventCallsTheHandlerOfEverySetBit) {
    Node* control = Node::create();
    setGlobal("control", control, "tv.Node");
    run(R"(local mgr = ScriptHandlerMgr:getInstance()
           for _, kind in ipairs({7, 13, 16}) do
             mgr:registerScriptHandler(control, function(sender, mask)
               events[#events + 1] = kind .. ':' .. tostring(rawequal(sender, control)) .. ':' .. mask
               return kind
             end, kind)
           end)");
    // A bit's handler kind is 7 plus its number: bit 0 gives 7 and bit 6 gives 13. Bit 9 would
    // give 16, and a handler is registered there to show that it stays silent. The mask is 1 + 64
    // + 512 = 577.
    int mask = 0x41 | 0x200;  // bits 0 and 6, and bit 9 which no handler kind serves
    ObjectEventPayload payload{control, &mask};
    ScriptEventRecord record{ScriptEventKind::ControlAction, &payload};
    EXPECT_EQ(engine->deliverScriptEvent(&record), 13) << "the result of the last call";
    EXPECT_EQ(eval("table.concat(events, ',')"), "7:true:577,13:true:577");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, TwoTouchLayerEventPassesCoordinatesAndIdsInOneTable) {
    Layer* layer = Layer::create();
    setGlobal("layer", layer, "tv.Layer");
    run(R"(ScriptHandlerMgr:getInstance():registerScriptHandler(layer, function(phase, a, b)
             events[#events + 1] = { phase, a, b }
           end, 4))");
    Touch* first = Touch::create();
    Touch* second = Touch::create();
    first->setTouchInfo(3, 10, 20);
    second->setTouchInfo(8, 30, 40);
    // The expected coordinates come from the same conversion the engine is expected to use, so the
    // test does not depend on the size of the view.
    const Vec2 gl1 = Director::getInstance()->convertToGL(first->getLocationInView());
    const Vec2 gl2 = Director::getInstance()->convertToGL(second->getLocationInView());
    // The floats widen to Lua numbers without loss, so the script below can compare them with ==
    // and needs no tolerance.
    lua_pushnumber(L, gl1.x), lua_setglobal(L, "x1");
    lua_pushnumber(L, gl1.y), lua_setglobal(L, "y1");
    lua_pushnumber(L, gl2.x), lua_setglobal(L, "x2");
    lua_pushnumber(L, gl2.y), lua_setglobal(L, "y2");

    std::vector<Touch*> touches{first, second};
    // Phase 1 arrives in Lua as 'moved', and phase 2 further down as 'ended'. The table holds x, y
    // and id for each touch in turn, so two touches give 6 entries, with the ids 3 and 8 at
    // positions 3 and 6.
    TouchesPayload payload{1, layer, &touches};
    ScriptEventRecord record{ScriptEventKind::LayerTouches, &payload};
    engine->deliverScriptEvent(&record);
    run(R"(local e = events[1]
           assert(e[1] == 'moved' and e[3] == nil, tostring(e[1]))
           local p = e[2]
           assert(#p == 6, #p)
           assert(p[1] == x1 and p[2] == y1 and p[3] == 3 and p[4] == x2 and p[5] == y2 and p[6] == 8,
                  table.concat(p, ',')))");

    // A single touch goes to the same handler of kind 4, but its x and y come as separate
    // arguments, without a table and without the id.
    TouchPayload single{2, layer, first};
    ScriptEventRecord singleRecord{ScriptEventKind::LayerTouch, &single};
    engine->deliverScriptEvent(&singleRecord);
    run("local e = events[2] assert(e[1] == 'ended' and e[2] == x1 and e[3] == y1)");
    // The record points at this payload, so changing the field is enough to send it again. Phase 4
    // has no event name: the handler is not called and the result is 0.
    single.phase = 4;
    EXPECT_EQ(engine->deliverScriptEvent(&singleRecord), 0);
    EXPECT_EQ(eval("#events"), "2");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, OtherScriptEventsPassTheirArguments) {
    Layer* layer = Layer::create();
    MenuItem* item = MenuItem::create();
    item->setTag(42);
    setGlobal("layer", layer, "tv.Layer");
    setGlobal("item", item, "tv.MenuItem");
    // `record` turns every argument into text before joining, as table.concat accepts neither nil
    // nor booleans. It counts with select('#', ...), so a nil argument shows up as "nil" while an
    // argument that was not passed leaves no trace.
    run(R"(local mgr = ScriptHandlerMgr:getInstance()
           local function record(...) local t = {...} for i = 1, select('#', ...) do t[i] = tostring(t[i]) end
             events[#events + 1] = table.concat(t, ' ') end
           mgr:registerScriptHandler(layer, record, 5)
           mgr:registerScriptHandler(layer, function(x, y, z, t) record(x == 0.1, y, z, t) end, 6)
           mgr:registerScriptHandler(item, function(tag, sender) record(tag, rawequal(sender, item)) end, 1)
           named = function(...) record(...) end)");
    // Key 18 reaches the script as 'menuClicked'. Key 6 has no name here, yet the handler still
    // runs, with nil as its one argument.
    KeypadPayload menuKey{18, layer}, otherKey{6, layer};
    ScriptEventRecord keyRecord{ScriptEventKind::LayerKeypad, &menuKey};
    engine->deliverScriptEvent(&keyRecord);
    keyRecord.payload = &otherKey;
    engine->deliverScriptEvent(&keyRecord);

    // The expected text has x == 0.1 as false: the value does not arrive as the double 0.1, as
    // happens to a number that passes through a float. A float holds 2, 3 and 4 exactly, so those
    // print unchanged.
    Acceleration acceleration{0.1, 2, 3, 4};
    ObjectEventPayload accelerationPayload{layer, &acceleration};
    ScriptEventRecord accelerationRecord{ScriptEventKind::LayerAcceleration, &accelerationPayload};
    engine->deliverScriptEvent(&accelerationRecord);

    ObjectEventPayload itemPayload{item, nullptr};
    ScriptEventRecord itemRecord{ScriptEventKind::MenuItemActivated, &itemPayload};
    engine->deliverScriptEvent(&itemRecord);

    // Named events and schedule ticks find their function by handler id, not by object and kind.
    // Once it is stored under an id, the copy on the stack can go.
    lua_getglobal(L, "named");
    const int namedId = toluafix_store_function(L, -1);
    lua_settop(L, 0);
    // With a source object the function gets the name and the object. Without one it gets the name
    // alone, since a trailing nil would have been printed as "alone nil".
    CommonEventPayload withSource = CommonEventPayload::make(namedId, "touched", layer, "");
    CommonEventPayload withoutSource = CommonEventPayload::make(namedId, "alone", nullptr, "tv.Layer");
    ScriptEventRecord namedRecord{ScriptEventKind::NamedEvent, &withSource};
    engine->deliverScriptEvent(&namedRecord);
    namedRecord.payload = &withoutSource;
    engine->deliverScriptEvent(&namedRecord);

    // 0.5 has an exact float value, so the tick's interval prints as "0.5".
    SchedulePayload schedule{namedId, 0.5f, nullptr};
    ScriptEventRecord scheduleRecord{ScriptEventKind::ScheduleTick, &schedule};
    engine->deliverScriptEvent(&scheduleRecord);

    EXPECT_EQ(eval("table.concat(events, '|')"),
              "menuClicked|nil|false 2 3 4|42 true|touched " + eval("layer") + "|alone|0.5");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, TableViewQueriesHandTheirResultsToTheReader) {
    Node* table = Node::create();
    setGlobal("tableView", table, "tv.TableView");
    run(R"(local mgr = ScriptHandlerMgr:getInstance()
           mgr:registerScriptHandler(tableView, function(view, index) return 10 * index, 20 * index end, 27)
           mgr:registerScriptHandler(tableView, function(view) return rawequal(view, tableView) and 7 or -1 end, 29))");
    // For these kinds the payload's data is a pointer to a pointer to the index. The size handler
    // gets the index 3 and returns 10 * 3 and 20 * 3.
    ssize_t index = 3;
    ssize_t* indexPointer = &index;
    ObjectEventPayload payload{table, &indexPointer};
    std::vector<double> results;
    // The results lie on top of the stack in the order they were returned, so reading from -count
    // up to -1 gives the first result first.
    const auto reader = [&](lua_State* state, int count) {
        for (int i = count; i >= 1; --i) results.push_back(lua_tonumber(state, -i));
    };
    EXPECT_EQ(engine->dispatchHandlerKindWithResults(27, &payload, 1, reader), 1);
    EXPECT_EQ(results, (std::vector<double>{30, 60})) << "a size query always asks for two results";
    // The results stay on the stack after the reader has run, and the caller has to remove them.
    stack->clearStack();
    results.clear();
    EXPECT_EQ(engine->dispatchHandlerKindWithResults(29, &payload, 1, reader), 1);
    EXPECT_EQ(results, (std::vector<double>{7}));
    stack->clearStack();
    EXPECT_EQ(engine->dispatchHandlerKindWithResults(28, &payload, 1, reader), 0) << "no handler";
    EXPECT_EQ(engine->dispatchHandlerKindWithResults(26, &payload, 1, reader), 0);
    // A query that asks for no results gives 0 even though kind 29 has a handler.
    EXPECT_EQ(engine->dispatchHandlerKindWithResults(29, &payload, 0, reader), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, ListenerKindsCallTheirHandlerWithTheResultTheBindingActsOn) {
    Node* listener = Node::create();
    Node* event = Node::create();
    Touch* touch = Touch::create();
    setGlobal("listener", listener, "tv.Node");
    setGlobal("touch", touch, "tv.Touch");
    run(R"(ScriptHandlerMgr:getInstance():registerScriptHandler(listener, function(t, e)
             events[#events + 1] = tostring(rawequal(t, touch)) return true end, 40))");
    TouchEventData data{touch, event};
    ObjectEventPayload payload{listener, &data};
    EXPECT_EQ(engine->dispatchHandlerKind(40, &payload), 1) << "a began handler that claims the touch";
    // Without an event the handler is not called at all, so the result is 0 and `events` still
    // holds the one entry from the first call.
    data.event = nullptr;
    EXPECT_EQ(engine->dispatchHandlerKind(40, &payload), 0);
    EXPECT_EQ(eval("table.concat(events, ',')"), "true");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, DestroyedObjectReleasesItsBindingAndAllItsHandlers) {
    // Made with new and kept out of the pool, so the test holds the only reference and the release
    // below destroys the node at that very point.
    Node* node = new Node();
    setGlobal("node", node, "tv.Node");
    run(R"(local mgr = ScriptHandlerMgr:getInstance()
           mgr:registerScriptHandler(node, function() end, 0)
           mgr:registerScriptHandler(node, function() end, 5))");
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    const int customId = toluafix_store_function(L, -1);
    lua_settop(L, 0);
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->registerCustomScriptHandler(node, customId),
              ScriptHandlerKind::LayerAccelerate) << "one above the last pair's kind (5)";
    // The ids are copied out first, because the pair list goes away together with the node.
    std::vector<int> ids;
    for (const auto& pair : *ScriptHandlerMgr::getInstance()->handlersOf(node)) ids.push_back(pair.second);
    ASSERT_EQ(ids.size(), 3u);

    node->release();
    for (int id : ids) EXPECT_FALSE(functionStored(id)) << id;
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->handlersOf(node), nullptr);
    // The script's global outlives the native object. It must read as null instead of leading to
    // freed memory.
    EXPECT_EQ(eval("tolua.isnull(node)"), "true");

    // An object that scripts never saw still takes its handlers along.
    Node* unseen = new Node();
    // The node is never pushed to Lua and is registered from C++, so its cleanup cannot depend on
    // a Lua binding being there.
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    const int unseenId = toluafix_store_function(L, -1);
    lua_settop(L, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(unseen, unseenId, ScriptHandlerKind::NodeLifecycle);
    unseen->release();
    EXPECT_FALSE(functionStored(unseenId));
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->handlersOf(unseen), nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineTest, LuaCallFuncCloneFiresAfterItsSourceIsGone) {
    Node* target = Node::create();
    // This extra reference carries the target over pool.clear() below. The later autorelease gives
    // it back.
    target->retain();
    setGlobal("target", target, "tv.Node");
    auto* source = new LuaCallFunc();
    setGlobal("action", source, "tv.Ref");
    run(R"(ScriptHandlerMgr:getInstance():registerScriptHandler(action, function(node)
             events[#events + 1] = tostring(rawequal(node, target)) end, 2))");
    const int sourceId = ScriptHandlerMgr::getInstance()->findScriptHandler(source, ScriptHandlerKind::CallFuncAction);

    // The pool drops its reference to the clone when it is cleared, so the clone is retained
    // first. The later release is then the last one and must free the clone's function.
    LuaCallFunc* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    copy->retain();
    pool.clear();  // only the test's references remain
    const int copyId = ScriptHandlerMgr::getInstance()->findScriptHandler(copy, ScriptHandlerKind::CallFuncAction);
    EXPECT_NE(copyId, 0);
    // The clone has a handler id of its own, which is why releasing the source frees only the
    // source's function and the clone can still run.
    EXPECT_NE(copyId, sourceId);
    source->release();
    EXPECT_FALSE(functionStored(sourceId));

    copy->startWithTarget(target);
    copy->execute();
    EXPECT_EQ(eval("table.concat(events, ',')"), "true");
    copy->release();
    EXPECT_FALSE(functionStored(copyId));

    LuaCallFunc* bare = LuaCallFunc::create(nullptr);
    target->autorelease();
    EXPECT_EQ(bare->clone(), nullptr) << "no handler, no clone";

    // An action made from a C++ function needs no Lua handler. The function gets the action, which
    // must not be null, and the target.
    bool called = false;
    LuaCallFunc* native = LuaCallFunc::create([&](void* action, Node* node) { called = action && node == target; });
    native->startWithTarget(target);
    native->execute();
    EXPECT_TRUE(called);
}

TEST_F(LuaEngineTest, ErrorInsideAHandlerGoesToTracebackAndTheEngineCallReturns) {
    Node* node = Node::create();
    setGlobal("node", node, "tv.Node");
    run("ScriptHandlerMgr:getInstance():registerScriptHandler(node, function(event) error('broken ' .. event) end, 0)");
    lua_settop(L, 0);
    LogCapture log;
    node->onEnter();
    EXPECT_EQ(lua_gettop(L), 0);
    // The error must also have unwound the count of running calls; otherwise the stack would go on
    // believing that a script call is in progress.
    EXPECT_EQ(stack->callDepth(), 0);
    EXPECT_TRUE(log.lines().empty()) << log.text();
    EXPECT_EQ(eval("#caught"), "1");
    // The message starts with the script's position, so the test searches for the text inside it.
    EXPECT_NE(eval("caught[1]").find("broken enter"), std::string::npos) << eval("caught[1]");
}

TEST_F(LuaEngineTest, ConfigNotificationsAndScriptExecutionEmptyTheStack) {
    EXPECT_FALSE(engine->passConfigToScript(1, "{}")) << "no __onParseConfig";
    // The handler returns true only for kind 2, so the two calls show that the script's own result
    // is passed back.
    run("function __onParseConfig(kind, text) events[#events + 1] = kind .. text return kind == 2 end");
    EXPECT_FALSE(engine->passConfigToScript(1, "a"));
    EXPECT_TRUE(engine->passConfigToScript(2, "b"));

    NotificationCenter* center = NotificationCenter::getInstance();
    Node* observer = Node::create();
    run("function notified(name) events[#events + 1] = 'notified ' .. name return 4 end");
    lua_getglobal(L, "notified");
    center->registerScriptObserver(observer, "gameOver", toluafix_store_function(L, -1));
    lua_settop(L, 0);
    // The handler runs once through the posted notification and once through the direct call
    // below, which gives the two equal entries in `events`. The unknown name in between adds none.
    center->postNotification("gameOver");
    EXPECT_EQ(engine->runNotificationHandler(center, "unknown"), 0);
    EXPECT_EQ(engine->runNotificationHandler(center, "gameOver"), 4);
    // TearDown does not destroy the notification center, so the test does it here, while the Lua
    // state still exists.
    NotificationCenter::destroyInstance();

    EXPECT_EQ(engine->runString("return 3"), 3);
    // Called without arguments, `notified` joins a string with nil. The error goes to the
    // traceback function, which is the one entry in `caught`.
    EXPECT_EQ(engine->callGlobalFunction("notified"), 0) << "an error in the call gives 0";
    EXPECT_EQ(eval("table.concat(events, ',')"), "1a,2b,notified gameOver,notified gameOver");
    EXPECT_EQ(eval("#caught"), "1");
    EXPECT_EQ(engine->runScheduleHandler(0, 1.0f, nullptr), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Runs without an engine. The registry uses objects only as keys here, so the addresses of two
// ints will do, and the handler ids are plain numbers with no function behind them.
TEST(ScriptHandlerMgrTest, CustomKindsCountUpFromTheLastPair) {
    int object = 0;
    ScriptHandlerMgr* mgr = ScriptHandlerMgr::getInstance();
    EXPECT_EQ(mgr->registerCustomScriptHandler(&object, 11), ScriptHandlerKind::CustomBase);
    EXPECT_EQ(mgr->registerCustomScriptHandler(&object, 12), ScriptHandlerKind::CustomBase + 1);
    EXPECT_EQ(mgr->registerCustomScriptHandler(&object, 13), ScriptHandlerKind::CustomBase + 2);
    EXPECT_EQ(mgr->findScriptHandler(&object, ScriptHandlerKind::CustomBase + 1), 12);

    int other = 0;
    mgr->registerScriptHandler(&other, 21, ScriptHandlerKind::CustomBase);
    mgr->registerScriptHandler(&other, 22, ScriptHandlerKind::NodeLifecycle);
    // The next kind is taken from the last pair, not from the highest one. `other` ends with kind
    // 0, so it gets kind 1 although CustomBase was registered before.
    EXPECT_EQ(mgr->registerCustomScriptHandler(&other, 23), ScriptHandlerKind::MenuItemActivated);
    EXPECT_EQ(mgr->findScriptHandler(nullptr, ScriptHandlerKind::NodeLifecycle), 0);
    // A null object is ignored on registration, so no list comes into being for it.
    mgr->registerScriptHandler(nullptr, 5, ScriptHandlerKind::NodeLifecycle);
    EXPECT_EQ(mgr->handlersOf(nullptr), nullptr);
    ScriptHandlerMgr::destroyInstance();
}

} // namespace
} // namespace tavik2d
