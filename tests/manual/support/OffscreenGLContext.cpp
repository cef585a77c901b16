// The offscreen GL context of the GL tests.
#include <GL/glew.h>
#include <GL/glx.h>

#include "tests/manual/support/OffscreenGLContext.h"

#include "engine/platform/GLContext.h"
#include "engine/renderer/GLStateCache.h"

namespace gltest {

struct OffscreenGLContext::Handles {
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer surface = 0;
};

OffscreenGLContext::OffscreenGLContext(int width, int height)
    : _handles(new Handles()), _width(width), _height(height) {
    Handles& h = *_handles;
    h.display = XOpenDisplay(nullptr);
    if (!h.display) {
        _error = "no X display (run the GL tests under xvfb-run)";
        return;
    }
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                              GLX_ALPHA_SIZE, 0, GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(h.display, DefaultScreen(h.display), attributes, &count);
    if (!configs || count == 0) {
        if (configs) XFree(configs);
        _error = "no GLX frame buffer configuration with a pbuffer";
        return;
    }
    const int surface[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    h.context = glXCreateNewContext(h.display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    if (h.context) h.surface = glXCreatePbuffer(h.display, configs[0], surface);
    XFree(configs);
    if (!h.context || !h.surface) {
        _error = "no GLX context or pbuffer";
        return;
    }
    if (!glXMakeContextCurrent(h.display, h.surface, h.surface, h.context)) {
        _error = "the GLX context cannot be made current";
        return;
    }
    if (glewInit() != GLEW_OK) {
        _error = "GLEW cannot load the GL entry points";
        return;
    }
    tavik2d::GL::invalidateStateCache();
    glViewport(0, 0, width, height);
}

OffscreenGLContext::~OffscreenGLContext() {
    Handles& h = *_handles;
    if (h.display) {
        // The engine's names of this context end with it (a context made later at its address is
        // another).
        if (h.context && glXMakeContextCurrent(h.display, h.surface, h.surface, h.context))
            tavik2d::endGLContext(tavik2d::currentGLContext());
        glXMakeContextCurrent(h.display, None, None, nullptr);
        if (h.surface) glXDestroyPbuffer(h.display, h.surface);
        if (h.context) glXDestroyContext(h.display, h.context);
        // The display stays open: closing it unloads the GL driver, after which the leak
        // checker can no longer tell the driver's own allocations (suppressed) from ours.
    }
    delete _handles;
}

} // namespace gltest
