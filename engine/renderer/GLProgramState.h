// Program states: a program with the uniform and attribute values a node draws with.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/Vec.h"
#include "engine/renderer/GLProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class Node;
class Texture2D;

// A program together with the uniform and attribute values a node draws with. Values set by
// name wait until the program is linked; values set by location go to that location.
class GLProgramState : public Ref {
public:
    // Autoreleased; null for a null program.
    static GLProgramState* create(GLProgram* glprogram);
    // One shared state per program (or program key, or shader files and defines: the program
    // is made and cached under "<vertex>+<fragment>+<defines>"); null when there is no program.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);
    static GLProgramState* getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                  const std::string& compileTimeDefines);
    // Forgets the shared states (they are released).
    static void purgeSharedStates();

    GLProgramState();
    ~GLProgramState() override;

    // A new state of the same program with copies of the values (autoreleased).
    GLProgramState* clone() const;

    // applyGLProgram, applyAttributes, applyUniforms.
    void apply(const Mat4& modelView);
    // Uses the program and sets its built-ins for the model-view.
    void applyGLProgram(const Mat4& modelView);
    // Enables the attribute arrays this state points (with their pointers set).
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    void setGLProgram(GLProgram* glprogram);
    GLProgram* getGLProgram() const { return _glprogram; }

    // Bits (1 << slot) of the attributes with a pointer set.
    uint32_t getVertexAttribsFlags() const;
    ssize_t getVertexAttribCount() const { return ssize_t(_attributes.size()); }
    // The attribute's array layout; pointer is an offset into the bound buffer (or an address).
    void setVertexAttribPointer(const std::string& name, int size, unsigned int type, bool normalized,
                                int stride, void* pointer);

    // How many uniform values the state holds: one per user uniform of the linked program, and
    // one per other name or location a value was set for.
    ssize_t getUniformCount() const { return ssize_t(_uniforms.size()); }

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformInt(int uniformLocation, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformFloat(int uniformLocation, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec2(int uniformLocation, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec3(int uniformLocation, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformVec4(int uniformLocation, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformMat4(int uniformLocation, const Mat4& value);
    // size values from pointer; a null pointer or a size below 1 is refused (logged).
    void setUniformFloatv(const std::string& uniformName, ssize_t size, const float* pointer);
    void setUniformFloatv(int uniformLocation, ssize_t size, const float* pointer);
    void setUniformVec2v(const std::string& uniformName, ssize_t size, const Vec2* pointer);
    void setUniformVec2v(int uniformLocation, ssize_t size, const Vec2* pointer);
    void setUniformVec3v(const std::string& uniformName, ssize_t size, const Vec3* pointer);
    void setUniformVec3v(int uniformLocation, ssize_t size, const Vec3* pointer);
    void setUniformVec4v(const std::string& uniformName, ssize_t size, const Vec4* pointer);
    void setUniformVec4v(int uniformLocation, ssize_t size, const Vec4* pointer);
    // A sampler: the texture (retained) or GL texture name, on the next free texture unit from
    // 1 on (unit 0 is the drawing node's own texture).
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, unsigned int textureId);
    void setUniformTexture(int uniformLocation, Texture2D* texture);
    void setUniformTexture(int uniformLocation, unsigned int textureId);

    // An auto binding fills a uniform from the bound node: "NODE_COLOR" gives the node's
    // displayed colour and opacity (0..1). A stored binding applies at every apply; other
    // names do nothing (logged).
    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    const std::unordered_map<std::string, std::string>& getAutoBindings() const { return _autoBindings; }

    // True when the state gives its program anything of its own (a uniform value, an attribute
    // or an auto binding); a state without is the program with its defaults.
    bool hasOwnInputs() const;

    // The node the auto bindings read (retained: a state outliving its node stays safe).
    Node* getNodeBinding() const { return _nodeBinding; }
    void setNodeBinding(Node* node);

    // The value held for a name or a location, as floats (ints and texture units converted);
    // false when the state holds none. For inspection and tests.
    bool getUniformValue(const std::string& uniformName, std::vector<float>* values) const;
    bool getUniformValue(int uniformLocation, std::vector<float>* values) const;

private:
    enum class UniformKind { Int, Float, Vec2, Vec3, Vec4, Mat4, FloatV, Vec2V, Vec3V, Vec4V, Texture };

    struct UniformValue {
        std::string name;    // set by name (empty when by location)
        int location = -1;   // set by location, or resolved from the name when linked
        UniformKind kind = UniformKind::Float;
        bool hasValue = false;
        std::vector<float> floats;
        int intValue = 0;
        Texture2D* texture = nullptr;  // retained
        unsigned int textureId = 0;
        int textureUnit = 0;
    };

    struct Attribute {
        std::string name;
        int size = 0;
        unsigned int type = 0;
        bool normalized = false;
        int stride = 0;
        void* pointer = nullptr;
    };

    static std::vector<float> valuesOf(const UniformValue& uniform);
    UniformValue* uniformFor(const std::string& name);
    UniformValue* uniformFor(int location);
    void setFloats(UniformValue* uniform, UniformKind kind, const float* values, size_t count);
    void setTexture(UniformValue* uniform, Texture2D* texture, unsigned int textureId);
    void resetUniforms();
    void applyUniform(UniformValue& uniform);
    int locationOf(UniformValue& uniform) const;
    void applyAutoBindings();

    GLProgram* _glprogram = nullptr;  // retained
    std::vector<UniformValue> _uniforms;
    std::vector<Attribute> _attributes;
    std::unordered_map<std::string, std::string> _autoBindings;
    Node* _nodeBinding = nullptr;  // retained
    int _textureUnitIndex = 1;  // unit 0 holds the texture the node draws with
};

} // namespace tavik2d
