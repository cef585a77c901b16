// Object conversion templates: type names, pushes and reads of objects and object containers.
#include "ConversionFixture.h"

#include "bridge/conversions/ObjectConversions.h"
#include "engine/base/Map.h"
#include "engine/base/Vector.h"

using namespace convtest;
using tavik2d::Map;
using tavik2d::Vector;

namespace {

// Checks the templates that carry engine objects, and vectors and maps of them, between C++ and
// Lua in both directions. SetUp creates the objects and publishes most of them as Lua globals;
// hidden and ghost stay on the C++ side as cases that cannot be pushed. Tests of reads build their
// arguments from those globals with pushExpression, while tests of pushes inspect the resulting
// Lua value. The fixture keeps one reference to each Ref object until TearDown, so an expected
// count of 2 means the fixture plus one container.
class ObjectConversions : public LuaFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the pushes below need the Lua state.
        LuaFixture::SetUp();
        node = new TestNode();
        sprite = new TestSprite();
        layer1 = new TestLayer();
        layer2 = new TestLayer();
        hidden = new TestHiddenNode();
        ghost = new TestGhost();
        pushEngineObject(L, "tv.Node", node);
        setGlobal("node");
        pushEngineObject(L, "tv.Sprite", sprite);
        setGlobal("sprite");
        pushEngineObject(L, "tv.Layer", layer1);
        setGlobal("layer1");
        pushEngineObject(L, "tv.Layer", layer2);
        setGlobal("layer2");
        pushEngineObject(L, "tv.Plain", &plain);
        setGlobal("plain");
        auto* dead = new TestNode();
        pushEngineObject(L, "tv.Node", dead);
        setGlobal("dead");
        // This drops the sole reference, so the object is destroyed while the global dead still
        // refers to it from Lua.
        dead->release();
    }
    void TearDown() override {
        // The casts give the list one common element type. plain is a member and no Ref, so it is
        // not released here.
        for (tavik2d::Ref* object : {static_cast<tavik2d::Ref*>(node), static_cast<tavik2d::Ref*>(sprite),
                                     static_cast<tavik2d::Ref*>(layer1), static_cast<tavik2d::Ref*>(layer2),
                                     static_cast<tavik2d::Ref*>(hidden), static_cast<tavik2d::Ref*>(ghost)})
            object->release();
        LuaFixture::TearDown();
    }

    // Pushes the result of a Lua expression (the test's objects are globals).
    void pushExpression(const char* expression) {
        std::string code = std::string("return ") + expression;
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0);
        // Asks for exactly one result, so an expression adds one stack slot; on failure that slot
        // holds the error message printed here.
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }

    TestNode* node;
    TestSprite* sprite;
    TestLayer* layer1;
    TestLayer* layer2;
    TestHiddenNode* hidden;
    TestGhost* ghost;
    TestPlain plain;
};

TEST_F(ObjectConversions, TypeNameOfAnObjectFollowsItsDynamicClass) {
    // The static type is TestNode, yet the name must come from the sprite's real class and win
    // over the default passed in.
    TestNode* asNode = sprite;
    EXPECT_STREQ(luaTypeNameOf(asNode, "tv.Other"), "tv.Sprite");
    // A class without a Lua name falls back to the default, whereas a null object gives null even
    // when a default is supplied.
    EXPECT_STREQ(luaTypeNameOf<TestNode>(hidden, "tv.Default"), "tv.Default");
    EXPECT_EQ(luaTypeNameOf<TestNode>(nullptr, "tv.Default"), nullptr);
    EXPECT_STREQ(luaTypeNameOf(&plain, "tv.Default"), "tv.Plain");
    EXPECT_STREQ(luaTypeNameOfClass<TestLayer>(), "tv.Layer");
    EXPECT_EQ(luaTypeNameOfClass<TestHiddenNode>(), nullptr);
}

TEST_F(ObjectConversions, PushEngineObject) {
    const int top = lua_gettop(L);
    pushEngineObject<TestNode>(L, "tv.Node", nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));
    pushEngineObject<TestNode>(L, "tv.Node", sprite);
    // tolua_typename pushes the name as a string, hence the pop; the nil and the sprite remain,
    // which makes top + 2.
    EXPECT_STREQ(tolua_typename(L, -1), "tv.Sprite");
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), top + 2);
    lua_settop(L, top);

    // A plain object is pushed without a root entry: its lifetime stays with the engine.
    EXPECT_EQ(run("return tolua.type(plain)"), "tv.Plain");
    // The registry table tolua_value_root is looked up by the object's address; nil there means
    // that Lua holds no root entry for plain.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_value_root");
    lua_pushlightuserdata(L, &plain);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, top);
}

