// The Qt player: its services, the single instance and the reports of broken contracts.
#include "lib/platform/qt/PlayerQt.h"

#include "engine/base/Log.h"
#include "engine/base/ScriptSupport.h"
#include "lib/PlayerEditBoxServiceProtocol.h"
#include "lib/PlayerFileDialogServiceProtocol.h"
#include "lib/PlayerMenuServiceProtocol.h"
#include "lib/PlayerMessageBoxServiceProtocol.h"
#include "lib/PlayerTaskServiceProtocol.h"
#include "lib/platform/qt/PlayerDialogServicesQt.h"
#include "lib/platform/qt/PlayerMenuServiceQt.h"
#include "lib/platform/qt/PlayerTaskServicePosix.h"
#include "tests/platform/qt/QtTestSupport.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using player::PlayerProtocol;
using player::PlayerQt;
using testing::ElementsAre;

namespace {

// Creates the PlayerQt singleton over a window and a view, then checks its services and how broken
// contracts are reported. A violated contract does not stop the program: the call is refused, the
// existing state stays, and the message goes to the script engine if one takes it, otherwise to
// the log. Both the player and the script engine manager are process-wide, so the fixture destroys
// them after each test.
class PlayerTest : public player_test::QtFixture {
protected:
    // Runs before the window and view members go, so the services end while their widgets still
    // have a parent. The first test has already destroyed the player itself, so this call must
    // also work without an instance.
    ~PlayerTest() override {
        PlayerProtocol::destroyInstance();
        tavik2d::ScriptEngineManager::destroyInstance();
    }

    QMainWindow window;
    // A child of window and a member as well. Being declared later it is destroyed first and
    // leaves its parent, so window does not try to delete it.
    QWidget view{&window};
    tavik2d::LogCapture log;
};

TEST_F(PlayerTest, CreateMakesTheInstanceWithItsFiveServices) {
    PlayerQt* player = PlayerQt::create(&window, &view);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(PlayerProtocol::getInstance(), player);

    // The protocol getter and the Qt getter must give the same object, once seen through its base
    // class.
    EXPECT_EQ(player->getMenuServiceProtocol(), player->getMenuService());
    EXPECT_EQ(player->getMessageBoxServiceProtocol(), player->getMessageBoxService());
    EXPECT_EQ(player->getFileDialogServiceProtocol(), player->getFileDialogService());
    EXPECT_EQ(player->getEditBoxServiceProtocol(), player->getEditBoxService());
    EXPECT_EQ(player->getTaskServiceProtocol(), player->getTaskService());
    // The five services have different types; the casts give the list one common element type.
    for (player::PlayerServiceProtocol* service :
         {static_cast<player::PlayerServiceProtocol*>(player->getMenuService()),
          static_cast<player::PlayerServiceProtocol*>(player->getMessageBoxService()),
          static_cast<player::PlayerServiceProtocol*>(player->getFileDialogService()),
          static_cast<player::PlayerServiceProtocol*>(player->getEditBoxService()),
          static_cast<player::PlayerServiceProtocol*>(player->getTaskService())})
        EXPECT_NE(service, nullptr);
    EXPECT_EQ(window.menuBar(), player->getMenuService()->getMenuBar());
    EXPECT_EQ(player->getEditBoxService()->getSingleLineEdit()->parentWidget(), &view);

    player->getMenuServiceProtocol()->addItem("FILE_MENU", "File");
    PlayerProtocol::destroyInstance();
    EXPECT_EQ(PlayerProtocol::getInstance(), nullptr);
    // The root item is destroyed with the player, which shows that the menu tree does not outlive
    // it.
    EXPECT_TRUE(log.contains("PlayerMenuItemWin::~PlayerMenuItemWin() - __ROOT__ (HMENU)"));
}

TEST_F(PlayerTest, ASecondPlayerIsReportedAndRefused) {
    PlayerQt* first = PlayerQt::create(&window, &view);
    QWidget other;
    // The view argument is left out here, and the refusal comes before any service is built for
    // the second window.
    EXPECT_EQ(PlayerQt::create(&other), nullptr);
    EXPECT_EQ(PlayerProtocol::getInstance(), first);
    EXPECT_THAT(log.lines(), ElementsAre("Assert failed: CAN NOT CREATE MORE PLAYER INSTANCE"));
    EXPECT_EQ(other.layout(), nullptr);  // no menu bar was made for it
}

TEST_F(PlayerTest, CreatingTheServicesTwiceIsReportedAndKeepsThem) {
    PlayerQt* player = PlayerQt::create(&window, &view);
    auto* menus = player->getMenuService();
    auto* tasks = player->getTaskService();
    // create() has already made the services, so this is the second call. Comparing the old
    // pointers shows that none was replaced, which would have left earlier holders dangling.
    player->createServices();
    EXPECT_EQ(player->getMenuService(), menus);
    EXPECT_EQ(player->getTaskService(), tasks);
    EXPECT_THAT(log.lines(), ElementsAre("Assert failed: CAN'T INITIALIZATION SERVICES MORE THAN ONCE"));
}

TEST_F(PlayerTest, ATaskNameAddedTwiceIsReportedAndKeepsTheFirstTask) {
    PlayerQt* player = PlayerQt::create(&window, &view);
    player::PlayerTaskServiceProtocol* tasks = player->getTaskServiceProtocol();
    // The task is only registered, not run, so no make process starts.
    player::PlayerTask* first = tasks->addTask("build", "make", {"all"});
    // The second call returns null rather than the existing task, so a caller cannot mistake it
    // for its own; the path below is still "make", not "ninja".
    EXPECT_EQ(tasks->addTask("build", "ninja", {}), nullptr);
    EXPECT_EQ(tasks->findTask("build"), first);
    EXPECT_EQ(first->getExecutePath(), "make");
    EXPECT_THAT(log.lines(), ElementsAre("Assert failed: Task already exists."));
}

// A script engine that takes every assertion, as the Lua engine does inside a script call.
class TakingScriptEngine : public tavik2d::ScriptEngineProtocol {
public:
    explicit TakingScriptEngine(std::vector<std::string>* messages) : _messages(messages) {}
    // Returning true marks the report as handled, which keeps it out of the log.
    bool onAssertFailed(const char* message) override {
        _messages->push_back(message);
        return true;
    }

private:
    // Not owned; the vector belongs to the test and has to outlive each report.
    std::vector<std::string>* _messages;
};

TEST_F(PlayerTest, AScriptEngineThatTakesTheReportKeepsItOutOfTheLog) {
    std::vector<std::string> taken;
    // Installed before the player is created, so that each later report reaches this engine.
    tavik2d::ScriptEngineManager::getInstance()->setScriptEngine(new TakingScriptEngine(&taken));
    PlayerQt* player = PlayerQt::create(&window, &view);
    player->createServices();
    player->getTaskServiceProtocol()->addTask("t", "true", {});
    player->getTaskServiceProtocol()->addTask("t", "true", {});
    // The first addTask of "t" succeeds silently; only the second createServices() and the second
    // addTask report, in call order.
    EXPECT_THAT(taken, ElementsAre("CAN'T INITIALIZATION SERVICES MORE THAN ONCE", "Task already exists."));
    EXPECT_FALSE(log.contains("Assert failed"));
}

} // namespace
