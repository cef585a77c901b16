// Shader programs: a vertex and a fragment shader linked into one GL program.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/renderer/ShaderRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class Node;
class Texture2D;

// A vertex and a fragment shader linked into one GL program. GL work needs a current context
// (hasGLContext): without one the program keeps its sources, attribute bindings and uniform
// values, logs once, and compiles and links when it is used or linked with a context.
//
// Every source is compiled with a prelude: "#version 120" unless the source names its own
// version, precision qualifiers defined away, the compile-time defines (";"-separated,
// "NAME" or "NAME=VALUE"), and declarations of the built-in uniforms that the source does not
// declare itself. Attributes named as below are bound to the engine's attribute slots.
class GLProgram : public Ref {
public:
    // Vertex attribute names bound to slots 0..5.
    static const char* const ATTRIBUTE_NAME_POSITION;      // "a_position"
    static const char* const ATTRIBUTE_NAME_COLOR;         // "a_color"
    static const char* const ATTRIBUTE_NAME_TEX_COORD;     // "a_texCoord"
    static const char* const ATTRIBUTE_NAME_NORMAL;        // "a_normal"
    static const char* const ATTRIBUTE_NAME_BLEND_WEIGHT;  // "a_blendWeight"
    static const char* const ATTRIBUTE_NAME_BLEND_INDEX;   // "a_blendIndex"

    // Uniforms that setUniformsForBuiltins and updateUniforms fill in.
    static const char* const UNIFORM_NAME_P_MATRIX;    // "TV_PMatrix"
    static const char* const UNIFORM_NAME_MV_MATRIX;   // "TV_MVMatrix"
    static const char* const UNIFORM_NAME_MVP_MATRIX;  // "TV_MVPMatrix"
    static const char* const UNIFORM_NAME_TIME;        // "TV_Time": (t/10, t, 2t, 4t)
    static const char* const UNIFORM_NAME_SIN_TIME;    // "TV_SinTime"
    static const char* const UNIFORM_NAME_COS_TIME;    // "TV_CosTime"
    static const char* const UNIFORM_NAME_RANDOM01;    // "TV_Random01"
    static const char* const UNIFORM_NAME_SAMPLER0;    // "TV_Texture0" .. "TV_Texture3": units 0..3
    static const char* const UNIFORM_NAME_SAMPLER1;
    static const char* const UNIFORM_NAME_SAMPLER2;
    static const char* const UNIFORM_NAME_SAMPLER3;

    // Keys of the programs the cache loads by default.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;          // "PositionTextureColor"
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;   // "PositionTextureColor_noMVP"
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;     // "PositionTextureColorAlphaTest"
    static const char* const SHADER_NAME_POSITION_COLOR;                  // "PositionColor"
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;           // "PositionColor_noMVP"
    static const char* const SHADER_NAME_POSITION_TEXTURE;                // "PositionTexture"
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;        // "PositionTexture_uColor"
    static const char* const SHADER_NAME_POSITION_U_COLOR;                // "PositionUColor"
    static const char* const SHADER_NAME_POSITION_GRAYSCALE;              // "PositionTextureColorGray"
    // The texture-colour and alpha-test programs drawing a capture's picture over the area
    // captured, the positions in view space (a grid's mesh; see MeshCommand::setCapturedArea).
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_CAPTURED;       // "PositionTextureColor_captured"
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_CAPTURED;  // "PositionTextureColorAlphaTest_captured"
    // Labels: glyphs with an outline or glow ring (u_effectColor), and their shadow (u_blurStep).
    static const char* const SHADER_NAME_LABEL_OUTLINE;                   // "LabelOutline"
    static const char* const SHADER_NAME_LABEL_GLOW;                      // "LabelGlow"
    static const char* const SHADER_NAME_LABEL_SHADOW;                    // "LabelShadow"

