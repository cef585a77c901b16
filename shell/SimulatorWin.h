// The simulator's shell: start-up, the game window with its menus, relaunching and quitting.
#pragma once

#include "lib/ProjectConfig.h"
#include "shell/StartupMetrics.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AppDelegate;
class CopyDataChannel;
class SimulatorWindowProc;

namespace player {
class PlayerMenuItem;
}

namespace tavik2d {
class EventCustom;
}

// One per process, never destroyed; everything runs on the main thread.
class SimulatorWin {
public:
    static SimulatorWin* getInstance();
    virtual ~SimulatorWin();

    // Start-up, then the engine's main loop; the loop's result is the exit code.
    int run();
    // Start-up up to the main loop, on the given process arguments (program path first). A Qt
    // application object must exist. False when the game window cannot be made.
    bool startUp(const std::vector<std::string>& args);
    // The project's "config.json" into the target, with the file search prepared from the
    // project directory on the command line.
    void readConfigJson(ProjectConfig& target);

    // The running executable's full path; "" when it cannot be read.
    static std::string getApplicationExePath();
    // Its folder, without a trailing "/"; "" when the path holds no "/".
    static std::string getApplicationPath();
    // The user's documents folder with a trailing "/".
    static std::string getUserDocumentPath();
    // The process's own arguments as it was started with them, program path first.
    static std::vector<std::string> readProcessArguments();

    void applyWindowZoom(float scale);
    void updateWindowTitle();
    // The zoom in effect, whoever set it, in the configuration, the View menu's check mark (on
    // the step of that percentage, on none when no step has it) and the title.
    void showZoomInEffect(float zoom);
    // The frame size in effect, once a game changed it, in the configuration (a relaunch keeps
    // it) and the View menu's check marks (the screen size of that size, on none when no preset
    // has it; the orientation of its shape).
    void showFrameInEffect(const FrameSize& frame);

    // --- Player operations --------------------------------------------------------------
    // Asks the director to end: the main loop returns and the process ends.
    virtual void endPlayer();
    // A new player with this configuration at the window's position, then this one ends. Once a
    // relaunch is under way, further relaunches (this one and replacePlayerWithProjectConfig)
    // are ignored: the player is ending. When no new player can be started, a message box says
    // so and this one goes on.
    virtual void restartPlayer();
    virtual void openNewPlayerWithCurrentConfig();
    // Starts a new simulator process for the configuration (the executable at the path this one
    // was started from); this one keeps running. False, logged, when none could be started.
    virtual bool openNewPlayerWithProjectConfig(const ProjectConfig& config);
    virtual void replacePlayerWithProjectConfig(const ProjectConfig& config);
    // The window's outer top-left corner on the screen.
    virtual int getWindowLeft();
    virtual int getWindowTop();

    // --- Menus and commands -----------------------------------------------------------------
    // The File, View and Help menus through the player's menu service, their check marks, and
    // the listener of "APP.EVENT.DROP".
    void buildMenus();
    // What a click on the menu item does (the window procedure runs it once the click's
    // "APP.EVENT" has gone to the dispatcher's listeners).
    void runMenuCommand(player::PlayerMenuItem* item);
    // Opens a config.json, .tsb or .tsd file by relaunching; anything else is refused with a
    // message box. An empty path does nothing.
    void openChosenFile(std::string path);
    // Opens a project folder (a config.json, a scene project file, or a main scene) by
    // relaunching; a folder without a project is refused with a message box.
    void openChosenProjectFolder(std::string path);
    // A folder opens as a project, a file as a file; anything else does nothing.
    void handleDroppedPath(const std::string& path);
    // The modal About dialog over the window.
    void showAboutDialog();
    // Keeps log lines back until start-up knows whether the console is on.
    void holdLogUntilConsole();
    // Shows what was kept back on the standard error stream, for a start that ends early.
    void releaseHeldLog();

