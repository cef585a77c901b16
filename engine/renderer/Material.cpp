// Materials: their techniques, made in code or read from ".material" property files.
#include <GL/glew.h>

#include "engine/renderer/Material.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/Properties.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/VertexAttribBinding.h"

#include <cstring>
#include <functional>
#include <vector>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Materials

Material* Material::createWithFilename(const std::string& path) {
    // The tree read from the file belongs to this method, which deletes it before returning,
    // whether or not a material came of it.
    Properties* properties = Properties::createNonRefCounted(path);
    if (!properties) return nullptr;
    // The path may lead straight to a "material" namespace or to a level above, which is then
    // asked for one.
    Properties* material = std::strcmp(properties->getNamespace(), "material") == 0
                               ? properties
                               : properties->getNamespace("material", true, false);
    Material* result = material ? createWithProperties(material) : nullptr;
    if (!material) log("Material: \"%s\" holds no material", path.c_str());
    delete properties;
    return result;
}

Material* Material::createWithGLStateProgram(GLProgramState* programState) {
    if (!programState) return nullptr;
    auto* material = new Material();
    // The material's list retains the technique, and as the first one added it also becomes
    // current.
    material->addTechnique(Technique::createWithGLProgramState(material, programState));
    material->autorelease();
    return material;
}

Material* Material::createWithProperties(Properties* materialProperties) {
    if (!materialProperties || std::strcmp(materialProperties->getNamespace(), "material") != 0) {
        log("Material: the properties are no material");
        return nullptr;
    }
    auto* material = new Material();
    material->readProperties(materialProperties);
    material->autorelease();
    return material;
}

Material::~Material() {
    // A technique that somebody else retains can outlive the material, so its parent pointer is
    // cleared here. One that was since added to another material has that one as its parent and
    // keeps it.
    for (Technique* technique : _techniques)
        if (technique->_parent == this) technique->setParent(nullptr);
}

Material* Material::clone() const {
    auto* material = new Material();
    cloneInto(material);
    for (Technique* technique : _techniques) {
        Technique* copy = technique->clone();
        material->addTechnique(copy);
        // addTechnique has made the first copy current; this corrects it once the right copy
        // exists. With techniques A, B, C and B current, the clone starts at A's copy and moves to
        // B's on the second round.
        if (technique == _currentTechnique) material->_currentTechnique = copy;
    }
    material->autorelease();
    return material;
}

Technique* Material::getTechniqueByIndex(ssize_t index) const { return _techniques.at(index); }

Technique* Material::getTechniqueByName(const std::string& name) const {
    // When two techniques share a name, the one added earlier is found.
    for (Technique* technique : _techniques)
        if (technique->getName() == name) return technique;
    return nullptr;
}

void Material::setTechnique(const std::string& techniqueName) {
    Technique* technique = getTechniqueByName(techniqueName);
    if (technique) _currentTechnique = technique;
    else log("Material: \"%s\" has no technique \"%s\"", _name.c_str(), techniqueName.c_str());
}

void Material::addTechnique(Technique* technique) {
    if (!technique) return;
    _techniques.pushBack(technique);
    technique->setParent(this);
    // Not retained separately: the reference that _techniques holds keeps the current technique
    // alive.
    if (!_currentTechnique) _currentTechnique = technique;
}

bool Material::readProperties(Properties* materialProperties) {
    _name = materialProperties->getId();
    // getNextNamespace moves a cursor inside the properties, so an earlier reader may have left it
    // part of the way through or at the end.
    materialProperties->rewind();
    while (Properties* space = materialProperties->getNextNamespace()) {
        const std::string kind = space->getNamespace();
        if (kind == "technique") {
            auto* technique = new Technique();
            technique->readProperties(space);
            addTechnique(technique);
            // The reference that came with new is given up, since the list now holds its own.
            // Without this the technique would outlive its material.
            technique->release();
        } else if (kind == "renderState") {
            readStateBlock(space);
        } else {
            log("Material: a material has no \"%s\"", kind.c_str());
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Vertex attribute bindings

VertexAttribBinding* VertexAttribBinding::create(GLProgramState* state) {
    // No binding is made without a state, so one from here has attributes to apply in bind.
    if (!state) return nullptr;
    auto* binding = new VertexAttribBinding();
    setRetained(binding->_state, state);
    binding->autorelease();
    return binding;
}

VertexAttribBinding::~VertexAttribBinding() { safeRelease(_state); }

void VertexAttribBinding::bind() {
    if (_state) _state->applyAttributes();
}

} // namespace tavik2d
