// The hand-written functions of the gl table (gl.functions names them): global state, buffers,
// textures, framebuffers, drawing and pixel reads whose bodies do more than convert arguments.
#include "manual/tavik2d/GLBindingSupport.h"
#include "bindings/gl/GeneratedFunctions.h"

#include "bridge/LuaVariant.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace glbinding;

// ---------------------------------------------------------------------------------------------
// Global state, clearing and fragment operations

int lua_gl_getSupportedExtensions(lua_State* L) {
    checkArguments(L, "", "#ferror in function 'glGetSupportedExtensions'.");
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    LuaVariantArray names;
    // Without an extension text (a core context, or no context) the list is empty.
    if (text)
        for (const std::string& name : splitExtensionNames(text))
            names.push_back(LuaVariant::fromString(name));
    pushLuaVariantArray(L, names);  // [-1] the names
    return 1;
}

// The error of a refused call first (once), then GL's own.
int lua_gl_getError(lua_State* L) {
    checkArguments(L, "", "#ferror in function 'glGetError'.");
    GLenum error = takeRefused();
    if (error == GL_NO_ERROR) error = glGetError();
    lua_pushnumber(L, static_cast<lua_Number>(error));
    return 1;
}

int lua_gl_clearDepthf(lua_State* L) {
    checkArguments(L, "f", "#ferror in function 'glClearDepthf'.");
    // The float form is the ES one; a desktop context without it takes the double form.
    if (glClearDepthf)
        glClearDepthf(toF(L, 1));
    else
        glClearDepth(toF(L, 1));
    return 0;
}

