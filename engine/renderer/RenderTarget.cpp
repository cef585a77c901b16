// Off-screen targets: frame-buffer objects of their context, their colour and depth-stencil buffers.
#include <GL/glew.h>

#include "engine/renderer/RenderTarget.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/OwnGLState.h"
#include "engine/renderer/Texture2D.h"

#include <new>

namespace tavik2d {

// Returns null when memory runs out, so the caller has to check.
RenderTarget* RenderTarget::create() {
    auto* target = new (std::nothrow) RenderTarget();
    if (target) target->autorelease();
    return target;
}

RenderTarget::~RenderTarget() {
    // GL names are numbers valid only in their own context. Deleting them while another context is
    // current could destroy unrelated objects that carry the same numbers, so they are then simply
    // dropped.
    if (_context && _context == currentGLContext()) releaseNames();
    safeRelease(_texture);
}

// Requires the context the names were made in to be current. A colour texture that came from a
// Texture2D is only forgotten, because that object owns its name. Zeroing the names and the size
// makes the next prepare build everything again.
void RenderTarget::releaseNames() {
    if (_frameBuffer) glDeleteFramebuffers(1, &_frameBuffer);
    if (_depthStencil) glDeleteRenderbuffers(1, &_depthStencil);
    if (_colorTexture && _ownsColor) {
        GL::deleteTexture(_colorTexture);
        glDeleteTextures(1, &_colorTexture);
    }
    _frameBuffer = _depthStencil = _colorTexture = 0;
    _ownsColor = false;
    _width = _height = 0;
}

// True means only that a context is current and recorded as this target's. After a change of
// context the names are already 0, so callers have to test _frameBuffer afterwards.
bool RenderTarget::sameContext() {
    if (!hasGLContext()) return false;
    const void* context = currentGLContext();
    if (context != _context) {
        // Names of another context mean nothing here (that context may be gone).
        _frameBuffer = _depthStencil = _colorTexture = 0;
        _ownsColor = false;
        _width = _height = 0;
        _context = context;
    }
    return true;
}

// Drops the old frame buffer now but builds the new one in the next prepare, so it may be called
// without a current context. A null texture returns the target to prepare(width, height), which
// refuses to work while a texture is set.
void RenderTarget::setTexture(Texture2D* texture, bool depthStencil) {
    if (texture == _texture && depthStencil == _wantsDepthStencil) return;
    if (_context && _context == currentGLContext()) releaseNames();
    else _frameBuffer = _depthStencil = _colorTexture = 0, _width = _height = 0;
    setRetained(_texture, texture);
    _wantsDepthStencil = depthStencil;
}

// On failure the names made so far stay in the members, and both prepare methods call releaseNames
// to free them. The size is stored only on success.
bool RenderTarget::attach(unsigned int texture, int width, int height, bool depthStencil, const char* what) {
    GLint previous = 0;
    // Remembered so the caller's frame buffer is bound again on success and failure alike.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLenum status = GL_FRAMEBUFFER_COMPLETE;
    if (depthStencil) {
        glGenRenderbuffers(1, &_depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        // One packed buffer, 24 bits of depth and 8 of stencil, serves both attachment points.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            // Without depth and stencil the target still draws; only clipping inside it is lost.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            glDeleteRenderbuffers(1, &_depthStencil);
            _depthStencil = 0;
        }
    }
    // Asked again because the attachments may have changed: after the fallback this judges the
    // colour texture alone, and without depthStencil it is the first check.
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (what) log("%s: GL cannot draw into a target of %d x %d pixels (status 0x%x)", what, width, height, status);
        return false;
    }
    _width = width;
    _height = height;
    return true;
}

bool RenderTarget::prepare() {
    if (!_texture || !sameContext()) return false;
    if (_frameBuffer) return true;
    unsigned int name = 0;
    if (!_texture->prepareForDrawing(&name) || !name) return false;
    // Stored as not owned before attach runs, so the cleanup after a failure leaves the
    // Texture2D's name alone.
    _colorTexture = name;
    _ownsColor = false;
    if (!attach(name, _texture->getPixelsWide(), _texture->getPixelsHigh(), _wantsDepthStencil, nullptr)) {
        releaseNames();
        return false;
    }
    return true;
}

bool RenderTarget::prepare(int width, int height) {
    if (_texture || !sameContext()) return false;
    // Asking for the same size each frame costs no new GL objects; any other size rebuilds them
    // all.
    if (_frameBuffer && width == _width && height == _height) return true;
    releaseNames();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The old names are already gone here, so a refused size leaves the target without a frame
    // buffer. With a limit of 4096, a width of 4096 passes and 4097 does not. The told flag is
    // shared by all targets, so this message appears once per run.
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        static bool told = false;
        if (!told) log("Grid: cannot draw through a frame buffer of %d x %d pixels", width, height);
        told = true;
        return false;
    }
    glGenTextures(1, &_colorTexture);
    _ownsColor = true;
    GL::bindTexture2D(_colorTexture, true);
    {
        // No pixels: with a script's pixel buffer bound, null would be an offset into it.
        const PixelTransfer transfer(PixelTransfer::Direction::Unpack);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    // GL's default minifying filter expects mipmaps, and this texture has only level 0; without a
    // plain filter it would be incomplete and could not be sampled. Clamping keeps linear
    // filtering at an edge from mixing in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!attach(_colorTexture, width, height, true, "Grid")) {
        releaseNames();
        return false;
    }
    return true;
}

// out must have room for width x height x 4 bytes: 20000 for a target of 100 x 50.
bool RenderTarget::readPixels(unsigned char* out) {
    if (!sameContext() || !_frameBuffer || !out) return false;
    // Both objects have to live until glReadPixels has run. With a pixel pack buffer bound, GL
    // would take out as an offset into that buffer rather than an address.
    const ReadFrameBuffer source(_frameBuffer);
    const PixelTransfer transfer(PixelTransfer::Direction::Pack);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return true;
}

} // namespace tavik2d
