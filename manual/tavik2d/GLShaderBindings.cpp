// The hand-written functions of the gl table (gl.functions names them): shaders, programs, active
// variables, uniform arrays and vertex attributes whose bodies do more than convert arguments.
#include "manual/tavik2d/GLBindingSupport.h"
#include "bindings/gl/GeneratedFunctions.h"

#include "engine/renderer/GLStateCache.h"

#include <cstring>
#include <string>

using namespace glbinding;

namespace {

// A zero-filled text buffer of at least one byte for a length that GL reported.
std::unique_ptr<GLchar[]> textBuffer(GLint length) {
    const size_t size = length > 0 ? static_cast<size_t>(length) : 1;
    return std::unique_ptr<GLchar[]>(new (std::nothrow) GLchar[size]());
}

// Pushes the text of a buffer of `size` bytes, which GL may have filled to its last byte.
void pushText(lua_State* L, GLchar* text, GLint size) {
    text[size > 0 ? size - 1 : 0] = '\0';
    lua_pushstring(L, text);
}

using ObjectQuery = void (*)(GLuint, GLenum, GLint*);
using TextQuery = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);

// Queries the text's length, then the text; pushes it (the empty string when GL has none).
int pushObjectText(lua_State* L, GLuint object, ObjectQuery queryLength, GLenum lengthName,
                   TextQuery queryText) {
    GLint length = 0;
    queryLength(object, lengthName, &length);
    auto text = textBuffer(length);
    if (!text) return 0;
    if (length > 0) queryText(object, length, nullptr, text.get());
    pushText(L, text.get(), length);
    return 1;
}

void getShaderiv(GLuint shader, GLenum name, GLint* value) { glGetShaderiv(shader, name, value); }
void getProgramiv(GLuint program, GLenum name, GLint* value) { glGetProgramiv(program, name, value); }
void getShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* text) {
    glGetShaderInfoLog(shader, size, length, text);
}
void getShaderSource(GLuint shader, GLsizei size, GLsizei* length, GLchar* text) {
    glGetShaderSource(shader, size, length, text);
}
void getProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* text) {
    glGetProgramInfoLog(program, size, length, text);
}

using ActiveQuery = void (*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*);

void getActiveAttrib(GLuint program, GLuint index, GLsizei size, GLsizei* length, GLint* count,
                     GLenum* type, GLchar* name) {
    glGetActiveAttrib(program, index, size, length, count, type, name);
}
void getActiveUniform(GLuint program, GLuint index, GLsizei size, GLsizei* length, GLint* count,
                      GLenum* type, GLchar* name) {
    glGetActiveUniform(program, index, size, length, count, type, name);
}

// Pushes size, type and name of an active variable; size -1 and type 4294967295 (and the empty
// name) when GL reports none at the index.
int pushActiveVariable(lua_State* L, GLuint program, GLuint index, GLenum maxLengthName,
                       ActiveQuery query) {
    GLint maxLength = 0;
    glGetProgramiv(program, maxLengthName, &maxLength);
    auto name = textBuffer(maxLength);
    if (!name) return 0;
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    query(program, index, maxLength, nullptr, &size, &type, name.get());
    lua_pushnumber(L, size);
    lua_pushnumber(L, type);
    pushText(L, name.get(), maxLength);
    return 3;
}

// The type of the active uniform that owns a location (an array owns one per element);
// GL_NONE when no active uniform does.
GLenum uniformTypeAt(GLuint program, GLint location) {
    if (location < 0) return GL_NONE;
    GLint count = 0, maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    auto name = textBuffer(maxLength);
    if (!name) return GL_NONE;
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = GL_NONE;
        glGetActiveUniform(program, static_cast<GLuint>(i), maxLength, nullptr, &size, &type, name.get());
        name[maxLength > 0 ? maxLength - 1 : 0] = '\0';
        if (glGetUniformLocation(program, name.get()) == location) return type;
        // Array elements: "a[0]" reports the array; its other elements have locations of their own.
        std::string base(name.get());
        if (size <= 1 || base.size() < 3 || base.compare(base.size() - 3, 3, "[0]") != 0) continue;
        base.resize(base.size() - 3);
        for (GLint k = 1; k < size; ++k) {
            const std::string element = base + "[" + std::to_string(k) + "]";
            if (glGetUniformLocation(program, element.c_str()) == location) return type;
        }
    }
    return GL_NONE;
}