int lua_gl_depthRangef(lua_State* L) {
    checkArguments(L, "ff", "#ferror in function 'glDepthRangef'.");
    if (glDepthRangef)
        glDepthRangef(toF(L, 1), toF(L, 2));
    else
        glDepthRange(toF(L, 1), toF(L, 2));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Buffers

int lua_gl_createBuffer(lua_State* L) {
    checkArguments(L, "", "#ferror in function 'glGenBuffers'.");
    GLuint name = 0;
    glGenBuffers(1, &name);
    return pushMadeForScript(L, ScriptObject::Buffer, name);
}

// Uploads floats only: the byte size is four times n.
int lua_gl_bufferData(lua_State* L) {
    checkArguments(L, "uitu", "#ferror in function 'glBufferData'.");
    const GLenum target = toU(L, 1);
    if (!scriptMayChangeBound(ScriptObject::Buffer, target, "glBufferData")) return 0;
    const int64_t n = toCount(L, 2);
    auto data = readBuffer<AsFloat>(L, 3, n, 0, "glBufferData");
    if (!data) return 0;
    glBufferData(target, GLsizeiptr(4) * n, data.get(), toU(L, 4));
    return 0;
}

// The offset counts floats, like n.
int lua_gl_bufferSubData(lua_State* L) {
    checkArguments(L, "uiit", "#ferror in function 'glBufferSubData'.");
    const GLenum target = toU(L, 1);
    if (!scriptMayChangeBound(ScriptObject::Buffer, target, "glBufferSubData")) return 0;
    const GLint offset = toI(L, 2);
    const int64_t n = toCount(L, 3);
    auto data = readBuffer<AsFloat>(L, 4, n, 0, "glBufferSubData");
    if (!data) return 0;
    glBufferSubData(target, GLintptr(4) * offset, GLsizeiptr(4) * n, data.get());
    return 0;
}

int lua_gl_deleteBuffer(lua_State* L) {
    return deleteForScript(L, ScriptObject::Buffer, "glDeleteBuffers",
                           [](GLuint name) { glDeleteBuffers(1, &name); });
}

// ---------------------------------------------------------------------------------------------
// Textures

int lua_gl_createTexture(lua_State* L) {
    checkArguments(L, "", "#ferror in function 'glGenTextures'.");
    GLuint name = 0;
    glGenTextures(1, &name);
    return pushMadeForScript(L, ScriptObject::Texture, name);
}

// The pixel bytes come from the table, n of them; GL reads the whole image, so a shorter table
// is padded with zeros.
int lua_gl_texImage2D(lua_State* L) {
    checkArguments(L, "uiiiiiuuut", "#ferror in function 'glTexImage2D'.");
    if (!scriptMayChangeBound(ScriptObject::Texture, toU(L, 1), "glTexImage2D")) return 0;
    const GLint width = toI(L, 4), height = toI(L, 5);
    const GLenum format = toU(L, 7), type = toU(L, 8);
    auto pixels = readBuffer<AsByte>(L, 10, toCount(L, 9), imageBytes(width, height, format, type, true),
                                     "glTexImage2D");
    if (!pixels) return 0;
    glTexImage2D(toU(L, 1), toI(L, 2), toI(L, 3), width, height, toI(L, 6), format, type,
                 pixels.get());
    return 0;
}

// Scripts hand no pixels here: the image is n zero bytes (padded to the rectangle), and the
// result is those n bytes.
int lua_gl_texSubImage2D(lua_State* L) {
    checkArguments(L, "uiiiiiuuu", "#ferror in function 'glTexSubImage2D'.");
    if (!scriptMayChangeBound(ScriptObject::Texture, toU(L, 1), "glTexSubImage2D")) return 0;
    const GLint width = toI(L, 5), height = toI(L, 6);
    const GLenum format = toU(L, 7), type = toU(L, 8);
    const int64_t n = toCount(L, 9);
    auto pixels = zeroBytes(n, imageBytes(width, height, format, type, true), "glTexSubImage2D");
    if (!pixels) return 0;
    glTexSubImage2D(toU(L, 1), toI(L, 2), toI(L, 3), toI(L, 4), width, height, format, type,
                    pixels.get());
    pushArray(L, pixels.get(), n);  // [-1] the n bytes
    return 1;
}

int lua_gl_compressedTexImage2D(lua_State* L) {
    checkArguments(L, "uiuiiiiit", "#ferror in function 'glCompressedTexImage2D'.");
    if (!scriptMayChangeBound(ScriptObject::Texture, toU(L, 1), "glCompressedTexImage2D")) return 0;
    const GLint imageSize = toI(L, 7);
    auto data = readBuffer<AsByte>(L, 9, toCount(L, 8), imageSize, "glCompressedTexImage2D");
    if (!data) return 0;
    glCompressedTexImage2D(toU(L, 1), toI(L, 2), toU(L, 3), toI(L, 4), toI(L, 5), toI(L, 6),
                           imageSize, data.get());
    return 0;
}

int lua_gl_compressedTexSubImage2D(lua_State* L) {
    checkArguments(L, "uiiiiiuiit", "#ferror in function 'glCompressedTexSubImage2D'.");
    if (!scriptMayChangeBound(ScriptObject::Texture, toU(L, 1), "glCompressedTexSubImage2D")) return 0;
    const GLint imageSize = toI(L, 8);
    auto data = readBuffer<AsByte>(L, 10, toCount(L, 9), imageSize, "glCompressedTexSubImage2D");
    if (!data) return 0;
    glCompressedTexSubImage2D(toU(L, 1), toI(L, 2), toI(L, 3), toI(L, 4), toI(L, 5), toI(L, 6),
                              toU(L, 7), imageSize, data.get());
    return 0;
}

int lua_gl_copyTexImage2D(lua_State* L) {
    checkArguments(L, "uiuiiiii", "#ferror in function 'glCopyTexImage2D'.");
    if (!scriptMayChangeBound(ScriptObject::Texture, toU(L, 1), "glCopyTexImage2D")) return 0;
    glCopyTexImage2D(toU(L, 1), toI(L, 2), toU(L, 3), toI(L, 4), toI(L, 5), toI(L, 6), toI(L, 7), toI(L, 8));
    return 0;
}

int lua_gl_copyTexSubImage2D(lua_State* L) {
    checkArguments(L, "uiiiiiii", "#ferror in function 'glCopyTexSubImage2D'.");
    if (!scriptMayChangeBound(ScriptObject::Texture, toU(L, 1), "glCopyTexSubImage2D")) return 0;
    glCopyTexSubImage2D(toU(L, 1), toI(L, 2), toI(L, 3), toI(L, 4), toI(L, 5), toI(L, 6), toI(L, 7), toI(L, 8));
    return 0;
}

int lua_gl_framebufferTexture2D(lua_State* L) {
    checkArguments(L, "uuuui", "#ferror in function 'glFramebufferTexture2D'.");
    // The frame buffer changed and the texture attached to be drawn into are both the script's.
    if (!scriptMayChangeBound(ScriptObject::Framebuffer, toU(L, 1), "glFramebufferTexture2D") ||
        !scriptMayName(ScriptObject::Texture, toU(L, 4), "glFramebufferTexture2D"))
        return 0;
    glFramebufferTexture2D(toU(L, 1), toU(L, 2), toU(L, 3), toU(L, 4), toI(L, 5));
    return 0;
}

// The first value of the parameter (room for the four of a border colour).
int lua_gl_getTexParameter(lua_State* L) {
    checkArguments(L, "uu", "#ferror in function 'glGetTexParameterfv'.");
    GLfloat values[4] = {};
    glGetTexParameterfv(toU(L, 1), toU(L, 2), values);
    lua_pushnumber(L, values[0]);
    return 1;
}

int lua_gl_deleteTexture(lua_State* L) {
    return deleteForScript(L, ScriptObject::Texture, "glDeleteTextures",
                           [](GLuint name) { glDeleteTextures(1, &name); });
}

// ---------------------------------------------------------------------------------------------
// Framebuffers and renderbuffers

// The number argument only seeds the slot that GL overwrites.
int lua_gl_createFramebuffer(lua_State* L) {
    checkArguments(L, "u", "#ferror in function 'glGenFramebuffers'.");
    GLuint name = toU(L, 1);
    glGenFramebuffers(1, &name);
    return pushMadeForScript(L, ScriptObject::Framebuffer, name);
}

int lua_gl_deleteFramebuffer(lua_State* L) {
    return deleteForScript(L, ScriptObject::Framebuffer, "glDeleteFramebuffers",
                           [](GLuint name) { glDeleteFramebuffers(1, &name); });
}

int lua_gl_createRenderbuffer(lua_State* L) {
    checkArguments(L, "u", "#ferror in function 'glGenRenderbuffers'.");
    GLuint name = toU(L, 1);
    glGenRenderbuffers(1, &name);
    return pushMadeForScript(L, ScriptObject::Renderbuffer, name);
}

int lua_gl_deleteRenderbuffer(lua_State* L) {
    return deleteForScript(L, ScriptObject::Renderbuffer, "glDeleteRenderbuffers",
                           [](GLuint name) { glDeleteRenderbuffers(1, &name); });
}

// ---------------------------------------------------------------------------------------------
// Drawing and pixel reads

namespace {

// Whether an enabled vertex attribute array reads client memory. Scripts cannot set one
// (vertexAttribPointer needs a bound buffer), but the engine's own client-memory drawing leaves
// its pointers behind, into memory that is gone by the time a script draws.
bool clientArrayEnabled() {
    GLint count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    for (GLint i = 0; i < count; ++i) {
        GLint enabled = 0, buffer = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled) continue;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        if (!buffer) return true;
    }
    return false;
}

// Bytes of one component of an attribute array of the type; 4 for a type unknown here.
int64_t componentBytes(GLenum type) {
    switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT: return 2;
    case GL_DOUBLE: return 8;
    default: return 4;
    }
}

