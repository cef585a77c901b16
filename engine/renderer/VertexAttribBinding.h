// The vertex attribute layout of a mesh for one program state.
#pragma once

#include "engine/base/Ref.h"

namespace tavik2d {

class GLProgramState;

// Meshes are not part of the stand-in: a binding only remembers its program state (retained),
// and binding it applies that state's attribute layout.
class VertexAttribBinding : public Ref {
public:
    // Autoreleased; null for a null program state.
    static VertexAttribBinding* create(GLProgramState* state);
    ~VertexAttribBinding() override;

    void bind();
    void unbind() {}
    GLProgramState* getGLProgramState() const { return _state; }

private:
    GLProgramState* _state = nullptr;
};

} // namespace tavik2d
