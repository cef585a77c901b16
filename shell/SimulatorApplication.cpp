// The simulator's Qt application object and the process settings it depends on.
#include "shell/SimulatorApplication.h"

#include "engine/platform/GLSurfaceFormat.h"
#include "engine/platform/GLViewImpl.h"
#include "shell/AppDelegate.h"
#include "shell/SimulatorIcon.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

std::unique_ptr<QApplication> createSimulatorApplication() {
#ifdef __GLIBC__
    // The GL driver builds each frame's commands in blocks it allocates and frees again once
    // the frame is drawn (a software rasterizer: tens of megabytes a frame when the texture
    // changes from draw to draw). With nothing else allocated above them, the C library would
    // give the top of the heap back to the system after every frame and take it again for the
    // next, every page faulted in anew: that doubled the cost of such frames. The freed top is
    // kept up to this much instead.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_XCB_GL_INTEGRATION", "xcb_glx", 0);

    setSimulatorGLContextAttributes();
    QSurfaceFormat::setDefaultFormat(tavik2d::glSurfaceFormat());

    static int argc = 1;
    static char name[] = "simulator";
    static char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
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
