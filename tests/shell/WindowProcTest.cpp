// The running simulator's window: zoom in place, F5 from the window system, log lines that
// other processes send over the copy-data channel.
#include "tests/shell/Desktop.h"

#include "shell/CopyDataChannel.h"
#include "shell/StartupMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using shell_test::Exit;
using shell_test::SimulatorProcess;
using shell_test::TestProject;
using shell_test::intList;
using shell_test::ManagedDisplay;
using shell_test::runCommand;
using shell_test::windowOf;

// One action list serves four players in turn: each one runs its part up to the restart or menu
// action, and its successor carries on with the rest. All of them write to the same report file,
// so reports[0] to reports[3] are the first player, the one after F5, the one after the change to
// portrait and the one after the second F5.
TEST(Placement, UnderAWindowManagerTheWindowKeepsItsPlaceAcrossRelaunches) {
    ManagedDisplay desktop;
    ASSERT_TRUE(desktop.isReady()) << "no virtual display with a window manager: " << desktop.why();
    TestProject project(480, 320, "");
    // F5, then a new orientation, then F5 again: each relaunch starts a new player where the
    // last one stood.
    SimulatorProcess simulator(project, {"-workdir", project.dir(), "-position", "200,150"},
                               "1:framed;10:report;1:restart;1:framed;10:report;1:menu=DIRECTION_PORTRAIT_MENU;1:framed;10:report;1:restart;"
                               "1:framed;10:report;1:exit",
                               {{"DISPLAY", desktop.display()}, {"QT_FONT_DPI", "96"}});
    EXPECT_EQ(simulator.wait().code, 0) << simulator.output();
    // wait() covers only the first process. The players after it are still running then, so the
    // test waits for their reports instead.
    ASSERT_TRUE(shell_test::waitFor([&] { return simulator.reports().size() >= 4; })) << simulator.output();
    const auto reports = simulator.reports();
    ASSERT_EQ(reports.size(), 4u) << simulator.output();
    const std::vector<int> first = intList(reports[0], "window");
    ASSERT_EQ(first.size(), 4u);
    EXPECT_GT(first[3], intList(reports[0], "gl")[1] + 20) << "the window manager framed the window";
    // Every later window is compared with the first one and not with its predecessor. A small
    // shift at each relaunch, such as the height of a title bar, would otherwise add up unnoticed.
    for (size_t i = 1; i < reports.size(); ++i) {
        const std::vector<int> window = intList(reports[i], "window");
        ASSERT_EQ(window.size(), 4u);
        EXPECT_EQ(window[0], first[0]) << "left edge after relaunch " << i;
        EXPECT_EQ(window[1], first[1]) << "top edge after relaunch " << i;
    }
    // The third report is the first one after the orientation change, so width and height have
    // swapped from 480 x 320 to 320 x 480.
    EXPECT_EQ(intList(reports[2], "gl"), (std::vector<int>{320, 480})) << "the orientation changed";
}

// The three places leave the screen past the top-left corner, past the bottom-right corner, and
// past the right and top edges at once. In each case the player must say that it moved the window,
// and the reported rectangle must lie within the display.
TEST(Placement, APlaceOffTheScreenIsMovedOnItWithTheTitleBarAndTheMenuBar) {
    ManagedDisplay desktop;
    ASSERT_TRUE(desktop.isReady()) << "no virtual display with a window manager: " << desktop.why();
    TestProject project(480, 320, "");
    for (const char* place : {"-50,-50", "99999,99999", "1500,-400"}) {
        SCOPED_TRACE(place);
        SimulatorProcess simulator(project, {"-workdir", project.dir(), "-position", place}, "1:framed;10:report;1:exit",
                                   {{"DISPLAY", desktop.display()}, {"QT_FONT_DPI", "96"}});
        ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
        const auto reports = simulator.reports();
        ASSERT_EQ(reports.size(), 1u) << simulator.output();
        // The message quotes the place that was asked for, not the corrected one.
        EXPECT_NE(simulator.output().find("SimulatorWin: the window at " + std::string(place) +
                                          " would leave its title or menu bar off the screen"),
                  std::string::npos)
            << simulator.output();
        // The whole window, its frame from the window manager included, is on the 1600 x 1000
        // display.
        const std::vector<int> window = intList(reports[0], "window");
        ASSERT_EQ(window.size(), 4u);
        EXPECT_GE(window[0], 0);
        EXPECT_GE(window[1], 0);
        // The window list is x, y, width, height, so x + width is the right edge and, below, y +
        // height the bottom edge.
        EXPECT_LE(window[0] + window[2], 1600);
        EXPECT_LE(window[1] + window[3], 1000);
        EXPECT_GT(window[3], intList(reports[0], "gl")[1] + 20) << "the window manager framed the window";
    }
}

