// The GL context check: GLX's current context and GLEW's loaded entry points.
#include "engine/renderer/GLContext.h"

#include <GL/glew.h>
#include <GL/glx.h>

namespace tavik2d {

bool hasGLContext() {
    // GLEW's pointers stay null until glewInit ran on some context.
    return glXGetCurrentContext() != nullptr && glCreateShader != nullptr && glUseProgram != nullptr;
}

const void* currentGLContext() {
    return glXGetCurrentContext();
}

} // namespace tavik2d