// Components of the uniform types that _getUniform reads, and whether they are integers.
int uniformComponents(GLenum type, bool* integer) {
    *integer = false;
    switch (type) {
    case GL_INT: *integer = true; return 1;
    case GL_INT_VEC2: *integer = true; return 2;
    case GL_INT_VEC3: *integer = true; return 3;
    case GL_INT_VEC4: *integer = true; return 4;
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shaders

int lua_gl_createShader(lua_State* L) {
    checkArguments(L, "u", "#ferror in function 'glCreateShader'.");
    return pushMadeForScript(L, ScriptObject::Shader, glCreateShader(toU(L, 1)));
}

int lua_gl_deleteShader(lua_State* L) {
    return deleteForScript(L, ScriptObject::Shader, "glDeleteShader",
                           [](GLuint shader) { glDeleteShader(shader); });
}

int lua_gl_shaderSource(lua_State* L) {
    checkArguments(L, "is", "#ferror in function 'glShaderSource'.");
    if (!guardShader(L, "glShaderSource")) return 0;
    const GLchar* source = toS(L, 2);
    glShaderSource(static_cast<GLuint>(toI(L, 1)), 1, &source, nullptr);
    return 0;
}

// One integer (room for the few parameters that answer with more).
int lua_gl_getShaderParameter(lua_State* L) {
    checkArguments(L, "uu", "#ferror in function 'glGetShaderiv'.");
    GLint values[4] = {};
    glGetShaderiv(toU(L, 1), toU(L, 2), values);
    lua_pushnumber(L, values[0]);
    return 1;
}

int lua_gl_getShaderInfoLog(lua_State* L) {
    checkArguments(L, "u", "#ferror in function 'glGetShaderInfoLog'.");
    return pushObjectText(L, toU(L, 1), getShaderiv, GL_INFO_LOG_LENGTH, getShaderInfoLog);
}

int lua_gl_getShaderSource(lua_State* L) {
    checkArguments(L, "u", "#ferror in function 'glGetShaderSource'.");
    return pushObjectText(L, toU(L, 1), getShaderiv, GL_SHADER_SOURCE_LENGTH, getShaderSource);
}

int lua_gl_releaseShaderCompiler(lua_State* L) {
    checkArguments(L, "", "#ferror in function 'glReleaseShaderCompiler'.");
    // Only a hint; a context without the ES entry point has nothing to release.
    if (glReleaseShaderCompiler) glReleaseShaderCompiler();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Programs

int lua_gl_createProgram(lua_State* L) {
    checkArguments(L, "", "#ferror in function 'glCreateProgram'.");
    return pushMadeForScript(L, ScriptObject::Program, glCreateProgram());
}

int lua_gl_deleteProgram(lua_State* L) {
    return deleteForScript(L, ScriptObject::Program, "glDeleteProgram",
                           [](GLuint program) { glDeleteProgram(program); });
}

// Always as many entries as GL counts attached shaders; slots GL leaves unfilled hold 0.
int lua_gl_getAttachedShaders(lua_State* L) {
    checkArguments(L, "u", "#ferror in function 'glGetAttachedShaders'.");
    const GLuint program = toU(L, 1);
    GLint n = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &n);
    if (n < 0) n = 0;
    std::unique_ptr<GLuint[]> shaders(new (std::nothrow) GLuint[n > 0 ? n : 1]());
    if (!shaders) return 0;
    GLsizei count = 0;
    if (n > 0) glGetAttachedShaders(program, n, &count, shaders.get());
    pushArray(L, shaders.get(), n);  // [-1] the names
    return 1;
}

int lua_gl_getProgramParameter(lua_State* L) {
    checkArguments(L, "uu", "#ferror in function 'glGetProgramiv'.");
    GLint values[4] = {};
    glGetProgramiv(toU(L, 1), toU(L, 2), values);
    lua_pushnumber(L, values[0]);
    return 1;
}

int lua_gl_getProgramInfoLog(lua_State* L) {
    checkArguments(L, "u", "#ferror in function 'glGetProgramInfoLog'.");
    return pushObjectText(L, toU(L, 1), getProgramiv, GL_INFO_LOG_LENGTH, getProgramInfoLog);
}

// ---------------------------------------------------------------------------------------------
// Active variables and locations

int lua_gl_getActiveAttrib(lua_State* L) {
    checkArguments(L, "uu", "#ferror in function 'glGetActiveAttrib'.");
    return pushActiveVariable(L, toU(L, 1), toU(L, 2), GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, getActiveAttrib);
}

int lua_gl_getActiveUniform(lua_State* L) {
    checkArguments(L, "uu", "#ferror in function 'glGetActiveUniform'.");
    return pushActiveVariable(L, toU(L, 1), toU(L, 2), GL_ACTIVE_UNIFORM_MAX_LENGTH, getActiveUniform);
}

// The components of the uniform at a location, by the type of the active uniform owning it.
int lua_gl_getUniform(lua_State* L) {
    checkArguments(L, "uu", "#ferror in function 'glGetUniformfv'.");
    const GLuint program = toU(L, 1);
    const GLint location = static_cast<GLint>(toU(L, 2));
    bool integer = false;
    const int components = uniformComponents(uniformTypeAt(program, location), &integer);
    // No argument is to blame, so the message names none.
    if (!components) tolua_error(L, "error in function 'glGetUniformfv'.", nullptr);
    if (integer) {
        GLint values[16] = {};
        glGetUniformiv(program, location, values);
        pushArray(L, values, components);
    } else {
        GLfloat values[16] = {};
        glGetUniformfv(program, location, values);
        pushArray(L, values, components);
    }
    return 1;  // [-1] the components
}

// ---------------------------------------------------------------------------------------------
// Uniforms

namespace {

// (location, count, n, values): GL reads count vectors of `width` values, so the buffer holds
// at least that many.
template <class As, class Upload>
int uniformVector(lua_State* L, int width, const char* function, const char* message, Upload upload) {
    checkArguments(L, "iiit", message);
    if (!guardProgramInUse(L, function)) return 0;
    const GLint count = toI(L, 2);
    auto values = readBuffer<As>(L, 4, toCount(L, 3), count > 0 ? int64_t(count) * width : 0, function);
    if (!values) return 0;
    upload(toI(L, 1), count, values.get());
    return 0;
}

// (location, transpose, n, values): one matrix of width x width.
template <class Upload>
int uniformMatrix(lua_State* L, const char* kinds, int width, const char* function, const char* message,
                  Upload upload) {
    checkArguments(L, kinds, message);
    if (!guardProgramInUse(L, function)) return 0;
    const GLboolean transpose = kinds[1] == 'B' ? toB(L, 2) : toK(L, 2);
    auto values = readBuffer<AsFloat>(L, 4, toCount(L, 3), width * width, function);
    if (!values) return 0;
    upload(toI(L, 1), 1, transpose, values.get());
    return 0;
}

} // namespace

int lua_gl_uniform1fv(lua_State* L) {
    return uniformVector<AsFloat>(L, 1, "glUniform1fv", "#ferror in function 'glUniform1fv'.",
                                  [](GLint l, GLsizei c, const GLfloat* v) { glUniform1fv(l, c, v); });
}

int lua_gl_uniform2fv(lua_State* L) {
    return uniformVector<AsFloat>(L, 2, "glUniform2fv", "#ferror in function 'glUniform2fv'.",
                                  [](GLint l, GLsizei c, const GLfloat* v) { glUniform2fv(l, c, v); });
}

int lua_gl_uniform3fv(lua_State* L) {
    return uniformVector<AsFloat>(L, 3, "glUniform3fv", "#ferror in function 'glUniform3fv'.",
                                  [](GLint l, GLsizei c, const GLfloat* v) { glUniform3fv(l, c, v); });
}

int lua_gl_uniform4fv(lua_State* L) {
    return uniformVector<AsFloat>(L, 4, "glUniform4fv", "#ferror in function 'glUniform4fv'.",
                                  [](GLint l, GLsizei c, const GLfloat* v) { glUniform4fv(l, c, v); });
}

int lua_gl_uniform1iv(lua_State* L) {
    return uniformVector<AsInt>(L, 1, "glUniform1iv", "#ferror in function 'glUniform1iv'.",
                                [](GLint l, GLsizei c, const GLint* v) { glUniform1iv(l, c, v); });
}

int lua_gl_uniform2iv(lua_State* L) {
    return uniformVector<AsInt>(L, 2, "glUniform2iv", "#ferror in function 'glUniform2iv'.",
                                [](GLint l, GLsizei c, const GLint* v) { glUniform2iv(l, c, v); });
}

int lua_gl_uniform3iv(lua_State* L) {
    return uniformVector<AsInt>(L, 3, "glUniform3iv", "#ferror in function 'glUniform3iv'.",
                                [](GLint l, GLsizei c, const GLint* v) { glUniform3iv(l, c, v); });
}

int lua_gl_uniform4iv(lua_State* L) {
    return uniformVector<AsInt>(L, 4, "glUniform4iv", "#ferror in function 'glUniform4iv'.",
                                [](GLint l, GLsizei c, const GLint* v) { glUniform4iv(l, c, v); });
}

int lua_gl_uniformMatrix2fv(lua_State* L) {
    return uniformMatrix(L, "ikit", 2, "glUniformMatrix2fv", "#ferror in function 'glUniformMatrix2fv'.",
                         [](GLint l, GLsizei c, GLboolean t, const GLfloat* v) { glUniformMatrix2fv(l, c, t, v); });
}

int lua_gl_uniformMatrix3fv(lua_State* L) {
    return uniformMatrix(L, "ikit", 3, "glUniformMatrix3fv", "#ferror in function 'glUniformMatrix3fv'.",
                         [](GLint l, GLsizei c, GLboolean t, const GLfloat* v) { glUniformMatrix3fv(l, c, t, v); });
}

int lua_gl_uniformMatrix4fv(lua_State* L) {
    return uniformMatrix(L, "iBit", 4, "glUniformMatrix4fv", "#ferror in function 'glUniformMatrix4fv'.",
                         [](GLint l, GLsizei c, GLboolean t, const GLfloat* v) { glUniformMatrix4fv(l, c, t, v); });
}

// ---------------------------------------------------------------------------------------------
// Vertex attributes

namespace {

// (index, n, values): GL reads `width` values.
template <class Upload>
int vertexAttribVector(lua_State* L, int width, const char* function, const char* message, Upload upload) {
    checkArguments(L, "iit", message);
    auto values = readBuffer<AsFloat>(L, 3, toCount(L, 2), width, function);
    if (!values) return 0;
    upload(static_cast<GLuint>(toI(L, 1)), values.get());
    return 0;
}

} // namespace

int lua_gl_vertexAttrib1fv(lua_State* L) {
    return vertexAttribVector(L, 1, "glVertexAttrib1fv", "#ferror in function 'glVertexAttrib1fv'.",
                              [](GLuint i, const GLfloat* v) { glVertexAttrib1fv(i, v); });
}

int lua_gl_vertexAttrib2fv(lua_State* L) {
    return vertexAttribVector(L, 2, "glVertexAttrib2fv", "#ferror in function 'glVertexAttrib2fv'.",
                              [](GLuint i, const GLfloat* v) { glVertexAttrib2fv(i, v); });
}

int lua_gl_vertexAttrib3fv(lua_State* L) {
    return vertexAttribVector(L, 3, "glVertexAttrib3fv", "#ferror in function 'glVertexAttrib3fv'.",
                              [](GLuint i, const GLfloat* v) { glVertexAttrib3fv(i, v); });
}

int lua_gl_vertexAttrib4fv(lua_State* L) {
    return vertexAttribVector(L, 4, "glVertexAttrib4fv", "#ferror in function 'glVertexAttrib4fv'.",
                              [](GLuint i, const GLfloat* v) { glVertexAttrib4fv(i, v); });
}

// The offset is a byte offset into the bound array buffer. Without a bound buffer GL would take
// it for an address in this process and read there when drawing, so the call is not made.
int lua_gl_vertexAttribPointer(lua_State* L) {
    checkArguments(L, "uiuBii", "#ferror in function 'glVertexAttribPointer'.");
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    if (!arrayBuffer) return 0;
    const intptr_t offset = toI(L, 6);
    glVertexAttribPointer(toU(L, 1), toI(L, 2), toU(L, 3), toB(L, 4), toI(L, 5),
                          reinterpret_cast<const void*>(offset));
    return 0;
}

int lua_gl_glEnableVertexAttribs(lua_State* L) {
    checkArguments(L, "i", "#ferror in function 'glEnableVertexAttribs'.");
    tavik2d::GL::enableVertexAttribs(static_cast<uint32_t>(toI(L, 1)));
    return 0;
}
