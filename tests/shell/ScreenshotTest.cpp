// The real game window in the test process: its View menu open and the About dialog, each saved
// as a screenshot under the build tree (test-artifacts/), how the About dialog closes, and the
// dialog reached from the menu bar with the display's own pointer and keyboard.
#include "tests/shell/ShellFixture.h"
#include "tests/shell/SimulatorProcess.h"

#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLViewImpl.h"
#include "lib/platform/qt/PlayerMenuServiceQt.h"
#include "shell/AboutDialog.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using shell_test::application;
using shell_test::waitUntil;
using tavik2d::Director;

// Counts the paint events a widget gets.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Waits until the widget is on screen and has painted itself.
bool waitUntilPainted(QWidget* widget) {
    PaintWatch watch(widget);
    widget->update();
    return QTest::qWaitForWindowExposed(widget) && waitUntil([&watch] { return watch.paints > 0; });
}

// Runs xdotool with the arguments on the test's display; true when it succeeded.
bool xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// The display's pointer goes to the widget's point and clicks there, as a hand on the mouse does.
bool clickOnScreen(QWidget* widget, const QPoint& at) {
    const QPoint global = widget->mapToGlobal(at);
    return xdotool("mousemove " + std::to_string(global.x()) + " " + std::to_string(global.y()) + " click 1");
}

class GameWindow : public testing::Test {
protected:
    GameWindow() {
        application();
        // The bundled sample, which draws with GL every frame.
        const std::string sample = shell_test::sourceDir() + "/samples/hello";
        shell = SimulatorWin::getInstance();
        Director::destroyInstance();  // whatever a test before this one left running or ending
        started = shell->startUp({"simulator", "-workdir", sample, "-resolution", "480x320", "-position", "40,40"});
        if (!started) return;
        started = QTest::qWaitForWindowExposed(shell->getWindow()) &&
                  waitUntil([] { return Director::getInstance()->getOpenGLView()->isOpenGLReady(); });
        if (!started) return;
        Director::getInstance()->getOpenGLView()->makeContextCurrent();
        tavik2d::AutoreleasePool pool;
        tavik2d::Application::getInstance()->onLaunchFinished();
        // A few frames, so the GL area shows what the script drew.
        for (int i = 0; i < 5; ++i) {
            Director::getInstance()->getOpenGLView()->makeContextCurrent();
            Director::getInstance()->stepFrame(1.0f / 60);
            QApplication::processEvents();
        }
    }
    ~GameWindow() override {
        shell->removeWindowProcedure();
        // The director's end closes and releases the view with its window.
        Director::getInstance()->end();
        Director::getInstance()->stepFrame(0);
        player::PlayerProtocol::destroyInstance();
    }

    player::PlayerMenuItemQt* item(const std::string& id) {
        auto* menus = dynamic_cast<player::PlayerMenuServiceQt*>(
            player::PlayerProtocol::getInstance()->getMenuServiceProtocol());
        return menus ? dynamic_cast<player::PlayerMenuItemQt*>(menus->getItem(id)) : nullptr;
    }

    // Saves the screen's pixels in the area and returns the file's path ("" when nothing was saved).
    static std::string saveScreenshot(const QRect& area, const char* name) {
        const QString dir = QStringLiteral(SIM_ARTIFACTS_DIR);
        QDir().mkpath(dir);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString path = dir + "/" + name;
        return !shot.isNull() && shot.save(path) ? path.toStdString() : std::string();
    }

    // Runs the action on the About dialog once it is shown, from inside its event loop, and fails
    // the test when the dialog is still open 30 seconds on (closing it instead of hanging). Both
    // end with the watch returned: a dialog a later test shows is never acted on by an earlier
    // test's action, whose references are gone by then.
    struct AboutWatch {
        QTimer poll;
        QTimer deadline;
    };
    [[nodiscard]] static std::unique_ptr<AboutWatch> whenAboutShown(std::function<void(AboutDialog*)> action) {
        auto watch = std::make_unique<AboutWatch>();
        QTimer* poll = &watch->poll;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, action]() {
            auto* dialog = dynamic_cast<AboutDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll->stop();
            action(dialog);
        });
        poll->start();
        watch->deadline.setSingleShot(true);
        QObject::connect(&watch->deadline, &QTimer::timeout, []() {
            if (auto* dialog = dynamic_cast<AboutDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the About dialog is still open";
                dialog->done(-1);
            }
        });
        watch->deadline.start(30000);
        return watch;
    }

    SimulatorWin* shell = nullptr;
    bool started = false;
};

TEST_F(GameWindow, ShowsItsViewMenuWithScreenSizesOrientationZoomAndRefresh) {
    ASSERT_TRUE(started);
    QWidget* window = shell->getWindow();
    EXPECT_EQ(window->windowTitle().toStdString(), "Tavik Simulator (100%)");
    auto* menus = dynamic_cast<player::PlayerMenuServiceQt*>(player::PlayerProtocol::getInstance()->getMenuServiceProtocol());
    ASSERT_NE(menus, nullptr);
    QMenuBar* bar = menus->getMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->window(), window) << "the menu bar is the game window's";

    player::PlayerMenuItemQt* view = item("VIEW_MENU");
    ASSERT_NE(view, nullptr);
    bar->setActiveAction(view->getAction());
    QWidget* popup = view->getMenu();
    ASSERT_TRUE(waitUntil([popup] { return popup && popup->isVisible(); }));
    ASSERT_TRUE(waitUntilPainted(popup));

    const QRect area = window->frameGeometry().united(popup->frameGeometry()).adjusted(-10, -10, 10, 10);
    const std::string path = saveScreenshot(area, "view-menu.png");
    EXPECT_FALSE(path.empty());
    RecordProperty("screenshot", path);
    popup->close();
}

