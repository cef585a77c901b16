// lua_tavik_opengl_register and lua_tavik_GLNode_extend on bare Lua states.
#include "manual/tavik2d/OpenGLRegistration.h"

#include "bridge/tolua/Tolua.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using State = std::unique_ptr<lua_State, void (*)(lua_State*)>;

// Holds only the standard libraries and tolua's own tables, so a class or function found later was
// put there by the test or by the registration it calls.
State newState() {
    State L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    tolua_open(L.get());
    return L;
}

// The names of the functions in the table at the top, sorted.
std::vector<std::string> functionNames(lua_State* L) {
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // The key's type is tested before lua_tostring, which would turn a number key into a
        // string in place and make the next lua_next fail. Functions written in Lua are not
        // listed.
        if (lua_iscfunction(L, -1) && lua_type(L, -2) == LUA_TSTRING) names.push_back(lua_tostring(L, -2));
        // Drops the value and keeps the key, from which lua_next goes on. After the last entry the
        // table is on top again.
        lua_pop(L, 1);
    }
    // lua_next gives no fixed order, and callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Registers tv.Node as the core module would, then the GL registration, with the globals on top.
void registerAll(lua_State* L) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // [-1] globals
    tolua_usertype(L, "tv.Node");
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");
    tolua_cclass(L, "Node", "tv.Node", "", nullptr);
    tolua_endmodule(L);
    // Taken with the globals still on the stack. Both calls return 1 yet must leave nothing extra
    // there.
    const int top = lua_gettop(L);
    EXPECT_EQ(lua_tavik_opengl_register(L), 1);
    EXPECT_EQ(lua_gettop(L), top) << "the registration leaves the stack as it found it";
    EXPECT_EQ(lua_tavik_GLNode_extend(L), 1);
    EXPECT_EQ(lua_gettop(L), top);
    lua_pop(L, 1);
}

} // namespace

TEST(OpenGLRegistration, RegistersTheClassTheModuleAndTheTable) {
    State state = newState();
    lua_State* L = state.get();
    registerAll(L);
    luaL_dostring(L, "return gl");
    // An exact count: adding or removing a gl function means changing this number, and likewise
    // the one for tv.DrawPrimitives.
    EXPECT_EQ(functionNames(L).size(), 128u);
    lua_settop(L, 0);
    luaL_dostring(L, "return tv.DrawPrimitives");
    EXPECT_EQ(functionNames(L).size(), 16u);
    lua_settop(L, 0);
    lua_getfield(L, LUA_REGISTRYINDEX, "tv.GLNode");  // [-1] class metatable
    const std::vector<std::string> expected = {"create", "registerScriptDrawHandler", "setShaderProgram",
                                               "unregisterScriptDrawHandler"};
    std::vector<std::string> own;
    // The class metatable also holds metamethods and tolua's own entries, whose names begin with
    // '_' or '.'; what remains is compared in the sorted order of the expected list.
    for (const std::string& name : functionNames(L))
        if (name[0] != '_' && name[0] != '.') own.push_back(name);
    EXPECT_EQ(own, expected);
}

TEST(OpenGLRegistration, ExtendAddsNothingWhereTheClassIsMissing) {
    EXPECT_EQ(lua_tavik_GLNode_extend(nullptr), 0);
    State state = newState();
    lua_State* L = state.get();
    lua_pushinteger(L, 7);
    // Returns 1 even with the class missing; just the null state above gives 0.
    EXPECT_EQ(lua_tavik_GLNode_extend(L), 1);
    EXPECT_EQ(lua_gettop(L), 1) << "stack balanced";
    lua_getfield(L, LUA_REGISTRYINDEX, "tv.GLNode");
    EXPECT_TRUE(lua_isnil(L, -1)) << "no class made";
}
