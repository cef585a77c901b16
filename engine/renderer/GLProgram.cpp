// Shader programs: compiling and linking when a GL context exists, uniform values kept either way.
#include <GL/glew.h>

#include "engine/renderer/GLProgram.h"

#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLStateCache.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace tavik2d {

// Turns a pair of shader sources into a linked GL program and remembers the uniform values sent to
// it, so a repeated value costs no GL call. Sources are stored first; compiling and linking wait
// until a context is current, which may be at creation or as late as the first use. A link reads
// the active attributes and uniforms back into maps, and the lookups and setters work from those.
// The recorded values, the names and the linked flag belong to one context and one link, so a
// relink or a change of context discards them together.
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

// The TV_ prefix carries meaning: parseUniforms files a uniform under the built-ins by these three
// characters alone. The same strings are spelled out again in kBuiltins, so a renamed uniform has
// to change in both places.
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "TV_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "TV_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "TV_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_TIME = "TV_Time";
const char* const GLProgram::UNIFORM_NAME_SIN_TIME = "TV_SinTime";
const char* const GLProgram::UNIFORM_NAME_COS_TIME = "TV_CosTime";
const char* const GLProgram::UNIFORM_NAME_RANDOM01 = "TV_Random01";
// The digit is the texture unit: updateUniforms points TV_Texture0 at unit 0, TV_Texture1 at unit
// 1, and so on.
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "TV_Texture0";
const char* const GLProgram::UNIFORM_NAME_SAMPLER1 = "TV_Texture1";
const char* const GLProgram::UNIFORM_NAME_SAMPLER2 = "TV_Texture2";
const char* const GLProgram::UNIFORM_NAME_SAMPLER3 = "TV_Texture3";

