// Techniques: their passes, made in code or read from a material file.
#include "engine/renderer/Technique.h"

#include "engine/base/Log.h"
#include "engine/platform/Properties.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"

namespace tavik2d {

// Builds a technique as an ordered list of passes, either in code or from a material file's
// properties. Every route goes through addPass, which stores the pass and points it back at this
// technique. The list keeps its passes alive, while the link back to the technique is cleared on
// destruction.
Technique* Technique::create(Material* parent) {
    auto* technique = new Technique();
    technique->setParent(parent);
    technique->autorelease();
    return technique;
}

Technique* Technique::createWithGLProgramState(Material* parent, GLProgramState* state) {
    if (!state) return nullptr;
    Technique* technique = create(parent);
    technique->addPass(Pass::createWithGLProgramState(technique, state));
    return technique;
}

Technique::~Technique() {
    // A pass held elsewhere can outlive the technique, so its parent must not dangle; one since
    // added to another technique keeps that newer parent.
    for (Pass* pass : _passes)
        if (pass->_parent == this) pass->setParent(nullptr);
}

Technique* Technique::clone() const {
    auto* technique = new Technique();
    cloneInto(technique);
    // addPass makes the copy, not this technique, the parent of each cloned pass.
    for (Pass* pass : _passes) technique->addPass(pass->clone());
    technique->autorelease();
    return technique;
}

void Technique::addPass(Pass* pass) {
    if (!pass) return;
    _passes.pushBack(pass);
    pass->setParent(this);
}

Pass* Technique::getPassByIndex(ssize_t index) const { return _passes.at(index); }

bool Technique::readProperties(Properties* techniqueProperties) {
    _name = techniqueProperties->getId();
    techniqueProperties->rewind();
    while (Properties* space = techniqueProperties->getNextNamespace()) {
        const std::string kind = space->getNamespace();
        if (kind == "pass") {
            auto* pass = new Pass();
            pass->readProperties(space);
            addPass(pass);
            // Drops the reference from new, leaving the list's own.
            pass->release();
        } else if (kind == "renderState") {
            readStateBlock(space);
        } else {
            log("Material: a technique has no \"%s\"", kind.c_str());
        }
    }
    // Unknown namespaces are logged and skipped, so they don't fail the read.
    return true;
}

} // namespace tavik2d