TEST_F(GameWindow, TheGLAreasMouseAndKeysReachTheEnginesDispatcher) {
    ASSERT_TRUE(started);
    auto* view = dynamic_cast<tavik2d::GLViewImpl*>(Director::getInstance()->getOpenGLView());
    ASSERT_NE(view, nullptr);
    QWidget* area = view->getGLWidget();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(area->size(), QSize(480, 320));

    std::vector<std::string> seen;
    auto* touches = tavik2d::EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [&](tavik2d::Touch* touch, tavik2d::Event*) {
        const tavik2d::Vec2 at = touch->getLocationInView();
        seen.push_back("began " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
        return true;
    };
    touches->onTouchEnded = [&](tavik2d::Touch* touch, tavik2d::Event*) {
        const tavik2d::Vec2 at = touch->getLocationInView();
        seen.push_back("ended " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
    };
    auto* keys = tavik2d::EventListenerKeyboard::create();
    keys->onKeyPressed = [&](tavik2d::EventKeyboard::KeyCode code, tavik2d::Event*) {
        seen.push_back("pressed " + std::to_string(int(code)));
    };
    keys->onKeyReleased = [&](tavik2d::EventKeyboard::KeyCode code, tavik2d::Event*) {
        seen.push_back("released " + std::to_string(int(code)));
    };
    tavik2d::EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(touches, 1);
    dispatcher->addEventListenerWithFixedPriority(keys, 1);

    // The game's input arrives at the GL window inside the area.
    QWindow* surface = view->getSurfaceWindow();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->size(), QSize(480, 320));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::keyClick(surface, Qt::Key_A);
    const std::string a = std::to_string(int(tavik2d::EventKeyboard::KeyCode::KEY_A));
    EXPECT_EQ(seen, (std::vector<std::string>{"began 100,50", "ended 100,50", "pressed " + a, "released " + a}));
    dispatcher->removeEventListener(touches);
    dispatcher->removeEventListener(keys);
}

TEST_F(GameWindow, MinimizingStopsTheFramesAndRestoringStartsThemAgain) {
    ASSERT_TRUE(started);
    QWidget* window = shell->getWindow();
    ASSERT_TRUE(Director::getInstance()->isAnimationRunning());
    window->showMinimized();
    EXPECT_FALSE(Director::getInstance()->isAnimationRunning());
    window->showNormal();
    EXPECT_TRUE(Director::getInstance()->isAnimationRunning());
}

TEST_F(GameWindow, AboutDialogShowsItsTextsAndClosesOnEnterOrEsc) {
    ASSERT_TRUE(started);
    std::string path;
    std::vector<std::string> texts;
    QSize size;
    auto watch = whenAboutShown([&](AboutDialog* dialog) {
        EXPECT_TRUE(waitUntilPainted(dialog));
        path = saveScreenshot(dialog->frameGeometry().adjusted(-10, -10, 10, 10), "about-dialog.png");
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
        size = dialog->size();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    shell->showAboutDialog();  // returns once Enter closed it
    watch.reset();
    EXPECT_FALSE(path.empty());
    RecordProperty("screenshot", path);
    EXPECT_EQ(texts, (std::vector<std::string>{"Tavik Simulator", "Version 1.0 for Linux",
                                               "Copyright (c) Tavik. All rights reserved."}));
    EXPECT_GT(size.width(), size.height());

    bool shown = false;
    watch = whenAboutShown([&](AboutDialog* dialog) {
        shown = true;
        EXPECT_EQ(dialog->windowTitle().toStdString(), "About Simulator");
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    shell->showAboutDialog();
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(GameWindow, HelpAboutClickedOnTheScreenShowsTheDialogAndEscapeOnTheKeyboardClosesIt) {
    ASSERT_TRUE(started);
    auto* menus = dynamic_cast<player::PlayerMenuServiceQt*>(player::PlayerProtocol::getInstance()->getMenuServiceProtocol());
    ASSERT_NE(menus, nullptr);
    QMenuBar* bar = menus->getMenuBar();
    player::PlayerMenuItemQt* help = item("HELP_MENU");
    player::PlayerMenuItemQt* about = item("ABOUT_MENUITEM");
    ASSERT_TRUE(bar && help && about);
    auto* popup = qobject_cast<QMenu*>(help->getMenu());
    ASSERT_NE(popup, nullptr);

    // The pointer clicks Help on the menu bar, then About in the menu that opened.
    const QRect title = bar->actionGeometry(help->getAction());
    ASSERT_TRUE(title.isValid()) << "Help is not shown on the menu bar";
    ASSERT_TRUE(clickOnScreen(bar, title.center()));
    ASSERT_TRUE(waitUntil([popup] { return popup->isVisible(); })) << "the Help menu opens";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));

    std::string shownTitle;
    bool escaped = false;
    const auto watch = whenAboutShown([&](AboutDialog* dialog) {
        shownTitle = dialog->windowTitle().toStdString();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Escape from the display's keyboard, which the dialog holds.
        escaped = xdotool("windowfocus --sync " + std::to_string(dialog->winId())) && xdotool("key Escape");
    });
    ASSERT_TRUE(clickOnScreen(popup, popup->actionGeometry(about->getAction()).center()));
    // The click runs the dialog in a loop of its own until Escape ends it.
    EXPECT_TRUE(waitUntil([&] { return !shownTitle.empty() && !QApplication::activeModalWidget(); }))
        << "the About dialog was " << (shownTitle.empty() ? "never shown" : "not closed");
    EXPECT_TRUE(escaped);
    EXPECT_EQ(shownTitle, "About Simulator");
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(Director::getInstance()->isAnimationRunning()) << "the game goes on";
}

} // namespace
