// Whole debugger sessions against a fake IDE: the init packet, breakpoints, inspection, stepping,
// coroutines, output, break while running, detach, stop, and starts that fail.
#include "tests/runtime/debugger/DebuggerTestHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>

using namespace dbgtest;

namespace {

// Runs real debugger sessions with the test playing the IDE over a loopback socket while a fixture
// program runs under the debugger on its own thread. startSession starts that thread, takes its
// connection and hands back the init packet; the tests then send commands and compare attributes
// of the XML replies. Expected line numbers come from marks in the fixture sources, looked up with
// lineOf. A test first brings the session to its end and waits for the close, and then reads the
// debuggee's results, since reading them joins the thread. The last test needs no IDE and calls
// the start function directly in a Lua state on the test thread.
class DebuggerSession : public ::testing::Test {
protected:
    // Clears these variables before the debuggee thread exists, so that values exported in the
    // surrounding shell cannot leak into a session and the environment does not change while that
    // thread runs.
    void SetUp() override {
        for (const char* name : {"DBGP_IDEHOST", "DBGP_IDEPORT", "DBGP_IDEKEY", "DBGP_TRANSPORT",
                                 "DBGP_PLATFORM", "DBGP_WORKINGDIR"})
            unsetenv(name);
    }
    // The IDE goes first, so that a debugger waiting on it lets its thread end.
    void TearDown() override {
        ide.close();
        // Destroying the debuggee joins its thread. The order has to be spelled out here: members
        // are destroyed in reverse order of declaration, so without this function the debuggee
        // would be joined while the IDE's connection is still open, and a debugger waiting for a
        // command would block the test.
        debuggee.reset();
    }

    // Starts `program` under the debugger with the start function's arguments `arguments`
    // (Lua text) and takes the connection; returns the init packet.
    std::string startSession(const std::string& arguments, const std::string& program,
                             const std::string& chunkName = "") {
        debuggee = std::make_unique<Debuggee>("require('debugger')(" + arguments + ")",
                                              fixturePath(program), chunkName);
        // An empty result stands for a missing connection as well as for an unreadable first
        // message, so callers check it before they send commands.
        if (!ide.accept()) return "";
        return ide.readMessage().value_or("");
    }

    std::string port() const { return std::to_string(ide.port()); }

    // The text of the property a response carries (the first one), decoded.
    static std::string value(const std::string& response) {
        // The placeholder keeps an error reply apart from a property whose value is the empty
        // string. In a table's reply the first property is the table itself, followed by its
        // children.
        auto properties = elements(response, "property");
        return properties.empty() ? "(no property)" : base64Decode(properties.front().text);
    }

