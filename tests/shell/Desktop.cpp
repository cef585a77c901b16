// A desktop for the shell tests: a display with a window manager, keys and menu clicks.
#include "tests/shell/Desktop.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace shell_test {

namespace {

// Builds the start of a command line, ending in a space so that arguments can follow directly. For
// ":7" it gives "DISPLAY=:7 xdotool "; for an empty display just "xdotool ", which uses this
// process's own environment.
std::string xdotool(const std::string& display) {
    return (display.empty() ? std::string() : "DISPLAY=" + display + " ") + "xdotool ";
}

// The ids of the shown windows of the process.
std::vector<std::string> shownWindows(pid_t pid, const std::string& display) {
    std::vector<std::string> ids;
    std::istringstream list(runCommand(xdotool(display) + "search --onlyvisible --all --pid " + std::to_string(pid) +
                                       " 2>/dev/null"));
    for (std::string id; std::getline(list, id);)
        if (!id.empty()) ids.push_back(id);
    // Empty both when no window shows and when the command fails, as its error output is
    // discarded.
    return ids;
}

// A field of `xdotool getwindowgeometry --shell`, -1 when missing.
int geometryField(const std::string& geometry, const std::string& name) {
    // For "WIDTH=200" the match is at 0, so the number starts at 0 + 5 + 1 = 6, and atoi stops at
    // the end of the line.
    const size_t at = geometry.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + name.size() + 1);
}

// Takes display coordinates. For (100, 50) the pointer goes to (102, 51), then to (100, 50), and
// clicks there.
void click(const std::string& display, int x, int y) {
    // Two moves: the window under the pointer hears it arrive before the click.
    runCommand(xdotool(display) + "mousemove " + std::to_string(x + 2) + " " + std::to_string(y + 1) + " mousemove " +
               std::to_string(x) + " " + std::to_string(y) + " click 1");
}

} // namespace

// Blocks until the command ends. A failed start gives an empty string and the exit status is
// dropped, so callers have to judge by the output.
std::string runCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// Works in stages and never reports failure by throwing: an early return leaves ready false and
// the reason in problem. Process ids are stored as soon as they are known, so the destructor can
// end whatever was started.
ManagedDisplay::ManagedDisplay() {
    int pipeFds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
    // write end would hide the server's exit from the reader.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        problem = "no pipe for the display's number";
        return;
    }
    server = spawnProgram({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"}, {},
                          "", "", pipeFds[1]);
    // Drops this process's copy of the write end. If the server dies, read then returns 0 and the
    // loop ends at once instead of waiting out the deadline.
    close(pipeFds[1]);
    // The server writes the number and the newline in two writes, and ends itself when the
    // second finds the pipe closed: read through to the newline before closing.
    std::string text;
    pollfd entry{pipeFds[0], POLLIN, 0};
    char c = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Reads byte by byte under one deadline for the whole number: "7" and a newline leave text as
    // "7" and c as the newline. The cap of 16 characters ends the loop on unexpected output.
    while (server > 0 && text.size() < 16 && c != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) != 1 || read(pipeFds[0], &c, 1) != 1) break;
        if (c != '\n') text += c;
    }
    close(pipeFds[0]);
    // A timeout, a closed pipe and overlong output all leave c as something other than a newline,
    // so this one test covers them.
    if (c != '\n' || text.empty()) {
        problem = "Xvfb gave no display number (read \"" + text + "\")";
        return;
    }
    name = ":" + std::to_string(std::atoi(text.c_str()));
    manager = spawnProgram({"openbox", "--sm-disable"}, {{"DISPLAY", name}});
    // Starting the process is not enough: the window manager is taken as running once the root
    // window carries the property that names its check window.
    ready = waitFor(
        [&] {
            return runCommand("xprop -display " + name + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
                   std::string::npos;
        },
        kPatience);
    if (!ready) problem = "openbox did not take " + name;
}

