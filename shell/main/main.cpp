// The simulator's entry point.
#include "shell/SimulatorApplication.h"
#include "shell/SimulatorWin.h"

int main() {
    auto application = createSimulatorApplication();
    return SimulatorWin::getInstance()->run();
}
