// Reference ids: object ids tied to the boxes they hold, their release at destruction, handler ids.
#include "ConversionFixture.h"

#include "bridge/conversions/ObjectConversions.h"

#include <cstring>

using namespace convtest;

namespace {

class ReferenceIds : public LuaFixture {
protected:
    // Pushes a node into the global `node` under the given id. The node keeps the object id the
    // engine gave it, so that its death hands that id back and not one another object may hold.
    TestNode* pushNode(unsigned int objectId, TestNode* node = new TestNode()) {
        pushUnderId(node, objectId);
        setGlobal("node");
        return node;
    }

    void pushUnderId(TestNode* node, unsigned int objectId) {
        const unsigned int given = node->_objectId;
        node->_objectId = objectId;
        pushEngineObject(L, "tv.Node", node);
        node->_objectId = given;
    }
};

TEST_F(ReferenceIds, FirstPushHoldsTheBoxUnderTheId) {
    TestNode* node = pushNode(57);
    EXPECT_EQ(node->_luaId, 57);
    EXPECT_EQ(registryEntry(TOLUAFIX_REFID_BOX_MAPPING, 57), "userdata");

    // The id table holds the very box the script sees; a second push gives it again.
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUAFIX_REFID_BOX_MAPPING);
    lua_rawgeti(L, -1, 57);
    lua_getglobal(L, "node");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    pushEngineObject(L, "tv.Node", node);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, top);
    EXPECT_EQ(node->_luaId, 57);

    // Held by the id alone, the box outlives every script reference, and so does its peer.
    EXPECT_EQ(run("node.note = 'kept' node = nil collectgarbage() return 1"), "1");
    pushEngineObject(L, "tv.Node", node);
    setGlobal("node");
    EXPECT_EQ(run("return node.note"), "kept");
    node->release();
}

TEST_F(ReferenceIds, ObjectsArePushedUnderTheirRegisteredDynamicType) {
    auto* sprite = new TestSprite();
    auto* hidden = new TestHiddenNode();
    pushEngineObject<TestNode>(L, "tv.Node", sprite);
    setGlobal("sprite");
    pushEngineObject<TestNode>(L, "tv.Node", hidden);
    setGlobal("hidden");
    EXPECT_EQ(run("return tolua.type(sprite)"), "tv.Sprite");
    // An engine-internal subclass goes under the binding's name.
    EXPECT_EQ(run("return tolua.type(hidden)"), "tv.Node");
    sprite->release();
    hidden->release();
}

TEST_F(ReferenceIds, ADestroyedObjectLeavesANullBoxBehind) {
    TestNode* node = pushNode(57);
    node->tag = 5;
    EXPECT_EQ(run("node.note = 'kept in the peer'; return node:getTag()"), "5");
    const int top = lua_gettop(L);

    node->release();  // the engine destroys it; the script engine releases its Lua side

    EXPECT_EQ(engine->lastRelease, TOLUAFIX_RELEASED);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(registryEntry(TOLUAFIX_REFID_BOX_MAPPING, 57), "nil");
    EXPECT_EQ(run("return tolua.isnull(node)"), "true");
    EXPECT_EQ(run("return node.note"), "");
    EXPECT_EQ(run("return tolua.getpeer(node)"), "");
    EXPECT_EQ(runError("return node:getTag()"),
              "[string \"return node:getTag()\"]:1: invalid 'cobj' in function 'lua_test_Node_getTag'");

    // Neither the root table nor the hierarchy's cache still know the address.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_value_root");
    lua_pushlightuserdata(L, node);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    luaL_getmetatable(L, "tv.Node");
    lua_getfield(L, -1, "tolua_ubox");
    lua_pushlightuserdata(L, node);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, top);
}

TEST_F(ReferenceIds, AnIdGivenAgainIsRecordedAfreshForItsNewObject) {
    auto* first = new TestSprite();
    pushEngineObject<TestNode>(L, "tv.Node", first);
    setGlobal("first");
    const unsigned int id = first->_objectId;
    first->release();

    auto* second = new TestNode();
    ASSERT_EQ(second->_objectId, id);  // the engine gives the dead object's id again
    pushEngineObject(L, "tv.Node", second);
    setGlobal("second");
    EXPECT_EQ(second->_luaId, static_cast<int>(id));
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUAFIX_REFID_BOX_MAPPING);
    lua_rawgeti(L, -1, id);
    lua_getglobal(L, "second");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 3);
    EXPECT_EQ(run("return tostring(tolua.isnull(first)) .. tostring(tolua.isnull(second)) .. "
                  "tostring(rawequal(first, second))"),
              "truefalsefalse");

    second->release();
    EXPECT_EQ(engine->lastRelease, TOLUAFIX_RELEASED);
    EXPECT_EQ(registryEntry(TOLUAFIX_REFID_BOX_MAPPING, id), "nil");
    EXPECT_EQ(run("return tolua.isnull(second)"), "true");
}

