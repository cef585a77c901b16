// Lua runtime: the entry and debug arguments on the shared Lua engine, module reloads, and the
// search-path overrides of tv.FileUtils.
#include "lib/runtime/RuntimeLuaImpl.h"

#include "bridge/LuaEngine.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

using tavik2d::FileUtils;
using tavik2d::LuaEngine;

namespace {

// Drives the Lua runtime and the FileUtils overrides through real Lua chunks and checks the
// globals, replies, logs and search paths they leave. Tests in one process work on the single Lua
// state of the shared LuaEngine, so globals and package.loaded entries set by one test can still
// be there in the next. The helpers run() and evaluate() put statements and expressions into that
// state. The fixtures point the engine singletons at temporary folders before a test body runs.
lua_State* state() { return LuaEngine::getInstance()->getStack()->getState(); }

// Runs Lua text and returns what it leaves as its one result, as text.
std::string evaluate(const std::string& code) {
    lua_State* L = state();
    const int top = lua_gettop(L);
    // The "return " prefix means the text must be an expression, not a statement. A failing chunk
    // does not stop here: its error message is then the value on top and becomes the result.
    EXPECT_EQ(luaL_dostring(L, ("return " + code).c_str()), 0) << lua_tostring(L, -1);
    const char* text = lua_tostring(L, -1);
    // lua_tostring gives null for values that are neither strings nor numbers, so nil reads as
    // "nil" but true reads as "boolean". Tests that need the boolean's value wrap the expression
    // in tostring().
    std::string result = text ? text : lua_typename(L, lua_type(L, -1));
    // Dropping the value comes after the copy into result, because the pointer from lua_tostring
    // is only good while the string is still referenced.
    lua_settop(L, top);
    return result;
}

// A failed ASSERT leaves only this helper, so the calling test goes on, with the error message
// still on the Lua stack.
void run(const std::string& code) {
    lua_State* L = state();
    ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
}

// The Writer prints without spaces and in the order members were added, so the expected strings
// below also fix the member order of a reply.
std::string toJson(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return buffer.GetString();
}

// A project whose entry is src/main.lua, configured as the runtime engine's project.
class LuaRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = temp.folder("project") + "/";
        // The entry counts its own executions, which lets a test tell a cached require from a
        // second run.
        temp.write("project/src/main.lua", "main_runs = (main_runs or 0) + 1\n");
        ProjectConfig config;
        config.setWorkdir(project);
        config.setEntry("src/main.lua");
        RuntimeEngine::getInstance()->applyProjectConfig(config);
        RuntimeEngine::getInstance()->selectRuntimeForEntry();
    }
    // An entry name that a test stored in the reader must not carry over into the next test.
    void TearDown() override { ConfigJsonReader::destroyInstance(); }

    TempFolder temp;
    std::string project;
    RuntimeLuaImpl runtime;
};

} // namespace

TEST_F(LuaRuntimeTest, StartScriptRequiresTheEntryOnceAndRunsDebugArgumentsBeforeIt) {
    runtime.startScript("");
    EXPECT_EQ(evaluate("main_runs"), "1");
    EXPECT_EQ(tavik2d::ScriptEngineManager::getInstance()->getScriptEngine(), LuaEngine::getInstance());

    tavik2d::LogCapture log;
    runtime.startScript("args_seen = main_runs");
    EXPECT_EQ(evaluate("args_seen"), "1");
    EXPECT_EQ(evaluate("main_runs"), "1");  // already loaded: not run again
    EXPECT_TRUE(log.contains("debug args = args_seen = main_runs"));
    EXPECT_EQ(evaluate("type(package.preload.debugger)"), "function");
}

TEST_F(LuaRuntimeTest, StartLogicCallsTheDebuggerWithTheConfiguredArgumentsThenRunsTheEntry) {
    // A function placed in package.loaded is what require 'debugger' returns, so the real debugger
    // is not started. The stub records its arguments joined by bars, then "#" and their count.
    run("package.loaded.debugger = function(...) debugger_args = table.concat({...}, '|') .. '#' .. select('#', ...) end");
    rapidjson::Document request, reply(rapidjson::kObjectType);
    request.Parse(R"({"cmd":"start-logic","debugcfg":"'192.168.0.9',10000"})");
    runtime.onStartDebuger(request, reply);
    // Two arguments come from debugcfg. The second bar and the count of 3 show that one more,
    // non-nil argument follows them, since table.concat would stop before a trailing nil.
    EXPECT_EQ(evaluate("debugger_args"), "192.168.0.9|10000|#3");
    EXPECT_EQ(evaluate("main_runs"), "1");
    EXPECT_EQ(toJson(reply), R"({"code":0})");
}

