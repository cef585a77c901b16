// Passes: their program state and vertex attribute binding, set up and bound for a draw.
#include <GL/glew.h>

#include "engine/renderer/Pass.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/Properties.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexAttribBinding.h"

#include <cstring>

namespace tavik2d {

namespace {

// Mixes one value into a running hash. The shifted copies of the hash make the result depend on
// order, so the same values combined in another order generally give another result. The value is
// cut to its low 32 bits first.
uint32_t combine(uint32_t hash, size_t value) {
    return hash ^ (uint32_t(value) + 0x9e3779b9u + (hash << 6) + (hash >> 2));
}

} // namespace

Pass* Pass::create(Technique* parent) {
    auto* pass = new Pass();
    pass->setParent(parent);
    pass->autorelease();
    return pass;
}

// The null check comes before create, so a refused call makes no pass at all. The pass retains the
// program state through its setter.
Pass* Pass::createWithGLProgramState(Technique* parent, GLProgramState* programState) {
    if (!programState) return nullptr;
    Pass* pass = create(parent);
    pass->setGLProgramState(programState);
    return pass;
}

Pass::~Pass() {
    safeRelease(_glProgramState);
    safeRelease(_vertexAttribBinding);
}

// The copy gets a clone of the program state, so setting a uniform on one pass leaves the other
// alone. The vertex attribute binding is shared instead: both passes retain the same object. The
// pass is autoreleased last, once it is fully set up.
Pass* Pass::clone() const {
    auto* pass = new Pass();
    cloneInto(pass);
    if (_glProgramState) pass->setGLProgramState(_glProgramState->clone());
    pass->setVertexAttribBinding(_vertexAttribBinding);
    pass->autorelease();
    return pass;
}

void Pass::setGLProgramState(GLProgramState* glProgramState) { setRetained(_glProgramState, glProgramState); }

void Pass::setVertexAttribBinding(VertexAttribBinding* binding) { setRetained(_vertexAttribBinding, binding); }

void Pass::bind(const Mat4& modelView) { bind(modelView, true); }

// The order matters: GL sets uniforms on the program in use, so applyGLProgram has to come before
// applyUniforms. A vertex attribute binding set on the pass takes the place of the program state's
// own attributes. With bindAttributes false neither is applied and the caller's attribute set-up
// stands. A pass without a program state still binds its render state.
void Pass::bind(const Mat4& modelView, bool bindAttributes) {
    if (_glProgramState) {
        _glProgramState->applyGLProgram(modelView);
        if (bindAttributes) {
            if (_vertexAttribBinding) _vertexAttribBinding->bind();
            else _glProgramState->applyAttributes();
        }
        _glProgramState->applyUniforms();
    }
    RenderState::bind(this);
}

// Undoes the state block and the attribute binding. The program that bind applied is not touched
// here.
void Pass::unbind() {
    StateBlock::getDefault()->bind();
    if (_vertexAttribBinding) _vertexAttribBinding->unbind();
}

// The program state and the texture count by address, not by content: two passes with equal
// uniform values in separate program states hash differently. The state block adds its own hash,
// or 0 when there is none. With 32 bits, different passes can still share a hash, so equality is a
// strong hint and no proof.
uint32_t Pass::getHash() const {
    uint32_t hash = combine(0, std::hash<const void*>()(_glProgramState));
    hash = combine(hash, std::hash<const void*>()(_texture));
    return combine(hash, _state ? _state->getHash() : 0);
}

// Walks the pass's namespaces in file order. An unknown one is logged and skipped, and the rest
// are still read.
bool Pass::readProperties(Properties* passProperties) {
    _name = passProperties->getId();
    passProperties->rewind();
    while (Properties* space = passProperties->getNextNamespace()) {
        const std::string kind = space->getNamespace();
        // The result of readShader is not passed on: a pass whose program could not be made still
        // counts as read, and bind then applies its render state without a program.
        if (kind == "shader") readShader(space);
        else if (kind == "renderState") readStateBlock(space);
        else log("Material: a pass has no \"%s\"", kind.c_str());
    }
    return true;
}

// Finds or makes the program, gives the pass a new state for it, then fills that state from the
// remaining properties and the sampler namespaces. On failure it returns before the pass is
// changed, so a program state set earlier stays.
bool Pass::readShader(Properties* shaderProperties) {
    std::string vertex;
    std::string fragment;
    // When getPath finds no path, the text as written is used, or an empty string if the property
    // is missing. The fragment shader goes the same way.
    if (!shaderProperties->getPath("vertexShader", &vertex))
        vertex = shaderProperties->getString("vertexShader", "");
    if (!shaderProperties->getPath("fragmentShader", &fragment))
        fragment = shaderProperties->getString("fragmentShader", "");
    const std::string defines = shaderProperties->getString("defines", "");

    // Each pass gets a state of its own, so its uniform values are its own.
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Passes that name the same files and defines share one program. The defines belong in the key
    // because they change what is compiled: "a.vert", "a.frag" and "FOG" give "a.vert+a.frag+FOG",
    // while no defines give "a.vert+a.frag+".
    const std::string key = vertex + "+" + fragment + "+" + defines;
    GLProgram* program = cache->getGLProgram(key);
    if (!program) {
        program = GLProgram::createWithFilenames(vertex, fragment, defines);
        if (!program) {
            log("Material: the pass \"%s\" has no program", _name.c_str());
            return false;
        }
        cache->addGLProgram(program, key);
    }
    GLProgramState* state = GLProgramState::create(program);
    // The pass retains the state here, which keeps the plain pointer used below valid while the
    // uniforms are filled in.
    setGLProgramState(state);

    shaderProperties->rewind();
    while (const char* name = shaderProperties->getNextProperty()) {
        const std::string uniform = name;
        // These three chose the program above; any other property is taken as the name of a
        // uniform.
        if (uniform == "vertexShader" || uniform == "fragmentShader" || uniform == "defines") continue;
        // The type of the value picks the uniform setter. The getters are given a null name to
        // read the property the walk has reached, instead of looking one up.
        switch (shaderProperties->getType()) {
        case Properties::Type::NUMBER: state->setUniformFloat(uniform, shaderProperties->getFloat()); break;
        case Properties::Type::VECTOR2: {
            Vec2 v;
            shaderProperties->getVec2(nullptr, &v);
            state->setUniformVec2(uniform, v);
            break;
        }
        case Properties::Type::VECTOR3: {
            Vec3 v;
            shaderProperties->getVec3(nullptr, &v);
            state->setUniformVec3(uniform, v);
            break;
        }
        case Properties::Type::VECTOR4: {
            Vec4 v;
            shaderProperties->getVec4(nullptr, &v);
            state->setUniformVec4(uniform, v);
            break;
        }
        case Properties::Type::MATRIX: {
            Mat4 m;
            shaderProperties->getMat4(nullptr, &m);
            state->setUniformMat4(uniform, m);
            break;
        }
        // A value that is no number, vector or matrix is taken as the name of an automatic
        // binding, which supplies the uniform's value in place of a constant.
        default: state->setParameterAutoBinding(uniform, shaderProperties->getString()); break;
        }
    }
    // Each sampler names the image its uniform samples, and how.
    while (Properties* sampler = shaderProperties->getNextNamespace()) {
        if (std::strcmp(sampler->getNamespace(), "sampler") != 0) {
            log("Material: a shader has no \"%s\"", sampler->getNamespace());
            continue;
        }
        readSampler(state, sampler);
    }
    return true;
}

namespace {

// A GL filter or wrap mode by its name; fallback for names it does not know.
unsigned int textureMode(const char* name, unsigned int fallback) {
    static const std::pair<const char*, unsigned int> kModes[] = {
        {"NEAREST", GL_NEAREST},
        {"LINEAR", GL_LINEAR},
        {"NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST},
        {"LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST},
        {"NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR},
        {"LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR},
        {"REPEAT", GL_REPEAT},
        {"CLAMP_TO_EDGE", GL_CLAMP_TO_EDGE},
        {"MIRRORED_REPEAT", GL_MIRRORED_REPEAT},
    };
    // No name means the setting was left out, so the fallback is used silently. A name that is
    // given but not in the table is logged first. Names match exactly, including case.
    if (!name) return fallback;
    for (const auto& mode : kModes)
        if (std::strcmp(mode.first, name) == 0) return mode.second;
    log("Material: no texture mode is called \"%s\"", name);
    return fallback;
}

} // namespace

// Loads the image through the stage's texture cache, sets its sampling and ties it to the uniform
// named by the sampler's id. Without an image it logs and returns, leaving that uniform and the
// pass's texture as they were.
void Pass::readSampler(GLProgramState* state, Properties* sampler) {
    std::string path;
    if (!sampler->getPath("path", &path)) path = sampler->getString("path", "");
    Texture2D* texture = path.empty() ? nullptr : Stage::get()->getTextureCache()->addImage(path);
    if (!texture) {
        log("Material: the sampler \"%s\" of the pass \"%s\" has no image \"%s\"", sampler->getId(),
            _name.c_str(), path.c_str());
        return;
    }
    const bool mipmap = sampler->getBool("mipmap", false);
    // The mipmaps are made before a mipmap filter is set: GL treats a texture as incomplete when
    // its filter needs levels it lacks.
    if (mipmap) texture->generateMipmap();
    TexParams params;
    // The default follows the mipmap flag, but a name in the file wins: mipmap true alone gives
    // GL_LINEAR_MIPMAP_NEAREST, and mipmap true with "NEAREST" gives GL_NEAREST.
    params.minFilter = textureMode(sampler->getString("minFilter", nullptr),
                                   mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    params.magFilter = textureMode(sampler->getString("magFilter", nullptr), GL_LINEAR);
    params.wrapS = textureMode(sampler->getString("wrapS", nullptr), GL_CLAMP_TO_EDGE);
    params.wrapT = textureMode(sampler->getString("wrapT", nullptr), GL_CLAMP_TO_EDGE);
    // The parameters are set on the texture object from the cache, not on the pass, so anything
    // else drawing with that same object samples with them too.
    texture->setTexParameters(params);
    if (state) state->setUniformTexture(sampler->getId(), texture);
    // The pass's texture is its first sampler's.
    if (!_texture) setTexture(texture);
}

} // namespace tavik2d
