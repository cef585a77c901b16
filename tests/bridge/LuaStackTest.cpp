// The Lua state: initialisation, script files and strings, calls by handler id, results, errors.
#include "bridge/LuaRegistrations.h"
#include "bridge/refid/ReferenceIds.h"
#include "engine/base/Log.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"
#include "tests/bridge/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Two registrations of the fixed list, defined here so the test sees present entries run in
// order with the globals table on top (the real modules are not linked into this test).
static std::vector<std::string> registrationsSeen;

// Expects the globals table to be the only value on the stack and leaves it there. A wrong layout
// is written into the recorded name, so the comparison in the test shows which registration met
// it.
static void recordRegistration(lua_State* L, const char* name) {
    const bool globalsOnTop = lua_gettop(L) == 1 && lua_rawequal(L, -1, LUA_GLOBALSINDEX);
    registrationsSeen.push_back(std::string(name) + (globalsOnTop ? "" : " (globals not on top)"));
    lua_pushstring(L, name);
    lua_setfield(L, -2, name);  // a field of the table on top becomes a global
}

// Defined outside the namespace, under the exact name the registration list refers to.
int lua_tavik_utils_register(lua_State* L) {
    recordRegistration(L, "lua_tavik_utils_register");
    return 1;
}

// Comes well after the first one in the fixed list, with entries in between that have no function
// in this test, so the order and the skipping are both visible.
int lua_tavik_deprecated_register(lua_State* L) {
    recordRegistration(L, "lua_tavik_deprecated_register");
    return 1;
}

namespace tavik2d {
namespace {

using testing::encryptChunk;
using testing::kTestKey;
using testing::kTestSign;
using testing::ScratchRoot;
using testing::setTestCipher;
using testing::StackHolder;

// Stores a Lua function given as source under a new handler id.
int storeHandler(const StackHolder& stack, const std::string& functionSource) {
    // Compiles the source as an expression by putting "return " before it. The stack is emptied
    // before and after, so a test must push its arguments after this call, not before.
    lua_State* L = stack.L();
    lua_settop(L, 0);
    EXPECT_EQ(luaL_dostring(L, ("return " + functionSource).c_str()), 0) << lua_tostring(L, -1);
    const int id = toluafix_store_function(L, 1);
    lua_settop(L, 0);
    return id;
}

// Installs a "__G__TRACKBACK__" that records each message it receives in the global `caught`.
void installTraceback(const StackHolder& stack) {
    // Sets `caught` to a new table each time, so the indexes a test checks start at 1.
    stack.run("caught = {} __G__TRACKBACK__ = function(msg) caught[#caught + 1] = tostring(msg) return msg end");
}

TEST(LuaStackInit, LeavesOnlyTheGlobalsAndRunsPresentRegistrationsInOrder) {
    // Every StackHolder in this program runs the registrations, so names left by earlier tests
    // have to be dropped before the stack is built.
    registrationsSeen.clear();
    StackHolder stack;
    lua_State* L = stack.L();
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_rawequal(L, 1, LUA_GLOBALSINDEX));
    EXPECT_EQ(registrationsSeen,
              (std::vector<std::string>{"lua_tavik_utils_register", "lua_tavik_deprecated_register"}));
    // The registration set this field on the table on top of the stack. Finding it as a global
    // proves that the table really was the globals table.
    EXPECT_EQ(stack.global("lua_tavik_deprecated_register"), "lua_tavik_deprecated_register");
    EXPECT_EQ(stack.global("ScriptHandlerMgr"), "table") << "the bridge's own registration, last";

