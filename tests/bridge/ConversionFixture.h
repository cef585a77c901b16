// A Lua state with tolua, the reference-id tables and a small class tree, for conversion tests.
#pragma once

#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Ref.h"
#include "engine/base/ScriptSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace convtest {

class TestNode : public tavik2d::Ref {
public:
    int tag = 0;
};
class TestSprite : public TestNode {};
class TestLayer : public TestNode {};
// An engine-internal subclass: no Lua type of its own.
class TestHiddenNode : public TestNode {};
// Named in the type map, but no registration of its Lua type ran in this state.
class TestGhost : public TestNode {};
// Not reference-counted, no virtual functions.
struct TestPlain {
    int value = 0;
};

// A member binding in the style of the hand-written ones.
inline int lua_test_Node_getTag(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "tv.Node", 0, &err))
        tolua_error(L, "#ferror in function 'lua_test_Node_getTag'.", &err);
    auto* node = static_cast<TestNode*>(tolua_tousertype(L, 1, nullptr));
    if (!node) tolua_error(L, "invalid 'cobj' in function 'lua_test_Node_getTag'", nullptr);
    lua_pushinteger(L, node->tag);
    return 1;
}

// Stands in for the script engine: a destroyed object releases its Lua side, as in the player.
class ReleasingScriptEngine : public tavik2d::ScriptEngineProtocol {
public:
    explicit ReleasingScriptEngine(lua_State* L) : _L(L) {}
    void forgetObject(tavik2d::Ref* object) override {
        if (object->_luaId != 0) lastRelease = toluafix_release_object(_L, object->_luaId, object);
    }
    int lastRelease = 1;  // not a result of the release

private:
    lua_State* _L;
};

class LuaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        tolua_open(L);
        toluafix_create_tables(L);
        registerClasses();
        engine = new ReleasingScriptEngine(L);
        tavik2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }

    void TearDown() override {
        tavik2d::ScriptEngineManager::destroyInstance();
        lua_close(L);
    }

    void registerClasses() {
        for (const char* type : {"tv.Ref", "tv.Node", "tv.Sprite", "tv.Layer", "tv.Plain"})
            tolua_usertype(L, type);
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "tv", 0);
        tolua_beginmodule(L, "tv");
        tolua_cclass(L, "Ref", "tv.Ref", "", nullptr);
        tolua_cclass(L, "Node", "tv.Node", "tv.Ref", nullptr);
        tolua_beginmodule(L, "Node");
        tolua_function(L, "getTag", lua_test_Node_getTag);
        tolua_endmodule(L);
        tolua_cclass(L, "Sprite", "tv.Sprite", "tv.Node", nullptr);
        tolua_cclass(L, "Layer", "tv.Layer", "tv.Node", nullptr);
        tolua_cclass(L, "Plain", "tv.Plain", "", nullptr);
        tolua_endmodule(L);
        tolua_endmodule(L);

        registerLuaTypeName(typeid(tavik2d::Ref), "Ref", "tv.Ref");
        registerLuaTypeName(typeid(TestNode), "Node", "tv.Node");
        registerLuaTypeName(typeid(TestSprite), "Sprite", "tv.Sprite");
        registerLuaTypeName(typeid(TestLayer), "Layer", "tv.Layer");
        registerLuaTypeName(typeid(TestGhost), "Ghost", "tv.Ghost");
        registerLuaTypeName(typeid(TestPlain), "Plain", "tv.Plain");
    }

    // Runs a chunk that must succeed; returns its first result as text ("" for none).
    std::string run(const std::string& code) {
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_settop(L, top);
            ADD_FAILURE() << message << "\nin: " << code;
            return "<error>";
        }
        std::string result = lua_isnil(L, -1) ? "" : textOf(L, -1);
        lua_settop(L, top);
        return result;
    }

    // Runs a chunk that must fail; returns the error message.
    std::string runError(const std::string& code) {
        const int top = lua_gettop(L);
        std::string message = "<no error>";
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            message = lua_tostring(L, -1);
        lua_settop(L, top);
        return message;
    }

    // Pops the value on top into a global.
    void setGlobal(const char* name) { lua_setglobal(L, name); }

    // registry[name][key] as text, "nil" when absent.
    std::string registryEntry(const char* name, int key) {
        lua_getfield(L, LUA_REGISTRYINDEX, name);
        lua_rawgeti(L, -1, key);
        std::string text = describe(-1);
        lua_pop(L, 2);
        return text;
    }

    std::string describe(int index) {
        switch (lua_type(L, index)) {
        case LUA_TNIL: return "nil";
        case LUA_TSTRING: return lua_tostring(L, index);
        case LUA_TLIGHTUSERDATA: return "light";
        case LUA_TFUNCTION: return "function";
        default: return lua_typename(L, lua_type(L, index));
        }
    }

    lua_State* L = nullptr;
    ReleasingScriptEngine* engine = nullptr;

private:
    static std::string textOf(lua_State* L, int index) {
        if (lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) ? "true" : "false";
        lua_pushvalue(L, index);
        const char* text = lua_tostring(L, -1);
        std::string result = text ? text : lua_typename(L, lua_type(L, index));
        lua_pop(L, 1);
        return result;
    }
};

} // namespace convtest