    FakeIde ide;
    std::unique_ptr<Debuggee> debuggee;
};

// One long session in which the steps build on each other: the page size, the stdout setting and
// the breakpoints stay in force for all that follows, so moving a command can change later
// expectations.
TEST_F(DebuggerSession, StopsAtALineBreakpointInspectsStepsAndRunsToTheEnd) {
    const std::string uri = fileUri(fixturePath("target.lua"));
    // The runtime's call text: the IDE's "debugcfg" (host and port), then an empty IDE key.
    std::string init = startSession("'127.0.0.1'," + port() + ",''", "target.lua");
    ASSERT_FALSE(init.empty()) << ide.framingError();
    auto announced = elements(init, "init");
    ASSERT_EQ(announced.size(), 1u) << init;
    EXPECT_EQ(announced[0]["language"], "Lua");
    EXPECT_EQ(announced[0]["protocol_version"], "1.0");
    EXPECT_EQ(announced[0]["idekey"], "luaidekey");
    EXPECT_EQ(announced[0]["thread"], "main");
    EXPECT_NE(announced[0]["session"].find("_main"), std::string::npos) << init;
    EXPECT_EQ(announced[0]["fileuri"], "dbgp://start");
    EXPECT_EQ(announced[0]["xmlns"], "urn:debugger_protocol_v1");

    EXPECT_EQ(attribute(ide.command("status"), "response", "status"), "starting");
    // This limit becomes the page size for the children of a table, which the property_get further
    // down relies on.
    EXPECT_EQ(attribute(ide.command("feature_set -n max_children -v 2"), "response", "success"), "1");
    EXPECT_EQ(elements(ide.command("feature_get -n max_children"), "response")[0].text, "2");
    // Has to come before the first run, because the stream message checked at the end carries what
    // the program prints on the way.
    EXPECT_EQ(attribute(ide.command("stdout -c 2"), "response", "success"), "1");
    // Error 4 is the protocol's code for an unimplemented command. The session has to survive it,
    // as the commands below use the same connection.
    EXPECT_EQ(attribute(ide.command("unknown_command"), "error", "code"), "4");

    const int call = lineOf("target.lua", "call");
    std::string set = ide.command("breakpoint_set -t line -f " + uri + " -n " + std::to_string(call));
    EXPECT_EQ(attribute(set, "response", "id"), "1") << set;
    EXPECT_EQ(attribute(set, "response", "state"), "enabled");

    std::string stopped = ide.command("run");
    EXPECT_EQ(attribute(stopped, "response", "status"), "break") << stopped;
    EXPECT_EQ(attribute(stopped, "response", "reason"), "ok");
    EXPECT_EQ(attribute(stopped, "message", "filename"), uri);
    EXPECT_EQ(attribute(stopped, "message", "lineno"), std::to_string(call));

    auto stack = elements(ide.command("stack_get"), "stack");
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0]["level"], "0");
    EXPECT_EQ(stack[0]["filename"], uri);
    EXPECT_EQ(stack[0]["lineno"], std::to_string(call));
    EXPECT_EQ(stack[0]["where"], "main chunk");

    std::map<std::string, XmlElement> locals;
    // Children of a table are property elements too, so they land in the same map; their full
    // names, such as items[3], keep them apart from the locals.
    for (const auto& property : elements(ide.command("context_get -d 0 -c 0"), "property"))
        locals[property["fullname"]] = property;
    // Checked with count and not with [], because indexing a std::map inserts an empty element for
    // a missing name. The same holds for the check on result below.
    ASSERT_EQ(locals.count("count"), 1u);
    EXPECT_EQ(locals["count"]["type"], "number");
    EXPECT_EQ(base64Decode(locals["count"].text), "3");
    EXPECT_EQ(locals["items"]["numchildren"], "3");
    EXPECT_EQ(locals["total"]["type"], "function");
    EXPECT_EQ(locals.count("result"), 0u) << "a local that is not yet declared is listed";

    // Pages count from 0. With three items and two to a page, page 0 holds items[1] and items[2],
    // and page 1 holds items[3] alone. The reply therefore has two property elements: the table
    // and that one child.
    std::string page = ide.command("property_get -n items -p 1");
    auto items = elements(page, "property");
    ASSERT_EQ(items.size(), 2u) << page;
    EXPECT_EQ(items[0]["type"], "table");
    EXPECT_EQ(items[0]["page"], "1");
    EXPECT_EQ(items[0]["pagesize"], "2");
    EXPECT_EQ(items[1]["fullname"], "items[3]");
    EXPECT_EQ(base64Decode(items[1].text), "30");

    EXPECT_EQ(value(ide.command("eval", std::string("count * 2"))), "6");
    std::string failed = ide.command("eval", std::string("count +"));
    // Error 206 is the protocol's code for a failed evaluation. The Lua message must come through
    // unchanged, with (eval) as the name of the chunk.
    EXPECT_EQ(attribute(failed, "error", "code"), "206");
    ASSERT_EQ(elements(failed, "message").size(), 1u) << failed;
    EXPECT_EQ(elements(failed, "message")[0].text, "(eval):1: unexpected symbol near '<eof>'");

    std::string into = ide.command("step_into");
    EXPECT_EQ(attribute(into, "message", "lineno"), std::to_string(lineOf("target.lua", "sum")));
    stack = elements(ide.command("stack_get"), "stack");
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0]["where"], "total");
    // Level 0 is the innermost frame, so the main chunk has moved to level 1 and still stands on
    // the line of the call.
    EXPECT_EQ(stack[1]["lineno"], std::to_string(call));
    EXPECT_EQ(attribute(ide.command("stack_depth"), "response", "depth"), "2");
    // Depth 1 selects the caller's frame, which shows that locals can be read from a frame other
    // than the one that is stopped.
    EXPECT_EQ(value(ide.command("property_get -d 1 -n count")), "3");

    // Stepping out finishes the function and stops in the caller after the assignment. That is why
    // result, which was not listed at the first stop, can now be read as 60.
    std::string out = ide.command("step_out");
    EXPECT_EQ(attribute(out, "message", "lineno"), std::to_string(lineOf("target.lua", "create")));
    EXPECT_EQ(value(ide.command("property_get -n result")), "60");

    // A breakpoint inside a coroutine that started after the debugger.
    const int yield = lineOf("target.lua", "yield");
    ide.command("breakpoint_set -t line -f " + uri + " -n " + std::to_string(yield));
    std::string inCoroutine = ide.command("run");
    EXPECT_EQ(attribute(inCoroutine, "message", "lineno"), std::to_string(yield)) << inCoroutine;
    EXPECT_EQ(value(ide.command("eval", std::string("doubled"))), "6");

    // Stepping over the yield ends up in the thread that resumed the coroutine.
    std::string over = ide.command("step_over");
    EXPECT_EQ(attribute(over, "message", "lineno"), std::to_string(lineOf("target.lua", "resume2")));
    // The 6 seen as doubled inside the coroutine now shows up as first in the resuming thread, so
    // the stop comes after resume has returned.
    EXPECT_EQ(value(ide.command("property_get -n first")), "6");

    std::string end = ide.command("run");
    EXPECT_EQ(attribute(end, "response", "status"), "stopping") << end;
    // Reads the connection to its end, which also gathers any stream message still on its way,
    // before the streams are counted.
    EXPECT_TRUE(ide.waitForClose());
    ASSERT_EQ(ide.streams().size(), 1u);
    EXPECT_EQ(attribute(ide.streams()[0], "stream", "type"), "stdout");
    EXPECT_EQ(base64Decode(elements(ide.streams()[0], "stream")[0].text), "total\t60\n");

    // This call joins the debuggee thread. Made while the script is stopped at a breakpoint, it
    // would wait for a program that is itself waiting for the IDE.
    EXPECT_EQ(debuggee->startError(), "");
    EXPECT_EQ(debuggee->programError(), "");
    EXPECT_EQ(debuggee->finished().at("result"), "60");
    EXPECT_EQ(debuggee->finished().at("second"), "7");
}