// The zoom changes in the running process: two reports come from one player, before and after the
// menu choice. At 50% the GL area goes from 480 x 320 to 240 x 160, the top-left corner stays
// where it was, and no new player may be started.
TEST(Zoom, FiftyPercentRetitlesTheWindowAndResizesItInPlace) {
    TestProject project(480, 320, "");
    SimulatorProcess simulator(project, {"-workdir", project.dir(), "-position", "100,60"},
                               "5:report;1:menu=VIEW_SCALE_MENU_50;5:report;1:exit", {{"QT_FONT_DPI", "96"}});
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const auto reports = simulator.reports();
    ASSERT_EQ(reports.size(), 2u) << simulator.output();
    EXPECT_EQ(reports[0]["title"].toString().toStdString(), "Tavik Simulator (100%)");
    EXPECT_EQ(reports[1]["title"].toString().toStdString(), "Tavik Simulator (50%)");
    EXPECT_EQ(intList(reports[0], "gl"), (std::vector<int>{480, 320}));
    EXPECT_EQ(intList(reports[1], "gl"), (std::vector<int>{240, 160}));
    const std::vector<int> before = intList(reports[0], "window");
    const std::vector<int> after = intList(reports[1], "window");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]) << "left edge kept";
    EXPECT_EQ(after[1], before[1]) << "top edge kept";
    // The menu bar keeps its height when zoomed, so the window loses exactly what the GL area
    // loses: 320 - 160 = 160.
    EXPECT_EQ(before[3] - after[3], 160) << "the window shrank with its GL area";
    EXPECT_EQ(shell_test::relaunchedPid(simulator.output()), -1) << "zoom does not relaunch";
}

// A scale that fits is used exactly as given; only 4 is too much, since 320 * 4 = 1280 is higher
// than the display's 1080. That one must be lowered to about what fits, not dropped back to 100%.
TEST(Zoom, AScaleGivenOnTheCommandLineIsShownLoweredOnlyAsFarAsTheScreenNeeds) {
    TestProject project(480, 320, "");
    // The virtual display is 1920 x 1080: 480 x 320 fits it up to about three times.
    for (const char* scale : {"0.5", "1.75", "4"}) {
        SCOPED_TRACE(scale);
        SimulatorProcess simulator(project, {"-workdir", project.dir(), "-scale", scale}, "5:report;1:exit",
                                   {{"QT_FONT_DPI", "96"}});
        ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
        const auto reports = simulator.reports();
        ASSERT_EQ(reports.size(), 1u) << simulator.output();
        const double zoom = reports[0]["zoom"].toDouble();
        const bool lowered = std::string(scale) == "4";
        if (lowered) {
            // The height limits the zoom: 1080 / 320 = 3.375, less what the menu bar takes. A
            // range is checked because that part depends on the style and the fonts.
            EXPECT_TRUE(zoom > 2.5 && zoom < 3.5) << zoom;
            EXPECT_NE(simulator.output().find("at the scale 400% given does not fit the screen"), std::string::npos)
                << simulator.output();
        } else {
            // 0.5 and 1.75 are exact in binary, so they come back through the report unchanged and
            // can be compared for equality.
            EXPECT_EQ(zoom, std::atof(scale));
        }
        EXPECT_EQ(reports[0]["title"].toString().toStdString(), windowTitle("Simulator", static_cast<float>(zoom)));
        // The expected size is computed in float and then rounded to whole pixels. At 1.75 that
        // gives 480 * 1.75 = 840 by 320 * 1.75 = 560.
        EXPECT_EQ(intList(reports[0], "gl"), (std::vector<int>{static_cast<int>(std::lround(480 * static_cast<float>(zoom))),
                                                                static_cast<int>(std::lround(320 * static_cast<float>(zoom)))}));
    }
}

// The zoom steps whose check mark shows the zoom: the one of its percentage, when there is one.
std::vector<std::string> stepsChecked(double zoom) {
    // The percentage is cut to a whole number, not rounded. A zoom of 1.5 gives 150 and matches a
    // step; one of 1.375 gives 137, matches none, and the result is an empty list.
    const int percent = static_cast<int>(static_cast<float>(zoom) * 100);
    for (int step : {200, 175, 150, 125, 100, 75, 50, 25})
        if (step == percent) return {"VIEW_SCALE_MENU_" + std::to_string(step)};
    return {};
}

