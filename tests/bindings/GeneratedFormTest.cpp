// The form the generator writes, run on the fixture module (Lua table fx): counts, conversions,
// defaults, overloads, results, constructors and the texts of every error.
#include "bindings/fixture/GeneratedBindings.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/AutoreleasePool.h"
#include "tests/bindings/fixture/FixtureClasses.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

// Runs short Lua chunks against the fixture module and compares their error text or returned
// values with exact strings. A fresh Lua state is built around every test, with the module
// registered and one Gadget in the global g. run executes a chunk and hands back its error; eval
// builds a chunk that joins the returned values into the global result, sends it through run and
// reads that global back. Where the C++ side matters, a test takes the object's pointer from the
// Lua stack and inspects it directly.
class GeneratedForm : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        // The reference-id tables have to exist before g is made, because a Ref object gets its id
        // when it goes to Lua.
        toluafix_create_tables(L);
        // The register function is called with the globals table on top of the stack, and the pop
        // afterwards removes that table.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        EXPECT_EQ(lua_tavik_fixture_register(L), 1);
        lua_pop(L, 1);
        run("g = fx.Gadget:new()");
    }
    void TearDown() override {
        // The state closes first, so no Lua value still names a Gadget when the pool drops its
        // reference to it.
        lua_close(L);
        tavik2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs a chunk; its error text without the "chunk:line: " position that Lua puts in front,
    // or "" when it succeeded. The stack is empty afterwards.
    std::string run(const std::string& code) {
        std::string error;
        // A syntax error and a runtime error both leave their message on top of the stack, so one
        // branch reads both.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            error = lua_tostring(L, -1);
            // The search ends at the first line break, since messages may span lines, and runs
            // backwards, so that the same characters inside the quoted source are not taken for
            // its end. For [string "g:resize()"]:1: text, the erase below goes through the ": "
            // after the 1 and leaves text. A message without this prefix stays whole.
            const size_t chunkEnd = error.rfind("\"]:", error.find('\n'));
            if (error.compare(0, 9, "[string \"") == 0 && chunkEnd != std::string::npos) {
                error.erase(0, error.find(": ", chunkEnd) + 2);
            }
        }
        // Drops the message or the chunk's results; the error text has been copied by then.
        lua_settop(L, 0);
        return error;
    }
    // The values a chunk returns, as one text of tostring() results joined by ",".
    std::string eval(const std::string& expressions) {
        // select('#') counts nils too, and tostring turns them into text before the join, so a nil
        // result shows up as "nil" and does not shorten the list. A chunk that returns nothing
        // gives "".
        const std::string error = run(
            "local function pack(...) return {n = select('#', ...), ...} end\n"
            "local r = pack(" + expressions + ")\n"
            "for i = 1, r.n do r[i] = tostring(r[i]) end\n"
            "result = table.concat(r, ',', 1, r.n)");
        // The prefix keeps a failed chunk from passing for a returned value.
        if (!error.empty()) return "error: " + error;
        lua_getglobal(L, "result");
        std::string text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    lua_State* L = nullptr;
};

