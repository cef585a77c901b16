// Techniques: one way to draw a material, as passes drawn in order.
#pragma once

#include "engine/base/Vector.h"
#include "engine/renderer/RenderState.h"

#include <string>

namespace tavik2d {

class GLProgramState;
class Material;
class Pass;
class Properties;

// One way to draw: a list of passes drawn in order.
class Technique : public RenderState {
public:
    // Autoreleased; parent may be null.
    static Technique* create(Material* parent);
    // A technique with one pass of that program state; null for a null state.
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);

    // A copy with copies of the passes (autoreleased).
    Technique* clone() const;
    // Appends the pass (retained) and makes this technique its parent; null is ignored.
    void addPass(Pass* pass);
    void setName(const std::string& name) { _name = name; }
    // Null when the index is out of range.
    Pass* getPassByIndex(ssize_t index) const;
    ssize_t getPassCount() const { return _passes.size(); }
    const Vector<Pass*>& getPasses() const { return _passes; }

    Technique() = default;
    ~Technique() override;

private:
    friend class Material;
    bool readProperties(Properties* techniqueProperties);

    Vector<Pass*> _passes;
};

} // namespace tavik2d