    std::vector<std::string> names;
    // The list has no count; an entry with a null name ends it.
    for (const LuaRegistration* entry = luaRegistrations(); entry->name; ++entry) names.push_back(entry->name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "lua_tavik_register", "lua_tavik_opengl_register", "lua_tavik_manual_register",
                         "lua_tavik_utils_register", "lua_tavik_math_register",
                         "lua_tavik_experimental_register", "lua_tavik_experimental_manual_register",
                         "lua_tavik_GLNode_extend", "lua_tavik_physics_register",
                         "lua_tavik_physics_manual_register", "lua_tavik_deprecated_register",
                         "lua_tavik_deprecated_manual_register", "lua_tavik_ScriptHandlerMgr_register"}));

    // The reference-id tables exist and the module loader sits after the preload searcher.
    stack.run(R"(assert(type(debug.getregistry().toluafix_refid_function_mapping) == "table")
                 assert(#package.loaders == 5))");
    // Native functions receive only the lua_State, and this lookup is how they get back to the
    // stack object that owns it.
    EXPECT_EQ(LuaStack::fromState(L), stack.get());
}

TEST(LuaStackInit, PrintIsSilentAndReleasePrintLogsOneTabJoinedLine) {
    StackHolder stack;
    LogCapture log;
    // The standard print is replaced by one that logs nothing, whatever its arguments are.
    stack.run("print('anything', 1, {})");
    EXPECT_TRUE(log.lines().empty());
    // Values without a plain text form are logged by their type name, so the expected line needs
    // no address. The nil in the middle keeps its place between the tabs.
    stack.run("release_print(1, nil, true, {})");
    stack.run("release_print()");
    stack.run("release_print(print, 2.5, 'text', coroutine.create(function() end), io.stdout)");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[LUA-print] 1\tnil\ttrue\ttable", "[LUA-print] ",
                                                     "[LUA-print] function\t2.5\ttext\tthread\tuserdata"}));
}

TEST(LuaStackFiles, RunScriptFileResolvesNames) {
    struct Case {
        std::vector<std::string> files;
        const char* name;
        const char* runs;  // the file that ran, "nil" for none
    };
    // The rows show the order of the search: an ending of .lua or .luac is taken off the name,
    // then .lua is tried, then .luac, then the name as given. "a.luac.lua" loses both endings and
    // becomes "a", while "x.lua.txt" loses nothing because its .lua is not at the end.
    const Case cases[] = {
        {{"src/main.lua", "src/main.luac"}, "src/main.luac", "src/main.lua"},
        {{"src/main.luac"}, "src/main.luac", "src/main.luac"},
        {{"src/main.lua"}, "src/main.lua", "src/main.lua"},
        {{"a.lua", "a.luac"}, "a.luac.lua", "a.lua"},
        {{"a.luac"}, "a.luac.lua", "a.luac"},
        {{"x.lua.txt.lua", "x.lua.txt"}, "x.lua.txt", "x.lua.txt.lua"},
        {{"x.lua.txt.luac", "x.lua.txt"}, "x.lua.txt", "x.lua.txt.luac"},
        {{"x.lua.txt"}, "x.lua.txt", "x.lua.txt"},
        {{"other.lua"}, "missing.lua", "nil"},
    };
    for (const Case& c : cases) {
        ScratchRoot root;
        // Each file stores its own name in the global `ran`, which shows which of several
        // candidates was chosen.
        for (const std::string& file : c.files) root.write(file, "ran = '" + file + "'");
        // A new state for each row, so `ran` is nil until a file of that row has run.
        StackHolder stack;
        // Initialisation leaves the globals table on the stack. It is removed so that the check
        // below can ask for a height of 0.
        lua_settop(stack.L(), 0);
        EXPECT_EQ(stack->runScriptFile(c.name), 0);
        EXPECT_EQ(stack.global("ran"), c.runs) << c.name;
        EXPECT_EQ(lua_gettop(stack.L()), 0) << c.name;
    }
}