// Each report checks that title, check mark and GL size agree with the zoom in effect, whether the
// script or the menu set it. The waits in the action list are frames: the first two reports come
// after about 11 frames, before the script's request at frame 30, and the third comes about 50
// frames later, well after it.
TEST(Zoom, TheTitleAndTheCheckMarkShowTheZoomInEffectWhoeverSetIt) {
    // The script zooms to 50% at once and asks for 1000% later, which the screen cannot show;
    // between the two the user chooses 100% from the menu.
    TestProject project(480, 320,
                        "local view = tv.Director:getInstance():getOpenGLView()\n"
                        "view:setFrameZoomFactor(0.5)\n"
                        "local frames = 0\n"
                        "tv.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
                        "  frames = frames + 1\n"
                        "  if frames == 30 then view:setFrameZoomFactor(1000) end\n"
                        "end, 0, false)\n");
    SimulatorProcess simulator(project, {"-workdir", project.dir()},
                               "5:report;1:menu=VIEW_SCALE_MENU_100;5:report;50:report;1:exit", {{"QT_FONT_DPI", "96"}});
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const auto reports = simulator.reports();
    ASSERT_EQ(reports.size(), 3u) << simulator.output();
    // One entry per report: the script's 0.5, the menu's 100%, then the script's oversized
    // request, whose exact result depends on the screen.
    const double zooms[] = {0.5, 1.0, -1};  // -1: lowered to what the screen shows
    for (size_t i = 0; i < reports.size(); ++i) {
        const double zoom = reports[i]["zoom"].toDouble();
        // For the lowered zoom only a range is known: above the 1.0 chosen from the menu, so that
        // the request had an effect, and far below what was asked for.
        if (zooms[i] > 0) EXPECT_EQ(zoom, zooms[i]) << "report " << i;
        else EXPECT_TRUE(zoom > 1 && zoom < 10) << "report " << i << ": " << zoom;
        EXPECT_EQ(reports[i]["title"].toString().toStdString(), windowTitle("Simulator", static_cast<float>(zoom)))
            << "report " << i;
        EXPECT_EQ(shell_test::stringList(reports[i], "zoomChecked"), stepsChecked(zoom)) << "report " << i;
        EXPECT_EQ(intList(reports[i], "gl"),
                  (std::vector<int>{static_cast<int>(std::lround(480 * static_cast<float>(zoom))),
                                    static_cast<int>(std::lround(320 * static_cast<float>(zoom)))}))
            << "report " << i;
    }
    // setFrameZoomFactor takes a factor, as the 0.5 above is 50%, and the message repeats the
    // number just as the script gave it.
    EXPECT_NE(simulator.output().find("GLViewImpl::setFrameZoomFactor: the frame 480 x 320 at 1000 does not fit the screen"),
              std::string::npos)
        << simulator.output();
}

// At 200% the frame would be 1800 x 1200: narrow enough for 1920 but too high for 1080, so the
// height decides. The zoom must stop between 100% and 200%, and title, check mark and GL size must
// show the value reached instead of the menu's.
TEST(Zoom, AZoomPastTheScreenStopsWhereTheFrameFillsItAndTheTitleSaysSo) {
    TestProject project(900, 600, "");
    SimulatorProcess simulator(project, {"-workdir", project.dir()},
                               "5:report;1:menu=VIEW_SCALE_MENU_200;5:report;1:exit", {{"QT_FONT_DPI", "96"}});
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const auto reports = simulator.reports();
    ASSERT_EQ(reports.size(), 2u) << simulator.output();
    EXPECT_NE(simulator.output().find("GLViewImpl::setFrameZoomFactor: the frame 900 x 600 at 2 does not fit the screen"),
              std::string::npos)
        << simulator.output();
    const std::vector<int> window = intList(reports[1], "window");
    const std::vector<int> gl = intList(reports[1], "gl");
    ASSERT_EQ(window.size(), 4u);
    ASSERT_EQ(gl.size(), 2u);
    // The virtual display is 1920 x 1080: the whole window, its menus included, is on it.
    EXPECT_LE(window[3], 1080);
    EXPECT_GT(gl[1], 600) << "larger than at 100%";
    // The shape is 3 to 2, so width * 2 should equal height * 3. Both sides are rounded to whole
    // pixels, each off by up to 0.5, which can add up to 2 * 0.5 + 3 * 0.5 = 2.5; hence the
    // tolerance of 3.
    EXPECT_NEAR(gl[0] * 2, gl[1] * 3, 3) << "the frame keeps its shape";
    const double zoom = reports[1]["zoom"].toDouble();
    EXPECT_NEAR(gl[1], 600 * zoom, 1);
    const std::string title = reports[1]["title"].toString().toStdString();
    EXPECT_EQ(title.find("(200%)"), std::string::npos) << "the title tells the zoom shown: " << title;
    EXPECT_EQ(title, windowTitle("Simulator", static_cast<float>(zoom)));
    // The menu step that was chosen must not stay checked just because it was clicked.
    // stepsChecked gives an empty list unless the zoom reached happens to be a step.
    EXPECT_EQ(shell_test::stringList(reports[1], "zoomChecked"), stepsChecked(zoom)) << "the check mark left 200%";
}

