// The simulator's Qt application object and the process settings it depends on.
#include "shell/SimulatorApplication.h"

#include "engine/base/Log.h"
#include "engine/platform/GLSurfaceFormat.h"
#include "engine/platform/GLViewImpl.h"
#include "shell/AppDelegate.h"
#include "shell/SimulatorIcon.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <clocale>
#include <cstdlib>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// Set while the start-up runs with the stand-in bus address, with the value it replaced (an
// empty one or none) for restoreSessionBusAddress().
bool busAddressStandIn = false;
bool busAddressWasSet = false;

// Whether the bus library could find a session bus: an address in the environment, the user
// bus socket in the runtime folder, or dbus-launch to find or start one for the display (the
// library runs it from its own folder, not through PATH).
bool sessionBusReachable() {
    const char* address = std::getenv(kBusVariable);
    if (address && *address) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info {};
        if (::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return true;
    }
    return ::access("/usr/bin/dbus-launch", X_OK) == 0;
}

// Qt's warnings go where the engine's lines go: to the terminal only when the console is on.
void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    tavik2d::log("%s", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) std::abort();
}

} // namespace

std::unique_ptr<QApplication> createSimulatorApplication() {
    qInstallMessageHandler(logQtMessage);
#ifdef __GLIBC__
    // The GL driver builds each frame's commands in blocks it allocates and frees again once
    // the frame is drawn (a software rasterizer: tens of megabytes a frame when the texture
    // changes from draw to draw). With nothing else allocated above them, the C library would
    // give the top of the heap back to the system after every frame and take it again for the
    // next, every page faulted in anew: that doubled the cost of such frames. The freed top is
    // kept up to this much instead.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    // Qt asks the session bus for a global menu when the first menu bar is made and for the
    // accessibility bus when the first window shows. With no bus to be found, the first ask
    // forks a helper that only fails, and the start waits for it. The start-up then runs with an
    // address the bus library refuses at once (the same answer, no helper);
    // restoreSessionBusAddress() takes it out again for whatever the player starts later.
    if (!busAddressStandIn && !sessionBusReachable()) {
        busAddressWasSet = std::getenv(kBusVariable) != nullptr;
        setenv(kBusVariable, "disabled:", 1);
        busAddressStandIn = true;
    }
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_XCB_GL_INTEGRATION", "xcb_glx", 0);

    setSimulatorGLContextAttributes();
    QSurfaceFormat::setDefaultFormat(tavik2d::glSurfaceFormat());

    static int argc = 1;
    static char name[] = "simulator";
    static char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    if (auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>())
        sendHeldKeysAsOnePress(x11->display());
    // Qt takes the user's locale; numbers in the log and in Lua keep their '.' separator.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setWindowIcon(simulatorIcon());
    return application;
}

bool openGLAvailable() {
    // The window draws through a GL widget, which the raster-only platforms cannot host even
    // when they can make a context of their own.
    static const char* const rasterOnly[] = {"offscreen", "minimal", "vnc", "linuxfb", "vkkhrdisplay"};
    const QString platform = QGuiApplication::platformName();
    for (const char* name : rasterOnly)
        if (platform == QLatin1String(name)) return false;
    // The context that answers is the one the window will draw with.
    return tavik2d::GLViewImpl::prepareContext();
}

void restoreSessionBusAddress() {
    if (!busAddressStandIn) return;
    if (busAddressWasSet) setenv(kBusVariable, "", 1);
    else unsetenv(kBusVariable);
    busAddressStandIn = false;
}