TEST(LuaStackFiles, PlainAndEncryptedChunksRunSideBySide) {
    ScratchRoot root;
    root.write("src/plain.lua", "plain = 'yes' return 7");
    // The encrypted chunk returns the string '12', which runScriptFile converts to the number 12,
    // just as for a plain chunk.
    root.write("src/secret.luac", encryptChunk("secret = 'yes' return '12'"));
    StackHolder stack;
    // The cipher is on for both files. What sends a chunk through decryption is the sign at its
    // start, so the plain one is compiled as it is.
    setTestCipher(stack.get());
    lua_settop(stack.L(), 0);
    EXPECT_EQ(stack->runScriptFile("src/plain.lua"), 7);
    EXPECT_EQ(stack->runScriptFile("src/secret.luac"), 12);
    EXPECT_EQ(stack.global("plain"), "yes");
    EXPECT_EQ(stack.global("secret"), "yes");
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

TEST(LuaStackFiles, ChunkThatCarriesTheSignButDoesNotDecryptFailsToLoad) {
    const std::string good = encryptChunk("ran = true");
    std::string damaged = good;
    // The sign stays whole and one byte of the payload behind it changes, so the chunk is still
    // taken for an encrypted one and fails only in decryption.
    damaged[kTestSign.size() + 2] ^= 0x5A;
    std::string truncated = kTestSign + "\x01\x02\x03\x04";
    const struct { const char* what; std::string chunk; } cases[] = {
        {"wrong key", encryptChunk("ran = true", "another")},
        {"damaged payload", damaged},
        {"payload of one word", truncated},
    };
    for (const auto& c : cases) {
        StackHolder stack;
        setTestCipher(stack.get());
        lua_State* L = stack.L();
        lua_settop(L, 0);
        // A failed load leaves exactly one value, the message, which starts with the chunk name
        // passed in. No compiled function is left beside it.
        EXPECT_NE(stack->loadBuffer(L, c.chunk.data(), int(c.chunk.size()), "src/broken.luac"), 0) << c.what;
        ASSERT_EQ(lua_gettop(L), 1);
        EXPECT_STREQ(lua_tostring(L, -1), "src/broken.luac: encrypted chunk cannot be decrypted") << c.what;
        lua_settop(L, 0);

        // The same chunk once more as a file: the message now carries the full path, goes to the
        // log, and runScriptFile gives 0 with the stack left empty.
        ScratchRoot root;
        root.write("broken.luac", c.chunk);
        LogCapture log;
        EXPECT_EQ(stack->runScriptFile("broken.luac"), 0);
        EXPECT_EQ(log.text(), "[LUA ERROR] " + root.file("broken.luac") + ": encrypted chunk cannot be decrypted")
            << c.what;
        EXPECT_EQ(lua_gettop(L), 0);
        EXPECT_EQ(stack.global("ran"), "nil");
    }
}

TEST(LuaStackFiles, SignedChunksAreCompiledUnchangedWhileTheCipherIsOff) {
    StackHolder stack;
    setTestCipher(stack.get());
    // Setting a key without a sign switches the cipher off, although setTestCipher had switched it
    // on just before.
    stack->setChunkCipher(reinterpret_cast<const unsigned char*>("key"), 3, nullptr, 0);
    EXPECT_FALSE(stack->isCipherEnabled());
    const std::string chunk = "return 5";
    lua_settop(stack.L(), 0);
    ASSERT_EQ(stack->loadBuffer(stack.L(), chunk.data(), int(chunk.size()), "plain"), 0);
    // loadBuffer left the compiled chunk on the stack, and callFunction runs it with no arguments.
    EXPECT_EQ(stack->callFunction(0), 5);
}

TEST(LuaStackFiles, BytecodeForAnotherWordSizeIsALoadError) {
    // The header of a chunk compiled by Lua 5.1 on a 32-bit machine: int, size_t and instruction
    // of 4 bytes, 8-byte doubles, little-endian.
    const char header[] = {'\x1b', 'L', 'u', 'a', '\x51', 0, 1, 4, 4, 4, 8, 0};
    ScratchRoot root;
    // Lua compares the header before it reads anything else, so the zero bytes only make up a body
    // that is never reached.
    root.write("compiled.luac", std::string(header, sizeof header) + std::string(32, '\0'));
    StackHolder stack;
    lua_settop(stack.L(), 0);
    LogCapture log;
    EXPECT_EQ(stack->runScriptFile("compiled.luac"), 0);
    EXPECT_TRUE(log.contains("[LUA ERROR] ")) << log.text();
    EXPECT_TRUE(log.contains("bad header in precompiled chunk")) << log.text();
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

TEST(LuaStackErrors, SyntaxErrorsWithoutHandlerAreLoggedAndLeaveNothingBehind) {
    ScratchRoot root;
    root.write("src/main.lua", "local x = = 1");
    StackHolder stack;
    lua_settop(stack.L(), 0);
    LogCapture log;
    // The name asks for main.luac, but only main.lua exists. The message must name the file that
    // was really read.
    EXPECT_EQ(stack->runScriptFile("src/main.luac"), 0);
    // The chunk name of a file is "@" and its full path: the message names the file and the line
    // (the last 52 characters of a longer path); a chunk that never ran has no traceback.
    std::string path = root.file("src/main.lua");
    // Lua keeps the end of a long path, where the file name is. A path of 60 characters loses its
    // first 8 and gets "..." in front.
    if (path.size() > 52) path = "..." + path.substr(path.size() - 52);
    EXPECT_EQ(log.text(), "[LUA ERROR] " + path + ":1: unexpected symbol near '='");
    EXPECT_EQ(lua_gettop(stack.L()), 0);

    // The capture collects everything since it was made, so it is emptied before the second error
    // is compared.
    log.clear();
    EXPECT_EQ(stack->runString("return +"), 0);
    EXPECT_EQ(log.text(), "[LUA ERROR] [string \"return +\"]:1: unexpected symbol near '+'");
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

TEST(LuaStackErrors, RunErrorsGoToTheTracebackHandlerAloneOrElseToTheLog) {
    StackHolder stack;
    lua_settop(stack.L(), 0);
    {
        // Logged with the calls it was raised through.
        LogCapture log;
        EXPECT_EQ(stack->runString("local function f() error('not yet') end\nf()"), 0);
        EXPECT_EQ(log.text(), "[LUA ERROR] [string \"local function f() error('not yet') end...\"]:1: not yet\n"
                              "stack traceback:\n"
                              "\t[C]: in function 'error'\n"
                              "\t[string \"local function f() error('not yet') end...\"]:1: in function 'f'\n"
                              "\t[string \"local function f() error('not yet') end...\"]:2: in main chunk");
        EXPECT_EQ(lua_gettop(stack.L()), 0);
    }
    {
        // Of a deep stack, the first calls and the last: not thousands of lines.
        LogCapture log;
        // down(n - 1) is not a tail call, as nothing returns its result, so every level stays on
        // the stack: 501 calls of `down` when the error is raised.
        EXPECT_EQ(stack->runString("local function down(n) if n == 0 then error('deep') end down(n - 1) end down(500)"), 0);
        ASSERT_EQ(log.lines().size(), 2u) << log.text();
        std::vector<std::string> calls;
        std::istringstream traceback(log.lines()[1]);
        for (std::string line; std::getline(traceback, line);) calls.push_back(line);
        // One heading, the 12 innermost calls, the "..." entry and the 10 outermost calls make 24
        // lines. The dots are therefore at index 13 and the main chunk is at index 23.
        ASSERT_EQ(calls.size(), 1u + 12 + 1 + 10) << log.text();
        EXPECT_EQ(calls[0], "stack traceback:");
        EXPECT_EQ(calls[13], "\t...");
        EXPECT_NE(calls[23].find("in main chunk"), std::string::npos) << log.text();
    }
    // Up to here no handler was installed and errors went to the log. From here on the handler
    // takes them and the log must stay empty.
    installTraceback(stack);
    LogCapture log;
    EXPECT_EQ(stack->runString("error('handled')"), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(stack.global("caught"), "table");
    stack.run("assert(caught[1] == [[[string \"error('handled')\"]:1: handled]], caught[1])");

    // The handler is looked up at every call, through the global table's own metatable too.
    stack.run("local handler = __G__TRACKBACK__ __G__TRACKBACK__ = nil\n"
              "setmetatable(_G, {__index = function(_, name)\n"
              "  if name == '__G__TRACKBACK__' then return handler end end})");
    // The global itself is nil now and only __index supplies the handler, so a raw read of the
    // globals table would miss it and the error would be logged.
    EXPECT_EQ(stack->runString("error('through the metatable')"), 0);
    EXPECT_TRUE(log.lines().empty());
    stack.run("assert(caught[2]:find('through the metatable$'), caught[2])");
    stack.run("setmetatable(_G, nil)");
    // With the metatable gone there is no handler left, and the very next error must go to the log
    // again. The stack may not remember the handler from an earlier call.
    EXPECT_EQ(stack->runString("error('no handler again')"), 0);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0], "[LUA ERROR] [string \"error('no handler again')\"]:1: no handler again");
    EXPECT_EQ(log.lines()[1], "stack traceback:\n\t[C]: in function 'error'\n\t[string \"error('no handler again')\"]:1: in main chunk");
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

// The test runners count every error raised in a call from the engine, whatever handler the
// scripts installed: while handled errors are logged, each is logged once, as one no handler took
// is, and still reaches the handler as it was raised.
TEST(LuaStackErrors, WhileHandledErrorsAreLoggedEachIsLoggedOnceAndStillReachesTheHandler) {
    StackHolder stack;
    // Records the type of the error value beside its text, since logging must not turn a number or
    // a table into a string before the handler sees it. It returns nothing.
    stack.run("caught = {} __G__TRACKBACK__ = function(e) caught[#caught + 1] = type(e) .. ' ' .. tostring(e) end");
    // Level 0 keeps error from putting a position in front, so the handler function raises exactly
    // the value it was given.
    const int id = storeHandler(stack, "function(x) error(x, 0) end");
    // The switch is static and shared by all stacks. The destructor turns it off on every way out
    // of the test, so later tests do not log their handled errors.
    struct Reset {
        ~Reset() { LuaStack::logHandledErrors(false); }
    } reset;
    const struct {
        const char* what;
        std::function<void()> raise;
        const char* logged;  // null: nothing
        // Compared as the beginning of what was caught, because a table's text goes on after its
        // type.
        const char* caught;
    } cases[] = {
        {"a string from a handler", [&] { stack->putString("bad input"); stack->callHandler(id, 1); },
         "[LUA ERROR] bad input", "string bad input"},
        {"a number, which the handler gets as a number", [&] { stack->callHandlerWithNumber(id, 7); },
         "[LUA ERROR] 7", "number 7"},
        {"a table", [&] { lua_newtable(stack.L()); stack->callHandler(id, 1); },
         "[LUA ERROR] (error object is not a string)", "table"},
        {"a run string", [&] { stack->runString("error('ran', 0)"); }, "[LUA ERROR] ran", "string ran"},
    };
    // The same cases run with logging on and then off. The log text differs, but what reaches the
    // handler must be the same both times.
    for (bool on : {true, false}) {
        LuaStack::logHandledErrors(on);
        for (const auto& c : cases) {
            LogCapture log;
            // A new table for each case, so caught[1] can only come from the error raised next.
            stack.run("caught = {}");
            c.raise();
            // The whole text is compared, so an error logged a second time would fail here.
            EXPECT_EQ(log.text(), on ? c.logged : "") << c.what;
            // The address at the end of a table's text changes from run to run and is cut off.
            // 'nothing' stands in when the handler was not called.
            stack.run("last = caught[1] and caught[1]:gsub(': 0x%x+$', '') or 'nothing'");
            EXPECT_EQ(stack.global("last").substr(0, std::string(c.caught).size()), c.caught) << c.what;
            EXPECT_EQ(lua_gettop(stack.L()), 0) << c.what;
        }
    }
}

// One rule turns a chunk's or function's first result into an int: numbers and numeric strings are
// cut to whole numbers (2.5 gives 2, '0x10' gives 16), true gives 1, and everything else gives 0.
TEST(LuaStackCalls, ResultsConvertToInt) {
    const struct { const char* code; int result; } cases[] = {
        {"return '12'", 12}, {"return 7", 7},   {"return true", 1},   {"return false", 0},
        {"return {}", 0},    {"return", 0},     {"return nil", 0},    {"return 2.5", 2},
        {"return 'x'", 0},   {"return -3", -3}, {"return '0x10'", 16},
    };
    StackHolder stack;
    lua_settop(stack.L(), 0);
    for (const auto& c : cases) {
        EXPECT_EQ(stack->runString(c.code), c.result) << c.code;
        EXPECT_EQ(lua_gettop(stack.L()), 0) << c.code;
    }
    stack.run("function answer() return '42' end notAFunction = 1");
    EXPECT_EQ(stack->callGlobalFunction("answer"), 42);
    // A global that is not a function and one that does not exist both give 0 and leave the stack
    // empty, so a caller cannot tell them from a function that returned 0.
    EXPECT_EQ(stack->callGlobalFunction("notAFunction"), 0);
    EXPECT_EQ(stack->callGlobalFunction("missing"), 0);
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

TEST(LuaStackCalls, HandlerCalledByIdGetsItsArgumentsAndEmptiesTheStack) {
    StackHolder stack;
    const int id = storeHandler(stack, "function(a, b) got = a .. '+' .. b return a + b end");
    // A value below the arguments that does not belong to the call. callHandler empties the whole
    // stack, so it is gone afterwards as well.
    lua_pushstring(stack.L(), "unrelated");
    stack->putInt(2);
    stack->putString("3");
    // Lua converts the string "3" for the addition, giving 5, while the joined text "2+3" shows
    // that the arguments came in the order they were put.
    EXPECT_EQ(stack->callHandler(id, 2), 5);
    EXPECT_EQ(stack.global("got"), "2+3");
    EXPECT_EQ(lua_gettop(stack.L()), 0);

    stack->putInt(1);
    // The argument was already on the stack when the id turned out to have no function. It must be
    // removed all the same.
    EXPECT_EQ(stack->callHandler(id + 1000, 1), 0) << "an id without a function";
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

TEST(LuaStackCalls, RaisingHandlerIsReportedThroughTracebackAndTheCallReturns) {
    StackHolder stack;
    installTraceback(stack);
    const int id = storeHandler(stack, "function(x) error('bad ' .. x) end");
    LogCapture log;
    stack->putString("input");
    EXPECT_EQ(stack->callHandler(id, 1), 0);
    EXPECT_EQ(lua_gettop(stack.L()), 0);
    // The count of running calls has to drop on the error path too, because onAssertFailed behaves
    // differently while a call is running.
    EXPECT_EQ(stack->callDepth(), 0);
    EXPECT_TRUE(log.lines().empty());
    stack.run("assert(#caught == 1 and caught[1]:find('bad input$'), caught[1])");

    // The same through callFunction keeps the rest of the stack as it was.
    lua_pushstring(stack.L(), "below");
    // callFunction expects the function below its arguments, so the function is put first. On an
    // error it removes only those, and "below" stays, whereas callHandler would have cleared it.
    stack->putHandlerFunction(id);
    stack->putString("again");
    EXPECT_EQ(stack->callFunction(1), 0);
    ASSERT_EQ(lua_gettop(stack.L()), 1);
    EXPECT_STREQ(lua_tostring(stack.L(), 1), "below");
}

TEST(LuaStackCalls, HandlerCopiesAndReleases) {
    StackHolder stack;
    const int id = storeHandler(stack, "function() return 3 end");
    // The copy is a second reference under a new id, so each of the two ids has to be released on
    // its own.
    const int copy = stack->copyHandler(id);
    EXPECT_NE(copy, id);
    EXPECT_EQ(lua_gettop(stack.L()), 1) << "the copied function stays for the caller";
    stack->clearStack();
    stack->releaseHandler(id);
    EXPECT_EQ(stack->callHandler(id, 0), 0);
    EXPECT_EQ(stack->callHandler(copy, 0), 3);
    // Copying an id that has been released gives -1 and pushes nothing, so in this case there is
    // no function for the caller to remove.
    EXPECT_EQ(stack->copyHandler(id), -1);
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

TEST(LuaStackCalls, CallHandlerWithResultsHandsTheResultsToTheReader) {
    StackHolder stack;
    const int id = storeHandler(stack, "function(n) return n, n * 2 end");
    std::vector<double> seen;
    stack->putInt(4);
    // The reader sees the results on top of the stack, the first one at -count: here 4 at -2 and 8
    // at -1.
    EXPECT_EQ(stack->callHandlerWithResults(id, 1, 2, [&](lua_State* L, int count) {
        for (int i = count; i >= 1; --i) seen.push_back(lua_tonumber(L, -i));
    }), 1);
    EXPECT_EQ(seen, (std::vector<double>{4, 8}));
    stack->clearStack();

    const int failing = storeHandler(stack, "function() error('x') end");
    LogCapture log;
    // This reader would clear `seen`, so the two values still there afterwards prove that it is
    // not called when the handler fails.
    EXPECT_EQ(stack->callHandlerWithResults(failing, 0, 1, [&](lua_State*, int) { seen.clear(); }), 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(lua_gettop(stack.L()), 0);
    stack->putInt(1);
    // Because the id has no function, the reader is never reached and may be null. The return
    // value 1 therefore does not mean that a handler ran; the argument is still the caller's to
    // remove.
    EXPECT_EQ(stack->callHandlerWithResults(9999, 1, 1, nullptr), 1) << "no function: arguments stay";
    EXPECT_EQ(lua_gettop(stack.L()), 1);
}

TEST(LuaStackCalls, CallHandlerIntoArrayCollectsResultsLastFirst) {
    StackHolder stack;
    // Array::create and the boxes put into the array are autoreleased, so a pool has to exist for
    // as long as the results are read.
    AutoreleasePool pool;
    const int id = storeHandler(stack, "function() return true, 2, 'three' end");
    Array* results = Array::create();
    EXPECT_EQ(stack->callHandlerIntoArray(id, 0, 3, results), 1);
    ASSERT_EQ(results->count(), 3);
    // Results are taken from the top of the stack, so the last one comes first: 'three' is at
    // index 0, 2 at index 1 and true at index 2. Each is boxed by its Lua type, and numbers always
    // become Double.
    ASSERT_NE(dynamic_cast<String*>(results->getObjectAtIndex(0)), nullptr);
    EXPECT_EQ(dynamic_cast<String*>(results->getObjectAtIndex(0))->getCString(), std::string("three"));
    ASSERT_NE(dynamic_cast<Double*>(results->getObjectAtIndex(1)), nullptr);
    EXPECT_EQ(dynamic_cast<Double*>(results->getObjectAtIndex(1))->getValue(), 2.0);
    ASSERT_NE(dynamic_cast<Bool*>(results->getObjectAtIndex(2)), nullptr);
    EXPECT_TRUE(dynamic_cast<Bool*>(results->getObjectAtIndex(2))->getValue());
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

// A native function that reports an engine assertion while a script call runs.
int assertFromEngine(lua_State* L) {
    // During a script call onAssertFailed raises a Lua error and does not come back, so the return
    // below is not reached. A nil argument gives a null message here.
    LuaStack::fromState(L)->onAssertFailed(lua_tostring(L, 1));
    return 0;
}

TEST(LuaStackAssert, AssertionsBecomeLuaErrorsOnlyDuringScriptCalls) {
    StackHolder stack;
    // No script call is running, so there is nothing to turn into an error. The function returns
    // false and leaves the assertion to its caller.
    EXPECT_FALSE(stack->onAssertFailed("outside"));
    installTraceback(stack);
    lua_register(stack.L(), "engineAssert", assertFromEngine);
    EXPECT_EQ(stack->runString("engineAssert('texture missing') reached = true"), 0);
    // The assignment after the assertion must not have run: the error ends the script at the call.
    EXPECT_EQ(stack.global("reached"), "nil");
    stack.run("assert(caught[1] == 'ASSERT FAILED ON LUA EXECUTE: texture missing', caught[1])");
    EXPECT_EQ(stack->runString("engineAssert(nil)"), 0);
    // The null message from nil is replaced by the word "unknown".
    stack.run("assert(caught[2] == 'ASSERT FAILED ON LUA EXECUTE: unknown', caught[2])");
    EXPECT_EQ(stack->callDepth(), 0);
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

TEST(LuaStackPackages, PathLoadersAndReload) {
    ScratchRoot root;
    // The module counts in a global how often its file ran, which tells a real reload from a
    // cached result.
    root.write("mods/counter.lua", "loads = (loads or 0) + 1 return { loads = loads }");
    StackHolder stack;
    lua_settop(stack.L(), 0);
    stack.run("package.path = 'first/?.lua'");
    // The folder is appended as a pattern, so a path set earlier is still searched first.
    stack->addPackagePath("mods");
    EXPECT_EQ(stack.global("package"), "table");
    stack.run("assert(package.path == 'first/?.lua;mods/?.lua', package.path)");

    stack.run("assert(require('counter').loads == 1)");
    // A plain second require would return the cached table. The reload has to drop it from
    // package.loaded and run the file again, so both counts go to 2.
    EXPECT_EQ(stack->reloadModule("counter"), 0);
    stack.run("assert(loads == 2 and package.loaded.counter.loads == 2)");
    // An empty and a null name are both refused with 1, and nothing is loaded: `loads` stays at 2.
    EXPECT_EQ(stack->reloadModule(""), 1);
    EXPECT_EQ(stack->reloadModule(nullptr), 1);
    EXPECT_EQ(stack.global("loads"), "2");

    // A loader that finds nothing returns a string, and require joins these strings into its error
    // message. Finding the text there proves that the new loader was asked. It is the sixth, after
    // the five set up by initialisation.
    stack->insertPackageLoader([](lua_State* L) -> int {
        lua_pushstring(L, "\n\tfrom the inserted loader");
        return 1;
    });
    stack.run(R"(assert(#package.loaders == 6)
                 local ok, message = pcall(require, 'nowhere')
                 assert(not ok and message:find('from the inserted loader', 1, true), message))");
    EXPECT_EQ(lua_gettop(stack.L()), 0);
}

// Each put adds exactly one value, nil included, so after nine puts the value of the n-th one is
// at index n.
TEST(LuaStackPushes, TypedPushes) {
    StackHolder stack;
    lua_State* L = stack.L();
    lua_settop(L, 0);
    stack->putInt(3);
    stack->putFloat(0.1f);
    stack->putLong(-7);
    stack->putBool(true);
    // With a length given, the zero byte does not end the string, and all three bytes must come
    // back.
    stack->putString("a\0b", 3);
    stack->putString("text");
    stack->putNil();
    // A null object becomes a plain nil whatever type name is passed, so scripts can test for it
    // directly.
    stack->putObject(nullptr, "tv.Node");
    stack->putVariant(LuaVariant::fromString("v"));
    ASSERT_EQ(lua_gettop(L), 9);
    EXPECT_EQ(lua_tointeger(L, 1), 3);
    // 0.1f is not the double 0.1, so the expected value has to go through the same widening from
    // float.
    EXPECT_EQ(lua_tonumber(L, 2), static_cast<double>(0.1f));
    EXPECT_EQ(lua_tonumber(L, 3), -7);
    EXPECT_TRUE(lua_toboolean(L, 4));
    size_t length = 0;
    EXPECT_EQ(std::string(lua_tolstring(L, 5, &length), 3), std::string("a\0b", 3));
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(lua_tostring(L, 6), "text");
    EXPECT_TRUE(lua_isnil(L, 7));
    EXPECT_TRUE(lua_isnil(L, 8));
    EXPECT_STREQ(lua_tostring(L, 9), "v");
    stack->clearStack();
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
} // namespace tavik2d