namespace {

// Built-in uniforms: name and GLSL type, declared for a source that uses one without declaring it.
struct Builtin {
    const char* name;
    const char* type;
};
// The order matters. The entries set at draw time come first and line up with BuiltinIndex; the
// samplers follow, since updateUniforms sets them after a link and not at each draw.
const Builtin kBuiltins[] = {
    {"TV_PMatrix", "mat4"},        {"TV_MVMatrix", "mat4"},       {"TV_MVPMatrix", "mat4"},
    {"TV_Time", "vec4"},           {"TV_SinTime", "vec4"},        {"TV_CosTime", "vec4"},
    {"TV_Random01", "vec4"},       {"TV_Texture0", "sampler2D"}, {"TV_Texture1", "sampler2D"},
    {"TV_Texture2", "sampler2D"},  {"TV_Texture3", "sampler2D"},
};
// The first seven are what setUniformsForBuiltins sets, in this order.
constexpr size_t kPerDrawBuiltins = 7;
// Positions in both kBuiltins and _builtinLocations. A new per-draw uniform goes in before the
// samplers, at the same place here and in the table, with kPerDrawBuiltins and the location array
// raised by one.
enum BuiltinIndex { kPMatrix, kMVMatrix, kMVPMatrix, kTime, kSinTime, kCosTime, kRandom01 };

// The position in the array is the attribute location that link() binds: a_position gets 0,
// a_color 1, up to a_blendIndex at 5. Reordering the entries moves the locations of the linked
// programs.
const char* const kAttributeSlots[] = {
    GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::ATTRIBUTE_NAME_COLOR,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::ATTRIBUTE_NAME_NORMAL,
    GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT, GLProgram::ATTRIBUTE_NAME_BLEND_INDEX,
};

// The source's words and marks, without comments and preprocessor lines.
std::vector<std::string> tokensOf(const std::string& source) {
    // "uniform vec4 a[2];" gives uniform, vec4, a, [, 2, ] and ;. A number such as 1.0 falls into
    // three tokens, which does no harm to a search for declarations.
    std::vector<std::string> tokens;
    const size_t n = source.size();
    // True until the line yields its first token. Blanks and comments leave it set, so an indented
    // '#' still starts a directive, while a '#' after other text becomes an ordinary token.
    bool lineStart = true;
    for (size_t i = 0; i < n;) {
        const char c = source[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < n && source[i + 1] == '/') {
            while (i < n && source[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '#' && lineStart) {
            // A directive runs to its line's end, continued lines included.
            while (i < n && source[i] != '\n') i += source[i] == '\\' && i + 1 < n ? 2 : 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_')) ++i;
            tokens.emplace_back(source, start, i - start);
            lineStart = false;
        } else {
            tokens.emplace_back(1, c);
            lineStart = false;
            ++i;
        }
    }
    return tokens;
}

// Whether a uniform declaration ("uniform [precision] type a[, b[2], ...];") names it; a line
// that merely mentions the word uniform beside the name does not.
bool declaresUniform(const std::vector<std::string>& tokens, const char* name) {
    // Index of the current statement's first token. Braces end a statement as semicolons do, so a
    // declaration that follows a function body starts afresh.
    size_t statement = 0;
    // Runs one step past the last token so that a final statement without a semicolon is examined
    // too.
    for (size_t i = 0; i <= tokens.size(); ++i) {
        if (i < tokens.size() && tokens[i] != ";" && tokens[i] != "{" && tokens[i] != "}") continue;
        // [statement, i) is one statement.
        size_t at = statement;
        bool isUniform = false;
        // Qualifiers are accepted in either order, "uniform highp vec4 x" or "highp uniform vec4
        // x". The loop stops with at on the type.
        while (at < i && (tokens[at] == "uniform" || tokens[at] == "lowp" || tokens[at] == "mediump" ||
                          tokens[at] == "highp")) {
            isUniform = isUniform || tokens[at] == "uniform";
            ++at;
        }
        if (isUniform && at < i) {
            // After the type: the first name, then one after each comma outside brackets.
            int depth = 0;
            // Set at the start and after a top-level comma, cleared by the first word that
            // follows. In "uniform vec4 a[2], b;" the tokens a and b are compared with the name,
            // while the 2 inside the brackets is not.
            bool expectName = true;
            for (size_t k = at + 1; k < i; ++k) {
                const std::string& token = tokens[k];
                if (token == "[" || token == "(") ++depth;
                else if (token == "]" || token == ")") --depth;
                else if (token == "," && depth == 0) expectName = true;
                else if (expectName) {
                    if (token == name) return true;
                    expectName = false;
                }
            }
        }
        statement = i + 1;
    }
    return false;
}

// The source as GL receives it: version line, precision qualifiers defined away, defines,
// missing built-in declarations, then the source (its own version and precision lines removed).
std::string composeSource(const std::string& source, const std::string& defines) {
    // Used when the source names no version of its own. A later #version line replaces it, and the
    // result is written out first because GLSL wants the directive ahead of everything but
    // comments and blanks.
    std::string version = "#version 120";
    std::string body;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        const std::string trimmed = start == std::string::npos ? "" : line.substr(start);
        if (trimmed.compare(0, 8, "#version") == 0) {
            version = trimmed;
            // An empty line takes the place of the removed one, so the lines below keep their
            // position in the body and compile messages stay easy to match to the source.
            body += "\n";
        } else if (trimmed.compare(0, 10, "precision ") == 0) {
            body += "\n";
        } else {
            body += line + "\n";
        }
    }
    std::string out = version + "\n#define lowp\n#define mediump\n#define highp\n";
    std::istringstream entries(defines);
    std::string define;
    // Entries are separated by semicolons and trimmed; blank ones are skipped, so a trailing
    // semicolon is fine. "A=1; B" becomes "#define A 1" and "#define B". Only the first equals
    // sign is replaced, so "F=x==y" defines F as x==y.
    while (std::getline(entries, define, ';')) {
        const size_t first = define.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) continue;
        define = define.substr(first, define.find_last_not_of(" \t\r\n") - first + 1);
        const size_t equals = define.find('=');
        out += "#define " + (equals == std::string::npos ? define
                                                         : define.substr(0, equals) + " " + define.substr(equals + 1)) + "\n";
    }
    const std::vector<std::string> tokens = tokensOf(source);
    // The name search covers the raw text, so a mention inside a comment also adds a declaration.
    // A uniform that no code reads is not active after the link, and parseUniforms does not see
    // it. The declaration check uses the tokens instead, because a commented-out declaration must
    // not count.
    for (const Builtin& builtin : kBuiltins)
        if (source.find(builtin.name) != std::string::npos && !declaresUniform(tokens, builtin.name))
            out += std::string("uniform ") + builtin.type + " " + builtin.name + ";\n";
    out += "#line 1\n" + body;
    return out;
}

// Returns a compiled shader the caller must delete, or 0 after deleting the failed one itself. The
// log is filled on success too, as drivers may put warnings there; it stays untouched if GL cannot
// create the shader object.
GLuint compileShader(GLenum type, const std::string& source, std::string* logText) {
    GLuint shader = glCreateShader(type);
    if (!shader) return 0;
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating null. Going through c_str() below cuts the text at that
    // null, so the stored log has no stray zero character at its end.
    std::string info(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, &info[0]);
    *logText = info.c_str();
    if (status != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A deterministic sequence for TV_Random01: tests and replays see the same values.
float nextRandom01() {
    // One sequence shared by the programs, so the values a program gets depend on how many draws
    // asked before it. Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    static uint32_t state = 0x2545F491u;
    state = state * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, as many as a float holds exactly. The largest result is 16777215 /
    // 16777216, so the value lies in [0, 1) and does not round up to 1.
    return float(state >> 8) / float(1u << 24);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation and sources

GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    return createWithByteArrays(vShaderByteArray, fShaderByteArray, "");
}

// Null comes back when a source is empty or, with a context, when a shader does not compile. A
// failed link does not give null: the log tells of it, and updateUniforms then finds no sampler
// and sends nothing.
GLProgram* GLProgram::createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines) {
    auto* program = new GLProgram();
    if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray, compileTimeDefines)) {
        // Deleting directly is right here because autorelease has not been called yet. The
        // destructor also frees a shader that compiled while its partner failed.
        delete program;
        return nullptr;
    }
    if (hasGLContext()) {
        program->link();
        program->updateUniforms();
    }
    program->autorelease();
    return program;
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return createWithFilenames(vShaderFilename, fShaderFilename, "");
}

