// The simulator's start-up, its path and window helpers, relaunching and quitting.
#include "shell/SimulatorWin.h"

#include "engine/base/Log.h"
#include "engine/app/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "lib/ConfigJsonReader.h"
#include "lib/DeviceInfo.h"
#include "lib/LanguageTable.h"
#include "lib/PlayerMessageBoxServiceProtocol.h"
#include "lib/PlayerProtocol.h"
#include "lib/platform/qt/PlayerMenuServiceQt.h"
#include "lib/platform/qt/PlayerQt.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/ShellServices.h"
#include "shell/AboutDialog.h"
#include "shell/AppDelegate.h"
#include "shell/CopyDataChannel.h"
#include "shell/SimulatorApplication.h"
#include "shell/SimulatorWindowProc.h"
#include "shell/StartupMetrics.h"
#include "shell/TestHooks.h"
#include "shell/WindowFrame.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

using tavik2d::Director;
using tavik2d::FileUtils;

#ifndef SIM_SAMPLE_PROJECT
#define SIM_SAMPLE_PROJECT ""
#endif

namespace {

SimulatorWin* instance = nullptr;

// How long start-up waits for the window manager to tell the frame it puts around windows (it
// answers at once unless the machine is very busy).
constexpr std::chrono::milliseconds kFramePatience{3000};

bool isOption(const std::string& arg) { return !arg.empty() && arg[0] == '-'; }

// The project folder the first argument names, when it names one: any first argument that is
// not an option, whatever follows it.
std::string projectFolderArgument(const std::vector<std::string>& args) {
    if (args.size() < 2) return "";
    const std::string& first = args[1];
    if (!first.empty() && !isOption(first)) return first;
    return "";
}

// Project folders on the command line (the first argument, "-workdir"'s value) made absolute
// against the folder the player was started in, so that the resource root, the configuration and
// relaunches all mean the folder the user named. False, with the reason, when "-workdir" has no
// folder after it.
bool withAbsoluteProjectFolders(std::vector<std::string>& args, std::string& why) {
    auto absolute = [](std::string& folder) {
        if (folder.empty() || folder[0] == '/') return;
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(folder, error);
        if (!error) folder = path.lexically_normal().string();
    };
    if (!projectFolderArgument(args).empty()) absolute(args[1]);
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "-workdir") continue;
        if (i + 1 >= args.size() || args[i + 1].empty() || isOption(args[i + 1])) {
            why = "-workdir needs the project folder after it";
            return false;
        }
        absolute(args[++i]);
    }
    return true;
}

// A detached process in this process's current directory, with the environment a player child
// gets.
bool startDetached(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args) list << QString::fromStdString(arg);
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(list);
    process.setWorkingDirectory(QDir::currentPath());
    process.setProcessEnvironment(playerChildEnvironment());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) return false;
    tavik2d::log("SimulatorWin: new player started, pid %lld", static_cast<long long>(pid));
    return true;
}

// The menu bar's height as the style draws it; the real bar's is known once its menus are laid
// out, and is the same.
int menuBarHeight() {
    QMenuBar bar;
    bar.addMenu(QStringLiteral("File"));
    return bar.sizeHint().height();
}

// The window's frame as the style would draw it: what is assumed when the window manager does not
// tell its own.
FrameExtents styleFrame() {
    QStyle* style = QApplication::style();
    const int frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return FrameExtents{frame, frame, frame + style->pixelMetric(QStyle::PM_TitleBarHeight), frame};
}

} // namespace

