// The context check: GLX's current context and GLEW's loaded entry points.
#include "engine/platform/GLContext.h"

#include <GL/glew.h>
#include <GL/glx.h>

namespace tavik2d {

namespace {

// Asking GLX for the current context is a system call inside the GL dispatch library; a frame
// asks thousands of times. While a pin holds, the answer of its first question stands.
thread_local int pinDepth = 0;
thread_local const void* pinnedContext = nullptr;

inline const void* askedContext() {
    return pinDepth > 0 ? pinnedContext : glXGetCurrentContext();
}

} // namespace

bool hasGLContext() {
    // GLEW's pointers stay null until glewInit ran on some context.
    return askedContext() != nullptr && glCreateShader != nullptr && glUseProgram != nullptr;
}

bool loadGLFunctions(const char** error) {
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    if (status == GLEW_OK) return true;
    if (error) *error = reinterpret_cast<const char*>(glewGetErrorString(status));
    return false;
}

const void* currentGLContext() {
    return askedContext();
}

GLContextPin::GLContextPin() {
    if (pinDepth++ == 0) pinnedContext = glXGetCurrentContext();
}

GLContextPin::~GLContextPin() {
    if (--pinDepth == 0) pinnedContext = nullptr;
}

} // namespace tavik2d