// The key comes through the X server instead of an action, so the window's real key handling is
// tested. The first player reports, is found by its window and gets F5; it then starts the second
// player and ends. The second one runs the remaining actions and adds its report to the same file.
TEST(WindowProcedure, F5FromTheWindowSystemRelaunchesThePlayer) {
    TestProject project(480, 320, "");
    // The first player waits for the key (its actions end it only if F5 never comes); the new
    // one reports and ends.
    SimulatorProcess first(project, {"-workdir", project.dir(), "-position", "200,150"}, "3:report;3000:await;5:report;1:exit");
    // windowOf gives an empty string when it finds no window, and xdotool would then be called
    // without a target.
    const std::string window = windowOf(first);
    ASSERT_FALSE(window.empty()) << first.output();
    // Sent to that window, so no other test's window can get the key.
    runCommand("xdotool key --window " + window + " F5");
    const Exit firstExit = first.wait();
    EXPECT_EQ(firstExit.code, 0) << first.output();
    // The first player has ended by now, so its output is complete and the line naming the new pid
    // is in it if there was a relaunch.
    const pid_t second = shell_test::relaunchedPid(first.output());
    ASSERT_GT(second, 0) << "F5 relaunched nothing:\n" << first.output();
    // The second player is not a direct child of the test. It can be waited for because the test
    // adopts it once its parent has gone.
    EXPECT_EQ(shell_test::waitForProcess(second).code, 0) << first.output();
    const auto reports = first.reports();
    ASSERT_EQ(reports.size(), 2u) << first.output();
    // Matching the pid shows that the second report comes from the relaunched player and that the
    // first one didn't write twice.
    EXPECT_EQ(reports[1]["pid"].toInt(), second);
    EXPECT_EQ(intList(reports[1], "window")[0], 200);
    EXPECT_EQ(intList(reports[1], "window")[1], 150);
}

// The drag source (tests/shell/dragsource) on a display: a program of its own, as a file manager
// is, whose lines go to a file. Ended (by its id) with the object.
class DragSource {
public:
    // SimulatorProcess is reused to run a different program: it brings the output file and the
    // clean-up at the end. The dragged path is the only argument, and the action list is empty.
    DragSource(const TestProject& project, const std::string& display, const std::string& path)
        : process(project, {path}, "", {{"DISPLAY", display}}, "", SIM_DRAG_SOURCE_PATH) {}
    // Whether the source has written the line `count` times (waiting for it up to the timeout).
    bool says(const std::string& line, int count = 1, std::chrono::seconds timeout = std::chrono::seconds(120)) const {
        // The output only grows, so a line from an earlier round is still there later. Asking for
        // a count lets the caller wait for the second or third occurrence instead of being
        // satisfied by the first.
        return shell_test::waitFor([&] { return said(line) >= count; }, timeout);
    }
    int said(const std::string& line) const {
        int count = 0;
        // Only whole lines count; the comparison adds 1 or 0.
        for (const std::string& each : shell_test::lines(process.output())) count += each == line;
        return count;
    }
    std::string readLines() const { return process.output(); }

private:
    SimulatorProcess process;
};

// The screen point at the middle of a report's rectangle [x, y, width, height].
std::pair<int, int> middleOf(const std::vector<int>& rect) {
    // A rectangle of [100, 50, 480, 320] gives the point (340, 210). A list of another length,
    // such as one from a missing key, gives (-1, -1), which the caller's check for x > 0 catches.
    return rect.size() == 4 ? std::make_pair(rect[0] + rect[2] / 2, rect[1] + rect[3] / 2) : std::make_pair(-1, -1);
}