// The vertices the attribute arrays a draw reads hold, from their offsets into their buffers: the
// fewest over the enabled arrays that the current program takes (every enabled one without a
// program); -1 when it reads none, so that every vertex takes the current attribute values.
int64_t verticesHeld() {
    GLint count = 0, program = 0, arrayBuffer = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    std::vector<bool> taken(static_cast<size_t>(count > 0 ? count : 0), program == 0);
    if (program) {
        GLint active = 0, longest = 0;
        glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_ATTRIBUTES, &active);
        glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
        std::vector<GLchar> name(static_cast<size_t>(longest > 0 ? longest : 1) + 1);
        for (GLint i = 0; i < active; ++i) {
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(static_cast<GLuint>(program), static_cast<GLuint>(i), static_cast<GLsizei>(name.size()),
                              nullptr, &size, &type, name.data());
            const GLint location = glGetAttribLocation(static_cast<GLuint>(program), name.data());
            if (location >= 0 && location < count) taken[static_cast<size_t>(location)] = true;
        }
    }
    int64_t held = -1;
    for (GLint i = 0; i < count; ++i) {
        const GLuint index = static_cast<GLuint>(i);
        GLint enabled = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled || !taken[static_cast<size_t>(i)]) continue;
        GLint buffer = 0, components = 0, type = 0, stride = 0;
        void* pointer = nullptr;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        GLint bytes = 0;
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        const int64_t element = (components == GL_BGRA ? 4 : components) * componentBytes(static_cast<GLenum>(type));
        const int64_t step = stride > 0 ? stride : element;
        const int64_t offset = static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer));
        const int64_t fits = bytes < offset + element || step <= 0 ? 0 : (bytes - offset - element) / step + 1;
        held = held < 0 ? fits : std::min(held, fits);
    }
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    return held;
}

