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
    // The context the facts were read in; a different current context makes facts() read them
    // again.
    const void* context = nullptr;
    // The lowest version counted on, kept when the version string is absent or cannot be parsed.
    int version = 20;
    bool packInvert = false;
};

bool hasExtension(int version, const char* name) {
    // From 3.0 on, names are asked for one at a time, because core profiles no longer give out the
    // single string and report an error for it.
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
    // Accepts whole words alone, since one extension's name can begin another's. A search for
    // GL_EXT_texture that meets GL_EXT_texture3D sees '3' after the match and goes on. A null
    // string ends the loop at once.
    for (const char* at = all; at && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

const ContextFacts& facts() {
    static ContextFacts known;
    const void* context = currentGLContext();
    // Asking GL on each use would be slow, so the answers are kept for the last context seen.
    // Before there has been a context both pointers are null, and the defaults go out without a GL
    // call.
    if (context != known.context) {
        known = ContextFacts();
        known.context = context;
        int major = 2, minor = 0;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // Both numbers must be read for the version to count: "4.6.0" gives 46, while a string
        // that starts with letters gives nothing and leaves 20.
        if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2) known.version = major * 10 + minor;
        // Comes after the version, which decides how hasExtension may ask.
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

// Gives the GL name of slot i, or 0 when this context has no such value. The constructor and
// destructor of PixelTransfer both skip on 0, so GL is not asked about a name it would refuse.
GLenum valueName(PixelTransfer::Direction direction, int i) {
    const GLenum name = direction == PixelTransfer::Direction::Unpack ? kUnpackValues[i] : kPackValues[i];
    return name == GL_PACK_INVERT_MESA && !facts().packInvert ? 0 : name;
}

GLenum bufferBinding(PixelTransfer::Direction direction) {
    // Pixel buffer objects are part of GL from 2.1; before that there is no binding to ask for or
    // clear.
    if (facts().version < 21) return 0;
    return direction == PixelTransfer::Direction::Unpack ? GL_PIXEL_UNPACK_BUFFER_BINDING : GL_PIXEL_PACK_BUFFER_BINDING;
}

GLenum bufferTarget(PixelTransfer::Direction direction) {
    return direction == PixelTransfer::Direction::Unpack ? GL_PIXEL_UNPACK_BUFFER : GL_PIXEL_PACK_BUFFER;
}

} // namespace

// Sets up plain transfers for as long as the object lives: no swapping, skipping or special row
// length, and rows padded to the given alignment. Five RGB pixels of three bytes make 15 bytes,
// which take 16 with an alignment of 4 and 15 with 1. What was set before is kept in _found and
// _buffer.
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
        // While a pixel buffer is bound, GL takes the pointer of a transfer as an offset into that
        // buffer, so it has to be unbound for memory of the program's own.
        if (_buffer) glBindBuffer(bufferTarget(direction), 0);
    }
}

// Puts back what the constructor found. The names are worked out again from facts(), so the same
// context must be current as at construction.
PixelTransfer::~PixelTransfer() {
    for (int i = 0; i < kValues; ++i)
        if (const GLenum name = valueName(_direction, i)) glPixelStorei(name, _found[i]);
    if (_buffer) glBindBuffer(bufferTarget(_direction), GLuint(_buffer));
}

// Makes pixel reads come from the frame buffer being drawn to. From 3.0 on, reading and drawing
// have separate bindings that may differ; before that one binding serves both and there is nothing
// to change.
ReadFrameBuffer::ReadFrameBuffer() : _split(facts().version >= 30) {
    glGetIntegerv(_split ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &_draw);
    if (!_split) return;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &_read);
    if (_read != _draw) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(_draw));
}

ReadFrameBuffer::ReadFrameBuffer(unsigned int frameBuffer) : _split(facts().version >= 30) {
    glGetIntegerv(_split ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &_draw);
    if (_split) glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &_read);
    // With separate bindings, drawing goes on where it was. With the single one, drawing moves to
    // frameBuffer too until the destructor rebinds _draw.
    glBindFramebuffer(_split ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER, frameBuffer);
}

