// A Lua state with the tolua runtime for the tolua tests, a small class hierarchy and helpers.
#pragma once

#include "bridge/tolua/Tolua.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

// Counts destructions of the test objects.
struct Probe {
    static inline int destroyed = 0;
    virtual ~Probe() { ++destroyed; }
    int value = 0;
};

class ToluaTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        tolua_open(L);
    }
    void TearDown() override { lua_close(L); }

    // Registers, in the global module `t`: t.Ref <- t.Node <- t.Sprite, and t.Other (no base).
    // t.Node and t.Sprite collect owned objects by deleting them as Probe.
    void registerClasses() {
        for (const char* type : {"t.Ref", "t.Node", "t.Sprite", "t.Other"}) tolua_usertype(L, type);
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "t", 0);
        tolua_beginmodule(L, "t");
        tolua_cclass(L, "Ref", "t.Ref", "", nullptr);
        tolua_cclass(L, "Node", "t.Node", "t.Ref", tolua_delete_collector<Probe>);
        tolua_cclass(L, "Sprite", "t.Sprite", "t.Node", tolua_delete_collector<Probe>);
        tolua_cclass(L, "Other", "t.Other", "", nullptr);
        tolua_endmodule(L);
        tolua_endmodule(L);
    }

    // Runs a chunk named "test" with the values on the stack as its arguments `...`; returns ""
    // on success, else the error message ("test:<line>: ..."). Leaves the stack as it found it.
    std::string run(const std::string& code) {
        int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == 0) {
            for (int i = 1; i <= top; ++i) lua_pushvalue(L, i);
            if (lua_pcall(L, top, 0, 0) == 0) return error;
        }
        error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }

    // Pushes the results of a Lua expression list.
    void push(const std::string& expressions) {
        std::string code = "return " + expressions;
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "push"), 0) << lua_tostring(L, -1);
        lua_call(L, 0, LUA_MULTRET);
    }

    // The keys of "tolua_super"[metatable of type].
    std::set<std::string> superKeys(const char* type) {
        std::set<std::string> keys;
        lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
        luaL_getmetatable(L, type);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                lua_pop(L, 1);
                keys.insert(lua_tostring(L, -1));
            }
        }
        lua_pop(L, 2);
        return keys;
    }

    // registry[table][key] raw, left on the stack.
    void pushRegistryEntry(const char* table, void* key) {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        lua_pushlightuserdata(L, key);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }

    lua_State* L = nullptr;
};
