// The menu tree, the menu events a click makes and what each menu command does.
#include "tests/shell/ShellFixture.h"

#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "lib/AppEvent.h"
#include "lib/ScreenSizePresets.h"
#include "shell/SimulatorWindowProc.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

using shell_test::ShellFixture;
using tavik2d::Director;

// One menu entry in a flat list; nesting is expressed by the parent's id, so actual and expected
// trees can be compared row by row.
struct Row {
    std::string parent;  // "" for the menu bar
    std::string id;
    std::string title;
    bool checked;
};

// The tree in menu order, depth first, with the command ids in the order the items were added.
class MenuTree : public ShellFixture {
protected:
    std::vector<Row> rows() {
        std::vector<Row> list;
        // Climbs from a known top-level menu to its parent to reach all the top-level ones. Only
        // two levels are walked, so items nested deeper would not appear in the list.
        for (player::PlayerMenuItemQt* top : item("FILE_MENU")->getParent()->getChildren()) {
            list.push_back({"", top->getMenuId(), top->getTitle(), top->isChecked()});
            for (player::PlayerMenuItemQt* child : top->getChildren())
                list.push_back({top->getMenuId(), child->getMenuId(), child->getTitle(), child->isChecked()});
        }
        return list;
    }
};

// Builds the rows the shell should show for a given state. A preset or zoom of -1 matches no row
// and so checks none; the two orientation flags are separate because a square frame has neither.
std::vector<Row> expectedTree(int checkedPreset, bool portrait, bool landscape, int checkedZoom) {
    std::vector<Row> tree = {
        {"", "FILE_MENU", "File", false},
        {"FILE_MENU", "OPEN_FILE_MENU", "Open File...", false},
        {"FILE_MENU", "OPEN_PROJECT_MENU", "Open Project...", false},
        {"FILE_MENU", "FILE_MENU_SEP1", "-", false},
        {"FILE_MENU", "EXIT_MENU", "Exit", false},
        {"", "VIEW_MENU", "View", false},
    };
    // Preset rows are taken from the shared preset list, so their titles and number follow it.
    ScreenSizePresets* presets = ScreenSizePresets::getInstance();
    for (int i = 0; i < presets->getPresetCount(); ++i)
        tree.push_back({"VIEW_MENU", "VIEWSIZE_ITEM_MENU_" + std::to_string(i), presets->getPreset(i).title, i == checkedPreset});
    tree.push_back({"VIEW_MENU", "DIRECTION_MENU_SEP", "-", false});
    tree.push_back({"VIEW_MENU", "DIRECTION_PORTRAIT_MENU", "Portrait", portrait});
    tree.push_back({"VIEW_MENU", "DIRECTION_LANDSCAPE_MENU", "Landscape", landscape});
    tree.push_back({"VIEW_MENU", "VIEW_SCALE_MENU_SEP", "-", false});
    for (int zoom : {200, 175, 150, 125, 100, 75, 50, 25})
        tree.push_back({"VIEW_MENU", "VIEW_SCALE_MENU_" + std::to_string(zoom),
                        "Zoom Out (" + std::to_string(zoom) + "%)", zoom == checkedZoom});
    tree.push_back({"VIEW_MENU", "REFRESH_MENU_SEP", "-", false});
    tree.push_back({"VIEW_MENU", "REFRESH_MENU", "Refresh", false});
    tree.push_back({"", "HELP_MENU", "Help", false});
    tree.push_back({"HELP_MENU", "ABOUT_MENUITEM", "About", false});
    return tree;
}

void expectTree(const std::vector<Row>& actual, const std::vector<Row>& expected) {
    // Has to be fatal, because the loop indexes both lists by the expected size.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].parent, expected[i].parent) << expected[i].id;
        EXPECT_EQ(actual[i].id, expected[i].id) << "row " << i;
        EXPECT_EQ(actual[i].title, expected[i].title) << expected[i].id;
        EXPECT_EQ(actual[i].checked, expected[i].checked) << expected[i].id;
    }
}

