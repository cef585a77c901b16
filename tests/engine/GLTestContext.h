// A GL context of a test's own: a small hidden X window with a GLX context and GLEW loaded.
#pragma once

#include <memory>

namespace enginetest {

// Made current on open(); released (no context current any more) when it goes. open() is false
// where there is no X display (the test then skips): the suite runs under Xvfb.
class GLTestContext {
public:
    GLTestContext();
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool open();

private:
    // X11's headers define macros (None, Bool) that clash with the test framework's names.
    struct Handles;
    std::unique_ptr<Handles> _handles;
};

} // namespace enginetest