// Follows the same path as the byte-array form, with unreadable or empty files as one more reason
// for null.
GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines) {
    auto* program = new GLProgram();
    if (!program->initWithFilenames(vShaderFilename, fShaderFilename, compileTimeDefines)) {
        delete program;
        return nullptr;
    }
    if (hasGLContext()) {
        program->link();
        program->updateUniforms();
    }
    program->autorelease();
    return program;
}

GLProgram::GLProgram() = default;

// Works without a current context as well: deleteGLObjects then skips the GL calls and just drops
// the names.
GLProgram::~GLProgram() { deleteGLObjects(); }

bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray) {
    return initWithByteArrays(vShaderByteArray, fShaderByteArray, "");
}

// Without a context, true means no more than that both sources have text; compile errors then come
// out at the later link. With one, the shaders are compiled here, but linking is left to the
// caller or to use().
bool GLProgram::initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                   const std::string& compileTimeDefines) {
    if (!takeSources(vShaderByteArray, fShaderByteArray, compileTimeDefines)) return false;
    if (!hasGLContext()) {
        // Said once: a headless run makes every program this way.
        static bool told = false;
        if (!told) log("GLProgram: no GL context; shaders are kept and compiled when one exists");
        told = true;
        return true;
    }
    return compileShaders();
}

// Compiles nothing even when a context is current. The flag is set after takeSources because that
// call clears it.
bool GLProgram::initWithByteArraysWhenUsed(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines) {
    if (!takeSources(vShaderByteArray, fShaderByteArray, compileTimeDefines)) return false;
    _waitingForUse = true;
    return true;
}

// Without a context the flag stays set, so a later call can try again. It is cleared before link()
// so that the lookups made by updateUniforms meet a program that no longer waits.
void GLProgram::linkNow() {
    if (!hasGLContext()) return;
    _waitingForUse = false;
    if (link()) updateUniforms();
}

// Puts the program back to an unlinked state before storing the new text, so a refused source
// leaves the old program gone as well. Attribute bindings set through bindAttribLocation survive;
// reset() is what drops them.
bool GLProgram::takeSources(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeDefines) {
    _waitingForUse = false;
    deleteGLObjects();
    _userUniforms.clear();
    _builtinUniforms.clear();
    // Run after _builtinUniforms is emptied, which turns the cached locations into -1. Otherwise a
    // draw before the next link would use locations of the old program.
    findBuiltinLocations();
    _vertexAttribs.clear();
    _uniformValues.clear();
    // A null pointer is stored as an empty string and so is refused by the check below.
    _vertexSource = vShaderByteArray ? vShaderByteArray : "";
    _fragmentSource = fShaderByteArray ? fShaderByteArray : "";
    _defines = compileTimeDefines;
    _vertexShaderLog.clear();
    _fragmentShaderLog.clear();
    _programLog.clear();
    if (_vertexSource.empty() || _fragmentSource.empty()) {
        log("GLProgram: a shader source is empty");
        return false;
    }
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return initWithFilenames(vShaderFilename, fShaderFilename, "");
}