TEST_F(MenuTree, HoldsTheItemsInOrderWithTheirCommandIdsAndCheckMarks) {
    // Resolution and scale are set before start(), which builds the menus from them. 640 x 960 is
    // preset 1 and taller than wide, hence Portrait; 0.75 gives the 75% step.
    project.setResolution(FrameSize(640, 960));
    project.setScale(0.75f);
    start();
    expectTree(rows(), expectedTree(1, true, false, 75));

    // Command ids follow the order in which the items were added, from 4097.
    const char* const addOrder[] = {"FILE_MENU", "OPEN_FILE_MENU", "OPEN_PROJECT_MENU", "FILE_MENU_SEP1", "EXIT_MENU",
                                    "VIEW_MENU"};
    // The first six items take 4097 to 4102, so the first preset below gets 4103.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(item(addOrder[i])->getCommandId(), 4097 + i) << addOrder[i];
    EXPECT_EQ(item("VIEWSIZE_ITEM_MENU_0")->getCommandId(), 4103);
    // The Help menu stands last in the bar but is added before the rest of the View menu. The
    // presets take 4103 to 4116, Help and About 4117 and 4118, and the View menu goes on with its
    // separator at 4119.
    EXPECT_EQ(item("HELP_MENU")->getCommandId(), 4117);
    EXPECT_EQ(item("ABOUT_MENUITEM")->getCommandId(), 4118);
    EXPECT_EQ(item("DIRECTION_MENU_SEP")->getCommandId(), 4119);
    // After the separator at 4119 come Portrait, Landscape and another separator, 4120 to 4122.
    // The eight zoom steps then take 4123 to 4130 and the next separator 4131, which leaves 4132
    // for Refresh.
    EXPECT_EQ(item("VIEW_SCALE_MENU_200")->getCommandId(), 4123);
    EXPECT_EQ(item("REFRESH_MENU")->getCommandId(), 4132);

    // The window's menu bar shows the same: three menus, separators, check marks.
    QMenuBar* bar = player->menus.getMenuBar();
    // Fatal because the next line reads the action at index 1.
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[1]->text().toStdString(), "View");
    EXPECT_TRUE(item("FILE_MENU_SEP1")->getAction()->isSeparator());
    EXPECT_TRUE(item("VIEW_SCALE_MENU_75")->getAction()->isChecked());
    EXPECT_FALSE(item("VIEW_SCALE_MENU_100")->getAction()->isChecked());
}

TEST_F(MenuTree, ChecksNoZoomStepWhenNoneIsTheZoomAndNoOrientationForASquare) {
    // At 80% every step, 100% too, is one the user can go to.
    project.setResolution(FrameSize(800, 800));
    // 80 is none of the steps from 200 down to 25, and the nearest one must not be checked in its
    // place.
    project.setScale(0.8f);
    start();
    expectTree(rows(), expectedTree(-1, false, false, -1));
}

// Every event the menus send, with its data and the item it carries.
class MenuCommands : public ShellFixture {
protected:
    // Hides the fixture's own start() so that every test here gets a work folder and the listener.
    // The default 960 x 640 is landscape, which the orientation test relies on.
    void start(FrameSize resolution = FrameSize(960, 640)) {
        project.setWorkdir(temp.folder("game"));
        project.setResolution(resolution);
        ShellFixture::start();
        listener = tavik2d::EventListenerCustom::create(kAppEventName, [this](tavik2d::EventCustom* event) {
            auto* appEvent = dynamic_cast<AppEvent*>(event);
            // An event of another type is recorded under a marker text, so a wrong type fails the
            // comparison with a readable message instead of dereferencing null.
            seen.push_back({appEvent ? appEvent->getDataString() : "(not an AppEvent)", event->getUserData()});
        });
        // Before the shell's own listener.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
    }
    // The listener writes into this fixture: it goes with it.
    ~MenuCommands() override {
        // The pointer is still null if a test never called start().
        if (listener) Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    }
    tavik2d::EventListenerCustom* listener = nullptr;
    // Pairs the event's JSON text with its user data pointer, in the order the events arrived.
    std::vector<std::pair<std::string, void*>> seen;
};

TEST_F(MenuCommands, AClickSendsOneAppEventWithTheItemsIdAsJsonAndTheItem) {
    start();
    for (const char* id : {"REFRESH_MENU", "VIEW_SCALE_MENU_50", "EXIT_MENU"}) {
        // Emptied before each click, so the count of one belongs to that click alone.
        seen.clear();
        click(id);
        ASSERT_EQ(seen.size(), 1u) << id;
        // The whole text is compared, so the order of the keys matters as well: data comes before
        // name.
        EXPECT_EQ(seen[0].first, std::string("{\"data\":\"") + id + "\",\"name\":\"menuClicked\"}");
        EXPECT_EQ(seen[0].second, static_cast<void*>(item(id)));
    }
    // A command id that names no item sends nothing.
    seen.clear();
    // 1 lies below 4097, the first id handed out to an item.
    shell->sendMenuCommand(1);
    shell->sendMenuCommand(kAboutCommandId - 1);
    EXPECT_TRUE(seen.empty());
}

