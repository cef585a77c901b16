// The menu service against real Qt menus: ids, orders, popups, removal, enabling, check marks.
#include "lib/platform/qt/PlayerMenuServiceQt.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "tests/platform/qt/QtTestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using player::PlayerMenuItem;
using player::PlayerMenuItemQt;
using player::PlayerMenuServiceQt;
using testing::ElementsAre;

namespace {

// Drives a PlayerMenuServiceQt inside a real QMainWindow and checks its own records against the Qt
// actions, menus and menu bar behind them. Tests add items by string id, cast them to the Qt item
// type and compare what the item reports with what the widget holds. Items are reference counted
// and the autorelease pool holds them too, so tests that watch destruction clear the pool first.
// Captured log lines are compared whole, which makes the message texts part of the checked
// behaviour.
void drainPool() { tavik2d::PoolManager::getInstance()->getCurrentPool()->clear(); }

// The entries of a menu as the user sees them; separators read "-".
std::vector<std::string> entries(QWidget* menu) {
    std::vector<std::string> result;
    for (QAction* action : menu->actions())
        result.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return result;
}

// Joins id and order, as in "E@0", so one comparison covers both the sequence of the children and
// the number stored in each. A list in the right sequence with stale numbers still fails.
std::vector<std::string> childIds(const PlayerMenuItem* item) {
    std::vector<std::string> result;
    for (PlayerMenuItemQt* child : static_cast<const PlayerMenuItemQt*>(item)->getChildren())
        result.push_back(child->getMenuId() + "@" + std::to_string(child->getOrder()));
    return result;
}

// The cast is unchecked and relies on the service making only PlayerMenuItemQt objects. Null stays
// null, so a refused addItem can still be asserted on afterwards.
PlayerMenuItemQt* qtItem(PlayerMenuItem* item) { return static_cast<PlayerMenuItemQt*>(item); }

class MenuServiceTest : public player_test::QtFixture {
protected:
    // Members are destroyed only after this body, so the service ends while the window and the log
    // capture still exist. The pool is cleared last to drop the references it still holds on
    // items.
    ~MenuServiceTest() override {
        service.reset();
        drainPool();
    }

    // Goes through the service pointer unchecked, so a test that resets the service has to fetch
    // the bar beforehand.
    QMenuBar* bar() { return service->getMenuBar(); }