namespace {

// The scale the arguments give ("-scale", as the configuration reads it), or 0 when they give
// none that is taken. Read twice over two different scales: a scale the arguments set is the
// same after both.
float commandLineScale(const std::vector<std::string>& args) {
    ProjectConfig first, second;
    first.setScale(0.5f);
    second.setScale(0.75f);
    first.parseCommandLine(args);
    second.parseCommandLine(args);
    return first.getScale() == second.getScale() ? first.getScale() : 0.0f;
}

bool samePath(const std::string& a, const std::string& b) {
    return !a.empty() && std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

} // namespace

std::string toForwardSlashes(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string translated(const std::string& text) {
    return LanguageTable::getInstance()->getText(DeviceInfo::getInstance()->getLanguage(), text);
}

// ---------------------------------------------------------------------------------------------
// Instance and paths

SimulatorWin* SimulatorWin::getInstance() {
    if (!instance) instance = new SimulatorWin();
    return instance;
}

SimulatorWin::SimulatorWin() : launcher(startDetached) {}

SimulatorWin::~SimulatorWin() {
    removeWindowProcedure();
    delete appDelegate;
    if (debugLog) std::fclose(debugLog);
    if (instance == this) instance = nullptr;
}

std::string SimulatorWin::getApplicationExePath() {
    // Read once, at start-up: a build that replaces the executable while the player runs (a new
    // file moved into place) leaves the running one's link naming the old file, "... (deleted)",
    // and a relaunch means the program at the path the player was started from.
    static const std::string started = [] {
        char path[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
        std::string text = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
        const std::string deleted = " (deleted)";
        if (endsWith(text, deleted) && ::access(text.c_str(), F_OK) != 0) text.resize(text.size() - deleted.size());
        return text;
    }();
    return started;
}

std::string SimulatorWin::getApplicationPath() {
    const std::string path = toForwardSlashes(getApplicationExePath());
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string SimulatorWin::getUserDocumentPath() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) documents = QDir::homePath();
    return toForwardSlashes(documents.toStdString()) + "/";
}

std::vector<std::string> SimulatorWin::readProcessArguments() {
    // The kernel's copy of the arguments, each one exact (no Qt option was taken out of it).
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::vector<std::string> SimulatorWin::withDefaultProject(std::vector<std::string> args) {
    for (const std::string& arg : args)
        if (arg == "-workdir") return args;
    if (!projectFolderArgument(args).empty()) return args;
    const std::string sample = SIM_SAMPLE_PROJECT;
    if (sample.empty() || !FileUtils::getInstance()->isDirectoryExist(sample)) return args;
    args.insert(args.begin() + (args.empty() ? 0 : 1), {"-workdir", sample});
    return args;
}

// ---------------------------------------------------------------------------------------------
// Start-up

int SimulatorWin::run() {
    if (!startUp(readProcessArguments())) return 1;
    const int result = tavik2d::Application::getInstance()->run();
    removeWindowProcedure();
    // The services' windows go before the application object does.
    player::PlayerProtocol::destroyInstance();
    zoomItems.clear();  // the menus went with the player
    return result;
}

void SimulatorWin::readConfigJson(ProjectConfig& target) {
    ProjectConfig tmp;
    if (arguments.size() >= 2) {
        const std::string folder = projectFolderArgument(arguments);
        if (!folder.empty()) tmp.setWorkdir(folder);
        tmp.parseCommandLine(arguments);
    }

    const std::string workdir = tmp.getWorkdir();
    FileUtils* files = FileUtils::getInstance();
    std::string configPath = "config.json";
    if (workdir.empty()) {
        files->setDefaultResourceRootPath("");
    } else {
        std::string dir = toForwardSlashes(workdir);
        size_t p = dir.size() > 1 && dir.back() == '/' ? dir.rfind('/', dir.size() - 2) : dir.rfind('/');
        if (p != std::string::npos && p > 0) dir = dir.substr(0, p + 1);
        files->setDefaultResourceRootPath(dir);
        files->addSearchPath(dir, false);
        files->addSearchPath(workdir, false);
        // The project's own file, not one in the folder above it.
        configPath = toForwardSlashes(workdir);
        if (configPath.back() != '/') configPath += '/';
        configPath += "config.json";
    }

    // Its first use reads the config.json the search paths (the project and its parent) give;
    // the project's own is read unless that was it, so its values win and nothing is read twice
    // (screen sizes would add up).
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    if (!samePath(reader->getLastReadPath(), configPath)) reader->read(configPath);
    target.setConsolePort(reader->getConsolePortNumber());
    target.setUploadPort(reader->getUploadPortNumber());
    target.setResolution(reader->getViewSize());
    if (reader->isLandscape()) target.changeToLandscape();
    else target.changeToPortrait();
    target.setEntry(reader->getEntry());
}

void SimulatorWin::holdLogUntilConsole() {
    // Whether the log may reach the terminal is known only once the configuration is read:
    // until then lines wait (openConsole shows or drops them), Qt's own warnings included.
    tavik2d::setLogSink([this](const std::string& line) { earlyLog.push_back(line); });
}

void SimulatorWin::releaseHeldLog() {
    tavik2d::setLogSink(nullptr);
    for (const std::string& line : earlyLog) std::fprintf(stderr, "%s\n", line.c_str());
    earlyLog.clear();
}

void SimulatorWin::openConsole() {
    // The process's terminal is the console: with the console off, the log stays out of it,
    // the lines held back since start-up included.
    const bool console = project.isConsoleEnabled();
    auto show = [console](const std::string& line) {
        if (!console) return;
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    tavik2d::setLogSink(show);
    for (const std::string& line : earlyLog) show(line);
    earlyLog.clear();
}

void SimulatorWin::openDebugLog() {
    if (!project.isWriteDebugLog()) return;
    const std::string path = project.getResolvedDebugLogPath();
    debugLog = std::fopen(path.c_str(), "w");
    if (!debugLog) tavik2d::log("Cannot create debug log file %s", path.c_str());
}

void SimulatorWin::prepareFileSearch() {
    const std::string workdir = project.getWorkdir();
    FileUtils* files = FileUtils::getInstance();
    missingProject.clear();
    if (!workdir.empty() && ::chdir(workdir.c_str()) != 0) {
        missingProject = std::strerror(errno);
        tavik2d::log("SimulatorWin: cannot enter the project folder %s: %s", workdir.c_str(), missingProject.c_str());
    }
    files->setDefaultResourceRootPath(workdir);
    files->setWritablePath(project.getResolvedWritablePath());
}

WindowChrome SimulatorWin::surroundingChrome() {
    // The frame is the window manager's: asked of it before the window is shown, so that a zoom
    // or a place given (a relaunch gives those the player before showed) fits the screen with
    // the frame the window will have, not with a guess that may be larger or smaller.
    std::optional<FrameExtents> frame;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) frame = askWindowManagerFrame(kFramePatience);
    if (!frame) {
        frame = styleFrame();
        tavik2d::log("SimulatorWin: the window manager does not tell its frame; one of %d, %d, %d, %d pixels is assumed",
                     frame->left, frame->top, frame->right, frame->bottom);
    }
    WindowChrome chrome;
    chrome.frameLeft = frame->left;
    chrome.frameRight = frame->right;
    chrome.frameTop = frame->top;
    chrome.frameBottom = frame->bottom;
    chrome.menuBar = menuBarHeight();
    return chrome;
}

WindowChrome SimulatorWin::measuredChrome() const {
    WindowChrome chrome = windowChrome;
    QWindow* shown = window && window->isVisible() ? window->windowHandle() : nullptr;
    if (!shown) return chrome;
    // The window system keeps the frame extents the window manager gives the window, which do
    // not change while a new size is on its way; the window's outer size less the game's area
    // would count the change as bars until the window system applied it.
    const QMargins frame = shown->frameMargins();
    if (!frame.isNull()) {
        chrome.frameLeft = frame.left();
        chrome.frameRight = frame.right();
        chrome.frameTop = frame.top();
        chrome.frameBottom = frame.bottom();
    }
    // Until its menus are made, the menu bar is counted as tall as start-up expected it.
    const auto* main = qobject_cast<const QMainWindow*>(window.data());
    if (const QWidget* bar = main ? main->menuWidget() : nullptr; bar && !bar->actions().isEmpty())
        chrome.menuBar = bar->sizeHint().height();
    return chrome;
}

float SimulatorWin::chooseFrameScale(FrameSize& frameSize) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchX())) : 96;
    const float screenScale = screenScaleForDpi(dpi);
    tavik2d::log("SCREEN DPI = %d, SCREEN SCALE = %0.2f", dpi, screenScale);

