// Running the simulator executable from a test: its output, its reports and its exit, with the
// players it relaunches followed to their end.
#pragma once

#include "tests/lib/TempFolder.h"

#include <QJsonObject>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace shell_test {

// The built simulator.
std::string simulatorPath();
// The source folder, from SIM_SOURCE_DIR (ctest sets it); empty, with a failure saying so, when
// the variable is not set.
std::string sourceDir();

// A game project in a temporary folder.
class TestProject {
public:
    // A project whose config.json gives the frame size and whose src/main.lua is the script
    // (none when the script is empty).
    TestProject(int width, int height, const std::string& mainScript, const std::string& folderName = "game");

    const std::string& dir() const { return projectDir; }
    std::string write(const std::string& name, const std::string& content) const;
    // A file outside the project folder, for reports and logs.
    std::string scratch(const std::string& name) const { return temp.path(name); }
    std::string scratchFolder(const std::string& name) const { return temp.folder(name); }

private:
    TempFolder temp;
    std::string projectDir;
};

struct Exit {
    bool exited = false;  // false when the timeout passed first (the process is then killed)
    int code = -1;        // the exit code, or 128 + the signal
};

// Starts a program (looked up on PATH when its name has no slash) with this process's environment
// and the given variables over it, its standard output and error going to the file (both stay
// this process's when the path is empty), in `workingDirectory` when one is given; `fd3`, when not
// -1, becomes the program's descriptor 3. Returns its pid, or -1 when it did not start. Nothing
// runs between the fork and the program but those file actions: a test process has threads (Qt's,
// the GL driver's) whose locks a forked copy could hold forever, taken but never given back.
pid_t spawnProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                   const std::string& outputPath = "", const std::string& workingDirectory = "", int fd3 = -1);

// A simulator process with its standard output and error in a file and the actions of
// SIM_TEST_ACTIONS; its reports go to a file of its own. Processes it starts become children of
// the test (it is their subreaper), so they can be waited for too.
class SimulatorProcess {
public:
    // The process starts in `workingDirectory` (the test's own when empty) from `program` (the
    // built simulator when empty).
    SimulatorProcess(const TestProject& project, const std::vector<std::string>& args,
                     const std::string& actions, const std::map<std::string, std::string>& env = {},
                     const std::string& workingDirectory = "", const std::string& program = "");
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    pid_t pid() const { return processId; }
    // Waits for the process to end.
    Exit wait(std::chrono::milliseconds timeout = std::chrono::seconds(90));
    // Everything the process (and the players it started) wrote so far.
    std::string output() const;
    // The report lines, in the order they were written.
    std::vector<QJsonObject> reports() const;

private:
    pid_t processId = -1;
    std::string outputPath;
    std::string reportPath;
    Exit result;
    bool waited = false;
};

// Waits for a process that this test process reaps (a child or an orphan it adopted).
Exit waitForProcess(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(90));

// The pid of the player a relaunch started, from the relaunching player's output; -1 if none.
pid_t relaunchedPid(const std::string& output);

// Checks the condition every 20 ms until it holds or the timeout passes; returns the condition.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The lines of a text.
std::vector<std::string> lines(const std::string& text);
bool hasLine(const std::string& text, const std::string& line);
// How many times the fragment occurs in the text.
int occurrences(const std::string& text, const std::string& fragment);

// A JSON array of strings as a list.
std::vector<std::string> stringList(const QJsonObject& object, const char* key);
// A JSON array of numbers as ints.
std::vector<int> intList(const QJsonObject& object, const char* key);

} // namespace shell_test
