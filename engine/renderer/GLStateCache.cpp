// The GL state cache.
#include <GL/glew.h>

#include "engine/renderer/GLStateCache.h"

namespace tavik2d {
namespace GL {

namespace {

uint32_t enabledAttribs = 0;
GLint attribLimit = -1;  // unknown until the first call in a context

} // namespace

void enableVertexAttribs(uint32_t flags) {
    if (attribLimit < 0) {
        attribLimit = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribLimit);
        if (attribLimit > 32) attribLimit = 32;
    }
    for (GLint i = 0; i < attribLimit; ++i) {
        const uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        if (wanted == ((enabledAttribs & bit) != 0)) continue;
        if (wanted) {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
            enabledAttribs |= bit;
        } else {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
            enabledAttribs &= ~bit;
        }
    }
}

uint32_t enabledVertexAttribs() {
    return enabledAttribs;
}

void invalidateStateCache() {
    enabledAttribs = 0;
    attribLimit = -1;
}

} // namespace GL
} // namespace tavik2d
