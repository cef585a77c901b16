// What every binding of the gl table shares: argument kinds, conversions and buffers read from
// Lua tables.
#pragma once

#include <GL/glew.h>

#include "bridge/conversions/ConversionSupport.h"
#include "bridge/tolua/Tolua.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace glbinding {

// Argument kinds, one character each:
//   u  number -> unsigned 32-bit (enumerations, masks, names, most counts)
//   i  number -> signed 32-bit, truncated toward zero
//   f  number -> 32-bit float
//   k  number -> GL boolean from its low byte (0 is false)
//   B  boolean or nil -> GL boolean
//   s  string, number or nil -> text
//   t  table
//   T  table or absent
//   F  number or absent (the caller reads its default)
// Checks arguments 1 to strlen(kinds) in order, then that nothing follows; the first failure
// raises `message` (a "#ferror in function '...'." form) through tolua_error.
void checkArguments(lua_State* L, const char* kinds, const char* message);

inline GLuint toU(lua_State* L, int index) { return luaconv::toUint32(tolua_tonumber(L, index, 0)); }
inline GLint toI(lua_State* L, int index) { return luaconv::toInt32(tolua_tonumber(L, index, 0)); }
inline GLfloat toF(lua_State* L, int index) { return static_cast<GLfloat>(tolua_tonumber(L, index, 0)); }
inline GLboolean toK(lua_State* L, int index) { return luaconv::toByte(tolua_tonumber(L, index, 0)); }
inline GLboolean toB(lua_State* L, int index) { return tolua_toboolean(L, index, 0) ? GL_TRUE : GL_FALSE; }
// nil gives the empty text.
inline const char* toS(lua_State* L, int index) {
    const char* text = tolua_tostring(L, index, "");
    return text ? text : "";
}

// Element conversions of table buffers.
struct AsFloat { using Type = GLfloat; static Type from(double n) { return static_cast<GLfloat>(n); } };
struct AsByte { using Type = GLubyte; static Type from(double n) { return luaconv::toByte(n); } };
struct AsUshort { using Type = GLushort; static Type from(double n) { return luaconv::toUint16From32(n); } };
struct AsUint { using Type = GLuint; static Type from(double n) { return luaconv::toUint32(n); } };
struct AsInt { using Type = GLint; static Type from(double n) { return luaconv::toInt32(n); } };

// The most elements a binding pads a buffer to for what GL will read or write beyond the
// script's count; a call that needs more is not made.
constexpr int64_t kMaxPaddedElements = int64_t(1) << 26;
// How far a script's count may reach past the elements it gives (its table's, or what GL reads
// anyway): absent elements read as 0, but a count far beyond the data is a wrong number, and
// nothing is allocated or read for it.
constexpr int64_t kMaxCountBeyondData = int64_t(1) << 20;

// A script's count of elements (of a table it gives, or of a result it asks for): true when it can
// be taken; false, with a log line naming the GL function, when it is negative or reaches more
// than kMaxCountBeyondData past both `given` (the elements the script gave) and `atLeast` (what GL
// reads). The binding then returns without a GL call.
bool countAccepted(const char* function, int64_t n, int64_t given, int64_t atLeast);

// A count argument: the number truncated toward zero, so that a negative one stays negative
// (NaN and numbers beyond 64 bits give INT64_MIN, which no count accepts).
inline int64_t toCount(lua_State* L, int index) { return luaconv::toInt64(tolua_tonumber(L, index, 0)); }

// A zero-filled buffer of max(n, atLeast) elements whose elements 1 to n come from the table at
// `table` (absent or non-numeric elements read as 0). Null when the count is refused (see
// countAccepted), when atLeast exceeds kMaxPaddedElements, or when it cannot be allocated; then
// the binding returns without a GL call. GL receives the buffer, so it never reads past it even
// when the script's n is short.
template <class As>
std::unique_ptr<typename As::Type[]> readBuffer(lua_State* L, int table, int64_t n, int64_t atLeast,
                                                const char* function) {
    using T = typename As::Type;
    if (!countAccepted(function, n, static_cast<int64_t>(lua_objlen(L, table)), atLeast)) return nullptr;
    if (atLeast > kMaxPaddedElements) return nullptr;
    const int64_t size = n > atLeast ? n : atLeast;
    if (static_cast<uint64_t>(size) > SIZE_MAX / sizeof(T)) return nullptr;
    std::unique_ptr<T[]> buffer(new (std::nothrow) T[static_cast<size_t>(size)]());
    if (!buffer) return nullptr;
    for (int64_t k = 1; k <= n; ++k)
        buffer[static_cast<size_t>(k - 1)] =
            As::from(tolua_tofieldnumber(L, table, static_cast<int>(k), 0));
    return buffer;
}