TEST_F(ReferenceIds, TablesMadeAgainKeepTheBoxes) {
    TestNode* node = pushNode(57);
    EXPECT_EQ(run("held = node node.note = 'kept' return 1"), "1");
    toluafix_create_tables(L);  // what the initialisation of a state does
    pushEngineObject(L, "tv.Node", node);
    setGlobal("node");
    EXPECT_EQ(run("return tostring(rawequal(held, node)) .. node.note"), "truekept");
    node->release();
    EXPECT_EQ(engine->lastRelease, TOLUAFIX_RELEASED);
    EXPECT_EQ(run("return tolua.isnull(held)"), "true");
}

TEST_F(ReferenceIds, ARepushGivesWhatTheFullPushWould) {
    TestNode* node = pushNode(57, new TestSprite());
    auto* hidden = new TestHiddenNode();
    pushEngineObject<TestNode>(L, "tv.Node", hidden);
    setGlobal("hidden");
    // [-1] a pushed box: whether it is the one in the global.
    auto isGlobal = [&](const char* name) {
        lua_getglobal(L, name);
        const bool same = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
        return same;
    };
    pushEngineObject(L, "tv.Node", node);
    EXPECT_TRUE(isGlobal("node"));

    // A plain push under the object's own derived type keeps the box, and so does a later push
    // under the base.
    tolua_pushusertype(L, node, "tv.Sprite");
    lua_pop(L, 1);
    pushEngineObject(L, "tv.Node", node);
    EXPECT_TRUE(isGlobal("node"));
    EXPECT_EQ(run("return tolua.type(node)"), "tv.Sprite");

    // A class registered after the first pushes names the later ones.
    pushEngineObject<TestNode>(L, "tv.Node", hidden);
    EXPECT_TRUE(isGlobal("hidden"));
    registerLuaTypeName(typeid(TestHiddenNode), "Hidden", "tv.Layer");
    pushEngineObject<TestNode>(L, "tv.Node", hidden);
    EXPECT_TRUE(isGlobal("hidden"));
    EXPECT_EQ(run("return tolua.type(hidden)"), "tv.Layer");
    luaTypeByTypeid.erase(luaTypeKey(typeid(TestHiddenNode)));  // the other tests' registry

    // Another state pushes the object into boxes of its own, and neither mixes them up.
    lua_State* first = L;
    for (int round = 0; round < 2; ++round) {
        L = luaL_newstate();
        luaL_openlibs(L);
        tolua_open(L);
        toluafix_create_tables(L);
        registerClasses();
        pushEngineObject(L, "tv.Node", node);
        setGlobal("node");
        pushEngineObject(L, "tv.Node", node);
        EXPECT_TRUE(isGlobal("node"));
        EXPECT_EQ(registryEntry(TOLUAFIX_REFID_BOX_MAPPING, 57), "userdata") << "held there too";
        lua_State* second = L;
        L = first;
        pushEngineObject(L, "tv.Node", node);
        EXPECT_TRUE(isGlobal("node"));
        lua_close(second);  // the next round's state may take its place in memory
    }
    EXPECT_EQ(lua_gettop(L), 0);
    node->release();
    hidden->release();
    EXPECT_EQ(run("return tolua.isnull(node) and tolua.isnull(hidden)"), "true");
}

TEST_F(ReferenceIds, PushesFollowTheTypeTheirNameTextHoldsAndTheCacheItsMetatableNames) {
    // An object of a class no script names is pushed as the nearest class it is, whatever name
    // the caller gives (one buffer names two types in turn, a class it is not and its base).
    char name[16];
    std::strcpy(name, "tv.Sprite");
    auto* first = new TestHiddenNode();
    pushEngineObject<TestNode>(L, name, first);
    setGlobal("first");
    std::strcpy(name, "tv.Ref");
    auto* second = new TestHiddenNode();
    pushEngineObject<TestNode>(L, name, second);
    setGlobal("second");
    EXPECT_EQ(run("return tolua.type(first) .. ' ' .. tolua.type(second)"), "tv.Node tv.Node");
    first->release();
    second->release();
    EXPECT_EQ(run("return tolua.isnull(first) and tolua.isnull(second)"), "true");

    // A script gives the hierarchy a new cache, then puts something that is no table there: an
    // object pushed again is the box scripts hold, and its release empties that box.
    EXPECT_EQ(run("fresh = {} rawset(getmetatable(second), 'tolua_ubox', fresh) return 1"), "1");
    TestNode* third = pushNode(60);
    EXPECT_EQ(run("held = node return 1"), "1");
    pushEngineObject(L, "tv.Node", third);
    setGlobal("node");
    EXPECT_EQ(run("return rawequal(held, node)"), "true");
    third->release();
    EXPECT_EQ(run("return tolua.isnull(node) and next(fresh) == nil"), "true");
    EXPECT_EQ(run("rawset(getmetatable(second), 'tolua_ubox', 5) return 1"), "1");
    TestNode* fourth = pushNode(61);
    EXPECT_EQ(run("return tolua.type(node)"), "tv.Node");
    fourth->release();
    EXPECT_EQ(engine->lastRelease, TOLUAFIX_RELEASED);
    EXPECT_EQ(run("return tolua.isnull(node)"), "true");
}

