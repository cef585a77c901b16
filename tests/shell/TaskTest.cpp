// The player's task service in the running simulator: programs run beside the frames, and the
// end of each task reaches the game's listeners through the director's event dispatcher.
#include "tests/shell/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell_test::SimulatorProcess;
using shell_test::TestProject;

// The game listens for the end events of two tasks by their names.
const char* const kListeningGame =
    "local dispatcher = tv.Director:getInstance():getEventDispatcher()\n"
    "for _, name in ipairs({'build', 'ghost'}) do\n"
    "  dispatcher:addEventListenerWithFixedPriority(tv.EventListenerCustom:create(name, function()\n"
    "    release_print('task event ' .. name)\n"
    "  end), 1)\n"
    "end\n";

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

TEST(PlayerTasks, EachEndReachesTheGameAndTheTasksDestructionTellsItOnceMore) {
    TestProject project(480, 320, kListeningGame);
    // A program that prints and fails, and one that does not exist, started in the same frame;
    // each deleted once it has ended.
    SimulatorProcess simulator(project, {"-workdir", project.dir()},
                               "2:task=build|sh|-c|echo built && exit 3;0:task=ghost|/nonexistent/tool;"
                               "0:deltask=build;0:deltask=ghost;1:exit");
    EXPECT_EQ(simulator.wait().code, 0);
    const std::string output = simulator.output();
    std::vector<std::string> told;
    for (const std::string& line : shell_test::lines(output))
        if (startsWith(line, "CMD:") || startsWith(line, "[LUA-print] task event") ||
            startsWith(line, "test action:") || startsWith(line, "PlayerTaskWin"))
            told.push_back(line);
    const std::vector<std::string> expected = {
        "test action: task",
        "test action: task",
        // The missing program: its task completes at once, and the game hears of it.
        "PlayerTaskWin::run() - create process failed, for execute /nonexistent/tool",
        "CMD: ",
        "[LUA-print] task event ghost",
        // The program's end, seen by a later frame, with what it printed.
        "CMD: built",
        "[LUA-print] task event build",
        // Each deletion tells the end again.
        "test action: deltask",
        "CMD: built",
        "[LUA-print] task event build",
        "test action: deltask",
        "CMD: ",
        "[LUA-print] task event ghost",
        "test action: exit",
    };
    EXPECT_EQ(told, expected) << output;
}

} // namespace
