// Whether the X display the window would open on can be reached. Kept apart: the X headers'
// macros must not meet Qt's.
#include "shell/SimulatorApplication.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The connection that found the display, kept until Qt has its own (closeDisplayCheck).
Display* checked = nullptr;

} // namespace

bool displayAvailable(std::string* why) {
    // Only the X platform needs a display; another one named by the environment is Qt's to open.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return true;
    if (!platform && std::getenv("WAYLAND_DISPLAY")) return true;
    if (checked) return true;
    const char* name = std::getenv("DISPLAY");
    checked = XOpenDisplay(name);
    if (checked) return true;
    if (why) *why = std::string("cannot open display \"") + (name ? name : "") + "\": the simulator needs an X display (set DISPLAY)";
    return false;
}

void closeDisplayCheck() {
    if (!checked) return;
    XCloseDisplay(checked);
    checked = nullptr;
}

bool sendHeldKeysAsOnePress(Display* display) {
    if (!display) return false;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    return supported;
}
