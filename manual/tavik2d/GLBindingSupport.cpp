// Shared parts of the gl table bindings.
#include "manual/tavik2d/GLBindingSupport.h"

#include "engine/base/Log.h"
#include "engine/platform/GLContext.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace glbinding {

// Checks script arguments, sizes buffers for GL and keeps scripts away from the engine's GL
// objects, on behalf of the gl table bindings. Arguments have to be checked before a guard runs,
// because the guards read them by position without checking. pushMadeForScript records a new name
// in a set for the current context; the guards look names up there and deleteForScript takes them
// out again. A call refused by a guard leaves one pending error, which takeRefused hands over
// once. The sets and that error are static state without a lock, and the queries of GL state need
// a current context.
void checkArguments(lua_State* L, const char* kinds, const char* message) {
    tolua_Error err;
    int index = 1;
    for (const char* kind = kinds; *kind; ++kind, ++index) {
        bool ok = false;
        switch (*kind) {
        // These four kinds differ only in how the caller converts the number later, so one check
        // serves them.
        case 'u':
        case 'i':
        case 'f':
        case 'k':
            ok = tolua_isnumber(L, index, 0, &err);
            break;
        case 'F':
            ok = tolua_isnumber(L, index, 1, &err);
            break;
        case 'B':
            ok = tolua_isboolean(L, index, 0, &err);
            break;
        case 's':
            ok = tolua_isstring(L, index, 0, &err);
            break;
        case 't':
            ok = tolua_istable(L, index, 0, &err);
            break;
        case 'T':
            ok = tolua_istable(L, index, 1, &err);
            break;
        }
        if (!ok) tolua_error(L, message, &err);
    }
    // The index now stands one past the last kind: after "uf" it is 3, so a third argument raises
    // the message.
    if (!tolua_isnoobj(L, index, &err)) tolua_error(L, message, &err);
}

bool countAccepted(const char* function, int64_t n, int64_t given, int64_t atLeast) {
    if (n < 0) {
        tavik2d::log("gl: %s is given a count below 0 (or one that is no number); the call is not made", function);
        return false;
    }
    // The larger of the two sizes is the base, so a short table is no reason to refuse a count
    // that GL's own reads cover.
    const int64_t data = given > atLeast ? given : atLeast;
    // Neither side is negative here, so the subtraction cannot overflow. With 3 elements given and
    // 4 read by GL, a count of 1048580 is 1048576 past the data and passes; 1048581 is refused.
    if (n - data > kMaxCountBeyondData) {
        tavik2d::log("gl: %s is given a count of %lld for %lld elements; the call is not made", function,
                     static_cast<long long>(n), static_cast<long long>(data));
        return false;
    }
    return true;
}

std::unique_ptr<GLubyte[]> zeroBytes(int64_t n, int64_t atLeast, const char* function) {
    if (!countAccepted(function, n, 0, atLeast)) return nullptr;
    // Turns away the INT64_MAX that imageBytes returns for an oversized image. Together with the
    // count check it keeps the buffer at or below 67108864 + 1048576 bytes.
    if (atLeast > kMaxPaddedElements) return nullptr;
    const int64_t size = n > atLeast ? n : atLeast;
    if (static_cast<uint64_t>(size) > SIZE_MAX) return nullptr;
    // The trailing parentheses zero the bytes, and nothrow turns a failed allocation into null. A
    // size of 0 still gives a non-null pointer, so null keeps its meaning of "make no call".
    return std::unique_ptr<GLubyte[]>(new (std::nothrow) GLubyte[static_cast<size_t>(size)]());
}

