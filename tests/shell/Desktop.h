// A desktop for the shell tests: a virtual display of its own with a window manager, and a person's
// keys and clicks on the simulator's window there (xdotool), menus included.
#pragma once

#include "tests/shell/SimulatorProcess.h"

#include <QJsonObject>

#include <chrono>
#include <string>
#include <sys/types.h>

namespace shell_test {

// Runs a command and returns its standard output.
std::string runCommand(const std::string& command);

// A virtual display of its own with a window manager on it, so that windows get frames as on a
// desktop without disturbing the other tests' display. Ended (the processes it started, by their
// ids) with the object. The server picks its own free number (no other server's start can take
// the same one) and lives on when its last client leaves (a server that resets then refuses the
// clients that connect meanwhile). Each step may take long on a loaded machine.
class ManagedDisplay {
public:
    ManagedDisplay();
    ~ManagedDisplay();
    ManagedDisplay(const ManagedDisplay&) = delete;
    ManagedDisplay& operator=(const ManagedDisplay&) = delete;
    // The display's name (":<number>"), once the window manager runs on it.
    const std::string& display() const { return name; }
    bool isReady() const { return ready; }
    // What went wrong when the display is not ready.
    const std::string& why() const { return problem; }

private:
    static constexpr std::chrono::minutes kPatience{3};
    pid_t server = -1;
    pid_t manager = -1;
    std::string name;
    std::string problem;
    bool ready = false;
};

// The window system's id of the shown window of the process whose title starts "Tavik Simulator",
// on the display (this process's own when empty); "" when none shows.
std::string simulatorWindow(pid_t pid, const std::string& display = "");

// The window system's id of the player's window, once its first report says the window is up and
// its frames run; "" when none shows.
std::string windowOf(const SimulatorProcess& player);

// Presses a key (as X names it, "F5") on the player's window.
void pressKeyOn(pid_t pid, const std::string& key, const std::string& display = "");

// Chooses an item of a menu of the bar ("FILE_MENU", "VIEW_MENU") as a person does, by two
// clicks: on the menu's title, then, once the menu shows, on the item. The report (the player's
// latest) gives the places. False, with a failure saying why, when the menu or the item cannot be
// found.
bool chooseMenuItem(const QJsonObject& report, const std::string& menuId, const std::string& itemId,
                    const std::string& display = "");
// An item of the View menu, chosen so.
bool chooseViewItem(const QJsonObject& report, const std::string& itemId, const std::string& display = "");

} // namespace shell_test