    // Autoreleased; null when the sources are empty or do not compile.
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    static GLProgram* createWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                                           const std::string& compileTimeDefines);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                                          const std::string& compileTimeDefines);

    GLProgram();
    ~GLProgram() override;

    // Takes the sources (null counts as empty) and, with a context, compiles them. False for an
    // empty source or a failed compile (the logs tell why); true when compiled or kept for later.
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray);
    bool initWithByteArrays(const char* vShaderByteArray, const char* fShaderByteArray,
                            const std::string& compileTimeDefines);
    // The same with the files' texts (looked up through the file utilities); false when a file
    // cannot be read.
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename,
                           const std::string& compileTimeDefines);
    // Takes the sources as initWithByteArrays does, and compiles and links them only when the
    // program is first used or asked about (its name, whether it linked, a location, its
    // uniforms, attributes or logs, a uniform's value) with a context current: the driver holds
    // memory for each program it linked, and a program that is never drawn with needs none.
    bool initWithByteArraysWhenUsed(const char* vShaderByteArray, const char* fShaderByteArray,
                                    const std::string& compileTimeDefines);
    // Whether initWithByteArraysWhenUsed's compile and link are still to come.
    bool isWaitingForUse() const { return _waitingForUse; }

    // Binds an attribute name to a slot for the next link (now too, when linked).
    void bindAttribLocation(const std::string& attributeName, unsigned int index);
    // -1 when the linked program has no such attribute (or is not linked).
    int getAttribLocation(const std::string& attributeName) const;
    int getUniformLocation(const std::string& uniformName) const;

    // Compiles (if not yet) and links; false without a context or on failure (logged). A
    // linked program knows its active attributes and uniforms.
    bool link();
    bool isLinked() const {
        linkWhenWaiting();
        return _program != 0 && _linked;
    }
    // Makes this the current program (linking first when it can).
    void use();
    // Points the built-in samplers at texture units 0..3.
    void updateUniforms();
    // Sets the built-in matrices from the director's stacks (or the model-view given) and the
    // time uniforms.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // Uniform setters by location; a negative location does nothing. Values are remembered per
    // location and only sent to GL when they change, on the program in use.
    void setUniformLocationWith1i(int location, int i1);
    void setUniformLocationWith2i(int location, int i1, int i2);
    void setUniformLocationWith3i(int location, int i1, int i2, int i3);
    void setUniformLocationWith4i(int location, int i1, int i2, int i3, int i4);
    void setUniformLocationWith2iv(int location, const int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(int location, const int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(int location, const int* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(int location, float f1);
    void setUniformLocationWith2f(int location, float f1, float f2);
    void setUniformLocationWith3f(int location, float f1, float f2, float f3);
    void setUniformLocationWith4f(int location, float f1, float f2, float f3, float f4);
    void setUniformLocationWith1fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(int location, const float* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(int location, const float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(int location, const float* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(int location, const float* matrixArray, unsigned int numberOfMatrices);
    // The last values given for a location (empty when none): for inspection and tests.
    std::vector<float> getUniformValues(int location) const;

    std::string getVertexShaderLog() const {
        linkWhenWaiting();
        return _vertexShaderLog;
    }
    std::string getFragmentShaderLog() const {
        linkWhenWaiting();
        return _fragmentShaderLog;
    }
    std::string getProgramLog() const {
        linkWhenWaiting();
        return _programLog;
    }

    // Deletes the GL objects and forgets the sources, bindings, uniforms and values.
    void reset();

    // The GL program name, 0 while not linked.
    unsigned int getProgram() const {
        linkWhenWaiting();
        return _program;
    }
    // The active uniform or attribute of that name of the linked program; null when none.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    // The active uniforms that are not built-in, by name.
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const {
        linkWhenWaiting();
        return _userUniforms;
    }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const {
        linkWhenWaiting();
        return _vertexAttribs;
    }
    const std::string& getVertexSource() const { return _vertexSource; }
    const std::string& getFragmentSource() const { return _fragmentSource; }

private:
    bool takeSources(const char* vShaderByteArray, const char* fShaderByteArray, const std::string& compileTimeDefines);
    void linkWhenWaiting() const {
        if (_waitingForUse) const_cast<GLProgram*>(this)->linkNow();
    }
    void linkNow();
    bool compileShaders();
    void parseVertexAttribs();
    void parseUniforms();
    void deleteGLObjects();
    // Drops the names without deleting them (they belong to another context).
    void forgetGLObjects();
    // Remembers the values; true when they differ from the last ones (so GL must hear them).
    bool updateUniformValues(int location, const float* values, size_t count);
    bool updateUniformValues(int location, const int* values, size_t count);
    // Fills _builtinLocations from _builtinUniforms (which it mirrors).
    void findBuiltinLocations();

    std::string _vertexSource;
    std::string _fragmentSource;
    std::string _defines;
    unsigned int _program = 0;
    const void* _context = nullptr;  // the context the names belong to
    unsigned int _vertShader = 0;
    unsigned int _fragShader = 0;
    bool _linked = false;
    bool _waitingForUse = false;  // initWithByteArraysWhenUsed's compile and link are to come
    std::string _vertexShaderLog;
    std::string _fragmentShaderLog;
    std::string _programLog;
    std::map<std::string, unsigned int> _attribBindings;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, Uniform> _builtinUniforms;
    // The locations of the uniforms setUniformsForBuiltins sets (-1: not in the program), in the
    // order of kBuiltins: asked every draw, so not looked up by name each time.
    int _builtinLocations[7] = {-1, -1, -1, -1, -1, -1, -1};
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    std::map<int, std::vector<float>> _uniformValues;
};

} // namespace tavik2d