namespace {

// Components per pixel of a format; 0 for a format unknown here.
int components(GLenum format) {
    switch (format) {
    case GL_ALPHA: case GL_LUMINANCE: case GL_RED: case GL_GREEN: case GL_BLUE:
    case GL_RED_INTEGER: case GL_DEPTH_COMPONENT: case GL_STENCIL_INDEX: case GL_DEPTH_STENCIL:
        return 1;
    case GL_LUMINANCE_ALPHA: case GL_RG: case GL_RG_INTEGER:
        return 2;
    case GL_RGB: case GL_BGR: case GL_RGB_INTEGER: case GL_BGR_INTEGER:
        return 3;
    case GL_RGBA: case GL_BGRA: case GL_RGBA_INTEGER: case GL_BGRA_INTEGER:
        return 4;
    default:
        return 0;
    }
}

// Bytes per pixel of a packed type (the whole pixel in one value); 0 for a type that is not
// packed.
int packedBytes(GLenum type) {
    // imageBytes asks this before it looks at the format, since a packed type fixes the pixel size
    // alone: GL_RGB with GL_UNSIGNED_SHORT_5_6_5 takes 2 bytes, not three components.
    switch (type) {
    case GL_UNSIGNED_BYTE_3_3_2: case GL_UNSIGNED_BYTE_2_3_3_REV:
        return 1;
    case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4: case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_5_5_5_1: case GL_UNSIGNED_SHORT_1_5_5_5_REV:
        return 2;
    case GL_UNSIGNED_INT_8_8_8_8: case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_10_10_10_2: case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_24_8: case GL_UNSIGNED_INT_10F_11F_11F_REV: case GL_UNSIGNED_INT_5_9_9_9_REV:
        return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
        return 8;
    default:
        return 0;
    }
}

// Bytes per component of a plain type; 0 for a type unknown here.
int componentBytes(GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE: case GL_BYTE:
        return 1;
    case GL_UNSIGNED_SHORT: case GL_SHORT: case GL_HALF_FLOAT:
        return 2;
    case GL_UNSIGNED_INT: case GL_INT: case GL_FLOAT:
        return 4;
    default:
        return 0;
    }
}

GLint pixelStore(GLenum name) {
    // Stays 0 when GL does not know the name and writes nothing, which imageBytes reads as "not
    // set".
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value > 0 ? value : 0;
}

} // namespace

int64_t imageBytes(GLint width, GLint height, GLenum format, GLenum type, bool unpack) {
    // An empty or negative size moves no pixels, so the skip settings add nothing either.
    if (width <= 0 || height <= 0) return 0;
    int64_t pixel = packedBytes(type);
    if (!pixel) {
        const int n = components(format), size = componentBytes(type);
        // One unknown factor is enough to make the product 0 and bring in the fallback below.
        pixel = n && size ? n * size : 0;
    }
    if (!pixel) pixel = 16;  // four 32-bit components: no pixel GL reads is larger
    const int64_t alignment = pixelStore(unpack ? GL_UNPACK_ALIGNMENT : GL_PACK_ALIGNMENT);
    const int64_t rowLength = pixelStore(unpack ? GL_UNPACK_ROW_LENGTH : GL_PACK_ROW_LENGTH);
    const int64_t skipRows = pixelStore(unpack ? GL_UNPACK_SKIP_ROWS : GL_PACK_SKIP_ROWS);
    const int64_t skipPixels = pixelStore(unpack ? GL_UNPACK_SKIP_PIXELS : GL_PACK_SKIP_PIXELS);
    // A row length set by the script replaces the width as the distance between rows, but not as
    // the number of pixels read from the last row.
    const int64_t pixelsPerRow = rowLength > 0 ? rowLength : width;
    int64_t stride = pixelsPerRow * pixel;
    // Rounds the row up to the alignment: 3 pixels of GL_RGB bytes are 9 bytes, which alignment 4
    // makes 12.
    if (alignment > 1) stride = (stride + alignment - 1) / alignment * alignment;
    // Full rows up to the last one, which GL reads only as far as its last pixel. No image of
    // 64-bit size is drawn: a larger one counts as the largest size, which no buffer takes.
    const int64_t rows = skipRows + height - 1, last = (skipPixels + width) * pixel;
    // Dividing avoids the overflow that multiplying first could cause, and the test of rows keeps
    // a single-row image from dividing by 0.
    if (rows > 0 && stride > (INT64_MAX - last) / rows) return INT64_MAX;
    // For 3 x 2 pixels of GL_RGB bytes at alignment 4 this is 1 * 12 + 9 = 21, not 24: the last
    // row has no padding.
    return rows * stride + last;
}