    QMainWindow window;
    // Must stay below window, whose address the initializer takes.
    std::unique_ptr<PlayerMenuServiceQt> service = std::make_unique<PlayerMenuServiceQt>(&window);
    tavik2d::LogCapture log;
};

// Each test runs in a process of its own (ctest), so the process-wide counter starts afresh.
TEST_F(MenuServiceTest, CommandIdsCountFromTheFirstIdInInsertionOrder) {
    auto* file = qtItem(service->addItem("FILE_MENU", "&File"));
    auto* open = qtItem(service->addItem("OPEN_MENU", "Open", "FILE_MENU", 9999));
    auto* view = qtItem(service->addItem("VIEW_MENU", "&View"));
    ASSERT_TRUE(file && open && view);
    EXPECT_EQ(file->getCommandId(), 4097);
    // Ids follow the order of the addItem calls, not the place in the tree: OPEN_MENU sits inside
    // FILE_MENU yet gets the number between the two top-level items.
    EXPECT_EQ(open->getCommandId(), 4098);
    EXPECT_EQ(view->getCommandId(), 4099);
    EXPECT_EQ(service->getItemByCommandId(4098), open);
    EXPECT_EQ(service->getItemByCommandId(4100), nullptr);
    EXPECT_EQ(service->getItem("VIEW_MENU"), view);
    // The ampersand that marks the shortcut letter stays in the action text. OPEN_MENU is absent
    // because it belongs to the popup of FILE_MENU.
    EXPECT_THAT(entries(bar()), ElementsAre("&File", "&View"));
    // The menu bar sits in the window.
    EXPECT_EQ(window.menuBar(), bar());
}

TEST_F(MenuServiceTest, OrdersPutItemsFirstLastOrFirstForNegativeAndRenumber) {
    service->addItem("G", "Group");
    service->addItem("A", "a", "G", 9999);
    service->addItem("B", "b", "G", 9999);
    service->addItem("C", "c", "G", 0);
    service->addItem("D", "d", "G", 9999);
    service->addItem("E", "e", "G", -5);
    service->addItem("F", "f", "G", 2);
    PlayerMenuItem* group = service->getItem("G");
    // Step by step: A and B append to give a b; C at 0 gives c a b; D appends; E at -5 counts as
    // first, giving e c a b d; F at 2 lands between c and a. The stored orders are then 0 to 5
    // without gaps, whatever number was asked for.
    EXPECT_THAT(childIds(group), ElementsAre("E@0", "C@1", "F@2", "A@3", "B@4", "D@5"));
    EXPECT_THAT(entries(qtItem(group)->getMenu()), ElementsAre("e", "c", "f", "a", "b", "d"));

    ASSERT_TRUE(service->removeItem("C"));
    // Removal closes the gap: F moves from 2 to 1 and those behind it follow, so orders keep
    // matching positions.
    EXPECT_THAT(childIds(group), ElementsAre("E@0", "F@1", "A@2", "B@3", "D@4"));
    EXPECT_THAT(entries(qtItem(group)->getMenu()), ElementsAre("e", "f", "a", "b", "d"));
}

TEST_F(MenuServiceTest, AFirstChildTurnsItsParentIntoAPopup) {
    auto* file = qtItem(service->addItem("FILE_MENU", "File"));
    EXPECT_FALSE(file->isGroup());
    // An item without children has no menu widget, so callers must expect null here until the
    // first child is added.
    EXPECT_EQ(file->getMenu(), nullptr);

    service->addItem("OPEN_MENU", "Open", "FILE_MENU", 9999);
    EXPECT_TRUE(file->isGroup());
    // getMenu() hands out a plain QWidget pointer; qobject_cast gives null if the widget is not a
    // QMenu, which the next assertion catches.
    auto* popup = qobject_cast<QMenu*>(file->getMenu());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(file->getAction()->menu(), popup);
    EXPECT_THAT(entries(popup), ElementsAre("Open"));

    // Popups nest.
    service->addItem("RECENT_MENU", "Recent", "FILE_MENU", 9999);
    service->addItem("RECENT_1", "one.json", "RECENT_MENU", 9999);
    auto* recent = qtItem(service->getItem("RECENT_MENU"));
    ASSERT_NE(recent->getMenu(), nullptr);
    EXPECT_EQ(recent->getAction()->menu(), recent->getMenu());
    EXPECT_THAT(entries(recent->getMenu()), ElementsAre("one.json"));
}

TEST_F(MenuServiceTest, ADashTitleMakesASeparator) {
    service->addItem("FILE_MENU", "File");
    service->addItem("OPEN_MENU", "Open", "FILE_MENU", 9999);
    auto* separator = qtItem(service->addItem("SEP", "-", "FILE_MENU", 9999));
    service->addItem("EXIT_MENU", "Exit", "FILE_MENU", 9999);
    EXPECT_TRUE(separator->getAction()->isSeparator());
    EXPECT_THAT(entries(qtItem(service->getItem("FILE_MENU"))->getMenu()),
                ElementsAre("Open", "-", "Exit"));

    // The title decides the kind of entry at each change, not just at creation, so one item can
    // turn from separator to normal entry and back while keeping its action.
    separator->setTitle("Close");
    EXPECT_FALSE(separator->getAction()->isSeparator());
    EXPECT_EQ(separator->getAction()->text(), "Close");
    separator->setTitle("-");
    EXPECT_TRUE(separator->getAction()->isSeparator());
    EXPECT_EQ(separator->getTitle(), "-");
    // The dash stays out of the Qt action: styles would draw it beside the line.
    EXPECT_TRUE(separator->getAction()->text().isEmpty());
}

TEST_F(MenuServiceTest, TitlesChangeButNeverToEmpty) {
    auto* item = qtItem(service->addItem("REFRESH_MENU", "Refresh"));
    item->setTitle("Neu laden ✓");
    EXPECT_EQ(item->getTitle(), "Neu laden ✓");
    // Titles are UTF-8 in the item and QString in the action; the non-ASCII letters show that the
    // conversion loses nothing.
    EXPECT_EQ(item->getAction()->text(), QString::fromUtf8("Neu laden ✓"));

    // Starts the capture afresh so that the refusal is the only line left to compare.
    log.clear();
    item->setTitle("");
    EXPECT_EQ(item->getTitle(), "Neu laden ✓");
    EXPECT_THAT(log.lines(), ElementsAre("MenuServiceWin::setTitle() - can not set menu title to "
                                         "empty, menu id (REFRESH_MENU)"));
}

TEST_F(MenuServiceTest, RefusedAdditionsReturnNullAndLog) {
    service->addItem("FILE_MENU", "File");
    struct Case {
        const char* id;
        const char* title;
        const char* line;
    } cases[] = {
        {"", "Title", "MenuServiceWin::addItem() - menuId and title must is non-empty"},
        {"NEW_MENU", "", "MenuServiceWin::addItem() - menuId and title must is non-empty"},
        {"FILE_MENU", "Again", "MenuServiceWin::addItem() - menu id (FILE_MENU) is exists"},
    };
    for (const Case& c : cases) {
        log.clear();
        // The id and title are streamed into the failure message because all cases share this one
        // line.
        EXPECT_EQ(service->addItem(c.id, c.title, "", 9999), nullptr) << c.id << "/" << c.title;
        EXPECT_THAT(log.lines(), ElementsAre(c.line));
    }
    // A refused addition must leave no trace: the bar still shows the one entry, and the duplicate
    // id did not rename it to "Again".
    EXPECT_THAT(entries(bar()), ElementsAre("File"));
}

TEST_F(MenuServiceTest, AParentIdThatNamesNoItemMeansTheTopLevel) {
    service->addItem("FILE_MENU", "File");
    auto* item = qtItem(service->addItem("HELP_MENU", "Help", "NO_SUCH_MENU", 9999));
    ASSERT_NE(item, nullptr);
    EXPECT_THAT(entries(bar()), ElementsAre("File", "Help"));
    // The fallback must not hang the new item under an existing one, which would have turned
    // FILE_MENU into a popup.
    EXPECT_FALSE(qtItem(service->getItem("FILE_MENU"))->isGroup());
}

TEST_F(MenuServiceTest, UnknownIdsLogAndGiveNothing) {
    // A failed lookup is logged as well, so asking for an id just to see whether it exists leaves
    // a line behind.
    EXPECT_EQ(service->getItem("NOPE"), nullptr);
    EXPECT_FALSE(service->removeItem("NOPE"));
    EXPECT_THAT(log.lines(), ElementsAre("MenuServiceWin::getItem() - Invalid menu id (NOPE)",
                                         "MenuServiceWin::removeItem() - Invalid menu id (NOPE)"));
}

TEST_F(MenuServiceTest, RemovingAPopupRemovesItsChildrenFirst) {
    service->addItem("FILE_MENU", "File");
    auto* view = qtItem(service->addItem("VIEW_MENU", "View"));
    service->addItem("ZOOM_50", "50%", "VIEW_MENU", 9999);
    service->addItem("ZOOM_100", "100%", "VIEW_MENU", 9999);
    // Read before the removal, since the item is destroyed by it and only the number can be used
    // afterwards.
    uint16_t zoom50 = qtItem(service->getItem("ZOOM_50"))->getCommandId();
    // QPointer turns null when its widget is deleted, so the popup's end can be checked without
    // touching freed memory.
    QPointer<QWidget> popup = view->getMenu();
    drainPool();  // the tree alone holds the items now

    log.clear();
    ASSERT_TRUE(service->removeItem("VIEW_MENU"));
    // Each child is removed and destroyed before the next one is touched, and the parent goes
    // last. Only the item that had a popup carries the (HMENU) suffix.
    EXPECT_THAT(log.lines(),
                ElementsAre("MenuServiceWin::removeItem() - remove menu item (ZOOM_50)",
                            "PlayerMenuItemWin::~PlayerMenuItemWin() - ZOOM_50",
                            "MenuServiceWin::removeItem() - remove menu item (ZOOM_100)",
                            "PlayerMenuItemWin::~PlayerMenuItemWin() - ZOOM_100",
                            "MenuServiceWin::removeItem() - remove menu item (VIEW_MENU)",
                            "PlayerMenuItemWin::~PlayerMenuItemWin() - VIEW_MENU (HMENU)"));
    EXPECT_TRUE(popup.isNull());
    EXPECT_THAT(entries(bar()), ElementsAre("File"));
    EXPECT_EQ(service->getItemByCommandId(zoom50), nullptr);
    EXPECT_EQ(service->getItem("ZOOM_100"), nullptr);

    // The ids are free again.
    EXPECT_NE(service->addItem("VIEW_MENU", "View"), nullptr);
}

TEST_F(MenuServiceTest, ARemovedItemThatIsStillHeldLeavesTheMenuAtOnce) {
    service->addItem("FILE_MENU", "File");
    auto* exit = qtItem(service->addItem("EXIT_MENU", "Exit", "FILE_MENU", 9999));
    // This extra reference keeps the object alive through the pool clearing and the removal, so
    // its state can still be read.
    exit->retain();
    drainPool();
    ASSERT_TRUE(service->removeItem("EXIT_MENU"));
    EXPECT_TRUE(entries(qtItem(service->getItem("FILE_MENU"))->getMenu()).empty());
    // Removal takes the action away even though the item lives on, so holders of a removed item
    // must expect null here.
    EXPECT_EQ(exit->getAction(), nullptr);
    exit->release();
}

TEST_F(MenuServiceTest, DisablingTheMenuBarGreysTopLevelItemsOnly) {
    auto* file = qtItem(service->addItem("FILE_MENU", "File"));
    auto* open = qtItem(service->addItem("OPEN_MENU", "Open", "FILE_MENU", 9999));
    auto* help = qtItem(service->addItem("HELP_MENU", "Help"));

    service->enableMenuBar(false);
    EXPECT_FALSE(file->getAction()->isEnabled());
    EXPECT_FALSE(help->getAction()->isEnabled());
    // The bar's switch does not reach into popups; their entries keep their own state.
    EXPECT_TRUE(open->getAction()->isEnabled());

    // The item's own flag changes, the bar keeps it grey.
    file->setEnabled(true);
    EXPECT_TRUE(file->isEnabled());
    EXPECT_FALSE(file->getAction()->isEnabled());

    // Set while the bar is off, so nothing changes on screen yet. When the bar returns, an action
    // is enabled only if the item's own flag is also true: file is, help is not.
    help->setEnabled(false);
    service->enableMenuBar(true);
    EXPECT_TRUE(file->getAction()->isEnabled());
    EXPECT_FALSE(help->getAction()->isEnabled());
}

TEST_F(MenuServiceTest, CheckMarksAndEnablingAreKeptApart) {
    service->addItem("VIEW_MENU", "View");
    auto* zoom = qtItem(service->addItem("ZOOM_100", "100%", "VIEW_MENU", 9999));
    QAction* action = zoom->getAction();
    EXPECT_FALSE(action->isChecked());

    zoom->setChecked(true);
    EXPECT_TRUE(zoom->isChecked());
    EXPECT_TRUE(action->isChecked());

    zoom->setEnabled(false);
    EXPECT_TRUE(action->isChecked());
    EXPECT_FALSE(action->isEnabled());

    // Clearing the mark must not bring back the enabled state, so each setter has to leave the
    // other property of the action alone.
    zoom->setChecked(false);
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(zoom->isEnabled());
}

TEST_F(MenuServiceTest, AClickReportsTheCommandIdAndKeepsTheCheckMark) {
    std::vector<uint16_t> clicks;
    // The handler refers to a local vector while the service outlives the test body, so no click
    // may be triggered after the body ends.
    service->setCommandHandler([&](uint16_t commandId) { clicks.push_back(commandId); });
    service->addItem("VIEW_MENU", "View");
    auto* zoom = qtItem(service->addItem("ZOOM_100", "100%", "VIEW_MENU", 9999));
    auto* refresh = qtItem(service->addItem("REFRESH_MENU", "Refresh", "VIEW_MENU", 9999));
    zoom->setChecked(true);

    zoom->getAction()->trigger();
    refresh->getAction()->trigger();
    EXPECT_THAT(clicks, ElementsAre(zoom->getCommandId(), refresh->getCommandId()));
    // Qt would have toggled the checked action off; the record says it stays checked.
    EXPECT_TRUE(zoom->getAction()->isChecked());
    EXPECT_FALSE(refresh->getAction()->isChecked());
    EXPECT_FALSE(refresh->isChecked());

    clicks.clear();
    refresh->setEnabled(false);
    // QAction ignores trigger() while disabled, so the handler is not called.
    refresh->getAction()->trigger();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(MenuServiceTest, AMouseClickInTheOpenMenuReachesTheHandler) {
    std::vector<uint16_t> clicks;
    service->setCommandHandler([&](uint16_t commandId) { clicks.push_back(commandId); });
    auto* file = qtItem(service->addItem("FILE_MENU", "File"));
    service->addItem("OPEN_MENU", "Open", "FILE_MENU", 9999);
    auto* exit = qtItem(service->addItem("EXIT_MENU", "Exit", "FILE_MENU", 9999));
    window.show();

    auto* popup = qobject_cast<QMenu*>(file->getMenu());
    // popup() returns at once, unlike exec(), which would block the test before it could send the
    // click.
    popup->popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(player_test::waitUntil([&] { return popup->isVisible(); }));
    // actionGeometry() is in the popup's own coordinates, which mouseClick expects, and is
    // meaningful only once the menu is laid out; hence the wait for visibility.
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(exit->getAction()).center());
    ASSERT_TRUE(player_test::waitUntil([&] { return !clicks.empty(); }));
    EXPECT_THAT(clicks, ElementsAre(exit->getCommandId()));
    EXPECT_EQ(service->getItemByCommandId(clicks[0])->getMenuId(), "EXIT_MENU");
}

TEST_F(MenuServiceTest, AWindowWithoutLayoutGetsOneThatHoldsTheMenuBar) {
    QWidget plain;
    // Declared after the widget, so the service is destroyed before the window it was given.
    PlayerMenuServiceQt plainService(&plain);
    ASSERT_NE(plain.layout(), nullptr);
    EXPECT_EQ(plain.layout()->menuBar(), plainService.getMenuBar());
}

TEST_F(MenuServiceTest, ItemsThatOutliveTheServiceStayUsable) {
    auto* file = qtItem(service->addItem("FILE_MENU", "File"));
    auto* open = qtItem(service->addItem("OPEN_MENU", "Open", "FILE_MENU", 9999));
    file->retain();
    open->retain();
    // Watches the bar, since bar() cannot be called once the service is gone.
    QPointer<QMenuBar> menuBar = bar();
    service.reset();
    EXPECT_TRUE(menuBar.isNull());
    // The surviving child list has lost its root, so the parent link must be cleared rather than
    // left dangling.
    EXPECT_EQ(file->getParent(), nullptr);
    open->setTitle("Open...");
    // The parent is released before its child, and the pool, not cleared until now, drops its
    // references last.
    file->release();
    open->release();
    drainPool();
}

} // namespace