// For each drop target the test starts a player and a separate drag source on the managed display,
// reads the target's screen rectangle from the player's report, and drives the pointer with
// xdotool. A successful drop makes the player start a new one on the dropped folder and end. The
// second report then shows which project was opened and where its window stands.
TEST(DragAndDrop, AProjectFolderDraggedFromAnotherProgramOpensWhereverItIsDroppedOnTheWindow) {
    ManagedDisplay desktop;
    ASSERT_TRUE(desktop.isReady()) << "no virtual display with a window manager: " << desktop.why();
    // The display is set for each command alone, since the test's own environment may name a
    // different one.
    const std::string xdotool = "DISPLAY=" + desktop.display() + " xdotool ";
    // The game's area is a native window of its own inside the window: a drop there reaches the
    // shell as well as one on the menu bar does, and one on an edit box's open field (which takes
    // no drop: the folder's path is not typed into it; the game writes down what it is told).
    const std::string openField = "local scene = tv.Scene:create()\n"
                                  "local box = tvui.EditBox:create({width = 200, height = 40}, '')\n"
                                  "box:setPosition(240, 160)\n"
                                  "box:setText('ab')\n"
                                  "box:registerScriptEditBoxHandler(function(event, sender)\n"
                                  "  local f = io.open('edits.txt', 'a')\n"
                                  "  f:write(event, ' ', sender:getText(), '\\n')\n"
                                  "  f:close()\n"
                                  "end)\n"
                                  "scene:addChild(box)\n"
                                  "tv.Director:getInstance():runWithScene(scene)\n"
                                  "scene:runAction(tv.CallFunc:create(function() box:touchDownAction(box, 2) end))\n";
    // These are the keys under which a report gives the screen rectangles of the GL area, the menu
    // bar and the edit field.
    for (const char* where : {"glScreen", "menuBarScreen", "editFieldScreen"}) {
        SCOPED_TRACE(where);
        const bool onField = std::string(where) == "editFieldScreen";
        TestProject project(480, 320, onField ? openField : "");
        TestProject dropped(320, 240, "", "dropped");
        // Reported once the window manager has framed the window, which moves it.
        SimulatorProcess player(project, {"-workdir", project.dir(), "-position", "600,300"},
                                "1:framed;3:report;20000:await;1:framed;5:report;1:exit",
                                {{"DISPLAY", desktop.display()}, {"QT_FONT_DPI", "96"}});
        // The player keeps running in its await action after this report, so the window is still
        // there for the drop.
        ASSERT_TRUE(shell_test::waitFor([&] { return !player.reports().empty(); }, std::chrono::minutes(3))) << player.output();
        const std::pair<int, int> target = middleOf(intList(player.reports()[0], where));
        const int x = target.first, y = target.second;
        ASSERT_GT(x, 0) << player.output();

        DragSource source(project, desktop.display(), dropped.dir());
        // The source must say that its window is shown before the search for it begins.
        ASSERT_TRUE(source.says("shown")) << source.readLines();
        std::string id;
        // The window can take a moment to become visible to the X server's clients after the
        // source says so, so the search is repeated until it returns an id.
        ASSERT_TRUE(shell_test::waitFor([&] {
            // The anchors in the pattern demand the exact title, and head keeps a single id if
            // there are several matches.
            id = runCommand(xdotool + "search --onlyvisible --name '^drag source$' 2>/dev/null | head -n 1");
            return !id.empty();
        }));
        const std::string geometry = runCommand(xdotool + "getwindowgeometry --shell " + id.substr(0, id.find('\n')));
        // Picks one number out of xdotool's NAME=value lines. For "WIDTH" it finds "WIDTH=", skips
        // the name and the equals sign, and atoi stops at the line's end. A name that isn't there
        // gives -1.
        auto field = [&](const std::string& name) {
            const size_t at = geometry.find(name + "=");
            return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + name.size() + 1);
        };
        ASSERT_GE(field("X"), 0) << geometry;
        // The middle of the source window, where the press is sure to land on it: with X=100 and
        // WIDTH=200 the x is 200.
        const std::string onSource =
            std::to_string(field("X") + field("WIDTH") / 2) + " " + std::to_string(field("Y") + field("HEIGHT") / 2);
        // Pressed on the source; once its drag runs, over the bare desktop (which takes no drop),
        // then over the target, moved there a little now and then (each move asks the window under
        // the pointer again) until the source hears the target take the drag; released there. A
        // drag that the target did not take in time (a window not yet ready for drops) ends
        // unaccepted and is tried again.
        bool accepted = false;
        for (int attempt = 1; attempt <= 3 && !accepted; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            runCommand(xdotool + "mousemove " + onSource + " mousedown 1");
            // Each attempt adds one "dragging" line, so attempt n waits for the n-th. Looking for
            // just one would let a second press pass on the first press's line.
            ASSERT_TRUE(source.says("dragging", attempt)) << "the press started no drag:\n" << source.readLines();
            runCommand(xdotool + "mousemove 10 990 mousemove 12 988");
            // The count is taken before the pointer reaches the target, so that only an acceptance
            // from this attempt's moves counts.
            const int before = source.said("accepted");
            int step = 0;
            accepted = shell_test::waitFor(
                [&] {
                    // dx alternates between 2 and 0, and y between 1 and 0 more. The pointer thus
                    // really moves each time; a move to the place where it already stands would
                    // give the window no new event.
                    const int dx = (++step % 2) * 2;
                    runCommand(xdotool + "mousemove " + std::to_string(x + dx) + " " + std::to_string(y + dx / 2));
                    // The short inner wait spaces the moves 250 ms apart and ends early once the
                    // source hears an acceptance.
                    return shell_test::waitFor([&] { return source.said("accepted") > before; }, std::chrono::milliseconds(250));
                },
                std::chrono::seconds(60));
            // The button is released after a failed attempt too; otherwise the next press would do
            // nothing.
            runCommand(xdotool + "mouseup 1");
            // The loop goes on only after a drag that was not taken, so attempt n must bring the
            // n-th "ignored". Waiting for it makes sure the old drag is over before the next one
            // starts.
            if (!accepted)
                ASSERT_TRUE(source.says("ignored", attempt)) << "the unaccepted drag did not end:\n" << source.readLines();
        }
        ASSERT_TRUE(accepted) << "the window did not take the drag:\n" << source.readLines() << player.output();
        EXPECT_TRUE(source.says("dropped")) << source.readLines();

        EXPECT_EQ(player.wait().code, 0) << player.output();
        const pid_t second = shell_test::relaunchedPid(player.output());
        ASSERT_GT(second, 0) << "the drop opened nothing:\n" << player.output();
        EXPECT_EQ(shell_test::waitForProcess(second).code, 0) << player.output();
        const auto reports = player.reports();
        ASSERT_EQ(reports.size(), 2u) << player.output();
        const std::vector<std::string> args = shell_test::stringList(reports[1], "args");
        const auto workdir = std::find(args.begin(), args.end(), "-workdir");
        // The option must be present and have a value after it before workdir[1] is read.
        ASSERT_TRUE(workdir != args.end() && workdir + 1 != args.end()) << player.output();
        // The argument must begin with the dropped folder's path; a slash after it is allowed.
        EXPECT_EQ(workdir[1].rfind(dropped.dir(), 0), 0u) << "the new player runs the dropped project: " << workdir[1];
        const std::vector<int> before = intList(reports[0], "window"), after = intList(reports[1], "window");
        ASSERT_EQ(after.size(), 4u);
        // Only x and y are compared. Width and height differ because the dropped project is 320 x
        // 240 and the old one 480 x 320.
        EXPECT_EQ(std::vector<int>(after.begin(), after.begin() + 2), std::vector<int>(before.begin(), before.begin() + 2))
            << "the new window stands where the old one stood";
        if (onField) {
            std::ifstream in(project.dir() + "/edits.txt");
            const std::string edits((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // This check alone would also pass with an empty or missing file. The next one, for
            // the "began" event with the box's text, proves that the field was open and that its
            // events were written down.
            EXPECT_EQ(edits.find(dropped.dir()), std::string::npos) << "what the game was told:\n" << edits;
            EXPECT_NE(edits.find("began ab"), std::string::npos) << "the field was open:\n" << edits;
        }
    }
}

// The presses come 1 ms apart, so the later ones can reach the first player while it is already
// starting its successor. They must neither start more players nor make the new one restart.
TEST(WindowProcedure, ThreeQuickF5PressesStartExactlyOneNewPlayer) {
    TestProject project(480, 320, "");
    SimulatorProcess first(project, {"-workdir", project.dir()}, "3:report;3000:await;5:report;1:exit");
    const std::string window = windowOf(first);
    ASSERT_FALSE(window.empty()) << first.output();
    runCommand("xdotool key --delay 1 --window " + window + " F5 F5 F5");
    EXPECT_EQ(first.wait().code, 0) << first.output();
    const pid_t second = shell_test::relaunchedPid(first.output());
    ASSERT_GT(second, 0) << "F5 relaunched nothing:\n" << first.output();
    EXPECT_EQ(shell_test::waitForProcess(second).code, 0) << first.output();
    // The output holds the lines of all players in the chain, so the count also covers a relaunch
    // made by the second one.
    EXPECT_EQ(shell_test::occurrences(first.output(), "SimulatorWin: new player started"), 1) << first.output();
    EXPECT_EQ(first.reports().size(), 2u) << "the first player and the one it started:\n" << first.output();
}

// Each signal goes to a running player with a private runtime folder, and its socket file must be
// gone once the process has ended. The player would otherwise run for 6000 frames, so the signal
// is what ends it.
TEST(CopyData, TheSocketFileGoesWithTheProcessOnTerminationSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        TestProject project(480, 320, "");
        const std::string runtime = project.scratchFolder("runtime");
        chmod(runtime.c_str(), 0700);
        SimulatorProcess simulator(project, {"-workdir", project.dir()}, "3:report;6000:exit", {{"XDG_RUNTIME_DIR", runtime}});
        // The first report marks that start-up is over, so the socket must exist by then and the
        // signal doesn't arrive halfway through.
        ASSERT_TRUE(shell_test::waitFor([&] { return !simulator.reports().empty(); })) << simulator.output();
        const std::string path = CopyDataChannel::socketPathFor(runtime, simulator.pid());
        struct stat info {};
        // The file has to be seen first; without this the last check would also pass if the player
        // had made no socket at all.
        ASSERT_EQ(stat(path.c_str(), &info), 0) << simulator.output();
        kill(simulator.pid(), signal);
        const Exit exit = simulator.wait();
        // With SIGTERM, number 15, this is 143; with SIGINT, number 2, it is 130.
        EXPECT_EQ(exit.code, 128 + signal) << strsignal(signal) << "\n" << simulator.output();
        EXPECT_NE(stat(path.c_str(), &info), 0) << strsignal(signal) << ": " << path << " stayed behind";
    }
}

