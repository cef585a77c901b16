// The simulator's entry point.
#include "shell/SimulatorApplication.h"
#include "shell/SimulatorWin.h"

#include <cstdio>
#include <string>

int main() {
    std::string why;
    if (!displayAvailable(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    // What Qt says while it starts (paths, platform) goes to the log, which waits until the
    // configuration says whether the console is on.
    SimulatorWin::getInstance()->holdLogUntilConsole();
    // Like the shell, the application object lives until the process ends: closing its display
    // connection at exit would unload the GL driver under whatever still refers to it.
    createSimulatorApplication().release();
    closeDisplayCheck();
    // Without OpenGL the window's GL widget would crash inside Qt.
    if (!openGLAvailable()) {
        SimulatorWin::getInstance()->releaseHeldLog();
        std::fprintf(stderr, "OpenGL is not available: the simulator cannot draw its window.\n");
        return 1;
    }
    return SimulatorWin::getInstance()->run();
}