TEST_F(ObjectConversions, ToEngineObject) {
    struct Case {
        const char* expression;  // null: the argument is absent
        const char* typeName;
        bool accepted;
        tavik2d::Ref* expected;
    };
    // A marker address that is neither null nor one of the expected objects, so that writing null
    // can be told from writing nothing. It is compared but not dereferenced.
    TestNode* untouched = reinterpret_cast<TestNode*>(&plain);
    // The inherited-table case must stay last, because the check after the loop inspects the stack
    // slot it leaves behind.
    const Case cases[] = {
        {"sprite", "tv.Node", true, sprite},
        {"node", "tv.Node", true, node},
        {"nil", "tv.Node", true, nullptr},
        {"dead", "tv.Node", true, nullptr},                              // destroyed: null
        {"setmetatable({}, {})", "tv.Node", false, nullptr},
        {"5", "tv.Node", false, nullptr},
        {nullptr, "tv.Node", false, nullptr},
        {"node", "tv.Sprite", false, nullptr},                           // a base is not enough
        {"plain", "tv.Node", false, nullptr},
        {"node", "tv.NeverRegistered", false, nullptr},
        {"nil", "tv.NeverRegistered", true, nullptr},
        {"(function() local t = {}; tolua.inherit(t, layer1); return t end)()", "tv.Layer", true,
         layer1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression ? c.expression : "<absent>");
        lua_settop(L, 0);
        if (c.expression) pushExpression(c.expression);
        TestNode* out = untouched;
        EXPECT_EQ(toEngineObject(L, 1, c.typeName, &out, "tv.Test:read"), c.accepted);
        // An accepted read writes its result, null included: "nil" sets out to null, while the
        // rejected "5" leaves the marker in place.
        EXPECT_EQ(out, c.accepted ? static_cast<TestNode*>(c.expected) : untouched);
        EXPECT_EQ(lua_gettop(L), c.expression ? 1 : 0);
    }
    // A table standing for an object is replaced by the object's box in its slot.
    EXPECT_EQ(lua_type(L, 1), LUA_TUSERDATA);
    TestNode* out = nullptr;
    EXPECT_FALSE(toEngineObject<TestNode>(nullptr, 1, "tv.Node", &out, "tv.Test:read"));
}

TEST_F(ObjectConversions, ToObjectVectorTakesLiveObjectsOfTheElementClass) {
    Vector<TestNode*> nodes;
    nodes.pushBack(layer2);  // not cleared by the read
    // The nil at position 5 does not end the read, since layer1 at position 9 is still taken.
    // Numbers, texts, plain objects, destroyed objects and empty tables are skipped without
    // failing the call.
    pushExpression("{node, 5, 'text', sprite, nil, plain, dead, {}, layer1}");
    EXPECT_TRUE(toObjectVector(L, 1, &nodes, "tv.Test:read"));
    ASSERT_EQ(nodes.size(), 4);
    EXPECT_EQ(nodes.at(1), node);
    EXPECT_EQ(nodes.at(2), sprite);
    EXPECT_EQ(nodes.at(3), layer1);
    // The fixture and the vector account for both references; the Lua global adds none.
    EXPECT_EQ(node->getReferenceCount(), 2u);
    EXPECT_EQ(lua_gettop(L), 1);

    // Elements of a class unrelated to the vector's are not taken.
    Vector<TestSprite*> sprites;
    // Reads the same table again; sprite is the one element that is a TestSprite.
    EXPECT_TRUE(toObjectVector(L, 1, &sprites, "tv.Test:read"));
    ASSERT_EQ(sprites.size(), 1);
    EXPECT_EQ(sprites.at(0), sprite);

    lua_settop(L, 0);
    pushExpression("'node'");
    // A value that is no table, or an absent one, fails and leaves the four earlier elements
    // alone.
    EXPECT_FALSE(toObjectVector(L, 1, &nodes, "tv.Test:read"));
    EXPECT_FALSE(toObjectVector(L, 2, &nodes, "tv.Test:read"));  // absent
    EXPECT_EQ(nodes.size(), 4);
}

