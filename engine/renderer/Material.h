// Materials: techniques to draw with, read from ".material" property files.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/VertexAttribBinding.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tavik2d {

class GLProgramState;
class Material;
class Node;
class Pass;
class Properties;
class Technique;
class Texture2D;

// A named list of techniques, one of them current (the first, until setTechnique).
class Material : public RenderState {
public:
    // Reads "file.material" (or "file.material#namespace/..."): its "material" namespace. Null
    // when the file cannot be read or holds no material (logged).
    static Material* createWithFilename(const std::string& path);
    // A material of one technique with one pass of that program state; null for a null state.
    static Material* createWithGLStateProgram(GLProgramState* programState);
    // From a parsed "material" namespace: its id is the name, each "technique" namespace a
    // technique, a "renderState" namespace the material's own block. Null when the namespace is
    // null or is no material.
    static Material* createWithProperties(Properties* materialProperties);

    // A copy with copies of the techniques; the same technique is current (autoreleased).
    Material* clone() const;

    void setName(const std::string& name) { _name = name; }
    ssize_t getTechniqueCount() const { return _techniques.size(); }
    // Null when the index is out of range.
    Technique* getTechniqueByIndex(ssize_t index) const;
    Technique* getTechniqueByName(const std::string& name) const;
    const Vector<Technique*>& getTechniques() const { return _techniques; }
    // Makes the technique of that name current; an unknown name changes nothing (logged).
    void setTechnique(const std::string& techniqueName);
    // Appends the technique (retained), makes this material its parent and, when there was
    // none, the current technique; null is ignored.
    void addTechnique(Technique* technique);
    Technique* getTechnique() const { return _currentTechnique; }

    Material() = default;
    ~Material() override;

private:
    bool readProperties(Properties* materialProperties);

    Vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;  // one of _techniques
};

} // namespace tavik2d
