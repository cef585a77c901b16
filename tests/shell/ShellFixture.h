// The shell in the test process: a plain window with the real menu service, dialog and message
// box services that record their calls, and a launcher that records relaunches. The shell is a
// process-wide singleton; each test gets a fresh director (its event dispatcher carries the
// menus' listeners) and a shell that is not relaunching, so tests also run one after another in
// one process.
#pragma once

#include "lib/PlayerFileDialogServiceProtocol.h"
#include "lib/PlayerMessageBoxServiceProtocol.h"
#include "lib/PlayerProtocol.h"
#include "lib/platform/qt/PlayerMenuServiceQt.h"
#include "shell/SimulatorWin.h"
#include "tests/lib/TempFolder.h"

#include <QApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {

// The application object, made once per process the way the simulator makes it.
QApplication* application();

// Processes events until the condition holds or the timeout passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));

struct MessageBoxCall {
    std::string title;
    std::string message;
    int buttons;
    bool operator==(const MessageBoxCall& o) const {
        return title == o.title && message == o.message && buttons == o.buttons;
    }
};

struct DialogCall {
    std::string kind;  // "chooseFile" or "chooseFolder"
    std::string title;
    std::string directory;
    std::string filter;
    bool operator==(const DialogCall& o) const {
        return kind == o.kind && title == o.title && directory == o.directory && filter == o.filter;
    }
};

class RecordingMessageBox : public player::PlayerMessageBoxServiceProtocol {
public:
    int showMessageBox(const std::string& title, const std::string& message, int buttons) override {
        calls.push_back({title, message, buttons});
        return kResultOk;
    }
    std::vector<MessageBoxCall> calls;
};

// Answers each dialog with the next queued answer ("" -- cancelled -- when none is left).
class RecordingFileDialog : public player::PlayerFileDialogServiceProtocol {
public:
    std::string chooseFile(const std::string& title, const std::string& directory, const std::string& filter) override {
        calls.push_back({"chooseFile", title, directory, filter});
        return next();
    }
    std::vector<std::string> chooseFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string saveFile(const std::string&, const std::string&) override { return ""; }
    std::string chooseFolder(const std::string& title, const std::string& directory) override {
        calls.push_back({"chooseFolder", title, directory, ""});
        return next();
    }
    std::vector<DialogCall> calls;
    std::deque<std::string> answers;

private:
    std::string next() {
        if (answers.empty()) return "";
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class TestPlayer : public player::PlayerProtocol {
public:
    explicit TestPlayer(QWidget* window) : menus(window) {}
    player::PlayerFileDialogServiceProtocol* getFileDialogServiceProtocol() override { return &fileDialog; }
    player::PlayerMessageBoxServiceProtocol* getMessageBoxServiceProtocol() override { return &messageBox; }
    player::PlayerMenuServiceProtocol* getMenuServiceProtocol() override { return &menus; }
    player::PlayerEditBoxServiceProtocol* getEditBoxServiceProtocol() override { return nullptr; }
    player::PlayerTaskServiceProtocol* getTaskServiceProtocol() override { return nullptr; }

    player::PlayerMenuServiceQt menus;
    RecordingMessageBox messageBox;
    RecordingFileDialog fileDialog;
};

// The configuration a relaunch would start with: its arguments read back.
struct Relaunch {
    std::vector<std::string> args;
    ProjectConfig config() const;
};

class ShellFixture : public testing::Test {
protected:
    ShellFixture();
    ~ShellFixture() override;

    // Builds the menus and installs the window procedure, after the test set up the project.
    void start();
    // The next case of a table: no relaunch recorded, and none under way.
    void nextCase();
    // A click on a menu item: its menu opened by a click on its title on the menu bar of the
    // shown window, the mouse pressed and released on the item.
    void click(const std::string& menuId);
    player::PlayerMenuItemQt* item(const std::string& menuId);

    SimulatorWin* shell;
    ProjectConfig& project;
    TempFolder temp;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<TestPlayer> player;
    std::vector<Relaunch> relaunches;
};

} // namespace shell_test
