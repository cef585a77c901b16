// Starting, following and reading simulator processes in tests.
#include "tests/shell/SimulatorProcess.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts programs with a chosen environment and output file, waits for them under a time limit and
// reads back what they wrote. SimulatorProcess picks new scratch file names for each run, tells
// the child its report path through the environment and starts it with spawnProgram. The child is
// reaped once, either by wait(), which keeps the result, or by the destructor, which kills it
// first. output() and reports() read the files anew on each call, so a test can poll them with
// waitFor while the process still runs.
extern char** environ;

namespace shell_test {

namespace {

// A file that cannot be opened reads as an empty string, so output not yet written looks like no
// output.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A process ended by a signal gets 128 plus the signal number, as in a shell: SIGKILL, signal 9,
// gives 137.
Exit decode(int status) {
    Exit exit;
    exit.exited = true;
    exit.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit;
}

} // namespace

std::string simulatorPath() { return SIM_SIMULATOR_PATH; }

// ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with an empty
// path.
std::string sourceDir() {
    const char* dir = std::getenv("SIM_SOURCE_DIR");
    if (dir && *dir) return dir;
    ADD_FAILURE() << "SIM_SOURCE_DIR is not set: run the test through ctest, or set it to the source folder";
    return "";
}

// A size of 480 by 320 is written as landscape, while a square one is not. With an empty
// mainScript the config still names src/main.lua, but no such file is written.
TestProject::TestProject(int width, int height, const std::string& mainScript, const std::string& folderName) {
    projectDir = temp.folder(folderName);
    std::ostringstream config;
    config << R"({"init_cfg": {"width": )" << width << R"(, "height": )" << height
           << R"(, "isLandscape": )" << (width > height ? "true" : "false")
           << R"(, "entry": "src/main.lua"}})";
    write("config.json", config.str());
    if (!mainScript.empty()) write("src/main.lua", mainScript);
}

std::string TestProject::write(const std::string& name, const std::string& content) const {
    return temp.write(std::filesystem::path(projectDir).filename().string() + "/" + name, content);
}

// A pidfd turns readable when its process ends, which gives a wait with a timeout that waitpid
// lacks. If the pidfd cannot be opened, the waitpid below blocks without a limit.
Exit waitForProcess(pid_t pid, std::chrono::milliseconds timeout) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(timeout.count()));
        close(fd);
        if (ready <= 0) {
            kill(pid, SIGKILL);
            // The killed child is still reaped, or it would stay behind as a zombie.
            waitpid(pid, nullptr, 0);
            return Exit{};
        }
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return Exit{};
    return decode(status);
}

// The child gets this process's environment with the entries of env laid over it. Returns -1 when
// args is empty or the start fails. A program name without a slash is looked up in PATH.
pid_t spawnProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                   const std::string& outputPath, const std::string& workingDirectory, int fd3) {
    if (args.empty()) return -1;
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        // The split is at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : env) variables[name] = value;
    std::vector<std::string> envTexts;
    for (const auto& [name, value] : variables) envTexts.push_back(name + "=" + value);
    std::vector<char*> envp;
    // These pointers lead into envTexts, which must neither grow nor go away before the spawn
    // call.
    for (std::string& text : envTexts) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argTexts = args;
    std::vector<char*> argv;
    for (std::string& text : argTexts) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (fd3 >= 0) {
        // A descriptor moved to 3 loses its close-on-exec mark; one that is 3 already is moved
        // away and back, as a dup2 onto itself would keep the mark.
        if (fd3 == 3) {
            posix_spawn_file_actions_adddup2(&files, 3, 100);
            posix_spawn_file_actions_adddup2(&files, 100, 3);
            posix_spawn_file_actions_addclose(&files, 100);
        } else {
            posix_spawn_file_actions_adddup2(&files, fd3, 3);
        }
    }
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&files, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        // Standard error shares the open file of standard output, so both streams land in one file
        // in the order they are written.
        posix_spawn_file_actions_adddup2(&files, 1, 2);
    }
    // File actions run in the order they were added, so a relative outputPath is opened from the
    // test's own directory before the child changes to its new one.
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&files, workingDirectory.c_str());
    pid_t pid = -1;
    // posix_spawnp returns an error number on failure and may leave pid unspecified, so pid is set
    // back to -1.
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