ReadFrameBuffer::~ReadFrameBuffer() {
    // With separate bindings only the read side was changed, so the draw binding is left as it now
    // stands.
    if (_split) glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(_read));
    else glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_draw));
}

// ---------------------------------------------------------------------------------------------
// Drawing state

namespace {

// A switch for glEnable and glDisable. Rows whose version is above the context's are passed over
// in both read and write, as GL would answer them with an error.
struct Capability {
    GLenum name;
    int version;  // the GL version that has it
    bool on;      // in the renderer's own state
};

// A row's position here is its index in a snapshot's _enabled, so the constructor, read and write
// all walk the list in the same order. A new row needs kCapabilities raised with it. The two that
// are on, dithering and multisampling, are also on in a fresh GL context.
const Capability kCapabilityList[] = {
    {GL_BLEND, 20, false},
    {GL_CULL_FACE, 20, false},
    {GL_DEPTH_TEST, 20, false},
    {GL_DITHER, 20, true},
    {GL_POLYGON_OFFSET_FILL, 20, false},
    {GL_POLYGON_OFFSET_LINE, 20, false},
    {GL_POLYGON_OFFSET_POINT, 20, false},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, 20, false},
    {GL_SAMPLE_ALPHA_TO_ONE, 20, false},
    {GL_SAMPLE_COVERAGE, 20, false},
    {GL_SCISSOR_TEST, 20, false},
    {GL_STENCIL_TEST, 20, false},
    {GL_COLOR_LOGIC_OP, 20, false},  // on, it takes the place of blending
    {GL_LINE_SMOOTH, 20, false},
    {GL_POLYGON_SMOOTH, 20, false},
    {GL_MULTISAMPLE, 20, true},
    {GL_VERTEX_PROGRAM_POINT_SIZE, 20, false},
    {0x3000, 20, false},  // the clip distances (user clip planes): six in every context,
    {0x3001, 20, false},
    {0x3002, 20, false},
    {0x3003, 20, false},
    {0x3004, 20, false},
    {0x3005, 20, false},
    {0x3006, 30, false},  // eight from 3.0
    {0x3007, 30, false},
    {GL_FRAMEBUFFER_SRGB, 30, false},
    {GL_RASTERIZER_DISCARD, 30, false},  // on, nothing is drawn or cleared
    {GL_PRIMITIVE_RESTART, 31, false},
    {GL_DEPTH_CLAMP, 32, false},
    {GL_TEXTURE_CUBE_MAP_SEAMLESS, 32, false},
    {GL_SAMPLE_MASK, 32, false},
    {GL_SAMPLE_SHADING, 40, false},
    {GL_PRIMITIVE_RESTART_FIXED_INDEX, 43, false},  // on, index 65535 of a quad run ends a strip
};
static_assert(sizeof kCapabilityList / sizeof kCapabilityList[0] == GLStateSnapshot::kCapabilities,
              "every capability has its slot");

void setCapability(GLenum name, bool on) {
    if (on) glEnable(name);
    else glDisable(name);
}

// Reads the seven stencil values of one face. The pointers in out must stand in the order of the
// parameters, as they are matched by index.
void readStencil(GLenum func, GLenum ref, GLenum valueMask, GLenum writeMask, GLenum fail, GLenum depthFail,
                 GLenum depthPass, int* out[7]) {
    const GLenum names[7] = {func, ref, valueMask, writeMask, fail, depthFail, depthPass};
    for (int i = 0; i < 7; ++i) glGetIntegerv(names[i], out[i]);
}

} // namespace