TEST_F(DebuggerSession, AScriptTheLoaderNamedByItsRelativePathAnswersToItsFileUri) {
    // The script loader names a chunk by the path it found it under, relative to a search path
    // ("fixtures/target.lua" under the tests' folder), while the process works elsewhere. An IDE
    // names the file by its file URI; either name sets a breakpoint on it, and frames and break
    // notices give the file URI.
    const std::string uri = fileUri(fixturePath("target.lua"));
    // The last argument is a search pattern with the usual ? placeholder. It leads from the
    // relative chunk name fixtures/target.lua to the file in the tests' folder, whose URI the
    // assertions expect.
    const std::string init = startSession("'127.0.0.1'," + port() + ",'',nil,'unix','/','" + DEBUGGER_TEST_DIR + "/?.lua'",
                                          "target.lua", "fixtures/target.lua");
    ASSERT_FALSE(init.empty()) << ide.framingError();
    const int call = lineOf("target.lua", "call");
    const int sorted = lineOf("target.lua", "sorted");
    EXPECT_EQ(attribute(ide.command("breakpoint_set -t line -f " + uri + " -n " + std::to_string(call)), "response",
                        "state"),
              "enabled");
    EXPECT_EQ(attribute(ide.command("breakpoint_set -t line -f dbgp://fixtures/target.lua -n " + std::to_string(sorted)),
                        "response", "state"),
              "enabled");

    std::string stopped = ide.command("run");
    EXPECT_EQ(attribute(stopped, "response", "status"), "break") << stopped;
    EXPECT_EQ(attribute(stopped, "message", "filename"), uri);
    EXPECT_EQ(attribute(stopped, "message", "lineno"), std::to_string(call));
    auto stack = elements(ide.command("stack_get"), "stack");
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0]["filename"], uri);
    std::map<std::string, XmlElement> locals;
    for (const auto& property : elements(ide.command("context_get -d 0 -c 0"), "property"))
        locals[property["fullname"]] = property;
    EXPECT_EQ(base64Decode(locals["count"].text), "3");
    EXPECT_EQ(value(ide.command("eval", std::string("count * 2"))), "6");

    std::string into = ide.command("step_into");
    EXPECT_EQ(attribute(into, "message", "filename"), uri) << into;
    EXPECT_EQ(attribute(into, "message", "lineno"), std::to_string(lineOf("target.lua", "sum")));

    std::string second = ide.command("run");
    EXPECT_EQ(attribute(second, "message", "lineno"), std::to_string(sorted)) << "the breakpoint set by the chunk name";
    EXPECT_EQ(attribute(second, "message", "filename"), uri);

    std::string end = ide.command("run");
    EXPECT_EQ(attribute(end, "response", "status"), "stopping") << end;
    EXPECT_TRUE(ide.waitForClose());
    EXPECT_EQ(debuggee->programError(), "");
    EXPECT_EQ(debuggee->finished().at("result"), "60");
}

