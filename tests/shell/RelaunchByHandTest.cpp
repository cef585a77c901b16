// Relaunches a person makes, under a window manager: F5 on the window and clicks in the View
// menu. The new player keeps the zoom, the place, the frame and the View menu's check marks of
// the one before (but for what was just chosen), whatever the game did to its event dispatcher,
// and starts from the path the one before was started from, also once a build replaced the
// executable there.
#include "tests/shell/Desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using shell_test::intList;
using shell_test::ManagedDisplay;
using shell_test::SimulatorProcess;
using shell_test::stringList;
using shell_test::TestProject;

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The View menu's items checked in a report.
std::vector<std::string> viewChecked(const QJsonObject& report) { return stringList(report, "viewChecked"); }

// Waits until the players (the first and those it relaunched) have written `count` reports; the
// reports then.
std::vector<QJsonObject> reportsOnceThereAre(const SimulatorProcess& player, size_t count) {
    shell_test::waitFor([&] { return player.reports().size() >= count; }, std::chrono::minutes(3));
    return player.reports();
}

TEST(RelaunchByHand, F5AndTheViewMenuKeepZoomPlaceFrameAndMarks) {
    ManagedDisplay desktop;
    ASSERT_TRUE(desktop.isReady()) << "no virtual display with a window manager: " << desktop.why();
    const std::string display = desktop.display();
    TestProject project(480, 320, "");
    // Each player reports once framed and then waits for a person's relaunch.
    const std::string waitForAPerson = "1:framed;5:report;20000:await;";
    SimulatorProcess first(project, {"-workdir", project.dir(), "-position", "200,150", "-scale", "0.5"},
                           waitForAPerson + waitForAPerson + waitForAPerson + "1:framed;5:report;1:exit",
                           {{"DISPLAY", display}, {"QT_FONT_DPI", "96"}});

    // What each player shows: its zoom, the title's percentage, its frame's pixels and the marks.
    struct Shown {
        const char* after;
        double zoom;
        const char* percent;
        std::vector<int> gl;
        const char* zoomItem;
        const char* orientation;
    };
    const Shown rows[] = {
        {"a start at -scale 0.5", 0.5, "(50%)", {240, 160}, "VIEW_SCALE_MENU_50", "DIRECTION_LANDSCAPE_MENU"},
        {"F5", 0.5, "(50%)", {240, 160}, "VIEW_SCALE_MENU_50", "DIRECTION_LANDSCAPE_MENU"},
        {"View > 150%, then F5", 1.5, "(150%)", {720, 480}, "VIEW_SCALE_MENU_150", "DIRECTION_LANDSCAPE_MENU"},
        {"View > Portrait", 1.5, "(150%)", {480, 720}, "VIEW_SCALE_MENU_150", "DIRECTION_PORTRAIT_MENU"},
    };
    std::vector<int> place;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Shown& row = rows[i];
        SCOPED_TRACE(row.after);
        if (i == 1) {
            shell_test::pressKeyOn(first.reports()[0]["pid"].toInt(), "F5", display);
        } else if (i == 2) {
            const QJsonObject last = first.reports()[1];
            ASSERT_TRUE(shell_test::chooseViewItem(last, "VIEW_SCALE_MENU_150", display)) << first.output();
            // The zoom changes in place; F5 once the window has its new size.
            const std::string window = shell_test::simulatorWindow(last["pid"].toInt(), display);
            ASSERT_TRUE(shell_test::waitFor([&] {
                return shell_test::runCommand("DISPLAY=" + display + " xdotool getwindowname " + window)
                           .find("(150%)") != std::string::npos;
            })) << first.output();
            shell_test::pressKeyOn(last["pid"].toInt(), "F5", display);
        } else if (i == 3) {
            ASSERT_TRUE(shell_test::chooseViewItem(first.reports()[2], "DIRECTION_PORTRAIT_MENU", display)) << first.output();
        }
        const std::vector<QJsonObject> reports = reportsOnceThereAre(first, i + 1);
        ASSERT_EQ(reports.size(), i + 1) << first.output();
        const QJsonObject& shown = reports[i];
        if (i > 0) EXPECT_NE(shown["pid"].toInt(), reports[i - 1]["pid"].toInt()) << "a new player";
        EXPECT_EQ(shown["zoom"].toDouble(), row.zoom);
        EXPECT_NE(shown["title"].toString().toStdString().find(row.percent), std::string::npos)
            << shown["title"].toString().toStdString();
        EXPECT_EQ(intList(shown, "gl"), row.gl);
        EXPECT_EQ(stringList(shown, "zoomChecked"), std::vector<std::string>{row.zoomItem});
        const std::vector<std::string> marks = viewChecked(shown);
        EXPECT_TRUE(has(marks, row.orientation)) << "the orientation's mark";
        EXPECT_EQ(has(marks, "DIRECTION_LANDSCAPE_MENU") + has(marks, "DIRECTION_PORTRAIT_MENU"), 1);
        // 320 x 480 is the first screen size, whichever way it stands.
        EXPECT_TRUE(has(marks, "VIEWSIZE_ITEM_MENU_0")) << "the screen size's mark";
        const std::vector<int> window = intList(shown, "window");
        ASSERT_EQ(window.size(), 4u);
        if (place.empty()) place = {window[0], window[1]};
        EXPECT_EQ(std::vector<int>(window.begin(), window.begin() + 2), place) << "where the window stands";
    }
    EXPECT_EQ(shell_test::waitForProcess(first.reports().back()["pid"].toInt()).code, 0) << first.output();
}

