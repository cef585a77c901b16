// Passes: one draw with a program state, a vertex attribute binding and its render state.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/VertexAttribBinding.h"

#include <cstdint>

namespace tavik2d {

class GLProgramState;
class Properties;
class Technique;

// One draw of a technique: a program state (program and uniform values) and a state block.
class Pass : public RenderState {
public:
    // Autoreleased; parent may be null.
    static Pass* create(Technique* parent);
    // Null for a null program state.
    static Pass* createWithGLProgramState(Technique* parent, GLProgramState* programState);

    Pass* clone() const;
    // Applies the program with the model-view, the attribute layout (with bindAttributes) and
    // the uniforms, then the state blocks of the pass's tree.
    void bind(const Mat4& modelView);
    void bind(const Mat4& modelView, bool bindAttributes);
    // Puts the default state block back.
    void unbind();

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* glProgramState);
    // Tells passes apart for batching: the program state, the texture and the state block.
    uint32_t getHash() const;
    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttribBinding; }
    void setVertexAttribBinding(VertexAttribBinding* binding);

    Pass() = default;
    ~Pass() override;

private:
    friend class Technique;
    bool readProperties(Properties* passProperties);
    bool readShader(Properties* shaderProperties);
    void readSampler(GLProgramState* state, Properties* sampler);

    GLProgramState* _glProgramState = nullptr;             // retained
    VertexAttribBinding* _vertexAttribBinding = nullptr;   // retained
};

} // namespace tavik2d