TEST_F(DebuggerSession, AConditionalBreakpointStopsWhenTrueAChangedLocalIsKeptAndDetachLetsGo) {
    const std::string uri = fileUri(fixturePath("target.lua"));
    // Names the IDE key, the transport module and the platform explicitly, where the first test
    // leaves the key empty and omits the rest.
    std::string init = startSession("'127.0.0.1'," + port() +
                                        ",'testkey','debugger.transport.luasocket','unix','" +
                                        DEBUGGER_TEST_DIR + "/fixtures'",
                                    "target.lua");
    EXPECT_EQ(attribute(init, "init", "idekey"), "testkey");

    const int add = lineOf("target.lua", "add");
    // The condition travels as the command's data, base64 after the "--", so its spaces cannot be
    // mistaken for argument separators.
    std::string set = ide.command("breakpoint_set -t conditional -f " + uri + " -n " +
                                      std::to_string(add), std::string("i == 2"));
    std::string id = attribute(set, "response", "id");
    ASSERT_FALSE(id.empty()) << set;

    // The line is reached with i at 1 first, where the condition is false and the script goes on.
    // At the stop i is 2 and sum is 10, as only the first item has been added.
    std::string stopped = ide.command("run");
    EXPECT_EQ(attribute(stopped, "message", "lineno"), std::to_string(add));
    EXPECT_EQ(value(ide.command("eval", std::string("i"))), "2");
    EXPECT_EQ(value(ide.command("property_get -n sum")), "10");
    // Writes into the live frame. The items are 10, 20 and 30, so the loop goes on from 100 with
    // 20 and 30 and ends at 150, the result checked at the end, in place of the usual 60.
    EXPECT_EQ(attribute(ide.command("property_set -n sum", std::string("100")), "response",
                        "success"), "1");
    EXPECT_EQ(value(ide.command("property_get -n sum")), "100");

    auto listed = elements(ide.command("breakpoint_list"), "breakpoint");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["type"], "conditional");
    // Only the pass on which the condition held counts as a hit; the pass with i at 1 does not.
    EXPECT_EQ(listed[0]["hit_count"], "1");
    EXPECT_EQ(listed[0]["lineno"], std::to_string(add));
    ide.command("breakpoint_remove -d " + id);
    EXPECT_TRUE(elements(ide.command("breakpoint_list"), "breakpoint").empty());
    // Error 205 is the protocol's code for a breakpoint that does not exist, so the removed id is
    // no longer known.
    EXPECT_EQ(attribute(ide.command("breakpoint_get -d " + id), "error", "code"), "205");

    // Stepping out of a function that C called (a sort comparator) goes to the script frame below
    // the C function, not into the next call of the comparator.
    const int compare = lineOf("target.lua", "compare");
    set = ide.command("breakpoint_set -t line -f " + uri + " -n " + std::to_string(compare));
    EXPECT_EQ(attribute(ide.command("run"), "message", "lineno"), std::to_string(compare));
    // Removed before the step, because the sort calls the comparator again and this breakpoint
    // would stop the script there before the step reached the caller.
    ide.command("breakpoint_remove -d " + attribute(set, "response", "id"));
    std::string out = ide.command("step_out");
    EXPECT_EQ(attribute(out, "message", "lineno"), std::to_string(lineOf("target.lua", "sorted")))
        << out;

    // After the detach the script runs on without the IDE, so its results below come from a full
    // run to the end.
    std::string detached = ide.command("detach");
    EXPECT_EQ(attribute(detached, "response", "status"), "stopping");
    EXPECT_TRUE(ide.waitForClose());
    EXPECT_EQ(debuggee->programError(), "");
    EXPECT_EQ(debuggee->finished().at("result"), "150");
    EXPECT_EQ(debuggee->finished().at("smallest"), "1");
}