namespace {

// Has to match the number of ScriptObject enumerators, whose values index the array of sets.
constexpr size_t kScriptObjectKinds = 6;

// The context pointer is only compared, never followed, so it may outlive the context it came
// from.
struct ScriptObjects {
    const void* context = nullptr;
    std::unordered_set<GLuint> names[kScriptObjectKinds];
};

// The names of the current context; those of another mean nothing in it (and that one may be gone).
std::unordered_set<GLuint>& scriptNames(ScriptObject kind) {
    static ScriptObjects objects;
    const void* context = tavik2d::currentGLContext();
    if (context != objects.context) {
        // Starts over with empty sets, so names made earlier are not recognized even if their
        // context becomes current again.
        objects = ScriptObjects();
        objects.context = context;
    }
    return objects.names[static_cast<size_t>(kind)];
}

} // namespace

int pushMadeForScript(lua_State* L, ScriptObject kind, GLuint name) {
    // 0 stands for no object, so it is not recorded, but the script still receives it.
    if (name) scriptNames(kind).insert(name);
    lua_pushnumber(L, name);
    return 1;
}

namespace {

// Holds the error of the first refused call until takeRefused clears it; shared by the whole gl
// table.
GLenum refusedError = GL_NO_ERROR;

// The query of what is bound to a target, for the targets the engine binds its objects to; 0 for
// any other.
GLenum bindingOf(ScriptObject kind, GLenum target) {
    switch (kind) {
    case ScriptObject::Texture:
        if (target == GL_TEXTURE_2D) return GL_TEXTURE_BINDING_2D;
        // The six face targets have consecutive values, and an upload to a face changes the
        // texture bound to the cube map as a whole.
        if (target == GL_TEXTURE_CUBE_MAP ||
            (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z))
            return GL_TEXTURE_BINDING_CUBE_MAP;
        return 0;
    case ScriptObject::Buffer:
        switch (target) {
        case GL_ARRAY_BUFFER: return GL_ARRAY_BUFFER_BINDING;
        case GL_ELEMENT_ARRAY_BUFFER: return GL_ELEMENT_ARRAY_BUFFER_BINDING;
        case GL_PIXEL_PACK_BUFFER: return GL_PIXEL_PACK_BUFFER_BINDING;
        case GL_PIXEL_UNPACK_BUFFER: return GL_PIXEL_UNPACK_BUFFER_BINDING;
        default: return 0;
        }
    case ScriptObject::Framebuffer:
        // GL_FRAMEBUFFER names the draw binding when a call changes attachments, so both targets
        // share one query.
        if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) return GL_DRAW_FRAMEBUFFER_BINDING;
        if (target == GL_READ_FRAMEBUFFER) return GL_READ_FRAMEBUFFER_BINDING;
        return 0;
    case ScriptObject::Renderbuffer:
        return target == GL_RENDERBUFFER ? GL_RENDERBUFFER_BINDING : 0;
    // Programs and shaders are not bound to targets; guardProgramInUse covers the program in use.
    default:
        return 0;
    }
}

void refuse(const char* function, const char* what, GLuint name) {
    tavik2d::log("gl: %s refuses %s%u: the gl table did not make it, and what the engine made stays the engine's",
                 function, what, name);
    noteRefused(GL_INVALID_OPERATION);
}

} // namespace

void noteRefused(GLenum error) {
    // Later refusals are dropped while one waits, so a script sees the earliest cause.
    if (refusedError == GL_NO_ERROR) refusedError = error;
}

GLenum takeRefused() {
    const GLenum error = refusedError;
    refusedError = GL_NO_ERROR;
    return error;
}

bool scriptMayName(ScriptObject kind, GLuint name, const char* function) {
    if (!name || scriptNames(kind).count(name)) return true;
    refuse(function, "", name);
    return false;
}