// An empty file counts as unreadable. Since the files are read before takeSources runs, a failure
// here leaves the program's present sources and GL objects as they were.
bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                  const std::string& compileTimeDefines) {
    FileUtils* files = FileUtils::getInstance();
    const std::string vertex = files->getStringFromFile(files->fullPathForFilename(vShaderFilename));
    const std::string fragment = files->getStringFromFile(files->fullPathForFilename(fShaderFilename));
    if (vertex.empty() || fragment.empty()) {
        log("GLProgram: cannot read the shader files \"%s\" and \"%s\"", vShaderFilename.c_str(),
            fShaderFilename.c_str());
        return false;
    }
    return initWithByteArrays(vertex.c_str(), fragment.c_str(), compileTimeDefines);
}

// Compiles whichever shader has no name yet. Both are tried even if the first fails, so one run
// reports the errors of both, and a shader that compiled is kept for the next attempt.
bool GLProgram::compileShaders() {
    if (_context != currentGLContext()) {
        // Names made in another context cannot be used in this one.
        forgetGLObjects();
        _context = currentGLContext();
    }
    // Shaders compiled by an earlier init are used by link() as they are. After a link they are 0
    // again, so linking once more compiles afresh.
    if (_vertShader && _fragShader) return true;
    if (!_vertShader) {
        _vertShader = compileShader(GL_VERTEX_SHADER, composeSource(_vertexSource, _defines), &_vertexShaderLog);
        if (!_vertShader) log("GLProgram: the vertex shader does not compile: %s", _vertexShaderLog.c_str());
    }
    if (!_fragShader) {
        _fragShader = compileShader(GL_FRAGMENT_SHADER, composeSource(_fragmentSource, _defines), &_fragmentShaderLog);
        if (!_fragShader) log("GLProgram: the fragment shader does not compile: %s", _fragmentShaderLog.c_str());
    }
    return _vertShader && _fragShader;
}

// ---------------------------------------------------------------------------------------------
// Linking

void GLProgram::bindAttribLocation(const std::string& attributeName, unsigned int index) {
    if (attributeName.empty()) return;
    // Kept in the map so that it applies to later links as well. GL takes a changed binding into
    // account at the next link, so a program already linked keeps its present locations until
    // then.
    _attribBindings[attributeName] = index;
    if (_program && hasGLContext()) glBindAttribLocation(_program, index, attributeName.c_str());
}

// Builds the program from the stored sources, compiling first if needed, and reads its attributes
// and uniforms back. It does not assign the samplers their units: the callers in this class follow
// a link with updateUniforms().
bool GLProgram::link() {
    if (_vertexSource.empty() || _fragmentSource.empty()) {
        log("GLProgram: nothing to link");
        return false;
    }
    if (!hasGLContext()) {
        log("GLProgram: no GL context; the program is linked when one exists");
        return false;
    }
    _waitingForUse = false;
    if (!compileShaders()) return false;
    // A relink reuses the program name, and a new one is made only if there is none.
    if (!_program) _program = glCreateProgram();
    if (!_program) return false;
    _context = currentGLContext();
    glAttachShader(_program, _vertShader);
    glAttachShader(_program, _fragShader);
    for (size_t slot = 0; slot < sizeof kAttributeSlots / sizeof kAttributeSlots[0]; ++slot)
        glBindAttribLocation(_program, GLuint(slot), kAttributeSlots[slot]);
    // Comes after the default slots, so a binding of the same name wins: a_color bound to 5
    // replaces its default 1. Both loops must run before glLinkProgram, which is when GL reads the
    // bindings.
    for (const auto& [name, index] : _attribBindings) glBindAttribLocation(_program, index, name.c_str());
    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    GLint length = 0;
    glGetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
    std::string info(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) glGetProgramInfoLog(_program, length, nullptr, &info[0]);
    _programLog = info.c_str();

    // A linked program keeps its own executable, so the shader objects can go whether the link
    // worked or not. Zeroing the names makes compileShaders build new ones for another link.
    glDetachShader(_program, _vertShader);
    glDetachShader(_program, _fragShader);
    glDeleteShader(_vertShader);
    glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    _uniformValues.clear();  // a new link starts with GL's defaults

    if (status != GL_TRUE) {
        log("GLProgram: the program does not link: %s", _programLog.c_str());
        GL::deleteProgram(_program);
        glDeleteProgram(_program);
        _program = 0;
        _linked = false;
        return false;
    }
    _linked = true;
    parseVertexAttribs();
    parseUniforms();
    return true;
}

