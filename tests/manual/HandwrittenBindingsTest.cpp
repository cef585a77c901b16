// The hand-written drawing, accessor, math and deprecated bindings seen from the engine's side, in
// the player's own Lua state: what a drawing buffers, that collectors run destructors, that the
// registrations accept a null state, the older class extensions under their bare names, and the
// user defaults keeping what a script stores.
#include "manual/tavik2d/AccessorBindings.h"
#include "manual/tavik2d/DeprecatedBindings.h"
#include "manual/tavik2d/MathBindings.h"

#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "engine/2d/DrawNode.h"
#include "engine/2d/PolygonInfo.h"
#include "engine/actions/Menu.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/Application.h"
#include "engine/base/UserDefault.h"
#include "engine/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace tavik2d;

// Builds the whole script engine for each test and takes its singletons down again, so globals,
// registered classes and handlers of one test do not reach the next.
class PlayerState : public ::testing::Test {
protected:
    void SetUp() override {
        // Made before the engine and deleted after everything else in TearDown, so it is there as
        // long as any of them.
        application = new Application();
        {
            // Takes the objects autoreleased while the engine is built and lets them go at the end
            // of this block, instead of leaving them to the pool that TearDown clears.
            AutoreleasePool pool;
            engine = LuaEngine::getInstance();
        }
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getStack()->getState();
        // Tests use absolute stack indices and exact heights, so they must start from an empty
        // stack.
        lua_settop(L, 0);
    }

    void TearDown() override {
        // The pooled objects go first, while the script engine and handler manager that their
        // destruction may call on still exist. The pool manager goes after both.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
        ScriptHandlerMgr::destroyInstance();
        PoolManager::destroyInstance();
        delete application;
    }

    // Runs a chunk; its error message, or "" when it ran.
    std::string run(const std::string& code) {
        // Covers loading and running: either failure leaves its message on the stack, which is
        // copied before the pop because Lua may free the string afterwards. The chunks passed here
        // return no values, so the stack ends as it began in both cases.
        if (luaL_dostring(L, code.c_str()) == 0) return "";
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }

    // Reads the C++ pointer out of a global the script has set. The cast is not checked, so T has
    // to be the class stored under that name. The object stays alive after the pop because the
    // global still refers to it.
    template <class T>
    T* global(const char* name) {
        lua_getglobal(L, name);
        T* object = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return object;
    }