TEST_F(GeneratedForm, CountErrorsNameTheLuaNameAndTheExpectedCount) {
    // The count leaves out the receiver: new called with a dot and no arguments has 0 values on
    // the stack, and 0 - 1 gives -1. The texts use the names Gadget and create although Lua calls
    // new and build. Comparison is exact, so the missing space and line break at the end of the
    // create texts matter.
    const struct { const char* code; const char* error; } cases[] = {
        {"fx.Gadget:new(1)", "fx.Gadget:Gadget has wrong number of arguments: 1, was expecting 0 \n"},
        {"fx.Gadget.new()", "fx.Gadget:Gadget has wrong number of arguments: -1, was expecting 0 \n"},
        {"g:resize()", "fx.Gadget:resize has wrong number of arguments: 0, was expecting 1 \n"},
        {"g:resize(1, 2, 3)", "fx.Gadget:resize has wrong number of arguments: 3, was expecting 1 \n"},
        {"g:never(1)", "fx.Gadget:never has wrong number of arguments: 1, was expecting 2 \n"},
        {"fx.Gadget:build(1, 2)", "fx.Gadget:create has wrong number of arguments: 2, was expecting 0"},
        {"fx.Gadget:build('x')", "fx.Gadget:create has wrong number of arguments: 1, was expecting 0"},
        {"g:getSize(1)", "fx.Gadget:getSize has wrong number of arguments: 1, was expecting 0 \n"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
}

TEST_F(GeneratedForm, FailedConversionsOfOneSignatureNameTheBinding) {
    // The argument counts are right here, so the call gets as far as conversion. These texts carry
    // the C function's name, not the Lua name used by the count errors.
    const struct { const char* code; const char* binding; } cases[] = {
        {"g:setSize('x')", "lua_tavik_fixture_Gadget_setSize"},
        {"g:resize(1, 'x')", "lua_tavik_fixture_Gadget_resize"},
        {"g:never(1, 2)", "lua_tavik_fixture_Gadget_never"},
        {"g:setFriend(fx.Plain:new())", "lua_tavik_fixture_Gadget_setFriend"},
        {"g:setMissing(g)", "lua_tavik_fixture_Gadget_setMissing"},
        {"g:setLabel({})", "lua_tavik_fixture_Gadget_setLabel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.code), std::string("invalid arguments in function '") + c.binding + "'")
            << c.code;
    }
}

TEST_F(GeneratedForm, ReceiverErrors) {
    // The receiver's class is remembered once accepted; errors stay exact afterwards.
    EXPECT_EQ(eval("g:getSize(), g:getSize()"), "0,0");
    EXPECT_EQ(run("fx.Gadget.getSize(fx.Plain:new())"),
              "error in function 'lua_tavik_fixture_Gadget_getSize'.\n"
              "     argument #1 is 'fx.Plain'; 'fx.Gadget' expected.\n");
    // nil passes the class check and fails only afterwards, as a missing object, hence a different
    // text from the wrong-class case above.
    EXPECT_EQ(run("fx.Gadget.getSize(nil)"),
              "invalid 'cobj' in function 'lua_tavik_fixture_Gadget_getSize'");
    EXPECT_EQ(run("fx.Gadget.getSize(fx.Gadget)"),
              "error in function 'lua_tavik_fixture_Gadget_getSize'.\n"
              "     argument #1 is 'table'; 'fx.Gadget' expected.\n")
        << "a class table shares the accepted metatable but holds no object";
    // A plain table is accepted as receiver when its .c_instance field holds the object.
    EXPECT_EQ(eval("fx.Gadget.getSize({['.c_instance'] = g})"), "0");

    lua_getglobal(L, "g");
    auto* gadget = static_cast<fixture::Gadget*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(gadget, nullptr);
    // This cuts the link from Lua to the object, while the C++ Gadget itself stays alive in the
    // pool. The next call finds the class still accepted but no object behind g.
    EXPECT_EQ(toluafix_release_object(L, gadget->_luaId, gadget), 0);  // the engine destroyed it
    EXPECT_EQ(run("g:getSize()"), "invalid 'cobj' in function 'lua_tavik_fixture_Gadget_getSize'");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(GeneratedForm, DefaultsAreThePassedEngineDefaults) {
    // With both arguments given, the size is their product, 3 * 2 = 6. The 21 from 3 alone
    // therefore corresponds to 7 for the argument left out.
    EXPECT_EQ(eval("g:resize(3):getSize()"), "21");
    EXPECT_EQ(eval("g:resize(3, 2):getSize()"), "6");
}

TEST_F(GeneratedForm, ArgumentsReachTheEngineConverted) {
    EXPECT_EQ(eval("g:setMode(2):getMode()"), "2");
    EXPECT_EQ(eval("g:setLabel(12):getLabel()"), "12");
    EXPECT_EQ(eval("g:setLabel(nil):getLabel()"), "");
    // Half of 9 arrives as 4, the fraction dropped.
    EXPECT_EQ(eval("g:half(9):getSize()"), "4");
    EXPECT_EQ(eval("g:setMissing(nil) == g"), "true");
    run("g:setCallback(function() end)");
    lua_getglobal(L, "g");
    auto* gadget = static_cast<fixture::Gadget*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(gadget, nullptr);
    EXPECT_FALSE(gadget->hasCallback()) << "a Lua function never reaches the engine";
}

TEST_F(GeneratedForm, EveryBindingReturnsExactlyOneValue) {
    // A second returned value would add a comma and more text, so equality also proves the count.
    // tostring of the same userdata gives the same text, which identifies the receiver. The size
    // set here is the 4 read two checks below.
    EXPECT_EQ(eval("g:setSize(4)"), eval("g"));
    EXPECT_EQ(eval("g:hidden()"), eval("g")) << "nothing pushed: the receiver";
    EXPECT_EQ(eval("g:getSize()"), "4");
    EXPECT_EQ(eval("g:getFriend()"), "nil");
    EXPECT_EQ(eval("g:setFriend(fx.Gadget:build(9)):getFriend():getSize()"), "9");
    EXPECT_EQ(eval("g:setFriend(g):getFriend() == g"), "true");
    EXPECT_EQ(eval("fx.Gadget:build():getSize()"), "0");
}

TEST_F(GeneratedForm, RefConstructorsAutoreleaseAndGiveAReferenceId) {
    run("made = fx.Gadget:new()");
    lua_getglobal(L, "made");
    auto* gadget = static_cast<fixture::Gadget*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(gadget, nullptr);
    // The single reference belongs to the autorelease pool; the Lua global made holds none of its
    // own.
    EXPECT_EQ(gadget->getReferenceCount(), 1u);
    EXPECT_TRUE(tavik2d::PoolManager::getInstance()->isObjectInPools(gadget));
    EXPECT_EQ(gadget->_luaId, static_cast<int>(gadget->_objectId));
    EXPECT_EQ(eval("tolua.type(made)"), "fx.Gadget");
}

TEST_F(GeneratedForm, OtherConstructorsAreOwnedByLuaAndDestroyedByTheCollector) {
    // The counter is static and outlives a test, so the check uses the difference and not the
    // total.
    const int before = fixture::Plain::destroyed;
    EXPECT_EQ(eval("fx.Plain:new():getValue()"), "5");
    // Once eval has returned, nothing in Lua refers to the Plain, so a full collection may destroy
    // it.
    run("collectgarbage() collectgarbage()");
    EXPECT_EQ(fixture::Plain::destroyed, before + 1);
}

} // namespace