    frameSize = project.getResolution();
    float frameScale = 1.0f;
    if (project.isRetinaDisplay()) {
        frameSize.width *= screenScale;
        frameSize.height *= screenScale;
    } else {
        frameScale = screenScale;
    }
    // A scale the command line gives (a relaunch gives the zoom of the player before) is the
    // one shown; the screen's DPI decides only when none is given.
    const float given = commandLineScale(arguments);
    if (given > 0) frameScale = given;

    if (screen) {
        const QRect workArea = screen->availableGeometry();
        const FrameSize available = availableFrameArea(workArea.width(), workArea.height(), measuredChrome());
        tavik2d::log("WORKAREA WIDTH %0.2f, HEIGHT %0.2f", available.width, available.height);
        if (given > 0) {
            // Lowered only as far as the work area needs, and no further than the smallest step.
            const float room = std::min(available.width / frameSize.width, available.height / frameSize.height);
            if (frameScale > room && frameScale > 0.25f) {
                frameScale = std::max(room, 0.25f);
                tavik2d::log("SimulatorWin: the frame %0.0f x %0.0f at the scale %s%% given does not fit the screen; "
                             "it is shown at %s%%",
                             frameSize.width, frameSize.height, scalePercentText(given).c_str(),
                             scalePercentText(frameScale).c_str());
            }
        } else {
            frameScale = fitFrameScale(frameSize, frameScale, available);
        }
        // Even the smallest step may leave a window that no screen shows, with its menu and
        // its close button out of reach: the frame is cut down to what fits, its shape kept.
        const float fit = std::min(available.width / (frameSize.width * frameScale),
                                   available.height / (frameSize.height * frameScale));
        if (fit < 1.0f && available.width >= 1 && available.height >= 1) {
            const FrameSize asked = frameSize;
            frameSize.width = std::max(1.0f, std::floor(frameSize.width * fit));
            frameSize.height = std::max(1.0f, std::floor(frameSize.height * fit));
            tavik2d::log("SimulatorWin: the frame %0.0f x %0.0f does not fit the screen even at %s%%; it is cut to "
                         "%0.0f x %0.0f",
                         asked.width, asked.height, scalePercentText(frameScale).c_str(), frameSize.width,
                         frameSize.height);
        }
    }
    return frameScale;
}