TEST_F(ReferenceIds, AnObjectsBoxIsFoundByEveryPushOfItsHierarchyAndEmptiedAtItsRelease) {
    // Pushed by id, then as a binding returns it under a base type (plainly or rooted), then
    // cast by address: one box.
    TestNode* node = pushNode(70);
    tolua_pushusertype(L, node, "tv.Ref");
    setGlobal("plain");
    tolua_pushusertype_rooted(L, node, "tv.Node");
    setGlobal("rooted");
    EXPECT_EQ(run("return rawequal(node, plain) and rawequal(node, rooted)"), "true");
    EXPECT_EQ(run("return rawequal(tolua.cast(node, 'tv.Node'), node)"), "true");
    // The same address pushed, rooted, as an object of an unrelated type gets a box of its own;
    // the node's box stays the one its scripts hold, and the node's release empties it.
    tolua_pushusertype_rooted(L, node, "tv.Plain");
    setGlobal("other");
    EXPECT_EQ(run("return rawequal(node, other)"), "false");
    pushEngineObject(L, "tv.Node", node);
    setGlobal("again");
    EXPECT_EQ(run("return rawequal(node, again) and tolua.type(again)"), "tv.Node");
    node->release();
    EXPECT_EQ(engine->lastRelease, TOLUAFIX_RELEASED);
    EXPECT_EQ(run("return tolua.isnull(node)"), "true");

    // Pushed plainly before its first push by id: the box the plain push made stays the one, and
    // the release empties it and takes it out of the hierarchy's cache.
    auto* early = new TestNode();
    tolua_pushusertype(L, early, "tv.Node");
    setGlobal("early");
    pushEngineObject(L, "tv.Node", early);
    setGlobal("again");
    EXPECT_EQ(run("return rawequal(early, again)"), "true");
    early->release();
    EXPECT_EQ(engine->lastRelease, TOLUAFIX_RELEASED);
    EXPECT_EQ(run("return tolua.isnull(early)"), "true");
    luaL_getmetatable(L, "tv.Node");
    lua_getfield(L, -1, "tolua_ubox");
    lua_pushlightuserdata(L, static_cast<void*>(early));
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 3);
}