// A zero-filled buffer of max(n, atLeast) bytes (same limits as readBuffer; the script gives no
// elements).
std::unique_ptr<GLubyte[]> zeroBytes(int64_t n, int64_t atLeast, const char* function);

// The bytes GL moves between client memory and an image of width x height pixels of the format
// and type, under the current pixel-store settings (unpack: GL_UNPACK_*, else GL_PACK_*). An
// unknown format or type counts the largest pixel GL knows, so the estimate never falls short.
int64_t imageBytes(GLint width, GLint height, GLenum format, GLenum type, bool unpack);

// Pushes a new table whose keys 1 to n hold the elements as numbers.
template <class T>
void pushArray(lua_State* L, const T* values, int64_t n) {
    lua_createtable(L, n > 0 && n < INT32_MAX ? static_cast<int>(n) : 0, 0);  // [-1] array
    for (int64_t k = 0; k < n; ++k) {
        lua_pushnumber(L, static_cast<lua_Number>(values[k]));
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
}

// The GL objects the gl table made for scripts, per kind, in the current context. Its deletes,
// binds, uploads, attaches and links reach only these: any other name may be one the engine holds
// (the renderer's index buffers, textures, programs, frame buffers), and the engine would go on
// using a name GL no longer knows, or an object whose contents a script replaced.
enum class ScriptObject { Buffer, Texture, Framebuffer, Renderbuffer, Program, Shader };
// Notes the name GL made for a script and pushes it; returns 1.
int pushMadeForScript(lua_State* L, ScriptObject kind, GLuint name);
// The body of a delete binding (one name argument, checked with the message of `function`): the
// name goes to `erase` when the gl table made it for a script, and is forgotten; any other is
// refused with a log line naming the GL function (0, which GL ignores anyway, quietly). Returns 0.
int deleteForScript(lua_State* L, ScriptObject kind, const char* function, void (*erase)(GLuint name));

// A call refused before GL saw it: the error getError gives first (the first refused since the last
// getError), as a GL that checked the call itself would.
void noteRefused(GLenum error);
// The refused call's error, once; GL_NO_ERROR when none waits.
GLenum takeRefused();

// Whether a script may name `name` to bind, fill, attach or link: 0 (no object, which GL judges
// itself) or one the gl table made. Any other is refused: a log line naming the GL function, and
// GL_INVALID_OPERATION for getError.
bool scriptMayName(ScriptObject kind, GLuint name, const char* function);
// The same for the object of the kind bound to `target` (a texture target of the active unit, a
// buffer, frame buffer or render buffer target): a call that changes what is bound there is
// refused when the engine's object is. Targets the engine never binds pass.
bool scriptMayChangeBound(ScriptObject kind, GLenum target, const char* function);

// Guards of the generated rows (gl.functions guard=): called after the argument check with the
// GL function's name; false refuses the call.
bool guardBindBuffer(lua_State* L, const char* function);        // (target, buffer)
bool guardBindTexture(lua_State* L, const char* function);       // (target, texture)
bool guardBindFramebuffer(lua_State* L, const char* function);   // (target, framebuffer)
bool guardBindRenderbuffer(lua_State* L, const char* function);  // (target, renderbuffer)
bool guardProgram(lua_State* L, const char* function);           // (program, ...)
bool guardShader(lua_State* L, const char* function);            // (shader, ...)
bool guardProgramAndShader(lua_State* L, const char* function);  // (program, shader)
bool guardBoundTexture(lua_State* L, const char* function);      // (target, ...)
bool guardBoundRenderbuffer(lua_State* L, const char* function); // (target, ...)
// (target, attachment, renderbuffer target, renderbuffer)
bool guardFramebufferRenderbuffer(lua_State* L, const char* function);
// A uniform written into the program in use: refused when that is one of the engine's (the
// engine sets some uniforms once, and remembers what it sent).
bool guardProgramInUse(lua_State* L, const char* function);

// The extension names of a GL extension text, split as the gl table returns them: a name ends
// at a space, a comma or the end; the character right after a separator always starts or joins
// the next name (so two separators in a row give a name starting with the second).
std::vector<std::string> splitExtensionNames(const char* text);

} // namespace glbinding
