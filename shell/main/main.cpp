// The simulator's entry point.
#include "shell/SimulatorApplication.h"
#include "shell/SimulatorWin.h"

int main() {
    // Like the shell, the application object lives until the process ends: closing its display
    // connection at exit would unload the GL driver under whatever still refers to it.
    createSimulatorApplication().release();
    return SimulatorWin::getInstance()->run();
}