TEST_F(ReferenceIds, ReleaseResultCodes) {
    testing::internal::CaptureStdout();
    TestNode* node = pushNode(57);
    node->release();
    EXPECT_EQ(engine->lastRelease, TOLUAFIX_RELEASED);
    void* gone = node;
    EXPECT_EQ(toluafix_release_object(L, 57, gone), TOLUAFIX_RELEASE_UNKNOWN_ID);  // released twice
    EXPECT_EQ(toluafix_release_object(L, 0, gone), TOLUAFIX_RELEASE_FAILED);
    EXPECT_EQ(toluafix_release_object(L, 57, nullptr), TOLUAFIX_RELEASE_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ReferenceIds, AScriptThatChangesTheIdTableCannotBreakTheRelease) {
    // Scripts reach the registry through the debug library: what they put in place of a box is
    // not taken for one, and the object still ends cleanly.
    const struct {
        const char* entry;
        int result;
    } cases[] = {
        {"nil", TOLUAFIX_RELEASE_UNKNOWN_ID},
        {"'text'", TOLUAFIX_RELEASE_UNKNOWN_ID},
        {"io.stdout", TOLUAFIX_RELEASE_UNKNOWN_ID},  // a userdata of another kind, left as it is
        {"tolua.cast(node, 'tv.Ref')", TOLUAFIX_RELEASED},  // the same box under a base type
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TestNode* node = pushNode(57);
        EXPECT_EQ(run(std::string("debug.getregistry().") + TOLUAFIX_REFID_BOX_MAPPING + "[57] = " + c.entry +
                      " return 1"),
                  "1");
        node->release();
        EXPECT_EQ(engine->lastRelease, c.result);
        EXPECT_EQ(registryEntry(TOLUAFIX_REFID_BOX_MAPPING, 57), "nil");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(run("return io.type(io.stdout)"), "file");
}

TEST_F(ReferenceIds, PushesThatCannotNameAType) {
    const int top = lua_gettop(L);
    // Null pointer or Lua-id address: nil and -1.
    int luaId = 0;
    EXPECT_EQ(toluafix_push_object(L, 9, &luaId, nullptr, "tv.Node"), -1);
    EXPECT_TRUE(lua_isnil(L, -1));
    auto* ghost = new TestGhost();
    EXPECT_EQ(toluafix_push_object(L, ghost->_objectId, nullptr, ghost, "tv.Node"), -1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, top);

    // A registered class whose Lua type this state never created: nil is pushed, no id is
    // given, and the object ends without a release.
    EXPECT_FALSE(pushEngineObject<TestNode>(L, "tv.Node", ghost));
    EXPECT_EQ(lua_gettop(L), top + 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, top);
    EXPECT_EQ(ghost->_luaId, 0);
    engine->lastRelease = 1;
    ghost->release();
    EXPECT_EQ(engine->lastRelease, 1);
}

TEST_F(ReferenceIds, HandlerIdsCountUpAndCanBeDropped) {
    const int top = lua_gettop(L);
    run("f = function() return 'f' end");
    lua_getglobal(L, "f");
    const int first = toluafix_store_function(L, -1);
    const int second = toluafix_store_function(L, -1);  // the same function, a new id
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);

    lua_newtable(L);
    EXPECT_EQ(toluafix_store_function(L, -1), 0);
    lua_pushnil(L);
    EXPECT_EQ(toluafix_store_function(L, -1), 0);
    lua_pushcfunction(L, lua_test_Node_getTag);
    EXPECT_EQ(toluafix_store_function(L, -1), first + 2);  // the refusals did not move the counter
    lua_settop(L, top);

    toluafix_push_function(L, first);
    lua_getglobal(L, "f");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, top);

    toluafix_drop_function(L, first);
    toluafix_drop_function(L, first);   // nothing left to drop
    toluafix_drop_function(L, 0);
    toluafix_push_function(L, first);
    EXPECT_TRUE(lua_isnil(L, -1));
    toluafix_push_function(L, second);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_settop(L, top);
    toluafix_drop_function(L, second);
    toluafix_drop_function(L, first + 2);
    lua_getfield(L, LUA_REGISTRYINDEX, TOLUAFIX_REFID_FUNCTION_MAPPING);
    lua_pushnil(L);
    EXPECT_EQ(lua_next(L, -2), 0);  // every id dropped: the mapping holds nothing
    lua_settop(L, top);
}

int checkFunctionArgument(lua_State* L) {
    tolua_Error err;
    if (!toluafix_check_function(L, 2, "LUA_FUNCTION", 1, &err))
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
    return 0;
}

TEST_F(ReferenceIds, CheckFunctionRefusesAnAbsentArgumentWhateverTheDefaultFlag) {
    tolua_Error err{0, 0, nullptr};
    lua_pushnil(L);
    EXPECT_EQ(toluafix_check_function(L, 2, "LUA_FUNCTION", 1, &err), 0);
    EXPECT_EQ(err.index, 2);
    EXPECT_EQ(err.array, 0);
    EXPECT_STREQ(err.type, "[not function]");
    lua_pushcfunction(L, checkFunctionArgument);
    EXPECT_EQ(toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err), 1);
    lua_settop(L, 0);

    lua_pushcfunction(L, checkFunctionArgument);
    lua_setglobal(L, "check");
    EXPECT_EQ(runError("check(1)"),
              "[string \"check(1)\"]:1: error in function 'registerScriptHandler'.\n"
              "     argument #2 is '[no object]'; '[not function]' expected.\n");
    EXPECT_EQ(runError("check(1, {})"),
              "[string \"check(1, {})\"]:1: error in function 'registerScriptHandler'.\n"
              "     argument #2 is 'table'; '[not function]' expected.\n");
    EXPECT_EQ(run("check(1, print) return 'ok'"), "ok");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ReferenceIds, PrintStackListsTheValuesTopFirst) {
    lua_pushboolean(L, 1);
    lua_pushnumber(L, 2.5);
    lua_pushstring(L, "text");
    lua_newtable(L);
    testing::internal::CaptureStdout();
    toluafix_print_stack(L, "here");
    toluafix_print_stack(L, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Total [4] in lua stack: here\n"
              "  [-1] table\n"
              "  [-2] string text\n"
              "  [-3] number 2.5\n"
              "  [-4] boolean true\n"
              "\n"
              "Total [4] in lua stack: \n"
              "  [-1] table\n"
              "  [-2] string text\n"
              "  [-3] number 2.5\n"
              "  [-4] boolean true\n"
              "\n");
    EXPECT_EQ(lua_gettop(L), 4);
}

} // namespace
