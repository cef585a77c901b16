// The shell's menus, what each menu command does, and opening a chosen file or project folder.
#include "shell/SimulatorWin.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/platform/FileUtils.h"
#include "lib/AppEvent.h"
#include "lib/ConfigJsonReader.h"
#include "lib/PlayerFileDialogServiceProtocol.h"
#include "lib/PlayerMenuServiceProtocol.h"
#include "lib/PlayerMessageBoxServiceProtocol.h"
#include "lib/ScreenSizePresets.h"
#include "lib/runtime/RuntimeEngine.h"

#include <cstdlib>

using tavik2d::Director;
using tavik2d::EventCustom;
using tavik2d::FileUtils;

namespace {

const char* const kViewScalePrefix = "VIEW_SCALE_MENU_";
const char* const kViewSizePrefix = "VIEWSIZE_ITEM_MENU_";
const int kZoomPercents[] = {200, 175, 150, 125, 100, 75, 50, 25};

// What the Open File dialog offers, in the file dialog service's filter syntax.
const char* const kOpenFileFilter = "All Support File|config.json,*.tsd,*tsd;"
                                    "Project Config File|config.json;"
                                    "Tavik Studio File|*.tsd;"
                                    "Tavik Studio Binary File|*.tsb";

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

player::PlayerProtocol* thePlayer() { return player::PlayerProtocol::getInstance(); }

void showError(const std::string& title, const std::string& message) {
    if (player::PlayerProtocol* player = thePlayer())
        player->getMessageBoxServiceProtocol()->showMessageBox(title, message, player::PlayerMessageBoxServiceProtocol::kButtonsOk);
}

} // namespace

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---------------------------------------------------------------------------------------------
// The menu tree

void SimulatorWin::buildMenus() {
    player::PlayerProtocol* player = thePlayer();
    if (!player) return;
    player::PlayerMenuServiceProtocol* menus = player->getMenuServiceProtocol();
    const int last = player::PlayerMenuServiceProtocol::kMenuOrderLast;

    menus->addItem("FILE_MENU", translated("File"));
    menus->addItem("OPEN_FILE_MENU", translated("Open File") + "...", "FILE_MENU", last);
    menus->addItem("OPEN_PROJECT_MENU", translated("Open Project") + "...", "FILE_MENU", last);
    menus->addItem("FILE_MENU_SEP1", "-", "FILE_MENU", last);
    menus->addItem("EXIT_MENU", translated("Exit"), "FILE_MENU", last);

    menus->addItem("VIEW_MENU", translated("View"));
    ScreenSizePresets* presets = ScreenSizePresets::getInstance();
    for (int i = 0; i < presets->getPresetCount(); ++i)
        menus->addItem(kViewSizePrefix + std::to_string(i), presets->getPreset(i).title, "VIEW_MENU", last);

    menus->addItem("HELP_MENU", translated("Help"));
    menus->addItem("ABOUT_MENUITEM", translated("About"), "HELP_MENU", last);

    menus->addItem("DIRECTION_MENU_SEP", "-", "VIEW_MENU", last);
    menus->addItem("DIRECTION_PORTRAIT_MENU", translated("Portrait"), "VIEW_MENU", last);
    menus->addItem("DIRECTION_LANDSCAPE_MENU", translated("Landscape"), "VIEW_MENU", last);
    checkFrameItems();

    menus->addItem("VIEW_SCALE_MENU_SEP", "-", "VIEW_MENU", last);
    zoomItems.clear();
    for (int zoom : kZoomPercents) {
        player::PlayerMenuItem* item =
            menus->addItem(kViewScalePrefix + std::to_string(zoom),
                           translated("Zoom Out") + " (" + std::to_string(zoom) + "%)", "VIEW_MENU", last);
        if (item) zoomItems.emplace_back(zoom, item);
    }
    checkZoomStep();

    menus->addItem("REFRESH_MENU_SEP", "-", "VIEW_MENU", last);
    menus->addItem("REFRESH_MENU", translated("Refresh"), "VIEW_MENU", last);

    // The menu commands are run by the window procedure itself, not by a listener: a game can
    // remove every listener of the dispatcher or switch the dispatcher off, and the player's
    // File and View menus must still work then.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        tavik2d::EventListenerCustom::create(kAppEventDropName, [this](EventCustom* event) { onDropEvent(event); }), 1);
}