// Refuses a draw call before GL sees it: a log line naming the GL function, and
// GL_INVALID_OPERATION for getError, as a GL that checks its buffers gives.
void refuseDraw(const char* function, const char* what, int64_t asked, int64_t held) {
    tavik2d::log("gl: %s would read %s %lld where the bound buffers hold %lld; the call is not made", function, what,
                 static_cast<long long>(asked), static_cast<long long>(held));
    noteRefused(GL_INVALID_OPERATION);
}

// Whether vertices 0 to `end` - 1 can be read: all lie in the arrays' buffers, or, with no array
// read, `end` stays within what a count may reach beyond no data at all.
bool verticesFit(const char* function, int64_t end) {
    const int64_t held = verticesHeld();
    const int64_t most = held < 0 ? kMaxCountBeyondData : held;
    if (end <= most) return true;
    refuseDraw(function, "up to vertex", end, most);
    return false;
}

// The largest of count indices of the type at `indices`.
int64_t largestIndex(const void* indices, GLenum type, int64_t count) {
    int64_t largest = -1;
    for (int64_t i = 0; i < count; ++i) {
        int64_t index = 0;
        if (type == GL_UNSIGNED_BYTE) index = static_cast<const GLubyte*>(indices)[i];
        else if (type == GL_UNSIGNED_SHORT) index = static_cast<const GLushort*>(indices)[i];
        else index = static_cast<const GLuint*>(indices)[i];
        largest = std::max(largest, index);
    }
    return largest;
}

int64_t indexBytes(GLenum type) {
    return type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 4;
}

} // namespace

// Drawing with an enabled attribute array that reads client memory is not done (see above), nor
// drawing past the vertices the bound buffers hold.
int lua_gl_drawArrays(lua_State* L) {
    checkArguments(L, "uuu", "#ferror in function 'glDrawArrays'.");
    if (clientArrayEnabled()) return 0;
    const GLint first = static_cast<GLint>(toU(L, 2));
    const GLsizei count = static_cast<GLsizei>(toU(L, 3));
    // A negative first is refused here: the GL we run on takes it and draws count vertices from
    // no data (2^31 - 1 of them from -2^31 held the frame for good). A negative count is GL's to
    // refuse (an error, nothing drawn).
    if (first < 0) {
        tavik2d::log("gl: glDrawArrays from vertex %d; the call is not made", first);
        noteRefused(GL_INVALID_VALUE);
        return 0;
    }
    if (count > 0 && !verticesFit("glDrawArrays", int64_t(first) + count)) return 0;
    glDrawArrays(toU(L, 1), first, count);
    return 0;
}

