// The test GL context on GLX, kept apart from the test files because of X11's macros.
#include "tests/engine/GLTestContext.h"

#include "engine/platform/GLContext.h"

#include <GL/glew.h>
#include <GL/glx.h>

namespace enginetest {

namespace {

// One display for the process, never closed: closing it unloads the GL driver, whose own
// allocations the leak checker then cannot name (and so cannot tell from ours).
Display* sharedDisplay() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

struct GLTestContext::Handles {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
};

GLTestContext::GLTestContext() : _handles(new Handles()) {}

bool GLTestContext::open() {
    Handles& h = *_handles;
    h.display = sharedDisplay();
    if (!h.display) return false;
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, None};
    const int screen = DefaultScreen(h.display);
    XVisualInfo* visual = glXChooseVisual(h.display, screen, attributes);
    if (!visual) return false;
    const Window root = RootWindow(h.display, screen);
    XSetWindowAttributes window{};
    h.colormap = XCreateColormap(h.display, root, visual->visual, AllocNone);
    window.colormap = h.colormap;
    h.window = XCreateWindow(h.display, root, 0, 0, 64, 64, 0, visual->depth, InputOutput, visual->visual,
                             CWColormap, &window);
    h.context = glXCreateContext(h.display, visual, nullptr, True);
    XFree(visual);
    if (!h.context || !glXMakeCurrent(h.display, h.window, h.context)) return false;
    glewExperimental = GL_TRUE;
    return glewInit() == GLEW_OK;
}

GLTestContext::~GLTestContext() {
    Handles& h = *_handles;
    if (!h.display) return;
    // The engine's names of this context end with it (a context made later at its address is
    // another).
    if (h.context && glXMakeCurrent(h.display, h.window, h.context)) tavik2d::endGLContext(tavik2d::currentGLContext());
    glXMakeCurrent(h.display, None, nullptr);
    if (h.context) glXDestroyContext(h.display, h.context);
    if (h.window) XDestroyWindow(h.display, h.window);
    if (h.colormap) XFreeColormap(h.display, h.colormap);
    XFlush(h.display);
}

} // namespace enginetest