TEST(RelaunchByHand, TheViewMarksShowAFrameTheGameSetsAndEveryItemCanBeChosen) {
    ManagedDisplay desktop;
    ASSERT_TRUE(desktop.isReady()) << "no virtual display with a window manager: " << desktop.why();
    const std::string display = desktop.display();
    struct Row {
        const char* frame;                       // what the game sets, in its first run only
        std::vector<std::string> checked, open;  // the marks then: on, and off
        const char* chosen;                      // what a click chooses then
        std::vector<int> gl;                     // the frame of the player it starts
        const char* checkedAfter;
    };
    const Row rows[] = {
        {"320, 480", {"DIRECTION_PORTRAIT_MENU", "VIEWSIZE_ITEM_MENU_0"}, {"DIRECTION_LANDSCAPE_MENU"},
         "DIRECTION_LANDSCAPE_MENU", {480, 320}, "DIRECTION_LANDSCAPE_MENU"},
        // 800 x 480 is the eighth screen size.
        {"800, 480", {"DIRECTION_LANDSCAPE_MENU", "VIEWSIZE_ITEM_MENU_7"}, {"VIEWSIZE_ITEM_MENU_0"},
         "VIEWSIZE_ITEM_MENU_0", {480, 320}, "VIEWSIZE_ITEM_MENU_0"},
        // View > Refresh keeps the frame the game set.
        {"800, 480", {"VIEWSIZE_ITEM_MENU_7"}, {}, "REFRESH_MENU", {800, 480}, "VIEWSIZE_ITEM_MENU_7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        TestProject project(480, 320,
                            std::string("if not io.open('frame-set') then\n"
                                        "  io.open('frame-set', 'w'):close()\n"
                                        "  tv.Director:getInstance():getOpenGLView():setFrameSize(") +
                                row.frame + ")\nend\n");
        SimulatorProcess first(project, {"-workdir", project.dir(), "-position", "200,150"},
                               "1:framed;5:report;20000:await;1:framed;5:report;1:exit",
                               {{"DISPLAY", display}, {"QT_FONT_DPI", "96"}});
        std::vector<QJsonObject> reports = reportsOnceThereAre(first, 1);
        ASSERT_EQ(reports.size(), 1u) << first.output();
        std::vector<std::string> marks = viewChecked(reports[0]);
        for (const std::string& id : row.checked) EXPECT_TRUE(has(marks, id)) << id << " checked";
        for (const std::string& id : row.open) EXPECT_FALSE(has(marks, id)) << id << " not checked";

        ASSERT_TRUE(shell_test::chooseViewItem(reports[0], row.chosen, display)) << first.output();
        reports = reportsOnceThereAre(first, 2);
        ASSERT_EQ(reports.size(), 2u) << "the click started no new player:\n" << first.output();
        EXPECT_EQ(intList(reports[1], "gl"), row.gl);
        EXPECT_TRUE(has(viewChecked(reports[1]), row.checkedAfter));
        EXPECT_EQ(shell_test::waitForProcess(reports[1]["pid"].toInt()).code, 0) << first.output();
    }
}