// ---------------------------------------------------------------------------------------------
// Menu commands

void SimulatorWin::runMenuCommand(player::PlayerMenuItem* item) {
    // A click on the item that carries the check mark changes nothing.
    if (!item || item->isChecked()) return;
    const std::string id = item->getMenuId();

    if (id == "CLOSE_MENU" || id == "EXIT_MENU") {
        endPlayer();
    } else if (id == "REFRESH_MENU") {
        restartPlayer();
    } else if (startsWith(id, kViewScalePrefix)) {
        zoomTo(id.substr(std::string(kViewScalePrefix).size()));
    } else if (startsWith(id, kViewSizePrefix)) {
        changeScreenSize(id.substr(std::string(kViewSizePrefix).size()));
    } else if (id == "DIRECTION_PORTRAIT_MENU") {
        project.changeToPortrait();
        keepWindowPlace();
        replacePlayerWithProjectConfig(project);
    } else if (id == "DIRECTION_LANDSCAPE_MENU") {
        project.changeToLandscape();
        keepWindowPlace();
        replacePlayerWithProjectConfig(project);
    } else if (id == "OPEN_FILE_MENU") {
        if (player::PlayerProtocol* player = thePlayer())
            openChosenFile(player->getFileDialogServiceProtocol()->chooseFile(translated("Choose File"), "", kOpenFileFilter));
    } else if (id == "OPEN_PROJECT_MENU") {
        if (player::PlayerProtocol* player = thePlayer())
            openChosenProjectFolder(player->getFileDialogServiceProtocol()->chooseFolder(translated("Choose Folder"), ""));
    } else if (id == "ABOUT_MENUITEM") {
        showAboutDialog();
    }
}

// The check mark on the zoom step whose percentage is the zoom in effect (truncated), on none when
// no step has it: a step lowered to fit the screen, or a zoom a script set, leaves every step
// there is to go back to open to a click.
void SimulatorWin::checkZoomStep() {
    const int percent = static_cast<int>(project.getScale() * 100);
    for (const auto& [zoom, item] : zoomItems) item->setChecked(zoom == percent);
}

// The check marks on the screen size of the frame (on none when no preset has it) and on its
// orientation (on neither for a square).
void SimulatorWin::checkFrameItems() {
    player::PlayerProtocol* player = thePlayer();
    if (!player) return;
    player::PlayerMenuServiceProtocol* menus = player->getMenuServiceProtocol();
    ScreenSizePresets* presets = ScreenSizePresets::getInstance();
    const int current = presets->indexOfSize(project.getResolution());
    for (int i = 0; i < presets->getPresetCount(); ++i)
        if (player::PlayerMenuItem* item = menus->getItem(kViewSizePrefix + std::to_string(i))) item->setChecked(i == current);
    if (player::PlayerMenuItem* portrait = menus->getItem("DIRECTION_PORTRAIT_MENU"))
        portrait->setChecked(project.isPortrait());
    if (player::PlayerMenuItem* landscape = menus->getItem("DIRECTION_LANDSCAPE_MENU"))
        landscape->setChecked(project.isLandscape());
}

void SimulatorWin::zoomTo(const std::string& percent) {
    const float scale = static_cast<float>(std::strtod(percent.c_str(), nullptr) / 100.0);
    project.setScale(scale);
    // The view may lower the step to what the screen shows: the check mark and the title follow
    // the zoom in effect.
    applyWindowZoom(scale);
    checkZoomStep();
    updateWindowTitle();
    // The window follows its GL area's new size at once, its top-left corner staying put.
    if (window) {
        const QPoint corner = window->frameGeometry().topLeft();
        window->adjustSize();
        window->move(corner);
    }
}