namespace {

// Draws with indices read from the table; GL reads count of them, so a short table is padded
// with zeros. Client indices need the element array binding cleared for the call, or GL would
// take the buffer's address for an offset into the bound buffer.
template <class As>
void drawClientElements(lua_State* L, GLenum mode, GLsizei count, GLenum type, int64_t n) {
    // Beyond the indices given GL reads zeros: a count far past them is a wrong number.
    if (count > n + kMaxCountBeyondData) return refuseDraw("glDrawElements", "index", count, n);
    auto indices = readBuffer<As>(L, 5, n, count, "glDrawElements");
    if (!indices || !verticesFit("glDrawElements", largestIndex(indices.get(), type, count) + 1)) return;
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    if (bound) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(mode, count, type, indices.get());
    if (bound) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(bound));
}

} // namespace

// n 0: the indices come from the bound element array buffer; else from the table.
int lua_gl_drawElements(lua_State* L) {
    checkArguments(L, "uiuuT", "#ferror in function 'glDrawElements'.");
    const GLenum mode = toU(L, 1);
    const GLsizei count = toI(L, 2);
    const GLenum type = toU(L, 3);
    const int64_t n = toCount(L, 4);
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT) return 0;
    // GL's own count is a count of indices too: taken as it is, but never negative.
    if (!countAccepted("glDrawElements", count, count, 0)) return 0;
    if (n == 0) {
        // The indices come from the bound element array buffer; without one GL would read them
        // at address 0 of this process, so the call is not made.
        GLint elementBuffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        if (!elementBuffer || clientArrayEnabled()) return 0;
        // No more indices than the buffer holds, and none past the vertices.
        GLint bytes = 0;
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        if (int64_t(count) > bytes / indexBytes(type)) {
            refuseDraw("glDrawElements", "index", count, bytes / indexBytes(type));
            return 0;
        }
        std::vector<GLubyte> indices(static_cast<size_t>(count * indexBytes(type)));
        if (!indices.empty()) glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indices.size()), indices.data());
        if (!verticesFit("glDrawElements", largestIndex(indices.data(), type, count) + 1)) return 0;
        glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    // Indices to read need their table.
    tolua_Error err;
    if (!tolua_istable(L, 5, 0, &err)) tolua_error(L, "#ferror in function 'glDrawElements'.", &err);
    if (clientArrayEnabled()) return 0;
    if (type == GL_UNSIGNED_BYTE)
        drawClientElements<AsByte>(L, mode, count, type, n);
    else if (type == GL_UNSIGNED_SHORT)
        drawClientElements<AsUshort>(L, mode, count, type, n);
    else
        drawClientElements<AsUint>(L, mode, count, type, n);
    return 0;
}

// GL writes the whole rectangle; the buffer has room for it, and the result holds its first n
// bytes.
int lua_gl_readPixels(lua_State* L) {
    checkArguments(L, "iiiiuui", "#ferror in function 'glReadPixels'.");
    const GLint width = toI(L, 3), height = toI(L, 4);
    const GLenum format = toU(L, 5), type = toU(L, 6);
    const int64_t n = toCount(L, 7);
    auto pixels = zeroBytes(n, imageBytes(width, height, format, type, false), "glReadPixels");
    if (!pixels) return 0;
    glReadPixels(toI(L, 1), toI(L, 2), width, height, format, type, pixels.get());
    pushArray(L, pixels.get(), n);  // [-1] the n bytes
    return 1;
}
