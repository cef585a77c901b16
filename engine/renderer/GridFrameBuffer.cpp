// The grids' off-screen frame buffer.
#include <GL/glew.h>

#include "engine/renderer/GridFrameBuffer.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLContext.h"
#include "engine/renderer/GLStateCache.h"

namespace tavik2d {

// Builds, reuses and frees a frame buffer that draws into a texture. Callers start with prepare:
// while context and size stay the same it keeps the objects, and otherwise it makes a texture, a
// renderbuffer for depth and stencil, and the frame buffer that joins them. release deletes the
// names and zeroes them together with the size, so a zero name means there is no buffer. The names
// count in one context alone, so the destructor deletes them when that context is current and
// otherwise leaves them, as the same numbers may name other objects elsewhere.
GridFrameBuffer::~GridFrameBuffer() {
    if (_context && _context == currentGLContext()) release();
}

void GridFrameBuffer::release() {
    if (_frameBuffer) glDeleteFramebuffers(1, &_frameBuffer);
    if (_depthStencil) glDeleteRenderbuffers(1, &_depthStencil);
    if (_texture) {
        GL::deleteTexture(_texture);
        glDeleteTextures(1, &_texture);
    }
    _frameBuffer = _depthStencil = _texture = 0;
    _width = _height = 0;
}

bool GridFrameBuffer::prepare(int width, int height) {
    if (!hasGLContext()) return false;
    const void* context = currentGLContext();
    if (context != _context) {
        _frameBuffer = _depthStencil = _texture = 0;
        _width = _height = 0;
        _context = context;
    }
    if (_frameBuffer && width == _width && height == _height) return true;
    release();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The old buffer is already released here, so a refused size leaves no buffer at all. The told
    // flag is shared by all grid buffers, not kept for each.
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        static bool told = false;
        if (!told) log("Grid: cannot draw through a frame buffer of %d x %d pixels", width, height);
        told = true;
        return false;
    }
    // Asked after release on purpose: deleting the bound frame buffer makes GL bind 0, so this
    // cannot be a name that was just deleted.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    glGenTextures(1, &_texture);
    GL::bindTexture2D(_texture, true);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has level 0 alone. GL's default minifying filter wants mipmaps, and without them
    // the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenRenderbuffers(1, &_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Without depth and stencil the target still draws; only clipping inside it is lost.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("Grid: the frame buffer is incomplete (status 0x%x)", status);
        release();
        return false;
    }
    _width = width;
    _height = height;
    return true;
}

} // namespace tavik2d