// Starts as the renderer's own drawing state and asks the context nothing. The values listed are
// those of a fresh GL context, so writing such a snapshot undoes whatever blending, stencil or
// culling a script has set.
GLStateSnapshot::GLStateSnapshot()
    : _blendEquation{GL_FUNC_ADD, GL_FUNC_ADD},
      _blendFunc{GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
      _depthFunc(GL_LESS),
      _stencilFunc{GL_ALWAYS, GL_ALWAYS},
      _stencilFail{GL_KEEP, GL_KEEP},
      _stencilDepthFail{GL_KEEP, GL_KEEP},
      _stencilDepthPass{GL_KEEP, GL_KEEP},
      _cullFace(GL_BACK),
      _frontFace(GL_CCW),
      _activeTexture(GL_TEXTURE0) {
    for (int i = 0; i < kCapabilities; ++i) _enabled[i] = kCapabilityList[i].on;
    for (auto& attribute : _attributes) {
        // 0, 0, 0, 1 is what GL itself gives an attribute that has no array and no value set.
        attribute[0] = attribute[1] = attribute[2] = 0;
        attribute[3] = 1;
    }
}

// Takes the state of the current context, starting from the defaults, so that a switch the context
// lacks keeps its value from the list. Of the textures only the active unit is noted, not what is
// bound to the units.
GLStateSnapshot GLStateSnapshot::read() {
    GLStateSnapshot s;
    // Marks the frame buffers, viewport and scissor box as read from a context, which write
    // requires before it sets them.
    s._known = true;
    const int version = facts().version;
    for (int i = 0; i < kCapabilities; ++i)
        if (kCapabilityList[i].version <= version) s._enabled[i] = glIsEnabled(kCapabilityList[i].name) == GL_TRUE;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s._blendEquation[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s._blendEquation[1]);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s._blendFunc[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &s._blendFunc[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s._blendFunc[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s._blendFunc[3]);
    glGetFloatv(GL_BLEND_COLOR, s._blendColor);
    // GL hands these out as GLboolean, so they pass through a local array before they reach the
    // snapshot's own fields.
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i) s._colorMask[i] = mask[i];
    glGetIntegerv(GL_DEPTH_FUNC, &s._depthFunc);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    s._depthMask = depthMask == GL_TRUE;
    glGetFloatv(GL_DEPTH_RANGE, s._depthRange);
    // Index 0 of each stencil pair is the front face and index 1 the back, the order in which
    // write goes through its faces.
    int* front[7] = {&s._stencilFunc[0], &s._stencilRef[0], &s._stencilValueMask[0], &s._stencilWriteMask[0],
                     &s._stencilFail[0], &s._stencilDepthFail[0], &s._stencilDepthPass[0]};
    readStencil(GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_WRITEMASK, GL_STENCIL_FAIL,
                GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS, front);
    int* back[7] = {&s._stencilFunc[1], &s._stencilRef[1], &s._stencilValueMask[1], &s._stencilWriteMask[1],
                    &s._stencilFail[1], &s._stencilDepthFail[1], &s._stencilDepthPass[1]};
    readStencil(GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_WRITEMASK,
                GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS, back);
    glGetIntegerv(GL_CULL_FACE_MODE, &s._cullFace);
    glGetIntegerv(GL_FRONT_FACE, &s._frontFace);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s._polygonOffset[0]);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s._polygonOffset[1]);
    glGetFloatv(GL_LINE_WIDTH, &s._lineWidth);
    glGetFloatv(GL_SAMPLE_COVERAGE_VALUE, &s._coverage);
    GLboolean invert = GL_FALSE;
    glGetBooleanv(GL_SAMPLE_COVERAGE_INVERT, &invert);
    s._coverageInvert = invert == GL_TRUE;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s._activeTexture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s._program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s._arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s._elementBuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &s._renderbuffer);
    // Slot i stands for attribute i + 1. Attribute 0 is left out because compatibility contexts
    // keep no current value for it and report an error when asked.
    for (int i = 0; i < kAttributes; ++i)
        glGetVertexAttribfv(GLuint(i + 1), GL_CURRENT_VERTEX_ATTRIB, s._attributes[i]);
    if (version >= 30) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s._drawFrameBuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s._readFrameBuffer);
    } else {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s._drawFrameBuffer);
        // One binding serves both uses here, so both fields get it and neither is left at a
        // default.
        s._readFrameBuffer = s._drawFrameBuffer;
    }
    glGetIntegerv(GL_VIEWPORT, s._viewport);
    glGetIntegerv(GL_SCISSOR_BOX, s._scissorBox);
    return s;
}