TEST_F(DebuggerSession, ABreakStopsARunningScriptAndStopEndsIt) {
    std::string init = startSession("'127.0.0.1'," + port() + ",'spin'", "spin.lua");
    ASSERT_FALSE(init.empty());
    // Sent without waiting, because run is answered when the script next stops. A plain command
    // call here would sit in its wait, and the script stops only after the break below.
    std::string run = ide.send("run");
    // Commands that arrive while the script runs are served between its lines.
    EXPECT_EQ(attribute(ide.command("status"), "response", "status"), "running");
    // Error 5 is the protocol's code for a command that is not available in the current state:
    // there is no stack to show while the script runs.
    EXPECT_EQ(attribute(ide.command("stack_get"), "error", "code"), "5");

    EXPECT_EQ(attribute(ide.command("break"), "response", "success"), "1");
    // The break is answered under its own id, and the stop is reported as the late answer to run.
    // Should that answer arrive first, the fake IDE keeps it queued until it is asked for here.
    std::string stopped = ide.response(run);
    EXPECT_EQ(attribute(stopped, "response", "status"), "break") << stopped;
    EXPECT_EQ(attribute(stopped, "message", "filename"), fileUri(fixturePath("spin.lua")));
    EXPECT_EQ(value(ide.command("eval", std::string("turns > 0"))), "true");
    EXPECT_EQ(value(ide.command("property_get -c 2 -n released")), "nil");

    EXPECT_EQ(attribute(ide.command("stop"), "response", "status"), "stopped");
    EXPECT_TRUE(ide.waitForClose());
    // Stopping ends the script by a Lua error, which the host catches and keeps as the program's
    // error. The program does not get as far as filling its finished table, so that stays empty.
    EXPECT_EQ(debuggee->programError(), "debugger: the IDE stopped the script");
    EXPECT_TRUE(debuggee->finished().empty());
}

// Each case must fail with its exact message. All of them share one Lua state, so a failed start
// must also leave that state fit for the next attempt.
TEST(DebuggerStart, StartsThatCannotConnectRaiseALuaError) {
    // A bound socket that does not listen: connecting to it is refused.
    int closed = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The port was left at 0 for the bind, so the system chose one, and getsockname tells which.
    // The socket stays open until the end of the test to keep another process from listening on
    // that port.
    socklen_t length = sizeof address;
    ::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    // Pairs the Lua argument text with the expected error. 70000 lies above 65535, the highest TCP
    // port, and nil leaves the transport unnamed so that the platform can be given after it.
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"'127.0.0.1', " + port, "debugger: cannot connect to the IDE at 127.0.0.1:" + port +
                                     " (connection refused)"},
        {"'127.0.0.1', " + port + ", 'key', 'debugger.transport.apr'",
         "debugger.transport.apr is not available: this program has no APR binding"},
        {"'127.0.0.1', 'x'", "debugger: invalid IDE port 'x'"},
        {"'127.0.0.1', 70000", "debugger: invalid IDE port '70000'"},
        {"'127.0.0.1', " + port + ", 'key', nil, 'beos'",
         "debugger: unknown platform 'beos' (unix or win)"},
    };
    lua_State* L = newDebuggeeState();
    for (const auto& c : cases) {
        // Level 0 in error keeps Lua from putting a position in front of the message, so runChunk
        // returns it word for word. If a start succeeds, the assert raises its own text instead
        // and the comparison fails.
        std::string text = "local ok, message = pcall(require('debugger'), " + c.arguments +
                           ")\nassert(not ok, 'the start succeeded')\nerror(message, 0)";
        EXPECT_EQ(runChunk(L, text, "=case"), c.message) << c.arguments;
        EXPECT_EQ(lua_gettop(L), 0);
    }
    lua_close(L);
    ::close(closed);
}

} // namespace
