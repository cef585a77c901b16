// One QApplication for the player service tests and the waits around it.
#include "tests/platform/qt/QtTestSupport.h"

#include <QThread>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace player_test {

QApplication* application() {
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt wants a runtime folder of its own with mode 0700.
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            static std::string runtime = "/tmp/player-qt-tests-" + std::to_string(getuid());
            mkdir(runtime.c_str(), 0700);
            chmod(runtime.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "player_qt_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace player_test