bool SimulatorWin::startUp(const std::vector<std::string>& args) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        tavik2d::log("SimulatorWin: no Qt application object to open the window with");
        return false;
    }
    holdLogUntilConsole();
    getApplicationExePath();  // before anything can replace the executable
    startPlace.reset();
    // A start-up after an earlier one (tests start the shell again) finds the earlier menus gone.
    zoomItems.clear();
    arguments = args;
    std::string why;
    if (!withAbsoluteProjectFolders(arguments, why)) {
        releaseHeldLog();
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    arguments = withDefaultProject(arguments);

    readConfigJson(project);
    project.parseCommandLine(arguments);
    if (project.getWorkdir().empty()) {
        // Read from the same argument as the configuration was (the lone one also asks for the
        // IDE's debugger).
        const std::string folder = projectFolderArgument(arguments);
        if (!folder.empty()) project.setWorkdir(folder);
        if (!folder.empty() && arguments.size() == 2) project.setDebuggerKind(kDebuggerCodeIde);
    }

    // A start-up after an earlier one (tests start the shell again) replaces its delegate.
    AppDelegate* previous = appDelegate;
    appDelegate = new AppDelegate();
    delete previous;

    openConsole();
    openDebugLog();
    prepareFileSearch();
    // After the project's writable folder is set: the files an IDE pushes belong to the project,
    // under that folder, and only its own search paths begin with them.
    RuntimeEngine::getInstance()->applyProjectConfig(project);

    windowChrome = surroundingChrome();
    FrameSize frameSize;
    const float frameScale = chooseFrameScale(frameSize);
    project.setScale(frameScale);
    tavik2d::log("FRAME SCALE = %0.2f", frameScale);
    ConfigJsonReader::getInstance()->setViewSize(frameSize);

    const std::string title = windowTitle("Simulator", project.getScale());
    setSimulatorGLContextAttributes();
    tavik2d::GLViewImpl* view = tavik2d::GLViewImpl::createWithRect(
        title, tavik2d::Rect(0, 0, frameSize.width, frameSize.height), frameScale);
    window = view ? view->getWindow() : nullptr;
    if (!window) {
        tavik2d::log("SimulatorWin: cannot open the game window");
        return false;
    }
    view->setChromeMeasure([this] { return measuredChrome(); });
    setCloseMainWindowHandler([this]() {
        if (window) window->close();
    });

    player::PlayerQt::create(window, view->getGLWidget());
    window->setAcceptDrops(true);
    FileUtils::getInstance()->addSearchPath(getApplicationPath(), false);

    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->setAnimationInterval(1.0f / 60);
    startFrame = frameSize;
    startResolution = project.getResolution();
    view->setFrameChangeHandler([this, view] {
        const tavik2d::Size& frame = view->getFrameSize();
        showFrameInEffect(FrameSize(frame.width, frame.height));
        showZoomInEffect(view->getFrameZoomFactor());
    });

    if (!project.getWorkdir().empty()) applyWindowZoom(project.getScale());

    const FramePoint position = project.getPosition();
    if (position.x != 0 && position.y != 0) placeWindow(position);

    buildMenus();
    FileUtils::getInstance()->setPopupNotify(false);
    project.dump();
    installWindowProcedure();
    updateWindowTitle();
    // A misspelled project folder gives an empty window (no script runs): the reason is the last
    // of the start-up's lines, not one among them, and the title says it too.
    if (!missingProject.empty())
        tavik2d::log("SimulatorWin: cannot open the project folder %s (%s); the window stays empty (File > Open "
                     "Project opens another)",
                     project.getWorkdir().c_str(), missingProject.c_str());
    installTestHooks(this);
    restoreSessionBusAddress();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Window helpers

void SimulatorWin::placeWindow(FramePoint asked) {
    if (!window) return;
    const QPoint point(truncateToInt(asked.x), truncateToInt(asked.y));
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(point);
        return;
    }
    const WindowChrome chrome = measuredChrome();
    auto* main = qobject_cast<QMainWindow*>(window.data());
    const QWidget* area = main && main->centralWidget() ? main->centralWidget() : window.data();
    const QRect work = screen->availableGeometry();
    const FramePoint kept = keepWindowOnScreen(FramePoint(static_cast<float>(point.x()), static_cast<float>(point.y())),
                                               area->width(), area->height() + chrome.menuBar, chrome, work.x(),
                                               work.y(), work.width(), work.height());
    const QPoint place(truncateToInt(kept.x), truncateToInt(kept.y));
    startPlace = place;
    if (place != point)
        tavik2d::log("SimulatorWin: the window at %d,%d would leave its title or menu bar off the screen; it is placed "
                     "at %d,%d",
                     point.x(), point.y(), place.x(), place.y());
    window->move(place);
}