    Application* application = nullptr;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(PlayerState, DrawingsBufferWhatTheScriptGave) {
    ASSERT_EQ(run(R"(
        node = tv.DrawNode:create()
        local c = {r = 1, g = 0, b = 0, a = 1}
        node:drawSolidPoly({{x = 0, y = 0}, {x = 10, y = 0}}, 2, c)
        node:drawSolidPoly({{x = 0, y = 0}, {x = 10, y = 0}}, 3, c)        -- element 3 is missing
        node:drawPoints({{x = 1, y = 2}, {x = 3, y = 4}, {x = 9, y = 9}}, 2, 4, c)
        node:drawPoints({{x = 1, y = 2}}, 1, c)
        node:drawPolygon({{x = 0, y = 0}, {x = 4, y = 0}, {x = 0, y = 4}}, 3, c, 2, c)
        node:drawPoly({{x = 0, y = 0}, {x = 4}}, 2, true, c)
        node:drawCardinalSpline({}, 0.5, 10, c)
        node:drawCardinalSpline({{x = 0, y = 0}, {x = 5, y = 5}, {x = 10, y = 0}}, 0.5, 8, c)
        node:drawCatmullRom({{x = 0, y = 0}, {x = 10, y = 0}}, 4, c)
    )"), "");
    auto* node = global<DrawNode>("node");
    ASSERT_NE(node, nullptr);
    const auto& p = node->getPrimitives();
    // Nine calls leave seven primitives: the solid polygon that announces 3 points but has 2, and
    // the spline without points, buffer nothing. The indices below therefore skip those two calls.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[0].shape, DrawNode::Shape::SolidPoly);
    EXPECT_EQ(p[0].vertices.size(), 2u);
    EXPECT_EQ(p[1].shape, DrawNode::Shape::Point);
    EXPECT_EQ(p[1].vertices.size(), 2u) << "elements after the count are ignored";
    EXPECT_EQ(p[1].size, 4.f);
    EXPECT_EQ(p[2].size, 1.f) << "the form without a point size";
    EXPECT_EQ(p[3].shape, DrawNode::Shape::Polygon);
    // The size of a polygon is the 2 given after the fill colour, not the point count 3.
    EXPECT_EQ(p[3].size, 2.f);
    EXPECT_EQ(p[4].shape, DrawNode::Shape::Poly);
    EXPECT_TRUE(p[4].closed);
    EXPECT_EQ(p[4].vertices[1].y, 0.f) << "an absent field reads 0";
    EXPECT_EQ(p[5].shape, DrawNode::Shape::Poly);
    EXPECT_EQ(p[5].vertices.size(), 9u) << "segments + 1 points";
    EXPECT_FALSE(p[5].closed);
    // Eight segments over three control points put four on each side, so point 4 falls on the
    // middle one, (5, 5), and point 8 on the last.
    EXPECT_FLOAT_EQ(p[5].vertices[4].x, 5.f) << "through the middle control point";
    EXPECT_FLOAT_EQ(p[5].vertices[8].x, 10.f);
    // Four segments again give one point more.
    EXPECT_EQ(p[6].vertices.size(), 5u);
}

TEST_F(PlayerState, TextureParametersArriveAsFourNumbers) {
    ASSERT_EQ(run("texture = tv.Texture2D:new(); texture:setTexParameters(9729, 9728, '33071', {})"), "");
    auto* texture = global<Texture2D>("texture");
    ASSERT_NE(texture, nullptr);
    // The four inputs differ, so two arguments stored in each other's field would show.
    const TexParams& params = texture->getTexParameters();
    EXPECT_EQ(params.minFilter, 9729u);
    EXPECT_EQ(params.magFilter, 9728u);
    EXPECT_EQ(params.wrapS, 33071u) << "a numeric string reads as its number";
    EXPECT_EQ(params.wrapT, 0u) << "a value that is not a number reads 0";
}

// A record whose destruction the test can see.
int destroyed = 0;
// Lua holds these as plain PolygonInfo pointers; the base destructor is virtual, so deleting
// through such a pointer still reaches the counter.
struct CountedPolygonInfo : PolygonInfo {
    ~CountedPolygonInfo() override { ++destroyed; }
};

TEST_F(PlayerState, CollectorsDestroyTheRecordsLuaOwns) {
    // The counter is shared by the whole process, so a repeated run of the test must start it
    // again.
    destroyed = 0;
    manual::pushOwnedByLua<PolygonInfo>(L, new CountedPolygonInfo(), "tv.PolygonInfo");
    manual::pushOwnedByLua<PolygonInfo>(L, new CountedPolygonInfo(), "tv.PolygonInfo");
    ASSERT_EQ(lua_gettop(L), 2);
    // Takes the second record off the stack into a global; the pop then drops the only reference
    // to the first. Exactly one record is garbage at the collection below.
    lua_setglobal(L, "kept");
    lua_pop(L, 1);
    // A full collection runs the pending finalizers before it returns, so the count can be read at
    // once.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(destroyed, 1) << "the unreferenced record is destroyed";
    EXPECT_EQ(run("kept = nil"), "");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(destroyed, 2);
    // The push takes over the record even when it fails: with no userdata to own it, it has to
    // delete the record itself. It still pushes one value, the nil, which the caller pops.
    manual::pushOwnedByLua<PolygonInfo>(L, new CountedPolygonInfo(), "tv.NoSuchType");
    EXPECT_TRUE(lua_isnil(L, -1)) << "an unregistered type gives nil";
    EXPECT_EQ(destroyed, 3) << "and the record is not left behind";
    lua_pop(L, 1);
}

TEST_F(PlayerState, NullStatesAreRefused) {
    // Any Lua call on a null state would crash, so getting a result at all shows that each
    // registration tests the state first.
    EXPECT_EQ(lua_tavik_math_register(nullptr), 0);
    EXPECT_EQ(lua_tavik_utils_register(nullptr), 0);
    EXPECT_EQ(lua_tavik_deprecated_register(nullptr), 0);
    EXPECT_EQ(lua_tavik_deprecated_manual_register(nullptr), 0);
}

TEST_F(PlayerState, RegistrationsLeaveTheStackBalanced) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushinteger(L, 7);
    // The stack is now [1] 7, [2] globals. The registrations are called with the globals on top,
    // and a marker below them shows whether one wrongly uses a fixed index from the bottom.
    lua_insert(L, 1);  // something of the caller's below the globals
    // They run one after the other on the same stack, so a slot left or taken by one is caught
    // right after its own call.
    for (auto registration : {lua_tavik_utils_register, lua_tavik_math_register, lua_tavik_deprecated_register,
                              lua_tavik_deprecated_manual_register}) {
        EXPECT_EQ(registration(L), 0);
        EXPECT_EQ(lua_gettop(L), 2);
    }
    EXPECT_EQ(lua_tointeger(L, 1), 7);
}

// The older extensions look their classes up under the bare names, which this player does not
// register: they install nothing. Filed under those names, they work as older scripts expect.
TEST_F(PlayerState, OlderExtensionsServeOnlyBareClassNames) {
    ASSERT_EQ(run("assert(tv.Menu.createWithArray == nil and tv.Sequence.createWithTwoActions == nil)"), "");
    // Creates the registry metatables that the extensions look up; no module entry is needed,
    // which is why the script below reaches the classes through the registry.
    for (const char* bareName : {"Menu", "Sequence", "LayerMultiplex"}) tolua_usertype(L, bareName);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_tavik_deprecated_manual_register(L);
    lua_pop(L, 1);
    // rawget makes sure the function is stored in the class itself and not inherited. Of the two
    // objects in the array only the menu item becomes a child, and a plain table in place of the
    // array must raise a Lua error that pcall can catch.
    EXPECT_EQ(run(R"(
        local r = debug.getregistry()
        assert(type(rawget(r.Menu, "createWithArray")) == "function")
        local items = TVArray:create()
        items:addObject(tv.MenuItem:new())
        items:addObject(tv.Node:create())         -- not a menu item: skipped
        menu = r.Menu.createWithArray(r.Menu, items)
        assert(tolua.type(menu) == "tv.Menu", tolua.type(menu))
        assert(#menu:getChildren() == 1)
        local ok, message = pcall(r.Menu.createWithArray, r.Menu, {})
        assert(not ok and message:find("error in function 'createWithArray'", 1, true), message)
        local seq = r.Sequence.create(r.Sequence, {tv.DelayTime:create(1)})  -- handed on to tv.Sequence:create
        assert(tolua.type(seq) == "tv.Sequence", tolua.type(seq))
    )"), "");
}

// A game keeps any text in the user defaults, zero bytes included, and reads it back the same,
// also once the store was dropped and read again from its file.
TEST_F(PlayerState, UserDefaultsKeepAStringsBytes) {
    // The process id keeps runs at the same time apart. The folder is removed first because an id
    // can come round again and find an old store.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("userdefault-bytes-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    UserDefault::setXMLFilePath((folder / "UserDefault.xml").string());
    // The raw string leaves \0 for Lua to decode; a real zero byte in the chunk would end it
    // early, as run passes it on as a C string. Text handled as a C string anywhere on the way
    // would come back as "a", one byte instead of three. This is an EXPECT, so that the path and
    // folder are still cleaned up when the script fails.
    EXPECT_EQ(run(R"(
        local store = tv.UserDefault:getInstance()
        store:setStringForKey("k", "a\0b")
        local function same(value, expected, what) assert(value == expected, what .. ": " .. #value .. " bytes") end
        same(store:getStringForKey("k"), "a\0b", "read back")
        same(store:getStringForKey("missing", "x\0y"), "x\0y", "a default")
        tv.UserDefault:destroyInstance()
        same(store:getStringForKey("k", ""), "a\0b", "read from the file")
        store:setStringForKey("k", 12)
        same(store:getStringForKey("k"), "12", "a number as its text")
    )"), "");
    UserDefault::setXMLFilePath("");
    std::filesystem::remove_all(folder);
}

} // namespace
