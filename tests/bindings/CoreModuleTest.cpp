// The core module registration seen from C++: the stack, both type-name maps, the collector.
#include "bindings/core/GeneratedBindings.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/tolua/Tolua.h"
#include "engine/Tavik2d.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Runs the core module's registration in a new Lua state before each test and looks at what it
// left: the stack, the class tables in tv, the type-name maps and the metatables. SetUp notes the
// stack height just before the call, so that the first test can compare it afterwards.
class CoreModule : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        top = lua_gettop(L);
        result = lua_tavik_register(L);
    }
    void TearDown() override { lua_close(L); }

    // The short names of the class tables in the global tv.
    std::vector<std::string> classNames() {
        std::vector<std::string> names;
        lua_getglobal(L, "tv");
        lua_pushnil(L);
        // lua_next needs the previous key on top, so only the value is popped. lua_tostring would
        // change a number key in place and upset the walk, so this relies on the keys being
        // strings.
        while (lua_next(L, -2)) {
            names.push_back(lua_tostring(L, -2));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return names;
    }

    lua_State* L = nullptr;
    int top = 0;
    int result = 0;
};

TEST_F(CoreModule, LeavesTheStackAsItFoundItAndReturnsOne) {
    EXPECT_EQ(result, 1);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(CoreModule, EveryClassIsInBothTypeNameMaps) {
    const auto names = classNames();
    // Has to be changed whenever a class is added to or removed from tv; it stops the test before
    // the loop.
    ASSERT_EQ(names.size(), 262u);
    std::vector<std::string> typeidValues;
    // This map's keys come from C++ types, which a name cannot give, so the test searches its
    // values.
    for (const auto& entry : luaTypeByTypeid) typeidValues.push_back(entry.second);
    for (const auto& name : names) {
        const std::string luaType = "tv." + name;
        // A missing name yields an empty string from the lookup and so fails the comparison.
        EXPECT_EQ(luaTypeByClassName[name], luaType) << name;
        EXPECT_NE(std::find(typeidValues.begin(), typeidValues.end(), luaType), typeidValues.end())
            << luaType << " has no luaTypeByTypeid entry";
    }
}

TEST_F(CoreModule, TypeidKeysAreTheEngineClasses) {
    const std::pair<const std::type_info*, const char*> cases[] = {
        {&typeid(tavik2d::Node), "tv.Node"},
        {&typeid(tavik2d::Director), "tv.Director"},
        {&typeid(tavik2d::Ref), "tv.Ref"},
        {&typeid(tavik2d::Device), "tv.Device"},
        {&typeid(tavik2d::Sprite), "tv.Sprite"},
        {&typeid(tavik2d::AsyncTaskPool), "tv.AsyncTaskPool"},
    };
    for (const auto& c : cases) EXPECT_EQ(luaTypeByTypeid[luaTypeKey(*c.first)], c.second);
}

TEST_F(CoreModule, OnlyAsyncTaskPoolHasACollector) {
    for (const char* type : {"tv.AsyncTaskPool", "tv.Node", "tv.AutoPolygon", "tv.PolygonInfo"}) {
        luaL_getmetatable(L, type);  // [-1] class metatable
        lua_getfield(L, -1, ".collector");
        // One comparison covers both cases: a function for the pool, anything else for the other
        // types.
        EXPECT_EQ(lua_isfunction(L, -1), std::string(type) == "tv.AsyncTaskPool") << type;
        // Takes off the field and the metatable, so each round starts at the same height.
        lua_pop(L, 2);
    }
}

} // namespace
