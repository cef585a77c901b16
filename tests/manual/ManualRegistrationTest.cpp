// lua_tavik_manual_register on bare Lua states: which class metatables receive what.
#include "manual/tavik2d/ManualRegistration.h"

#include "bridge/tolua/Tolua.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using State = std::unique_ptr<lua_State, void (*)(lua_State*)>;

// The deleter closes the state on every way out of a test, also when a failed ASSERT returns
// early. tolua_open has to come before any class is declared, since it sets up the tables that the
// other tolua calls use.
State newState() {
    State L(luaL_newstate(), lua_close);
    luaL_openlibs(L.get());
    tolua_open(L.get());
    return L;
}

// Declares the classes in module tv as the core registration would (no methods), globals on top.
void declareClasses(lua_State* L, std::initializer_list<const char*> shortNames) {
    // tolua_module adds to the table on top of the stack, here the globals. tolua_beginmodule
    // pushes the module table and tolua_endmodule takes it off, so the last pop removes the
    // globals and the stack is as before.
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // [-1] globals
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");  // [-1] tv
    for (const char* name : shortNames) {
        const std::string type = std::string("tv.") + name;
        // The metatable must exist before tolua_cclass, which files it in the module under the
        // short name.
        tolua_usertype(L, type.c_str());
        tolua_cclass(L, name, type.c_str(), "", nullptr);
    }
    tolua_endmodule(L);
    lua_pop(L, 1);
}

// The type of registry[luaType][name], as Lua names it.
std::string entryType(lua_State* L, const char* luaType, const char* name) {
    lua_getfield(L, LUA_REGISTRYINDEX, luaType);
    // Told apart from "nil", which means that the class exists but lacks the entry.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return "no class";
    }
    lua_pushstring(L, name);
    // A raw read passes over the metatable's own lookup, so an entry inherited from a base class
    // is not taken for one of its own.
    lua_rawget(L, -2);
    std::string type = lua_typename(L, lua_type(L, -1));
    lua_pop(L, 2);
    return type;
}


} // namespace

TEST(ManualRegistration, NullStateReturnsZero) {
    EXPECT_EQ(lua_tavik_manual_register(nullptr), 0);
}

TEST(ManualRegistration, SkipsClassesTheStateDoesNotKnowAndKeepsTheStackBalanced) {
    State state = newState();
    lua_State* L = state.get();
    // tv.Node is left out on purpose: the registration must neither fail on the missing class nor
    // create it.
    declareClasses(L, {"Layer", "MenuItem"});
    lua_pushinteger(L, 7);  // something of the caller's on the stack
    EXPECT_EQ(lua_tavik_manual_register(L), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 7);
    EXPECT_EQ(entryType(L, "tv.Node", "registerScriptHandler"), "no class");
    EXPECT_EQ(entryType(L, "tv.Layer", "setTouchEnabled"), "function");
    EXPECT_EQ(entryType(L, "tv.MenuItem", "registerScriptTapHandler"), "function");
    EXPECT_EQ(entryType(L, "tv.MenuItem", "setTouchEnabled"), "nil") << "entries stay in their own class";
}

TEST(ManualRegistration, ASecondRunStoresTheSameFunctions) {
    State state = newState();
    lua_State* L = state.get();
    declareClasses(L, {"Layer"});
    lua_tavik_manual_register(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "tv.Layer");
    lua_getfield(L, -1, "setTouchEnabled");
    // Compares the C functions, because each push of one may make a new Lua closure and the Lua
    // values could differ.
    const lua_CFunction first = lua_tocfunction(L, -1);
    lua_pop(L, 2);
    lua_tavik_manual_register(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "tv.Layer");
    lua_getfield(L, -1, "setTouchEnabled");
    EXPECT_EQ(lua_tocfunction(L, -1), first);
    // Without this, two missing entries would both read as null and pass as equal.
    EXPECT_NE(first, nullptr);
    lua_pop(L, 2);
}


TEST(ManualRegistration, FieldsGoToTheAccessorTablesAndTheCollectorUnderItsOwnName) {
    State state = newState();
    lua_State* L = state.get();
    declareClasses(L, {"PolygonInfo"});
    lua_tavik_manual_register(L);
    EXPECT_EQ(entryType(L, "tv.PolygonInfo", ".collector"), "function");
    EXPECT_EQ(entryType(L, "tv.PolygonInfo", "rect"), "nil") << "a field is no method";
    for (const char* accessors : {".get", ".set"}) {
        lua_getfield(L, LUA_REGISTRYINDEX, "tv.PolygonInfo");
        lua_getfield(L, -1, accessors);
        // Has to be fatal: indexing a nil on the next line would raise a Lua error outside any
        // protected call and end the whole process.
        ASSERT_TRUE(lua_istable(L, -1)) << accessors;
        lua_getfield(L, -1, "filename");
        EXPECT_TRUE(lua_iscfunction(L, -1)) << accessors;
        // Takes off the accessor function, its table and the class metatable.
        lua_pop(L, 3);
    }
}