SimulatorProcess::SimulatorProcess(const TestProject& project, const std::vector<std::string>& args,
                                   const std::string& actions, const std::map<std::string, std::string>& env,
                                   const std::string& workingDirectory, const std::string& program) {
    // Relaunched players are orphaned when their parent ends; the test adopts them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The counter is shared by all instances in the test process, so two runs in one project write
    // to separate files.
    static int started = 0;
    const std::string run = std::to_string(++started);
    outputPath = project.scratch("output-" + run + ".txt");
    reportPath = project.scratch("report-" + run + ".jsonl");

    // The leak checker's scan at exit sometimes crashes in its own tracer while the GL driver's
    // and Qt's worker threads wind down, which turns a clean exit into code 1 at random. The
    // players started here exit with their own codes; leaks of the player's code are caught by
    // the in-process window tests and the Lua tests, which keep the checker.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The leak setting goes after any existing options because the last one wins: "verbosity=1"
    // becomes "verbosity=1:detect_leaks=0". The caller's env is applied afterwards and can replace
    // any of these entries.
    std::map<std::string, std::string> variables{
        {"ASAN_OPTIONS", sanitizer && *sanitizer ? std::string(sanitizer) + ":detect_leaks=0" : "detect_leaks=0"},
        {"SIM_TEST_ACTIONS", actions},
        {"SIM_TEST_REPORT", reportPath}};
    for (const auto& [name, value] : env) variables[name] = value;
    std::vector<std::string> argTexts{program.empty() ? simulatorPath() : program};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    processId = spawnProgram(argTexts, variables, outputPath, workingDirectory);
}

SimulatorProcess::~SimulatorProcess() {
    if (processId > 0 && !waited) {
        kill(processId, SIGKILL);
        waitpid(processId, nullptr, 0);
    }
}

// A child can be reaped only once, so later calls return the stored result whatever their timeout.
// A process that never started gives a default Exit.
Exit SimulatorProcess::wait(std::chrono::milliseconds timeout) {
    if (waited) return result;
    if (processId <= 0) return Exit{};
    result = waitForProcess(processId, timeout);
    waited = true;
    return result;
}

std::string SimulatorProcess::output() const { return readFile(outputPath); }

std::vector<QJsonObject> SimulatorProcess::reports() const {
    std::vector<QJsonObject> list;
    // A line that does not parse as JSON, such as one only half written, comes back as an empty
    // object.
    for (const std::string& line : lines(readFile(reportPath)))
        if (!line.empty()) list.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    return list;
}

// Reads the number after the first marker, so text ending in "pid 4321" gives 4321. Without the
// marker the result is -1.
pid_t relaunchedPid(const std::string& output) {
    const std::string marker = "SimulatorWin: new player started, pid ";
    const size_t at = output.find(marker);
    return at == std::string::npos ? -1 : static_cast<pid_t>(std::atol(output.c_str() + at + marker.size()));
}

// Unlike waitUntil, this sleeps without running Qt events, so it suits conditions that another
// process brings about.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A final newline adds no empty entry, but blank lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) list.push_back(line);
    return list;
}

bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& candidate : lines(text))
        if (candidate == line) return true;
    return false;
}

// Matches do not overlap, so "aaaa" holds "aa" twice. The fragment must not be empty, as the
// search would then never move forward.
int occurrences(const std::string& text, const std::string& fragment) {
    int count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + fragment.size())) ++count;
    return count;
}

// A missing key or a value that is not an array gives an empty list, and an entry that is not a
// string becomes "".
std::vector<std::string> stringList(const QJsonObject& object, const char* key) {
    std::vector<std::string> list;
    for (const QJsonValue& value : object.value(key).toArray()) list.push_back(value.toString().toStdString());
    return list;
}

// An entry that is not a whole number becomes 0, so it cannot be told from a real 0.
std::vector<int> intList(const QJsonObject& object, const char* key) {
    std::vector<int> list;
    for (const QJsonValue& value : object.value(key).toArray()) list.push_back(value.toInt());
    return list;
}

} // namespace shell_test
