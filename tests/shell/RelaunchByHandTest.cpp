// Relaunches a person makes, under a window manager: F5 on the window and clicks in the View
// menu. The new player keeps the zoom, the place, the frame and the View menu's check marks of
// the one before (but for what was just chosen).
#include "tests/shell/Desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

} // namespace
