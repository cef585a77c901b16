// Whether the X display the window would open on can be reached. Kept apart: the X headers'
// macros must not meet Qt's.
#include "shell/SimulatorApplication.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

bool displayAvailable(std::string* why) {
    // Only the X platform needs a display; another one named by the environment is Qt's to open.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return true;
    if (!platform && std::getenv("WAYLAND_DISPLAY")) return true;
    const char* name = std::getenv("DISPLAY");
    Display* display = XOpenDisplay(name);
    if (display) {
        XCloseDisplay(display);
        return true;
    }
    if (why) *why = std::string("cannot open display \"") + (name ? name : "") + "\": the simulator needs an X display (set DISPLAY)";
    return false;
}