void SimulatorWin::applyWindowZoom(float scale) {
    project.setScale(scale);
    tavik2d::GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    // The view lowers a zoom whose area would not fit the screen: the title tells the one shown.
    view->setFrameZoomFactor(scale);
    project.setScale(view->getFrameZoomFactor());
}

void SimulatorWin::showFrameInEffect(const FrameSize& frame) {
    if (!(frame.width > 0 && frame.height > 0)) return;
    // The frame start-up opened the window with stands for the configured size (a retina
    // display's is larger, one cut to fit the screen smaller); another, a game's, is the size
    // from then on, for the marks and for a relaunch.
    const FrameSize size = frame == startFrame ? startResolution : frame;
    if (size == project.getResolution()) return;
    project.setResolution(size);
    checkFrameItems();
}

void SimulatorWin::showZoomInEffect(float zoom) {
    project.setScale(zoom);
    checkZoomStep();
    updateWindowTitle();
}

void SimulatorWin::updateWindowTitle() {
    if (!window) return;
    std::string title = windowTitle(translated("Simulator"), project.getScale());
    if (!missingProject.empty()) title += " - " + translated("no project folder") + " " + project.getWorkdir();
    window->setWindowTitle(QString::fromStdString(title));
}

void SimulatorWin::showAboutDialog() {
    AboutDialog dialog(window);
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------
// Window procedure

void SimulatorWin::installWindowProcedure() {
    if (windowProc) return;
    QObject* glWindow = nullptr;
    if (auto* view = dynamic_cast<tavik2d::GLViewImpl*>(Director::getInstance()->getOpenGLView()))
        glWindow = view->getSurfaceWindow();
    windowProc = std::make_unique<SimulatorWindowProc>(this, window, glWindow);
    if (player::PlayerProtocol* player = player::PlayerProtocol::getInstance()) {
        if (auto* menus = dynamic_cast<player::PlayerMenuServiceQt*>(player->getMenuServiceProtocol()))
            menus->setCommandHandler([this](uint16_t commandId) { sendMenuCommand(commandId); });
    }
    copyData = std::make_unique<CopyDataChannel>([this](unsigned kind, std::string bytes) {
        if (!window) return;
        CopyDataEvent message(kind, std::move(bytes));
        QCoreApplication::sendEvent(window, &message);
    });
}

void SimulatorWin::removeWindowProcedure() {
    copyData.reset();
    windowProc.reset();
}

void SimulatorWin::sendMenuCommand(int commandId) {
    if (!window) return;
    MenuCommandEvent command(commandId);
    QCoreApplication::sendEvent(window, &command);
}

std::string SimulatorWin::getCopyDataPath() const { return copyData ? copyData->path() : std::string(); }

void SimulatorWin::writeDebugLog(const std::string& text) {
    if (!debugLog) return;
    std::fwrite(text.data(), 1, text.size(), debugLog);
    std::fputc('\n', debugLog);
    std::fflush(debugLog);
}

// ---------------------------------------------------------------------------------------------
// Relaunch and quitting

void SimulatorWin::endPlayer() { Director::getInstance()->end(); }

// True (logged) when a relaunch is already under way; else marks one as started.
bool SimulatorWin::relaunchUnderWay() {
    if (relaunching) {
        tavik2d::log("SimulatorWin: a relaunch is under way; the command is ignored");
        return true;
    }
    relaunching = true;
    return false;
}

void SimulatorWin::restartPlayer() {
    if (relaunchUnderWay()) return;
    project.setPosition(FramePoint(static_cast<float>(getWindowLeft()), static_cast<float>(getWindowTop())));
    replaceOnceStarted(project);
}

void SimulatorWin::openNewPlayerWithCurrentConfig() { openNewPlayerWithProjectConfig(project); }

bool SimulatorWin::openNewPlayerWithProjectConfig(const ProjectConfig& config) {
    const std::string program = getApplicationExePath();
    const std::string options = config.makeCommandLine(kOptionAll);
    // The joined line is for the log only: the new process gets the list, so no path can turn
    // into an option of its own.
    const std::vector<std::string> args = splitCommandLine(options);
    const std::string commandLine = quotePath(program) + " " + options;
    tavik2d::log("SimulatorWin::openNewPlayerWithProjectConfig(): %s", commandLine.c_str());
    std::string why;
    if (program.empty()) why = "the path of the running simulator cannot be read";
    else if (::access(program.c_str(), X_OK) != 0) why = std::strerror(errno);
    else if (!launcher || !launcher(program, args)) why = "the process did not start";
    if (why.empty()) return true;
    tavik2d::log("SimulatorWin::openNewPlayerWithProjectConfig(): cannot start %s (%s)", commandLine.c_str(),
                 why.c_str());
    lastLaunchProblem = program.empty() ? why : quotePath(program) + ": " + why;
    return false;
}

void SimulatorWin::replacePlayerWithProjectConfig(const ProjectConfig& config) {
    if (relaunchUnderWay()) return;
    replaceOnceStarted(config);
}

void SimulatorWin::replaceOnceStarted(const ProjectConfig& config) {
    if (openNewPlayerWithProjectConfig(config)) {
        endPlayer();
        return;
    }
    // With no new player (the executable removed, a build half done) this one goes on, and a
    // later relaunch may try again.
    relaunching = false;
    tavik2d::log("SimulatorWin: no new player could be started; this one goes on");
    if (player::PlayerProtocol* player = player::PlayerProtocol::getInstance())
        player->getMessageBoxServiceProtocol()->showMessageBox(
            translated("Relaunch"), translated("No new simulator could be started") + ": " + lastLaunchProblem + ". " +
                                        translated("This one goes on."),
            player::PlayerMessageBoxServiceProtocol::kButtonsOk);
}

// The window's place is kept as the corner of its client area: that is where the next player
// puts its own (the frame around it is the window manager's), so relaunches do not creep.
int SimulatorWin::getWindowLeft() { return window ? window->geometry().left() : 0; }

int SimulatorWin::getWindowTop() { return window ? window->geometry().top() : 0; }