// Needs a linked program in the current context. Replaces the map with what the linker kept, so an
// attribute the shader declares but does not use is absent.
void GLProgram::parseVertexAttribs() {
    _vertexAttribs.clear();
    GLint count = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    GLint longest = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    // The reported length includes the null. The maximum and the extra character give a usable
    // buffer even when GL reports 0, which makes it 2 long.
    std::vector<GLchar> name(size_t(std::max(longest, 1)) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(_program, GLuint(i), GLsizei(name.size()), nullptr, &size, &type, name.data());
        VertexAttrib attribute;
        attribute.name = name.data();
        attribute.size = size;
        attribute.type = type;
        // GL's enumeration index i is not the location, so the location is asked for by name.
        attribute.index = GLuint(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

// Splits the active uniforms into built-ins and the user's own, then refreshes the locations used
// at draw time. Uniforms the linker removed are not listed, and lookups give -1 for them.
void GLProgram::parseUniforms() {
    _userUniforms.clear();
    _builtinUniforms.clear();
    GLint count = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    GLint longest = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<GLchar> name(size_t(std::max(longest, 1)) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(_program, GLuint(i), GLsizei(name.size()), nullptr, &size, &type, name.data());
        std::string text = name.data();
        // GLSL's own gl_ uniforms have no location a program could set.
        if (text.compare(0, 3, "gl_") == 0) continue;
        const size_t bracket = text.find('[');  // arrays are reported as "name[0]"
        // Lets callers look an array up by its plain name: "u_lights[0]" is stored as "u_lights",
        // with the element count in size.
        if (bracket != std::string::npos) text.resize(bracket);
        Uniform uniform;
        uniform.name = text;
        uniform.size = size;
        uniform.type = type;
        uniform.location = glGetUniformLocation(_program, text.c_str());
        (text.compare(0, 3, "TV_") == 0 ? _builtinUniforms : _userUniforms)[text] = uniform;
    }
    findBuiltinLocations();
}

// Saves setUniformsForBuiltins seven name lookups per draw. Must follow each change of
// _builtinUniforms, as the cached numbers do not notice one.
void GLProgram::findBuiltinLocations() {
    static_assert(sizeof _builtinLocations / sizeof _builtinLocations[0] == kPerDrawBuiltins,
                  "one location for each uniform set every draw");
    for (size_t i = 0; i < kPerDrawBuiltins; ++i) {
        const auto found = _builtinUniforms.find(kBuiltins[i].name);
        _builtinLocations[i] = found == _builtinUniforms.end() ? -1 : found->second.location;
    }
}

int GLProgram::getAttribLocation(const std::string& attributeName) const {
    linkWhenWaiting();
    const auto found = _vertexAttribs.find(attributeName);
    return found == _vertexAttribs.end() ? -1 : int(found->second.index);
}

// The user's uniforms are searched first, then the built-ins. An unknown name gives -1, which the
// setters accept and ignore, so callers need not test for it.
int GLProgram::getUniformLocation(const std::string& uniformName) const {
    linkWhenWaiting();
    auto found = _userUniforms.find(uniformName);
    if (found != _userUniforms.end()) return found->second.location;
    found = _builtinUniforms.find(uniformName);
    return found == _builtinUniforms.end() ? -1 : found->second.location;
}

// The pointer leads into the program's own map. A relink, a new init or reset() clears that map,
// so it must not be kept across them.
Uniform* GLProgram::getUniform(const std::string& name) {
    linkWhenWaiting();
    auto found = _userUniforms.find(name);
    if (found != _userUniforms.end()) return &found->second;
    found = _builtinUniforms.find(name);
    return found == _builtinUniforms.end() ? nullptr : &found->second;
}

// Null for an unknown or inactive attribute. The pointer lasts until the next link, init or
// reset(), like that of getUniform.
VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    linkWhenWaiting();
    const auto found = _vertexAttribs.find(name);
    return found == _vertexAttribs.end() ? nullptr : &found->second;
}

// Brings the program to a usable state and makes it current. A program linked in another context
// first loses its names and its linked flag, which sends it through the same link as one not
// linked before. Without a context, nothing is bound.
void GLProgram::use() {
    linkWhenWaiting();
    // A program made without a context links on its first use with one.
    // Names of another context (gone, or another window's) are nothing here: link again.
    if (_linked && _context != currentGLContext()) forgetGLObjects();
    if (!_linked && hasGLContext() && link()) updateUniforms();
    if (_program && hasGLContext()) GL::useProgram(_program, true);
}

// Drops the names without deleting: in the current context the same numbers may belong to other
// objects. The recorded values go too, so that values set after the relink are sent and not taken
// for repeats.
void GLProgram::forgetGLObjects() {
    _vertShader = _fragShader = _program = 0;
    _linked = false;
    _uniformValues.clear();
}

// Issues GL deletes when the names belong to the current context, and otherwise only forgets them.
// Recorded values are left alone, so takeSources and reset clear those themselves.
void GLProgram::deleteGLObjects() {
    if (hasGLContext() && (!_context || _context == currentGLContext())) {
        if (_vertShader) glDeleteShader(_vertShader);
        if (_fragShader) glDeleteShader(_fragShader);
        if (_program) {
            GL::deleteProgram(_program);
            glDeleteProgram(_program);
        }
    }
    _vertShader = _fragShader = _program = 0;
    _linked = false;
}

// Unlike takeSources, this also forgets the attribute bindings. With the sources empty, link()
// refuses until an init supplies new ones.
void GLProgram::reset() {
    _waitingForUse = false;
    deleteGLObjects();
    _vertexSource.clear();
    _fragmentSource.clear();
    _defines.clear();
    _vertexShaderLog.clear();
    _fragmentShaderLog.clear();
    _programLog.clear();
    _attribBindings.clear();
    _userUniforms.clear();
    _builtinUniforms.clear();
    findBuiltinLocations();
    _vertexAttribs.clear();
    _uniformValues.clear();
}

// ---------------------------------------------------------------------------------------------
// Uniform values

bool GLProgram::updateUniformValues(int location, const float* values, size_t count) {
    linkWhenWaiting();  // a link starts from GL's values: these come after it
    if (location < 0 || (!values && count > 0)) return false;
    // Compared in place: most calls send what the program holds already (every draw sets the
    // projection again), and those should cost no allocation.
    std::vector<float>& slot = _uniformValues[location];
    // The size is compared first, so std::equal does not read past the slot. A NaN differs from
    // itself and is therefore sent each time.
    if (slot.size() == count && std::equal(values, values + count, slot.begin())) return false;
    slot.assign(values, values + count);
    return _linked && _program && hasGLContext();
}

// Converts to float so that one record serves both kinds of uniform, then leaves the comparison to
// the float form. The checks come first because the loop below reads the values.
bool GLProgram::updateUniformValues(int location, const int* values, size_t count) {
    if (location < 0 || (!values && count > 0)) return false;
    float small[16];
    std::vector<float> large;
    float* asFloats = small;
    // Up to 16 ints fit on the stack. Five ivec4 make 20 and take the vector instead.
    if (count > sizeof small / sizeof small[0]) {
        large.resize(count);
        asFloats = large.data();
    }
    for (size_t i = 0; i < count; ++i) asFloats[i] = float(values[i]);
    return updateUniformValues(location, asFloats, count);
}

// Reads the record, not GL: empty for a location not set since the last link, even though GL has a
// default there. Ints come back as floats, so 3 set through 1i reads as 3.0.
std::vector<float> GLProgram::getUniformValues(int location) const {
    linkWhenWaiting();
    const auto found = _uniformValues.find(location);
    return found == _uniformValues.end() ? std::vector<float>() : found->second;
}

// Each setter records the values and, when they changed and GL can hear them, makes this the
// program in use (GL sets uniforms of the current program only) and sends them.
#define TV_SEND(update, call) \
    do {                      \
        if (update) {         \
            GL::useProgram(_program, true); \
            call;             \
        }                     \
    } while (0)

// Also the setter for samplers, which GL accepts as ints and not as floats; the value is the
// texture unit.
void GLProgram::setUniformLocationWith1i(int location, int i1) {
    const int v[] = {i1};
    TV_SEND(updateUniformValues(location, v, 1), glUniform1i(location, i1));
}

void GLProgram::setUniformLocationWith2i(int location, int i1, int i2) {
    const int v[] = {i1, i2};
    TV_SEND(updateUniformValues(location, v, 2), glUniform2i(location, i1, i2));
}

void GLProgram::setUniformLocationWith3i(int location, int i1, int i2, int i3) {
    const int v[] = {i1, i2, i3};
    TV_SEND(updateUniformValues(location, v, 3), glUniform3i(location, i1, i2, i3));
}

void GLProgram::setUniformLocationWith4i(int location, int i1, int i2, int i3, int i4) {
    const int v[] = {i1, i2, i3, i4};
    TV_SEND(updateUniformValues(location, v, 4), glUniform4i(location, i1, i2, i3, i4));
}

// The number counts vectors, not ints: 3 means that 6 ints are read. It is widened to size_t
// before the multiplication so that the product is not cut to 32 bits on a 64-bit build.
void GLProgram::setUniformLocationWith2iv(int location, const int* ints, unsigned int numberOfArrays) {
    TV_SEND(updateUniformValues(location, ints, size_t(numberOfArrays) * 2),
            glUniform2iv(location, GLsizei(numberOfArrays), ints));
}

void GLProgram::setUniformLocationWith3iv(int location, const int* ints, unsigned int numberOfArrays) {
    TV_SEND(updateUniformValues(location, ints, size_t(numberOfArrays) * 3),
            glUniform3iv(location, GLsizei(numberOfArrays), ints));
}

void GLProgram::setUniformLocationWith4iv(int location, const int* ints, unsigned int numberOfArrays) {
    TV_SEND(updateUniformValues(location, ints, size_t(numberOfArrays) * 4),
            glUniform4iv(location, GLsizei(numberOfArrays), ints));
}

void GLProgram::setUniformLocationWith1f(int location, float f1) {
    const float v[] = {f1};
    TV_SEND(updateUniformValues(location, v, 1), glUniform1f(location, f1));
}

void GLProgram::setUniformLocationWith2f(int location, float f1, float f2) {
    const float v[] = {f1, f2};
    TV_SEND(updateUniformValues(location, v, 2), glUniform2f(location, f1, f2));
}

void GLProgram::setUniformLocationWith3f(int location, float f1, float f2, float f3) {
    const float v[] = {f1, f2, f3};
    TV_SEND(updateUniformValues(location, v, 3), glUniform3f(location, f1, f2, f3));
}

void GLProgram::setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4) {
    const float v[] = {f1, f2, f3, f4};
    TV_SEND(updateUniformValues(location, v, 4), glUniform4f(location, f1, f2, f3, f4));
}

// One float per element, so the count is passed on unchanged.
void GLProgram::setUniformLocationWith1fv(int location, const float* floats, unsigned int numberOfArrays) {
    TV_SEND(updateUniformValues(location, floats, numberOfArrays),
            glUniform1fv(location, GLsizei(numberOfArrays), floats));
}

void GLProgram::setUniformLocationWith2fv(int location, const float* floats, unsigned int numberOfArrays) {
    TV_SEND(updateUniformValues(location, floats, size_t(numberOfArrays) * 2),
            glUniform2fv(location, GLsizei(numberOfArrays), floats));
}

void GLProgram::setUniformLocationWith3fv(int location, const float* floats, unsigned int numberOfArrays) {
    TV_SEND(updateUniformValues(location, floats, size_t(numberOfArrays) * 3),
            glUniform3fv(location, GLsizei(numberOfArrays), floats));
}

void GLProgram::setUniformLocationWith4fv(int location, const float* floats, unsigned int numberOfArrays) {
    TV_SEND(updateUniformValues(location, floats, size_t(numberOfArrays) * 4),
            glUniform4fv(location, GLsizei(numberOfArrays), floats));
}

// Four floats per matrix. As in the two larger forms, GL_FALSE means GL takes the data column by
// column, without transposing.
void GLProgram::setUniformLocationWithMatrix2fv(int location, const float* matrixArray, unsigned int numberOfMatrices) {
    TV_SEND(updateUniformValues(location, matrixArray, size_t(numberOfMatrices) * 4),
            glUniformMatrix2fv(location, GLsizei(numberOfMatrices), GL_FALSE, matrixArray));
}

// Nine tightly packed floats per matrix, so two matrices read 18.
void GLProgram::setUniformLocationWithMatrix3fv(int location, const float* matrixArray, unsigned int numberOfMatrices) {
    TV_SEND(updateUniformValues(location, matrixArray, size_t(numberOfMatrices) * 9),
            glUniformMatrix3fv(location, GLsizei(numberOfMatrices), GL_FALSE, matrixArray));
}

void GLProgram::setUniformLocationWithMatrix4fv(int location, const float* matrixArray, unsigned int numberOfMatrices) {
    TV_SEND(updateUniformValues(location, matrixArray, size_t(numberOfMatrices) * 16),
            glUniformMatrix4fv(location, GLsizei(numberOfMatrices), GL_FALSE, matrixArray));
}

#undef TV_SEND

// Must follow a link, which leaves the samplers at GL's default unit 0, so that two textures would
// read the same unit. A sampler the shader does not use has location -1 and is passed over.
void GLProgram::updateUniforms() {
    const char* const samplers[] = {UNIFORM_NAME_SAMPLER0, UNIFORM_NAME_SAMPLER1, UNIFORM_NAME_SAMPLER2,
                                    UNIFORM_NAME_SAMPLER3};
    for (int unit = 0; unit < 4; ++unit) setUniformLocationWith1i(getUniformLocation(samplers[unit]), unit);
}

void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(Stage::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

// Called for a draw, with the projection taken from the stage and the model-view from the caller.
// Waiting programs are linked first because their locations are -1 until then and nothing would be
// set.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    linkWhenWaiting();
    // Each value is worked out only for a program that has its uniform.
    const int* at = _builtinLocations;
    Stage* stage = Stage::get();
    const Mat4& projection = stage->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    if (at[kPMatrix] >= 0) setUniformLocationWithMatrix4fv(at[kPMatrix], projection.m, 1);
    if (at[kMVMatrix] >= 0) setUniformLocationWithMatrix4fv(at[kMVMatrix], modelView.m, 1);
    // The product is computed here, once per call, so a shader that uses TV_MVPMatrix spares
    // itself the multiplication per vertex.
    if (at[kMVPMatrix] >= 0) {
        Mat4 mvp;
        Mat4::multiply(projection, modelView, &mvp);
        setUniformLocationWithMatrix4fv(at[kMVPMatrix], mvp.m, 1);
    }

    // Leaves early for programs without time or random uniforms. The random sequence therefore
    // advances just for programs that use TV_Random01, by four values a call.
    if (at[kTime] < 0 && at[kSinTime] < 0 && at[kCosTime] < 0 && at[kRandom01] < 0) return;
    // Time comes from the frames the director ran, so it is the same in every run.
    const float time = float(stage->getTotalFrames()) * stage->getAnimationInterval();
    // After 120 frames at an interval of 1/60, time is 2 and TV_Time holds (0.2, 2, 4, 8). The
    // sine and cosine vectors then take the angles 0.25, 0.5, 1 and 2.
    if (at[kTime] >= 0) setUniformLocationWith4f(at[kTime], time / 10.0f, time, time * 2, time * 4);
    if (at[kSinTime] >= 0)
        setUniformLocationWith4f(at[kSinTime], std::sin(time / 8.0f), std::sin(time / 4.0f), std::sin(time / 2.0f),
                                 std::sin(time));
    if (at[kCosTime] >= 0)
        setUniformLocationWith4f(at[kCosTime], std::cos(time / 8.0f), std::cos(time / 4.0f), std::cos(time / 2.0f),
                                 std::cos(time));
    if (at[kRandom01] >= 0)
        setUniformLocationWith4f(at[kRandom01], nextRandom01(), nextRandom01(), nextRandom01(), nextRandom01());
}

} // namespace tavik2d