// The test puts three files into the runtime folder before the player starts: a socket nobody
// listens on, one that is listened on, and an ordinary file whose name also ends in .sock. Only
// the first may be removed, and its removal must be logged.
TEST(CopyData, SocketsLeftByKilledPlayersAreRemovedAtStart) {
    TestProject project(480, 320, "");
    const std::string runtime = project.scratchFolder("runtime");
    chmod(runtime.c_str(), 0700);
    // A player killed outright leaves its socket; a live one (here, a listener of the test's)
    // keeps its own.
    auto bound = [&](long pid) {
        // The path is made by the same function the player uses, so the files look like those of
        // players with these pids.
        const std::string path = CopyDataChannel::socketPathFor(runtime, pid);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and one byte less than its size is copied, so the path stays
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        EXPECT_EQ(listen(fd, 1), 0);
        return std::make_pair(path, fd);
    };
    const auto killed = bound(999999);
    // Closing the descriptor ends the listening but leaves the file in the folder, which is the
    // state a killed process leaves behind.
    close(killed.second);
    // The descriptor stays open until the end of the test, because the file would count as
    // abandoned as soon as nobody listened.
    const auto live = bound(999998);
    const std::string other = runtime + "/notes.sock";
    std::ofstream(other) << "not ours";
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, "3:report;1:exit", {{"XDG_RUNTIME_DIR", runtime}});
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    struct stat info {};
    EXPECT_NE(stat(killed.first.c_str(), &info), 0) << killed.first << " stayed behind\n" << simulator.output();
    EXPECT_TRUE(shell_test::hasLine(simulator.output(), "SimulatorWin: removed the abandoned socket " + killed.first))
        << simulator.output();
    EXPECT_EQ(stat(live.first.c_str(), &info), 0) << "a socket that is listened on stays";
    EXPECT_EQ(stat(other.c_str(), &info), 0) << "other files stay";
    close(live.second);
}

