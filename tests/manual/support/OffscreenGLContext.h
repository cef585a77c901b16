// A GL context of the kind the player's GL view makes, on an offscreen surface, for GL tests.
#pragma once

#include <string>

namespace gltest {

// Opens the X display named by DISPLAY (tests run under xvfb-run), makes a compatibility
// context current on a width x height pbuffer with 8-bit RGBA, depth and stencil, and loads the
// GL entry points. The context stays current until the object is destroyed.
class OffscreenGLContext {
public:
    OffscreenGLContext(int width, int height);
    ~OffscreenGLContext();
    OffscreenGLContext(const OffscreenGLContext&) = delete;
    OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

    bool ok() const { return _error.empty(); }
    // Why there is no context (empty when there is one).
    const std::string& error() const { return _error; }
    int width() const { return _width; }
    int height() const { return _height; }

private:
    struct Handles;
    Handles* _handles;
    std::string _error;
    int _width;
    int _height;
};

} // namespace gltest