void SimulatorWin::changeScreenSize(const std::string& index) {
    ScreenSizeEntry preset = ScreenSizePresets::getInstance()->getPreset(std::atoi(index.c_str()));
    // The new size keeps the current orientation.
    if (project.isLandscape()) std::swap(preset.width, preset.height);
    project.setResolution(FrameSize(static_cast<float>(preset.width), static_cast<float>(preset.height)));
    keepWindowPlace();
    replacePlayerWithProjectConfig(project);
}

// The next player's window stands where this one's does.
void SimulatorWin::keepWindowPlace() {
    project.setPosition(FramePoint(static_cast<float>(getWindowLeft()), static_cast<float>(getWindowTop())));
}

void SimulatorWin::onDropEvent(EventCustom* event) {
    auto* appEvent = dynamic_cast<AppEvent*>(event);
    if (!appEvent) return;
    const std::string folder = appEvent->getDataString() + "/";
    const std::string file = folder + "config.json";
    FileUtils* files = FileUtils::getInstance();
    if (!files->isDirectoryExist(folder) || !files->isFileExist(file)) return;
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    reader->read(file);
    project.setWorkdir(folder);
    project.setEntry(reader->getEntry());
    project.setWritablePath(folder);
    RuntimeEngine::getInstance()->applyProjectConfig(project);
}

// ---------------------------------------------------------------------------------------------
// Opening a file or a project folder

void SimulatorWin::openChosenFile(std::string path) {
    if (path.empty()) return;
    if (!endsWith(path, "config.json") && !endsWith(path, ".tsb") && !endsWith(path, ".tsd")) {
        showError(translated("Open File") + translated("Error"), translated("Only support") + " config.json;*.tsb;*.tsd");
        return;
    }
    path = toForwardSlashes(path);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) project.setWorkdir(path.substr(0, slash));
    project.setEntry(path);
    if (endsWith(path, "config.json")) {
        ConfigJsonReader* reader = ConfigJsonReader::getInstance();
        reader->read(path);
        project.setEntry(reader->getEntry());
    }
    keepWindowPlace();
    replacePlayerWithProjectConfig(project);
}

void SimulatorWin::openChosenProjectFolder(std::string path) {
    if (path.empty()) return;
    path = toForwardSlashes(path);
    FileUtils* files = FileUtils::getInstance();
    bool found = false;

    if (files->isFileExist(path + "/config.json")) {
        ConfigJsonReader* reader = ConfigJsonReader::getInstance();
        reader->read(path + "/config.json");
        project.setWorkdir(path);
        project.setEntry(reader->getEntry());
        found = true;
    } else {
        if (!path.empty() && path.back() == '/') path.pop_back();
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            // The scene editor's project file is named after its folder.
            const std::string projectFile = path + path.substr(slash) + ".tvs";
            if (files->isFileExist(projectFile)) {
                const std::string text = files->getStringFromFile(projectFile);
                const std::string marker = "<Project Name=\"";
                const size_t at = text.find(marker);
                if (at != std::string::npos) {
                    const size_t start = at + marker.size();
                    const size_t end = text.find('"', start);
                    const std::string scene = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
                    project.setWorkdir(path);
                    project.setEntry(path + "/tavikstudio/" + scene);
                    found = true;
                }
            }
        }
        for (const char* scene : {"/tavikstudio/MainScene.tsd", "/tavikstudio/MainScene.tsb"}) {
            if (found) break;
            if (files->isFileExist(path + scene)) {
                project.setWorkdir(path);
                project.setEntry(path + scene);
                found = true;
            }
        }
    }

    if (found) {
        keepWindowPlace();
        replacePlayerWithProjectConfig(project);
    } else {
        showError(translated("Open Project") + translated("Error"), translated("Can not find project"));
    }
}

void SimulatorWin::handleDroppedPath(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (files->isDirectoryExist(path)) openChosenProjectFolder(path);
    else if (files->isFileExist(path)) openChosenFile(path);
}