    // --- Window procedure -------------------------------------------------------------------
    // Puts the shell's handler in front of the window's own and opens the copy-data channel.
    void installWindowProcedure();
    // Takes the handler away again and closes the channel (its socket file goes with it).
    void removeWindowProcedure();
    // Hands a menu command to the window procedure, as a click on the item does.
    void sendMenuCommand(int commandId);
    // A line for the debug log, flushed at once; dropped while no log is open.
    void writeDebugLog(const std::string& text);
    // Where another process sends log lines; "" while the channel is closed.
    std::string getCopyDataPath() const;

    ProjectConfig& getProjectConfig() { return project; }
    // False when the project folder could not be entered at start-up: there is no script to run.
    bool hasProjectFolder() const { return missingProject.empty(); }
    QWidget* getWindow() const { return window.data(); }
    // Where start-up put the window's client area (its menu bar and the game), when it was given
    // a place.
    std::optional<QPoint> getStartPlace() const { return startPlace; }
    // Starts a new player process: the program and its argument list; true when it started.
    using Launcher = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
    // Tests replace the launcher; the default starts a detached process.
    void setLauncher(Launcher launcher) { this->launcher = std::move(launcher); }
    // Forgets a relaunch under way, for a host (or test) that keeps this player running after it.
    void forgetRelaunch() { relaunching = false; }
    // The window for tests that drive the commands without a GL view.
    void setWindow(QWidget* widget) { window = widget; }

private:
    SimulatorWin();

    // The arguments with the bundled sample project filled in when they name no project.
    static std::vector<std::string> withDefaultProject(std::vector<std::string> args);
    void openConsole();
    void openDebugLog();
    void prepareFileSearch();
    // Moves the window's client area to the place asked, kept on the screen (logged when moved).
    void placeWindow(FramePoint asked);
    float chooseFrameScale(FrameSize& frameSize);
    // What will stand around the game's area: the window manager's frame and the menu bar.
    WindowChrome surroundingChrome();
    // What stands around the game's area now, measured on what a size asked and not yet applied
    // leaves as it is: the frame the window manager reports for the window (until it framed the
    // window, the one start-up expected) and the menu bar's height. The view bounds the zoom and
    // the frame by it, and the window is kept on the screen by it.
    WindowChrome measuredChrome() const;
    void onDropEvent(tavik2d::EventCustom* event);
    void zoomTo(const std::string& percent);
    void changeScreenSize(const std::string& index);
    void keepWindowPlace();
    bool relaunchUnderWay();
    // A new player, then this one ends; or, when none starts, the message box and this one stays.
    void replaceOnceStarted(const ProjectConfig& config);

    ProjectConfig project;
    QPointer<QWidget> window;
    AppDelegate* appDelegate = nullptr;
    FILE* debugLog = nullptr;
    // Why the project folder could not be entered ("" when it was): the window says so.
    std::string missingProject;

    std::vector<std::string> arguments;
    std::vector<std::string> earlyLog;  // lines logged before the console was set up
    Launcher launcher;
    bool relaunching = false;  // a new player was started and this one is ending
    std::string lastLaunchProblem;  // why the last new player could not be started
    // The eight zoom items with their percentages, 200% first.
    std::vector<std::pair<int, player::PlayerMenuItem*>> zoomItems;
    void checkZoomStep();
    void checkFrameItems();
    FrameSize startFrame;       // the frame start-up opened the window with
    FrameSize startResolution;  // the configured size it stands for
    std::optional<QPoint> startPlace;  // where start-up put the window, when a place was given
    WindowChrome windowChrome;         // what start-up expected before the window was shown
    std::unique_ptr<SimulatorWindowProc> windowProc;
    std::unique_ptr<CopyDataChannel> copyData;
};

// Every "\" replaced by "/".
std::string toForwardSlashes(const std::string& path);
// True when the text is at least as long as the suffix and ends with it, byte by byte.
bool endsWith(const std::string& text, const std::string& suffix);
// The shell's text in the device's UI language (the text itself when the table has none).
std::string translated(const std::string& text);