TEST_F(MenuCommands, ExitEndsThePlayerWithoutANewOne) {
    start();
    // Exit and Refresh both request the end; the empty relaunch list is what tells them apart.
    click("EXIT_MENU");
    EXPECT_TRUE(Director::getInstance()->isEndRequested());
    EXPECT_TRUE(relaunches.empty());
}

TEST_F(MenuCommands, RefreshRelaunchesWithTheWindowPositionAndEnds) {
    start();
    // Moved after the start, so the position in the relaunch has to be read from the live window
    // and not from the initial project.
    window->move(150, 90);
    click("REFRESH_MENU");
    ASSERT_EQ(relaunches.size(), 1u);
    const ProjectConfig next = relaunches[0].config();
    EXPECT_EQ(next.getWorkdir(), project.getWorkdir());
    EXPECT_EQ(next.getPosition(), FramePoint(150, 90));
    EXPECT_TRUE(Director::getInstance()->isEndRequested());
    // The test is still running after the first click, so a second one can arrive before the
    // player ends; the count has to stay at one.
    click("REFRESH_MENU");
    EXPECT_EQ(relaunches.size(), 1u) << "a relaunch under way ignores another";
}

TEST_F(MenuCommands, TheCheckedItemIsIgnoredAndTheOtherOrientationRelaunchesSwapped) {
    start();
    // The frame is already landscape and the zoom already 100%, so both clicks ask for the current
    // state and must neither relaunch nor end the player.
    click("DIRECTION_LANDSCAPE_MENU");
    click("VIEW_SCALE_MENU_100");
    EXPECT_TRUE(relaunches.empty());
    EXPECT_FALSE(Director::getInstance()->isEndRequested());
    // Activating a checked Qt action can clear its mark, so the mark is looked at again after the
    // click.
    EXPECT_TRUE(item("DIRECTION_LANDSCAPE_MENU")->getAction()->isChecked()) << "the click keeps the mark";

    click("DIRECTION_PORTRAIT_MENU");
    ASSERT_EQ(relaunches.size(), 1u);
    // The relaunch carries the same frame with its sides exchanged: 960 x 640 becomes 640 x 960.
    EXPECT_EQ(relaunches[0].config().getResolution(), FrameSize(640, 960));
    EXPECT_TRUE(Director::getInstance()->isEndRequested());
}

TEST_F(MenuCommands, AScreenSizePresetKeepsTheCurrentOrientation) {
    // 1136 x 640 differs from preset 1 in either orientation, so the click asks for a real change.
    // The preset's sides are then swapped to stay landscape.
    start(FrameSize(1136, 640));
    click("VIEWSIZE_ITEM_MENU_1");  // 640 x 960 on a landscape frame
    ASSERT_EQ(relaunches.size(), 1u);
    EXPECT_EQ(relaunches[0].config().getResolution(), FrameSize(960, 640));
}

TEST_F(MenuCommands, ZoomRetitlesTheWindowAndMovesTheCheckMark) {
    start();
    click("VIEW_SCALE_MENU_50");
    // Changes the very project object the test holds. 0.5 is exact in binary floating point, so a
    // plain comparison is enough.
    EXPECT_EQ(project.getScale(), 0.5f);
    EXPECT_EQ(window->windowTitle().toStdString(), "Tavik Simulator (50%)");
    // Covers the step that was checked before, 100, and both ends of the range, so a mark left
    // behind there would be noticed.
    for (const char* id : {"VIEW_SCALE_MENU_200", "VIEW_SCALE_MENU_100", "VIEW_SCALE_MENU_25"})
        EXPECT_FALSE(item(id)->isChecked()) << id;
    EXPECT_TRUE(item("VIEW_SCALE_MENU_50")->isChecked());
    // Unlike size and orientation, zoom is applied to the running window.
    EXPECT_TRUE(relaunches.empty());
}

} // namespace
