// The preload of the debugger: package.preload entries, the chunk's submodules, the module table.
#include "lib/runtime/debugger/DebuggerPreload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the debugger's registration against a fresh Lua state for each test. Registering puts a
// compiled chunk in package.preload; requiring it runs the chunk, which adds its submodules to the
// same table and returns the start function. The helpers read the package tables through the C
// API. Tests must pop whatever they and the helpers push, because TearDown requires an empty
// stack.
class DebuggerPreload : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override {
        EXPECT_EQ(lua_gettop(L), 0) << "the stack is not balanced";
        lua_close(L);
    }

    // [-0, +1] package.<field>[name]
    void pushPackageEntry(const char* field, const char* name) {
        lua_getglobal(L, "package");
        lua_getfield(L, -1, field);
        lua_getfield(L, -1, name);
        // The stack holds package, the field table and the value. The value moves into the slot of
        // package, and the pop then removes the field table, leaving only the value.
        lua_replace(L, -3);
        lua_pop(L, 1);
    }

    int preloadCount() {
        int count = 0;
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++count;
            // Pops the value but keeps the key, which lua_next needs to find the following entry.
            // At the end lua_next removes the key itself, so only the two tables are left to pop.
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        return count;
    }

    lua_State* L = nullptr;
};

TEST_F(DebuggerPreload, RegisteringPutsAFunctionInPreloadAndLoadsNothing) {
    register_debugger_modules(L);
    pushPackageEntry("preload", "debugger");
    EXPECT_TRUE(lua_isfunction(L, -1));
    pushPackageEntry("loaded", "debugger");
    EXPECT_TRUE(lua_isnil(L, -1));
    // Both looked-up values go, the nil included, since a pushed nil takes a stack slot like any
    // other value.
    lua_pop(L, 2);
}

TEST_F(DebuggerPreload, RegisteringTwiceLeavesOneFreshlyCompiledEntry) {
    register_debugger_modules(L);
    pushPackageEntry("preload", "debugger");
    register_debugger_modules(L);
    pushPackageEntry("preload", "debugger");
    EXPECT_TRUE(lua_isfunction(L, -1));
    // Lua compares functions by identity, so two separately compiled chunks differ even with the
    // same source. The first entry is at -2, the second at -1.
    EXPECT_FALSE(lua_rawequal(L, -1, -2)) << "the second registration kept the first chunk";
    lua_pop(L, 2);
    EXPECT_EQ(preloadCount(), 1);
}

TEST_F(DebuggerPreload, RequireRegistersTheSubmodulesAndReturnsTheStartFunction) {
    register_debugger_modules(L);
    lua_getglobal(L, "require");
    lua_pushstring(L, "debugger");
    // Protected, so an error in the chunk comes back as a message on the stack instead of ending
    // the process through Lua's panic handler.
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_TRUE(lua_isfunction(L, -1));
    pushPackageEntry("loaded", "debugger");
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "package.loaded.debugger is not the start function";
    lua_pop(L, 2);

    const std::vector<std::string> submodules = {
        "debugger.transport.apr", "debugger.transport.luasocket",
        "debugger.transport.luasocket_sched", "debugger.commands", "debugger.context",
        "debugger.dbgp", "debugger.introspection", "debugger.plugins.ffi",
        "debugger.plugins.ffi.reflect", "debugger.platform", "debugger.util", "debugger.url"};
    for (const std::string& name : submodules) {
        pushPackageEntry("preload", name.c_str());
        EXPECT_TRUE(lua_isfunction(L, -1)) << name << " is not in package.preload";
        lua_pop(L, 1);
    }
    // The 12 submodules and the debugger entry itself make 13, so an added or dropped submodule
    // fails here until the list is updated.
    EXPECT_EQ(preloadCount(), 1 + static_cast<int>(submodules.size()));
}

TEST_F(DebuggerPreload, TheModuleTableNamesTheOpenFunctionAndEndsWithANullFunction) {
    EXPECT_STREQ(debugger_lua_module_table[0].name, "debugger");
    EXPECT_EQ(debugger_lua_module_table[0].func, &luaopen_debugger);
    // The null function marks the end for code that walks the table without knowing its length.
    EXPECT_EQ(debugger_lua_module_table[1].func, nullptr);

    // The returned 1 is the number of Lua results, following the convention for C functions; the
    // result itself is the function checked below.
    EXPECT_EQ(luaopen_debugger(L), 1);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
}

TEST_F(DebuggerPreload, AStateWithoutPackageOrPreloadIsLeftAlone) {
    // What `package` holds before the registration, and what `type(package.preload)` says of it
    // afterwards ("no package" when package is not a table).
    const struct {
        const char* package;
        const char* preload;
    } cases[] = {{"nil", "no package"}, {"{}", "nil"}, {"{preload = 3}", "number"}};
    for (const auto& c : cases) {
        // Replaces the global package in the same state for each case, so every round starts from
        // the value given here and not from the real library table.
        ASSERT_EQ(luaL_dostring(L, (std::string("package = ") + c.package).c_str()), 0);
        register_debugger_modules(L);
        // type() returns a string, which is always true in Lua, so the "or" part is reached only
        // when package is not a table. For "{}" the result is therefore the text "nil", not "no
        // package".
        ASSERT_EQ(luaL_dostring(L, "return type(package) == 'table' and type(package.preload) or 'no package'"), 0);
        EXPECT_STREQ(lua_tostring(L, -1), c.preload) << "package = " << c.package;
        lua_getglobal(L, "debugger");
        EXPECT_TRUE(lua_isnil(L, -1)) << "package = " << c.package << ": the debugger went into the globals";
        // Removes the type text and the looked-up global, so the next round starts with an empty
        // stack.
        lua_pop(L, 2);
    }
}

} // namespace
