// The GL state the engine's drawing and pixel transfers rely on.
#include <GL/glew.h>

#include "engine/renderer/OwnGLState.h"

#include "engine/platform/GLContext.h"

#include <cstdio>
#include <cstring>

namespace tavik2d {

namespace {

// What the current context offers beyond GL 2.0 that the state here names: its version (major
// times ten plus minor) and whether it knows the extension that turns read rows upside down.
// Naming state a context does not know would leave an error for the script's getError.
struct ContextFacts {
    const void* context = nullptr;
    int version = 20;
    bool packInvert = false;
};

bool hasExtension(int version, const char* name) {
    if (version >= 30) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const char* each = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
            if (each && std::strcmp(each, name) == 0) return true;
        }
        return false;
    }
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t length = std::strlen(name);
    for (const char* at = all; at && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

const ContextFacts& facts() {
    static ContextFacts known;
    const void* context = currentGLContext();
    if (context != known.context) {
        known = ContextFacts();
        known.context = context;
        int major = 2, minor = 0;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2) known.version = major * 10 + minor;
        known.packInvert = hasExtension(known.version, "GL_MESA_pack_invert");
    }
    return known;
}

// ---------------------------------------------------------------------------------------------
// Pixel transfers

// The pixel-store values of each direction, the alignment at kAlignment; 0 for a slot the context
// lacks.
constexpr int kAlignment = 5;
const GLenum kUnpackValues[PixelTransfer::kValues] = {
    GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
    GL_UNPACK_ALIGNMENT, GL_UNPACK_SKIP_IMAGES, GL_UNPACK_IMAGE_HEIGHT, 0,
};
const GLenum kPackValues[PixelTransfer::kValues] = {
    GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS,
    GL_PACK_ALIGNMENT, GL_PACK_SKIP_IMAGES, GL_PACK_IMAGE_HEIGHT, GL_PACK_INVERT_MESA,
};

GLenum valueName(PixelTransfer::Direction direction, int i) {
    const GLenum name = direction == PixelTransfer::Direction::Unpack ? kUnpackValues[i] : kPackValues[i];
    return name == GL_PACK_INVERT_MESA && !facts().packInvert ? 0 : name;
}

GLenum bufferBinding(PixelTransfer::Direction direction) {
    if (facts().version < 21) return 0;
    return direction == PixelTransfer::Direction::Unpack ? GL_PIXEL_UNPACK_BUFFER_BINDING : GL_PIXEL_PACK_BUFFER_BINDING;
}

GLenum bufferTarget(PixelTransfer::Direction direction) {
    return direction == PixelTransfer::Direction::Unpack ? GL_PIXEL_UNPACK_BUFFER : GL_PIXEL_PACK_BUFFER;
}

} // namespace

PixelTransfer::PixelTransfer(Direction direction, int alignment) : _direction(direction) {
    for (int i = 0; i < kValues; ++i) {
        _found[i] = 0;
        const GLenum name = valueName(direction, i);
        if (!name) continue;
        glGetIntegerv(name, &_found[i]);
        const int wanted = i == kAlignment ? alignment : 0;
        if (_found[i] != wanted) glPixelStorei(name, wanted);
    }
    if (const GLenum binding = bufferBinding(direction)) {
        glGetIntegerv(binding, &_buffer);
        if (_buffer) glBindBuffer(bufferTarget(direction), 0);
    }
}

PixelTransfer::~PixelTransfer() {
    for (int i = 0; i < kValues; ++i)
        if (const GLenum name = valueName(_direction, i)) glPixelStorei(name, _found[i]);
    if (_buffer) glBindBuffer(bufferTarget(_direction), GLuint(_buffer));
}

ReadFrameBuffer::ReadFrameBuffer() : _split(facts().version >= 30) {
    glGetIntegerv(_split ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &_draw);
    if (!_split) return;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &_read);
    if (_read != _draw) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(_draw));
}

ReadFrameBuffer::ReadFrameBuffer(unsigned int frameBuffer) : _split(facts().version >= 30) {
    glGetIntegerv(_split ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &_draw);
    if (_split) glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &_read);
    glBindFramebuffer(_split ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER, frameBuffer);
}

ReadFrameBuffer::~ReadFrameBuffer() {
    if (_split) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(_read));
    else glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_draw));
}

} // namespace tavik2d