// The title the window system shows for the player's window.
std::string titleOf(pid_t pid, const std::string& display) {
    const std::string window = shell_test::simulatorWindow(pid, display);
    std::string title = shell_test::runCommand("DISPLAY=" + display + " xdotool getwindowname " + window);
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

// Waits until the player's title holds the text; the title then.
std::string titleOnceItHas(pid_t pid, const std::string& text, const std::string& display) {
    std::string title;
    shell_test::waitFor([&] {
        title = titleOf(pid, display);
        return title.find(text) != std::string::npos;
    });
    return title;
}

std::vector<int> placeOf(const QJsonObject& report) {
    const std::vector<int> window = intList(report, "window");
    return window.size() == 4 ? std::vector<int>{window[0], window[1]} : std::vector<int>{};
}

TEST(RelaunchByHand, F5KeepsTheZoomAndPlaceShownWhereTheStartUpFitAndTheZoomStepsDisagree) {
    ManagedDisplay desktop;
    ASSERT_TRUE(desktop.isReady()) << "no virtual display with a window manager: " << desktop.why();
    const std::string display = desktop.display();
    // A zoom step the 1600 x 1000 display cannot show with the window's frame and bars is shown
    // lowered to what fits, the window standing at the top-left corner (a place of 1,1 is kept on
    // the screen with its frame); F5 then opens the next player at that zoom and place.
    struct Row {
        const char* what;
        int width, height;
        std::vector<std::string> args;
        const char* step;
        int percent;
    };
    const Row rows[] = {
        {"portrait 640 x 960 at -scale 0.5, View 125%", 640, 960, {"-scale", "0.5"}, "VIEW_SCALE_MENU_125", 125},
        {"960 x 640 at -scale 0.6, View 200%", 960, 640, {"-scale", "0.6"}, "VIEW_SCALE_MENU_200", 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestProject project(row.width, row.height, "");
        std::vector<std::string> args{"-workdir", project.dir(), "-position", "1,1"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        SimulatorProcess first(project, args, "1:framed;5:report;20000:await;1:framed;5:report;1:exit",
                               {{"DISPLAY", display}, {"QT_FONT_DPI", "96"}});
        std::vector<QJsonObject> reports = reportsOnceThereAre(first, 1);
        ASSERT_EQ(reports.size(), 1u) << first.output();
        const pid_t pid = reports[0]["pid"].toInt();
        ASSERT_TRUE(shell_test::chooseViewItem(reports[0], row.step, display)) << first.output();
        // The step is shown lowered: the title tells the zoom in effect.
        const std::string step = "(" + std::to_string(row.percent) + "%)";
        std::string shown;
        ASSERT_TRUE(shell_test::waitFor([&] {
            shown = titleOf(pid, display);
            return shown.find("%)") != std::string::npos && shown != reports[0]["title"].toString().toStdString();
        })) << "the zoom did not change: " << shown << "\n" << first.output();
        ASSERT_EQ(shown.find(step), std::string::npos) << "the display shows the step whole: " << shown;
        const double percent = std::atof(shown.c_str() + shown.rfind('(') + 1);
        ASSERT_LT(percent, row.percent) << shown;

        shell_test::pressKeyOn(pid, "F5", display);
        reports = reportsOnceThereAre(first, 2);
        ASSERT_EQ(reports.size(), 2u) << "F5 started no new player:\n" << first.output();
        const QJsonObject& next = reports[1];
        EXPECT_NE(next["pid"].toInt(), pid) << "a new player";
        EXPECT_EQ(next["title"].toString().toStdString(), shown) << first.output();
        EXPECT_NEAR(next["zoom"].toDouble() * 100, percent, 1e-3);
        const double zoom = next["zoom"].toDouble();
        EXPECT_EQ(intList(next, "gl"), (std::vector<int>{static_cast<int>(std::lround(row.width * zoom)),
                                                          static_cast<int>(std::lround(row.height * zoom))}));
        EXPECT_EQ(placeOf(next), placeOf(reports[0])) << "where the window stands\n" << first.output();
        EXPECT_EQ(shell_test::waitForProcess(next["pid"].toInt()).code, 0) << first.output();
    }
}

TEST(RelaunchByHand, TheMenusWorkWhateverTheGameDidToItsEventDispatcher) {
    ManagedDisplay desktop;
    ASSERT_TRUE(desktop.isReady()) << "no virtual display with a window manager: " << desktop.why();
    const std::string display = desktop.display();
    // View > 75% zooms in place, View > Refresh starts a new player (which does the same to its
    // dispatcher), File > Exit ends that one.
    const char* const calls[] = {"removeAllEventListeners()", "setEnabled(false)"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        TestProject project(480, 320, std::string("tv.Director:getInstance():getEventDispatcher():") + call + "\n");
        SimulatorProcess first(project, {"-workdir", project.dir(), "-position", "200,150"},
                               "1:framed;5:report;20000:await;1:framed;5:report;20000:await",
                               {{"DISPLAY", display}, {"QT_FONT_DPI", "96"}});
        std::vector<QJsonObject> reports = reportsOnceThereAre(first, 1);
        ASSERT_EQ(reports.size(), 1u) << first.output();
        const pid_t pid = reports[0]["pid"].toInt();
        ASSERT_TRUE(shell_test::chooseViewItem(reports[0], "VIEW_SCALE_MENU_75", display)) << first.output();
        EXPECT_NE(titleOnceItHas(pid, "(75%)", display).find("(75%)"), std::string::npos) << "View > 75%";

        ASSERT_TRUE(shell_test::chooseViewItem(reports[0], "REFRESH_MENU", display)) << first.output();
        reports = reportsOnceThereAre(first, 2);
        ASSERT_EQ(reports.size(), 2u) << "View > Refresh started no new player:\n" << first.output();
        const pid_t next = reports[1]["pid"].toInt();
        EXPECT_NE(next, pid);
        EXPECT_EQ(reports[1]["zoom"].toDouble(), 0.75);

        ASSERT_TRUE(shell_test::chooseMenuItem(reports[1], "FILE_MENU", "EXIT_MENU", display)) << first.output();
        const shell_test::Exit exit = shell_test::waitForProcess(next);
        EXPECT_TRUE(exit.exited && exit.code == 0) << "File > Exit:\n" << first.output();
        EXPECT_EQ(first.reports().size(), 2u) << "File > Exit starts no player";
    }
}

TEST(RelaunchByHand, F5StartsTheExecutableAtThePathThePlayerWasStartedFrom) {
    ManagedDisplay desktop;
    ASSERT_TRUE(desktop.isReady()) << "no virtual display with a window manager: " << desktop.why();
    const std::string display = desktop.display();
    TestProject project(480, 320, "");
    namespace fs = std::filesystem;
    // The player runs from a folder of its own; a link to the built one, or a copy.
    auto placed = [&](const std::string& folder) {
        const fs::path program = fs::path(project.scratchFolder(folder)) / "simulator";
        std::error_code error;
        fs::create_hard_link(shell_test::simulatorPath(), program, error);
        if (error) fs::copy_file(shell_test::simulatorPath(), program, error);
        EXPECT_FALSE(error) << error.message();
        return program.string();
    };
    struct Row {
        const char* what;
        bool replaced;  // a new file moved into place, as a build does; else the file removed
    };
    for (const Row row : {Row{"the executable replaced", true}, Row{"the executable removed", false}}) {
        SCOPED_TRACE(row.what);
        const std::string program = placed(row.replaced ? "replaced" : "removed");
        SimulatorProcess first(project, {"-workdir", project.dir(), "-position", "200,150"},
                               "1:framed;5:report;20000:await;1:framed;5:report;1:exit",
                               {{"DISPLAY", display}, {"QT_FONT_DPI", "96"}}, "", program);
        std::vector<QJsonObject> reports = reportsOnceThereAre(first, 1);
        ASSERT_EQ(reports.size(), 1u) << first.output();
        const pid_t pid = reports[0]["pid"].toInt();

        const std::string marker = project.scratch(std::string("started-") + (row.replaced ? "replaced" : "removed"));
        if (row.replaced) {
            // The new build: it leaves a mark, then runs the simulator.
            const std::string build = program + ".new";
            std::ofstream(build) << "#!/bin/sh\ntouch '" << marker << "'\nexec '" << shell_test::simulatorPath()
                                 << "' \"$@\"\n";
            ASSERT_EQ(chmod(build.c_str(), 0755), 0);
            ASSERT_EQ(std::rename(build.c_str(), program.c_str()), 0);
        } else {
            ASSERT_EQ(std::remove(program.c_str()), 0);
        }
        shell_test::pressKeyOn(pid, "F5", display);
        if (row.replaced) {
            reports = reportsOnceThereAre(first, 2);
            ASSERT_EQ(reports.size(), 2u) << "F5 started no new player:\n" << first.output();
            EXPECT_TRUE(fs::exists(marker)) << "the new player is the new file at the path";
            EXPECT_EQ(placeOf(reports[1]), placeOf(reports[0]));
            EXPECT_EQ(shell_test::waitForProcess(reports[1]["pid"].toInt()).code, 0) << first.output();
            EXPECT_EQ(first.wait().code, 0) << first.output();
            continue;
        }
        // None there: the player says so, in its log and in a message box, and goes on.
        ASSERT_TRUE(shell_test::waitFor([&] {
            return first.output().find("SimulatorWin: no new player could be started; this one goes on") !=
                   std::string::npos;
        })) << first.output();
        EXPECT_NE(first.output().find("cannot start \"" + program + "\""), std::string::npos) << first.output();
        EXPECT_EQ(first.output().find("(deleted)"), std::string::npos) << first.output();
        std::string box;
        ASSERT_TRUE(shell_test::waitFor([&] {
            box = shell_test::runCommand("DISPLAY=" + display + " xdotool search --onlyvisible --all --pid " +
                                         std::to_string(pid) + " --name '^Relaunch$' 2>/dev/null | head -n 1");
            return !box.empty();
        })) << "no message box";
        box = box.substr(0, box.find('\n'));
        // A person's Return, on the box given the keyboard.
        shell_test::runCommand("DISPLAY=" + display + " xdotool windowactivate --sync " + box + " key Return");
        ASSERT_TRUE(shell_test::waitFor([&] {
            return shell_test::runCommand("DISPLAY=" + display + " xdotool search --onlyvisible --all --pid " +
                                          std::to_string(pid) + " --name '^Relaunch$' 2>/dev/null")
                .empty();
        })) << "the message box stays";
        // The player goes on: its menus answer.
        ASSERT_TRUE(shell_test::chooseMenuItem(reports[0], "FILE_MENU", "EXIT_MENU", display)) << first.output();
        const shell_test::Exit exit = first.wait();
        EXPECT_TRUE(exit.exited && exit.code == 0) << first.output();
        EXPECT_EQ(first.reports().size(), 1u) << "no new player";
    }
}

} // namespace