ManagedDisplay::~ManagedDisplay() {
    // The manager is a client of the server, so it is ended first.
    for (pid_t pid : {manager, server}) {
        // Skips what was never started. This matters because kill with -1 would signal every
        // process the user may signal, and 0 the whole process group.
        if (pid <= 0) continue;
        kill(pid, SIGTERM);
        waitForProcess(pid, std::chrono::seconds(10));
    }
}

std::string simulatorWindow(pid_t pid, const std::string& display) {
    std::string window;
    waitFor([&] {
        window = runCommand(xdotool(display) + "search --onlyvisible --all --pid " + std::to_string(pid) +
                            " --name '^Tavik Simulator' 2>/dev/null | head -n 1");
        return !window.empty();
    });
    // Cuts the trailing newline so the id can be put into a command. With an empty result find
    // gives npos and the string stays empty.
    return window.substr(0, window.find('\n'));
}

std::string windowOf(const SimulatorProcess& player) {
    if (!waitFor([&] { return !player.reports().empty(); })) return "";
    return simulatorWindow(player.pid());
}

void pressKeyOn(pid_t pid, const std::string& key, const std::string& display) {
    const std::string window = simulatorWindow(pid, display);
    // A fatal assertion leaves only this function; the calling test continues with its failure
    // recorded.
    ASSERT_FALSE(window.empty()) << "no window of " << pid << " to press " << key << " on";
    // Sent to that window, so no other window can get the key.
    runCommand(xdotool(display) + "key --window " + window + " " + key);
}

bool chooseViewItem(const QJsonObject& report, const std::string& itemId, const std::string& display) {
    return chooseMenuItem(report, "VIEW_MENU", itemId, display);
}

bool chooseMenuItem(const QJsonObject& report, const std::string& menuId, const std::string& itemId,
                    const std::string& display) {
    // Missing keys turn into empty objects, so an unknown menu or item shows up in the length
    // checks below. Title and item are read as x, y, width and height, size as width and height.
    const QJsonObject places = report.value("menus").toObject().value(QString::fromStdString(menuId)).toObject();
    const std::vector<int> title = intList(places, "title");
    const std::vector<int> size = intList(places, "size");
    const std::vector<int> item = intList(places.value("items").toObject(), itemId.c_str());
    if (title.size() != 4 || size.size() != 2 || item.size() != 4) {
        ADD_FAILURE() << "the report gives no place for the menu " << menuId << " or its item " << itemId;
        return false;
    }
    const pid_t pid = report.value("pid").toInt();
    const std::vector<std::string> before = shownWindows(pid, display);
    // The menu opens as a window of its own, of the menu's size; a click that found the bar busy
    // (the window still being framed) opens nothing and is made again.
    std::string menu;
    // Each attempt waits up to 20 seconds, so a menu that never opens costs about a minute.
    for (int attempt = 0; attempt < 3 && menu.empty(); ++attempt) {
        click(display, title[0] + title[2] / 2, title[1] + title[3] / 2);
        waitFor(
            [&] {
                for (const std::string& id : shownWindows(pid, display)) {
                    const std::string geometry = runCommand(xdotool(display) + "getwindowgeometry --shell " + id);
                    // The size from the report is the only mark that tells the menu from the
                    // process's other windows, so both numbers have to match exactly.
                    if (geometryField(geometry, "WIDTH") == size[0] && geometryField(geometry, "HEIGHT") == size[1]) {
                        menu = geometry;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(20));
    }
    if (menu.empty()) {
        ADD_FAILURE() << "the menu " << menuId << " did not open (" << before.size() << " windows of " << pid << " before)";
        return false;
    }
    // The item's place is relative to the menu window. With the menu at (10, 50) and an item {0,
    // 22, 200, 22}, the click lands at (110, 83).
    click(display, geometryField(menu, "X") + item[0] + item[2] / 2, geometryField(menu, "Y") + item[1] + item[3] / 2);
    // Says that the click was sent, not that the item acted on it; that is left to the caller.
    return true;
}

} // namespace shell_test