TEST_F(ObjectConversions, PushObjectVectorLeavesNoGaps) {
    // hidden has no Lua name and ghost no type in this state, so both drop out and sprite moves
    // from position 4 to 2. A LuaVariant array would keep the positions instead.
    Vector<TestNode*> nodes{node, hidden, ghost, sprite};
    const int top = lua_gettop(L);
    pushObjectVector(L, nodes);
    EXPECT_EQ(lua_gettop(L), top + 1);
    setGlobal("list");
    EXPECT_EQ(run("return #list .. ' ' .. tostring(list[1] == node) .. ' ' .. tostring(list[2] == sprite)"),
              "2 true true");
    EXPECT_EQ(run("return tolua.type(list[2])"), "tv.Sprite");

    pushObjectVector(L, Vector<TestNode*>());
    setGlobal("empty");
    EXPECT_EQ(run("return next(empty) == nil"), "true");
}

TEST_F(ObjectConversions, PushObjectMapKeepsOnlyNameableObjects) {
    Map<std::string, TestNode*> bones;
    bones.insert("arm", node);
    bones.insert("hidden", hidden);
    bones.insert("ghost", ghost);
    bones.insert("leg", sprite);
    const int top = lua_gettop(L);
    pushObjectMap(L, bones);
    EXPECT_EQ(lua_gettop(L), top + 1);
    setGlobal("bones");
    // The keys are strings, so # would not count them and the entries are counted with pairs.
    EXPECT_EQ(run("local n = 0; for _ in pairs(bones) do n = n + 1 end; "
                  "return n .. ' ' .. tostring(bones.arm == node) .. ' ' .. tostring(bones.leg == sprite)"),
              "2 true true");
}

TEST_F(ObjectConversions, ToObjectVectorFromArgs) {
    Vector<TestLayer*> layers;
    lua_settop(L, 0);
    // Slot 1 holds the tv table and the arguments start at slot 2, so a count of 5 covers slots 2
    // to 6.
    lua_getglobal(L, "tv");
    pushExpression("layer1");
    lua_pushnil(L);
    pushExpression("layer2");
    auto* deadLayer = new TestLayer();
    pushEngineObject(L, "tv.Layer", deadLayer);
    deadLayer->release();
    pushExpression("42");
    // nil, the destroyed layer and the number 42 are passed over without failing the call, unlike
    // a live object of the wrong class in the cases below.
    EXPECT_TRUE(toObjectVectorFromArgs(L, 5, &layers));
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers.at(0), layer1);
    EXPECT_EQ(layers.at(1), layer2);
    EXPECT_EQ(layer1->getReferenceCount(), 2u);

    struct Case {
        const char* second;
        int count;
        bool result;
        ssize_t appended;
    };
    // Zero arguments count as a failure but a negative count as success, both appending nothing. A
    // count of 9 finds just the two layers in slots 2 and 3.
    const Case cases[] = {
        {"plain", 2, false, 1},    // not an object of the element's class: stop, keep layer1
        {"node", 2, false, 1},     // a node that is no layer
        {"layer2", 0, false, 0},
        {"layer2", -1, true, 0},
        {"layer2", 9, true, 2},    // counts past the top read nothing more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Vector<TestLayer*> out;
        lua_settop(L, 0);
        lua_getglobal(L, "tv");
        pushExpression("layer1");
        pushExpression(c.second);
        EXPECT_EQ(toObjectVectorFromArgs(L, c.count, &out), c.result);
        // Layers appended before a failure stay in the vector: with "plain" second, the call
        // returns false but layer1 remains.
        EXPECT_EQ(out.size(), c.appended);
        EXPECT_EQ(lua_gettop(L), 3);
    }
}

TEST_F(ObjectConversions, CheckUsertypeOrNil) {
    lua_settop(L, 0);
    pushExpression("sprite");
    lua_pushnil(L);
    lua_pushnumber(L, 1);
    // A derived class passes for its base, so the sprite counts as tv.Node but not as tv.Layer.
    EXPECT_TRUE(lua_check_usertype_or_nil(L, 1, "tv.Node", 0));
    EXPECT_FALSE(lua_check_usertype_or_nil(L, 1, "tv.Layer", 0));
    EXPECT_TRUE(lua_check_usertype_or_nil(L, 2, "tv.Layer", 0));
    EXPECT_FALSE(lua_check_usertype_or_nil(L, 3, "tv.Node", 0));
    // Slot 4 lies above the top of the stack; an absent argument passes only when the last
    // parameter is 1, whereas the explicit nil in slot 2 passes with 0.
    EXPECT_FALSE(lua_check_usertype_or_nil(L, 4, "tv.Node", 0));
    EXPECT_TRUE(lua_check_usertype_or_nil(L, 4, "tv.Node", 1));
    EXPECT_EQ(lua_gettop(L), 3);
}

} // namespace