// Sets the drawing state of this snapshot in the current context. With target it also goes back to
// the recorded frame buffers, viewport and scissor box; without it the caller's target stays as it
// is.
void GLStateSnapshot::write(bool target) const {
    const int version = facts().version;
    for (int i = 0; i < kCapabilities; ++i)
        if (kCapabilityList[i].version <= version) setCapability(kCapabilityList[i].name, _enabled[i]);
    glBlendEquationSeparate(GLenum(_blendEquation[0]), GLenum(_blendEquation[1]));
    glBlendFuncSeparate(GLenum(_blendFunc[0]), GLenum(_blendFunc[1]), GLenum(_blendFunc[2]), GLenum(_blendFunc[3]));
    glBlendColor(_blendColor[0], _blendColor[1], _blendColor[2], _blendColor[3]);
    glColorMask(_colorMask[0], _colorMask[1], _colorMask[2], _colorMask[3]);
    glDepthFunc(GLenum(_depthFunc));
    glDepthMask(_depthMask ? GL_TRUE : GL_FALSE);
    glDepthRange(_depthRange[0], _depthRange[1]);
    const GLenum faces[2] = {GL_FRONT, GL_BACK};
    for (int f = 0; f < 2; ++f) {
        // Function, reference and mask share one call, though read fetches them separately. The
        // face-by-face calls are needed because the two sides may differ.
        glStencilFuncSeparate(faces[f], GLenum(_stencilFunc[f]), _stencilRef[f], GLuint(_stencilValueMask[f]));
        glStencilOpSeparate(faces[f], GLenum(_stencilFail[f]), GLenum(_stencilDepthFail[f]),
                            GLenum(_stencilDepthPass[f]));
        glStencilMaskSeparate(faces[f], GLuint(_stencilWriteMask[f]));
    }
    glCullFace(GLenum(_cullFace));
    glFrontFace(GLenum(_frontFace));
    glPolygonOffset(_polygonOffset[0], _polygonOffset[1]);
    glLineWidth(_lineWidth);
    glSampleCoverage(_coverage, _coverageInvert ? GL_TRUE : GL_FALSE);
    glActiveTexture(GLenum(_activeTexture));
    // Names deleted meanwhile (the engine's, let go of) are not taken up again: binding one would
    // make a new object of that name.
    glUseProgram(_program && glIsProgram(GLuint(_program)) ? GLuint(_program) : 0);
    glBindBuffer(GL_ARRAY_BUFFER, _arrayBuffer && glIsBuffer(GLuint(_arrayBuffer)) ? GLuint(_arrayBuffer) : 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,
                 _elementBuffer && glIsBuffer(GLuint(_elementBuffer)) ? GLuint(_elementBuffer) : 0);
    glBindRenderbuffer(GL_RENDERBUFFER,
                       _renderbuffer && glIsRenderbuffer(GLuint(_renderbuffer)) ? GLuint(_renderbuffer) : 0);
    // The same shift as in read: slot 0 goes to attribute 1.
    for (int i = 0; i < kAttributes; ++i) glVertexAttrib4fv(GLuint(i + 1), _attributes[i]);
    // Without _known the target fields come from no context, and using them would move drawing
    // away from the current frame buffer.
    if (!target || !_known) return;
    // A frame buffer deleted since the reading turns into 0, the window's own, as GL may refuse a
    // deleted name or make a new object of it.
    const auto live = [](int name) { return name && glIsFramebuffer(GLuint(name)) ? GLuint(name) : 0u; };
    if (version >= 30) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, live(_drawFrameBuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, live(_readFrameBuffer));
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, live(_drawFrameBuffer));
    }
    // Viewport and scissor box belong to the context, not to a frame buffer, so binding the old
    // target does not bring them back.
    glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
    glScissor(_scissorBox[0], _scissorBox[1], _scissorBox[2], _scissorBox[3]);
}

} // namespace tavik2d