TEST_F(LuaRuntimeTest, AnEntryNameIsNeverRunAsCode) {
    // The name closes a double-quoted Lua string and goes on with an assignment. Pasted into the
    // source of a require call, it would set the global injected; passed as a plain value, it is
    // just a module name that cannot be found.
    ConfigJsonReader::getInstance()->setEntry("x\" ; injected = true ; --");
    tavik2d::LogCapture log;
    runtime.startScript("");
    EXPECT_EQ(evaluate("injected"), "nil");
}

TEST_F(LuaRuntimeTest, ReloadNamesTheModulesThatFailedOrReturnedATable) {
    temp.write("project/src/counter.lua", "counter_runs = (counter_runs or 0) + 1\n");
    temp.write("project/src/table.lua", "return {}\n");
    runtime.startScript("");
    // Loading the module first gives it a package.loaded entry under the same name the request
    // uses, so a second run can only come from the reload.
    run("require 'src/counter.lua'");
    EXPECT_EQ(evaluate("counter_runs"), "1");

    rapidjson::Document request, reply(rapidjson::kObjectType);
    request.Parse(R"({"cmd":"reload","modulefiles":["src/counter.lua","src/missing.lua","src/table.lua"]})");
    tavik2d::LogCapture log;
    runtime.onReload(request, reply);
    // A module that returns a table does not count as reloaded.
    EXPECT_EQ(toJson(reply), R"({"body":{"src/missing.lua":1,"src/table.lua":1},"code":0})");
    // The count goes from 1 to 2 because the reload ran the file again; a plain require would have
    // found the cached entry and left it at 1.
    EXPECT_EQ(evaluate("counter_runs"), "2");

    rapidjson::Document empty, emptyReply(rapidjson::kObjectType);
    empty.Parse(R"({"cmd":"reload","modulefiles":[]})");
    runtime.onReload(empty, emptyReply);
    EXPECT_EQ(toJson(emptyReply), R"({"body":{},"code":0})");

    // A request without modulefiles gets no body at all, while the empty list above gets an empty
    // one.
    rapidjson::Document none, noneReply(rapidjson::kObjectType);
    none.Parse(R"({"cmd":"reload"})");
    runtime.onReload(none, noneReply);
    EXPECT_EQ(toJson(noneReply), R"({"code":0})");
}

TEST(DropLoadedModule, ForgetsTheModulesWhosePathTheFileEndsWith) {
    lua_State* L = state();
    // The entries cover dotted names, a name written as a file path, a name that merely resembles
    // the file, and a numeric key, which a walk over package.loaded has to step past without
    // treating it as a name.
    run(R"(
        package.loaded["app.views.MainScene"] = true
        package.loaded["views.MainScene2"] = true
        package.loaded["src/main.lua"] = true
        package.loaded["main"] = true
        package.loaded["other"] = true
        package.loaded[7] = true
    )");
    const int top = lua_gettop(L);
    dropLoadedModule(L, "src/app/views/MainScene.lua");
    dropLoadedModule(L, "src/main.lua");
    dropLoadedModule(L, "");
    EXPECT_EQ(lua_gettop(L), top);
    // With dots read as slashes, app.views.MainScene becomes app/views/MainScene, which is how the
    // file path ends before ".lua". views/MainScene2 is not such an ending, so it stays.
    EXPECT_EQ(evaluate("tostring(package.loaded['app.views.MainScene'])"), "nil");
    EXPECT_EQ(evaluate("tostring(package.loaded['views.MainScene2'])"), "true");
    EXPECT_EQ(evaluate("tostring(package.loaded['src/main.lua'])"), "nil");
    EXPECT_EQ(evaluate("tostring(package.loaded['main'])"), "nil");  // "main.lua" follows a "/"
    EXPECT_EQ(evaluate("tostring(package.loaded['other'])"), "true");
    EXPECT_EQ(evaluate("tostring(package.loaded[7])"), "true");
}