bool scriptMayChangeBound(ScriptObject kind, GLenum target, const char* function) {
    const GLenum binding = bindingOf(kind, target);
    if (!binding) return true;
    GLint bound = 0;
    // Asks GL at the time of the call, because the engine changes bindings without telling this
    // code.
    glGetIntegerv(binding, &bound);
    if (!bound || scriptNames(kind).count(GLuint(bound))) return true;
    refuse(function, "to change what is bound there, ", GLuint(bound));
    return false;
}

bool guardBindBuffer(lua_State* L, const char* function) {
    return scriptMayName(ScriptObject::Buffer, toU(L, 2), function);
}

bool guardBindTexture(lua_State* L, const char* function) {
    return scriptMayName(ScriptObject::Texture, toU(L, 2), function);
}

bool guardBindFramebuffer(lua_State* L, const char* function) {
    return scriptMayName(ScriptObject::Framebuffer, toU(L, 2), function);
}

bool guardBindRenderbuffer(lua_State* L, const char* function) {
    return scriptMayName(ScriptObject::Renderbuffer, toU(L, 2), function);
}

bool guardProgram(lua_State* L, const char* function) {
    return scriptMayName(ScriptObject::Program, toU(L, 1), function);
}

bool guardShader(lua_State* L, const char* function) {
    return scriptMayName(ScriptObject::Shader, toU(L, 1), function);
}

bool guardProgramAndShader(lua_State* L, const char* function) {
    // The second check runs only when the first passes, so one call logs at most one refusal.
    return scriptMayName(ScriptObject::Program, toU(L, 1), function) &&
           scriptMayName(ScriptObject::Shader, toU(L, 2), function);
}

bool guardBoundTexture(lua_State* L, const char* function) {
    return scriptMayChangeBound(ScriptObject::Texture, toU(L, 1), function);
}

bool guardBoundRenderbuffer(lua_State* L, const char* function) {
    return scriptMayChangeBound(ScriptObject::Renderbuffer, toU(L, 1), function);
}

bool guardFramebufferRenderbuffer(lua_State* L, const char* function) {
    // Both ends count: the frame buffer that is changed and the render buffer that is attached,
    // which is the fourth argument.
    return scriptMayChangeBound(ScriptObject::Framebuffer, toU(L, 1), function) &&
           scriptMayName(ScriptObject::Renderbuffer, toU(L, 4), function);
}

// Takes no name from Lua, since uniform calls write to whichever program is current.
bool guardProgramInUse(lua_State*, const char* function) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (!program || scriptNames(ScriptObject::Program).count(GLuint(program))) return true;
    refuse(function, "to change the program in use, ", GLuint(program));
    return false;
}

int deleteForScript(lua_State* L, ScriptObject kind, const char* function, void (*erase)(GLuint name)) {
    checkArguments(L, "u", (std::string("#ferror in function '") + function + "'.").c_str());
    const GLuint name = toU(L, 1);
    if (!name) return 0;
    // The name is forgotten before GL frees it, because GL may give the same number to an engine
    // object later. A second delete of it is therefore refused.
    if (scriptNames(kind).erase(name)) {
        erase(name);
        return 0;
    }
    // Unlike a refused bind, this leaves no error for getError.
    tavik2d::log("gl: %s refuses %u: the gl table did not make it, and what the engine holds stays", function, name);
    return 0;
}

std::vector<std::string> splitExtensionNames(const char* text) {
    std::vector<std::string> names;
    const size_t length = text ? std::strlen(text) : 0;
    size_t start = 0;
    // Runs up to and including the terminator position so that the last name is stored too. A null
    // or empty text thus gives one empty name.
    for (size_t p = 0; p <= length;) {
        if (p == length || text[p] == ' ' || text[p] == ',') {
            names.emplace_back(text ? text + start : "", p - start);
            start = p + 1;
            // Steps over the character after the separator without testing it: "a,,b" gives "a"
            // and ",b". After a trailing separator this passes the end, so "a " gives only "a".
            p += 2;
        } else {
            ++p;
        }
    }
    return names;
}

} // namespace glbinding