// A client of a player's copy-data channel.
class CopyDataClient {
public:
    // Connects once the player has opened its channel.
    CopyDataClient(const std::string& path, std::chrono::seconds timeout) {
        // The constructor retries until the deadline, since the player may still be starting and
        // its socket not yet there. Success leaves fd open; after a timeout it is -1 and
        // connected() returns false, which the caller has to check.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        while (std::chrono::steady_clock::now() < deadline) {
            // Each attempt gets a new socket, because the state of one whose connect has failed is
            // not specified.
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
            close(fd);
            fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~CopyDataClient() {
        if (fd >= 0) close(fd);
    }
    bool connected() const { return fd >= 0; }

    // Sends one message and waits for the player to have handled it.
    bool send(uint32_t kind, const std::string& bytes) {
        if (!sendOnly(kind, bytes)) return false;
        // The player answers a handled message with one byte of value 1. Waiting for it lets a
        // test read the log right afterwards; no answer within 30 seconds, a closed connection or
        // another value gives false.
        pollfd entry{fd, POLLIN, 0};
        char done = 0;
        return poll(&entry, 1, 30000) == 1 && recv(fd, &done, 1, 0) == 1 && done == 1;
    }
    // Sends one message (as much of it as the player takes).
    bool sendOnly(uint32_t kind, const std::string& bytes) {
        // A message is an 8-byte header and then the text. The header holds the kind and the byte
        // count, 4 bytes each with the lowest byte first. Kind 1 with the 12 bytes of
        // "unterminated" starts with 1 0 0 0 12 0 0 0.
        std::string message(8, '\0');
        for (int i = 0; i < 4; ++i) {
            message[i] = static_cast<char>(kind >> (8 * i));
            message[4 + i] = static_cast<char>(uint32_t(bytes.size()) >> (8 * i));
        }
        message += bytes;
        // With MSG_NOSIGNAL a connection closed by the player makes the call fail; without it
        // SIGPIPE would end the whole test program. A message sent only in part gives false.
        return ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
    }
    // Whether the player closed the connection (waiting for it).
    bool closedByPlayer() {
        pollfd entry{fd, POLLIN, 0};
        char byte = 0;
        // A result of 0 is an orderly close. A negative one covers a reset, which can happen when
        // the player closes with unread bytes left.
        return poll(&entry, 1, 30000) == 1 && recv(fd, &byte, 1, 0) <= 0;
    }

private:
    int fd = -1;
};

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Messages go in one after another, each acknowledged before the next, so the log's content and
// order are fixed. It must hold the kind 1 texts alone, one to a line, and an oversized message
// must cost only its own connection.
TEST(CopyData, KindOneTextReachesTheDebugLogAndOtherKindsAreIgnored) {
    TestProject project(480, 320, "");
    const std::string runtime = project.scratchFolder("runtime");
    chmod(runtime.c_str(), 0700);
    SimulatorProcess simulator(project, {"-workdir", project.dir(), "-write-debug-log", "debug.log"}, "6000:exit",
                               {{"XDG_RUNTIME_DIR", runtime}});
    const std::string path = CopyDataChannel::socketPathFor(runtime, simulator.pid());
    // Connecting succeeds only once the player listens, so this also waits for its start.
    CopyDataClient client(path, std::chrono::seconds(60));
    ASSERT_TRUE(client.connected()) << simulator.output();

    struct stat info{};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the socket is the user's alone";

    // An ignored kind is still acknowledged, so send() returns true; that it was ignored shows
    // only in the log below.
    ASSERT_TRUE(client.send(2, "not for the log"));
    // The length is given because a plain literal would end at the zero byte: 5 + 1 + 12 = 18
    // bytes are sent, and the log must keep just "hello".
    ASSERT_TRUE(client.send(1, std::string("hello\0and not this", 18)));
    ASSERT_TRUE(client.send(1, "unterminated"));  // the byte count ends the text
    ASSERT_TRUE(client.send(7, ""));
    // A message over the bound ends its connection, logged; the channel serves the next one.
    ASSERT_TRUE(client.send(1, std::string(CopyDataChannel::kMaxMessageBytes - 12, 'a') + "at the bound"));
    // The oversized message gets a connection of its own, as the player closes it. The result of
    // sendOnly is not checked, because that can happen before all bytes are taken.
    CopyDataClient large(path, std::chrono::seconds(60));
    large.sendOnly(1, std::string(CopyDataChannel::kMaxMessageBytes + 1, 'b'));
    EXPECT_TRUE(large.closedByPlayer());
    CopyDataClient after(path, std::chrono::seconds(60));
    ASSERT_TRUE(after.send(1, "after"));
    // The whole file is compared, so any extra text fails the test. The long line is the message
    // of exactly kMaxMessageBytes: "at the bound" has 12 characters, which make up for the 12
    // fewer a's.
    EXPECT_EQ(readFile(project.dir() + "/debug.log"),
              "hello\nunterminated\n" + std::string(CopyDataChannel::kMaxMessageBytes - 12, 'a') + "at the bound\nafter\n");

    // The player is ended here instead of after its 6000 frames, and waiting for it makes the
    // output complete before it is searched.
    kill(simulator.pid(), SIGTERM);
    simulator.wait();
    // The count in the message is the text's size without the header: 1048576 + 1.
    EXPECT_TRUE(shell_test::hasLine(simulator.output(), "SimulatorWin: a copy-data message of 1048577 bytes is larger "
                                                        "than 1048576 bytes, the most one may hold; its connection is "
                                                        "closed"))
        << simulator.output();
}

} // namespace