namespace {

// tv.FileUtils as a class whose object is the engine's file utilities, with the overrides.
class SearchPathOverrides : public ::testing::Test {
protected:
    void SetUp() override {
        lua_State* L = state();
        lua_pushstring(L, "tv.FileUtils");
        // tolua keeps a class's metatable in the registry under its type name. The state outlives
        // a single test, so the class is registered only when this lookup finds no table.
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool registered = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!registered) {
            tolua_usertype(L, "tv.FileUtils");
            tolua_module(L, nullptr, 0);
            // Each beginmodule pushes a table that its endmodule pops again, so the two calls must
            // stay paired and nested: globals outside, tv inside.
            tolua_beginmodule(L, nullptr);
            tolua_module(L, "tv", 0);
            tolua_beginmodule(L, "tv");
            tolua_cclass(L, "FileUtils", "tv.FileUtils", "", nullptr);
            tolua_endmodule(L);
            tolua_endmodule(L);
        }
        // The overrides go onto the class, so it has to be registered by now.
        installSearchPathOverrides(L);
        tolua_pushusertype(L, FileUtils::getInstance(), "tv.FileUtils");
        lua_setglobal(L, "fu");

        FileUtils::getInstance()->setWritablePath(temp.folder("writable"));
        writeDir = FileServer::getInstance()->getWritePath();
        projectDir = temp.folder("project") + "/";
        RuntimeEngine::getInstance()->setProjectPath(projectDir);
        // FileUtils is a singleton, so paths added by an earlier test are cleared here. The
        // default resource root still shows up in the list afterwards, as the expectations below
        // include it.
        FileUtils::getInstance()->setSearchPaths({});
    }

    std::vector<std::string> paths() const { return FileUtils::getInstance()->getSearchPaths(); }

    TempFolder temp;
    std::string writeDir, projectDir;
};

} // namespace

TEST_F(SearchPathOverrides, AddSearchPathAddsTheWriteDirectoryAndProjectForms) {
    const std::string root = FileUtils::getInstance()->getDefaultResourceRootPath();
    run("fu:addSearchPath('res')");
    // A relative path is added twice, the write directory form ahead of the project form.
    EXPECT_EQ(paths(), (std::vector<std::string>{root, writeDir + "res/", projectDir + "res/"}));
    run("fu:addSearchPath('front', true)");
    // Adding at the front reverses the pair: the write directory form goes in first, then the
    // project form is put before it.
    EXPECT_EQ(paths()[0], projectDir + "front/");
    EXPECT_EQ(paths()[1], writeDir + "front/");
    const std::string absolute = temp.folder("abs");
    run("fu:addSearchPath('" + absolute + "')");
    // An absolute path is taken as it is, apart from the closing slash, and no prefixed form
    // follows it.
    EXPECT_EQ(paths().back(), absolute + "/");
}

TEST_F(SearchPathOverrides, SetSearchPathsKeepsTheGivenPathsThenProjectThenWriteDirectoryForms) {
    const std::string root = FileUtils::getInstance()->getDefaultResourceRootPath();
    const std::string absolute = temp.folder("b");
    run("fu:setSearchPaths({'a', '" + absolute + "'})");
    // Only the relative 'a' gets project and write directory forms; the absolute path appears
    // once. The default root, not among the given paths, comes last.
    EXPECT_EQ(paths(), (std::vector<std::string>{root + "a/", absolute + "/", projectDir + "a/", writeDir + "a/", root}));
}

TEST_F(SearchPathOverrides, WrongCountsAreLoggedAndWrongObjectsRaise) {
    lua_State* L = state();
    tavik2d::LogCapture log;
    const int top = lua_gettop(L);
    // select('#', ...) counts returned values, so 0 means the call returned nothing, not even nil.
    // It raised no error either, or run() would fail.
    run("results = select('#', fu:addSearchPath())");
    EXPECT_EQ(evaluate("results"), "0");
    run("fu:setSearchPaths({'a'}, 2)");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "addSearchPath has wrong number of arguments: 0, was expecting 1 \n",
                               "setSearchPaths has wrong number of arguments: 2, was expecting 1 \n"}));

    // Called with a dot, the function receives 5 in the place of the object, which the type check
    // rejects before the path is looked at.
    EXPECT_NE(luaL_dostring(L, "fu.addSearchPath(5, 'x')"), 0);
    // luaL_dostring uses the source text as the chunk name, so changing the Lua snippet also
    // changes this message.
    EXPECT_STREQ(lua_tostring(L, -1), "[string \"fu.addSearchPath(5, 'x')\"]:1: "
                                      "error in function 'lua_tavik_FileUtils_addSearchPath'.\n"
                                      "     argument #1 is 'number'; 'tv.FileUtils' expected.\n");
    lua_settop(L, top);
    EXPECT_NE(luaL_dostring(L, "fu.setSearchPaths({}, {})"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "[string \"fu.setSearchPaths({}, {})\"]:1: "
                                      "error in function 'lua_tavik_runtime_setSearchPaths'.\n"
                                      "     argument #1 is 'table'; 'tv.FileUtils' expected.\n");
    lua_settop(L, top);
}
