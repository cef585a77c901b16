// The in-process shell of the menu and window tests.
#include "tests/shell/ShellFixture.h"

#include "engine/app/Director.h"
#include "shell/SimulatorApplication.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace shell_test {

// Sets up the shell inside the test process and drives it through its menus. The fixture's
// constructor makes the Qt application first, drops the director and any relaunch left by an
// earlier test, then gives the shell a window and a launcher that fills relaunches. start() builds
// the menus that item() and click() look up, so it comes before them. waitUntil runs Qt's events
// while it polls, which lets a menu open or close during the wait.
QApplication* application() {
    // Never destroyed: windows still open at exit must not outlive it.
    static QApplication* app = [] {
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            static std::string runtime = "/tmp/shell-tests-" + std::to_string(getuid());
            mkdir(runtime.c_str(), 0700);
            // mkdir leaves the mode of a folder that already exists as it was, so the mode is set
            // again.
            chmod(runtime.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        return createSimulatorApplication().release();
    }();
    return app;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition is tested before the deadline, so it runs at least once even with a zero
        // timeout.
        if (std::chrono::steady_clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

ProjectConfig Relaunch::config() const {
    ProjectConfig config;
    // The recorded arguments lack the program name, so one goes in front as the command line's
    // first entry.
    std::vector<std::string> all{"simulator"};
    all.insert(all.end(), args.begin(), args.end());
    config.parseCommandLine(all);
    return config;
}

// project is bound through shell, so shell must stay declared before it in the class.
ShellFixture::ShellFixture() : shell(SimulatorWin::getInstance()), project(shell->getProjectConfig()) {
    application();
    tavik2d::Director::destroyInstance();
    shell->forgetRelaunch();
    window = std::make_unique<QMainWindow>();
    window->setAcceptDrops(true);
    player = std::make_unique<TestPlayer>(window.get());
    shell->setWindow(window.get());
    shell->setLauncher([this](const std::string&, const std::vector<std::string>& args) {
        relaunches.push_back({args});
        return true;
    });
}

// The shell outlives the fixture, so it lets go of the window before that is destroyed. The player
// goes first because its menus were built on the window.
ShellFixture::~ShellFixture() {
    shell->removeWindowProcedure();
    shell->setWindow(nullptr);
    player.reset();
}

void ShellFixture::nextCase() {
    relaunches.clear();
    shell->forgetRelaunch();
}

void ShellFixture::start() {
    shell->buildMenus();
    shell->installWindowProcedure();
}

player::PlayerMenuItemQt* ShellFixture::item(const std::string& menuId) {
    return dynamic_cast<player::PlayerMenuItemQt*>(player->menus.getItem(menuId));
}

// Each ASSERT leaves only this function, so after a failed click the calling test still runs on.
void ShellFixture::click(const std::string& menuId) {
    player::PlayerMenuItemQt* clicked = item(menuId);
    ASSERT_NE(clicked, nullptr) << menuId;
    ASSERT_NE(clicked->getAction(), nullptr) << menuId;
    player::PlayerMenuItemQt* top = clicked->getParent();
    ASSERT_TRUE(top && top->getMenu()) << menuId << " is not in a menu of the menu bar";
    QMenuBar* bar = player->menus.getMenuBar();
    ASSERT_NE(bar, nullptr);
    if (!window->isVisible()) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // A click on the menu's title on the menu bar opens it; the mouse goes down and up on the item.
    auto* menu = qobject_cast<QMenu*>(top->getMenu());
    ASSERT_NE(menu, nullptr) << menuId;
    const QRect title = bar->actionGeometry(top->getAction());
    ASSERT_TRUE(title.isValid()) << "the title of the menu of " << menuId << " is not on the menu bar";
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title.center());
    ASSERT_TRUE(waitUntil([menu] { return menu->isVisible(); })) << "the menu of " << menuId << " opens";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QRect at = menu->actionGeometry(clicked->getAction());
    ASSERT_TRUE(at.isValid()) << menuId << " is not shown in its menu";
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at.center());
    // Waiting for the menu to close lets the next click start from a closed menu.
    ASSERT_TRUE(waitUntil([menu] { return !menu->isVisible(); })) << "the menu closes after the click on " << menuId;
}

} // namespace shell_test
