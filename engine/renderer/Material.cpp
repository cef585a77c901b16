// Materials: state blocks, the render-state tree, and reading materials from property files.
#include <GL/glew.h>

#include "engine/renderer/Material.h"

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Properties.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/VertexAttribBinding.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <vector>

namespace tavik2d {

namespace {

enum StateBit : uint32_t {
    BLEND = 1u << 0,
    BLEND_FUNC = 1u << 1,
    CULL_FACE = 1u << 2,
    CULL_FACE_SIDE = 1u << 3,
    FRONT_FACE = 1u << 4,
    DEPTH_TEST = 1u << 5,
    DEPTH_WRITE = 1u << 6,
    DEPTH_FUNC = 1u << 7,
    ALL_STATES = (1u << 8) - 1,
};

struct NamedValue {
    const char* name;
    unsigned int value;
};

const NamedValue kBlendFactors[] = {
    {"ZERO", 0},
    {"ONE", 1},
    {"SRC_COLOR", 0x0300},
    {"ONE_MINUS_SRC_COLOR", 0x0301},
    {"SRC_ALPHA", 0x0302},
    {"ONE_MINUS_SRC_ALPHA", 0x0303},
    {"DST_ALPHA", 0x0304},
    {"ONE_MINUS_DST_ALPHA", 0x0305},
    {"DST_COLOR", 0x0306},
    {"ONE_MINUS_DST_COLOR", 0x0307},
    {"SRC_ALPHA_SATURATE", 0x0308},
    {"CONSTANT_COLOR", 0x8001},
    {"ONE_MINUS_CONSTANT_COLOR", 0x8002},
    {"CONSTANT_ALPHA", 0x8003},
    {"ONE_MINUS_CONSTANT_ALPHA", 0x8004},
};

const NamedValue kDepthFunctions[] = {
    {"NEVER", 0x0200}, {"LESS", 0x0201},     {"EQUAL", 0x0202},  {"LEQUAL", 0x0203},
    {"GREATER", 0x0204}, {"NOTEQUAL", 0x0205}, {"GEQUAL", 0x0206}, {"ALWAYS", 0x0207},
};

const NamedValue kCullFaceSides[] = {
    {"BACK", RenderStateBlock::CULL_FACE_SIDE_BACK},
    {"FRONT", RenderStateBlock::CULL_FACE_SIDE_FRONT},
    {"FRONT_AND_BACK", RenderStateBlock::CULL_FACE_SIDE_FRONT_AND_BACK},
};

const NamedValue kFrontFaces[] = {
    {"CW", RenderStateBlock::FRONT_FACE_CW},
    {"CCW", RenderStateBlock::FRONT_FACE_CCW},
};

bool equalsIgnoringCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

template <size_t N>
bool lookUp(const NamedValue (&table)[N], const std::string& text, unsigned int* value) {
    for (const NamedValue& entry : table) {
        if (equalsIgnoringCase(text, entry.name)) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

bool parseFlag(const std::string& text, bool* value) {
    if (equalsIgnoringCase(text, "true")) *value = true;
    else if (equalsIgnoringCase(text, "false")) *value = false;
    else return false;
    return true;
}

void setCapability(GLenum capability, bool enabled) {
    if (enabled) glEnable(capability);
    else glDisable(capability);
}

uint32_t combine(uint32_t hash, size_t value) {
    return hash ^ (uint32_t(value) + 0x9e3779b9u + (hash << 6) + (hash >> 2));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// State blocks

RenderStateBlock* RenderStateBlock::create() {
    auto* block = new RenderStateBlock();
    block->autorelease();
    return block;
}

RenderStateBlock* RenderStateBlock::getDefault() {
    static RenderStateBlock* block = [] {
        auto* defaults = new RenderStateBlock();
        defaults->_bits = ALL_STATES;
        return defaults;
    }();
    return block;
}

RenderStateBlock* RenderStateBlock::clone() const {
    auto* copy = new RenderStateBlock(*this);
    copy->autorelease();
    return copy;
}

void RenderStateBlock::bind() {
    if (!hasGLContext()) return;
    if (_bits & BLEND) setCapability(GL_BLEND, _blendEnabled);
    if (_bits & BLEND_FUNC) glBlendFunc(_blendFunc.src, _blendFunc.dst);
    if (_bits & CULL_FACE) setCapability(GL_CULL_FACE, _cullFaceEnabled);
    if (_bits & CULL_FACE_SIDE) glCullFace(_cullFaceSide);
    if (_bits & FRONT_FACE) glFrontFace(_frontFace);
    if (_bits & DEPTH_TEST) setCapability(GL_DEPTH_TEST, _depthTestEnabled);
    if (_bits & DEPTH_WRITE) glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
    if (_bits & DEPTH_FUNC) glDepthFunc(_depthFunction);
}

void RenderStateBlock::applyTo(MeshCommand::State& state) const {
    if (_bits & BLEND_FUNC) state.blend = _blendFunc;
    if ((_bits & BLEND) && !_blendEnabled) state.blend = BlendFunc::DISABLE;
    if (_bits & CULL_FACE) state.cullFace = _cullFaceEnabled;
    if (_bits & CULL_FACE_SIDE) state.cullFaceMode = _cullFaceSide;
    if (_bits & DEPTH_TEST) state.depthTest = _depthTestEnabled;
    if (_bits & DEPTH_WRITE) state.depthWrite = _depthWriteEnabled;
    if (_bits & DEPTH_FUNC) state.depthFunc = _depthFunction;
}

void RenderStateBlock::setBlend(bool enabled) {
    _blendEnabled = enabled;
    _bits |= BLEND;
}

void RenderStateBlock::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    _bits |= BLEND_FUNC;
}

void RenderStateBlock::setBlendSrc(unsigned int blendFunc) {
    _blendFunc.src = blendFunc;
    _bits |= BLEND_FUNC;
}

void RenderStateBlock::setBlendDst(unsigned int blendFunc) {
    _blendFunc.dst = blendFunc;
    _bits |= BLEND_FUNC;
}

void RenderStateBlock::setCullFace(bool enabled) {
    _cullFaceEnabled = enabled;
    _bits |= CULL_FACE;
}

void RenderStateBlock::setCullFaceSide(unsigned int side) {
    _cullFaceSide = side;
    _bits |= CULL_FACE_SIDE;
}

void RenderStateBlock::setFrontFace(unsigned int winding) {
    _frontFace = winding;
    _bits |= FRONT_FACE;
}

void RenderStateBlock::setDepthTest(bool enabled) {
    _depthTestEnabled = enabled;
    _bits |= DEPTH_TEST;
}

void RenderStateBlock::setDepthWrite(bool enabled) {
    _depthWriteEnabled = enabled;
    _bits |= DEPTH_WRITE;
}

void RenderStateBlock::setDepthFunction(unsigned int func) {
    _depthFunction = func;
    _bits |= DEPTH_FUNC;
}

bool RenderStateBlock::setState(const std::string& name, const std::string& value) {
    bool flag = false;
    unsigned int number = 0;
    bool known = true;
    if (equalsIgnoringCase(name, "blend") && (known = parseFlag(value, &flag))) setBlend(flag);
    else if (equalsIgnoringCase(name, "blendSrc") && (known = lookUp(kBlendFactors, value, &number))) setBlendSrc(number);
    else if (equalsIgnoringCase(name, "blendDst") && (known = lookUp(kBlendFactors, value, &number))) setBlendDst(number);
    else if (equalsIgnoringCase(name, "cullFace") && (known = parseFlag(value, &flag))) setCullFace(flag);
    else if (equalsIgnoringCase(name, "cullFaceSide") && (known = lookUp(kCullFaceSides, value, &number))) setCullFaceSide(number);
    else if (equalsIgnoringCase(name, "frontFace") && (known = lookUp(kFrontFaces, value, &number))) setFrontFace(number);
    else if (equalsIgnoringCase(name, "depthTest") && (known = parseFlag(value, &flag))) setDepthTest(flag);
    else if (equalsIgnoringCase(name, "depthWrite") && (known = parseFlag(value, &flag))) setDepthWrite(flag);
    else if (equalsIgnoringCase(name, "depthFunc") && (known = lookUp(kDepthFunctions, value, &number))) setDepthFunction(number);
    else if (known) known = false;
    if (!known) log("RenderState: no render state \"%s\" = \"%s\"", name.c_str(), value.c_str());
    return known;
}

uint32_t RenderStateBlock::getHash() const {
    uint32_t hash = _bits;
    hash = combine(hash, _blendEnabled);
    hash = combine(hash, _blendFunc.src);
    hash = combine(hash, _blendFunc.dst);
    hash = combine(hash, _cullFaceEnabled);
    hash = combine(hash, _cullFaceSide);
    hash = combine(hash, _frontFace);
    hash = combine(hash, _depthTestEnabled);
    hash = combine(hash, _depthWriteEnabled);
    return combine(hash, _depthFunction);
}

// ---------------------------------------------------------------------------------------------
// Render states

void RenderState::initialize() { StateBlock::getDefault(); }

RenderState::RenderState() = default;

RenderState::~RenderState() {
    safeRelease(_texture);
    safeRelease(_state);
}

void RenderState::setTexture(Texture2D* texture) { setRetained(_texture, texture); }

RenderStateBlock* RenderState::getStateBlock() {
    if (!_state) setRetained(_state, StateBlock::create());
    return _state;
}

void RenderState::setStateBlock(StateBlock* state) { setRetained(_state, state); }

void RenderState::bind(Pass* pass) {
    if (!pass) return;
    std::vector<RenderState*> chain;
    for (RenderState* state = pass; state; state = state->_parent) chain.push_back(state);
    StateBlock::getDefault()->bind();
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        if ((*at)->_state) (*at)->_state->bind();
}

void RenderState::applyTo(MeshCommand::State& state) const {
    std::vector<const RenderState*> chain;
    for (const RenderState* at = this; at; at = at->_parent) chain.push_back(at);
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        if ((*at)->_state) (*at)->_state->applyTo(state);
}

RenderState* RenderState::getTopmost(RenderState* below) {
    for (RenderState* state = this; state; state = state->_parent)
        if (state->_parent == below || !state->_parent) return state;
    return this;
}

void RenderState::cloneInto(RenderState* state) const {
    state->_name = _name;
    state->setTexture(_texture);
    if (_state) state->setStateBlock(_state->clone());
}

void RenderState::readStateBlock(Properties* properties) {
    StateBlock* block = getStateBlock();
    properties->rewind();
    while (const char* name = properties->getNextProperty()) block->setState(name, properties->getString());
}

// ---------------------------------------------------------------------------------------------
// Passes

Pass* Pass::create(Technique* parent) {
    auto* pass = new Pass();
    pass->setParent(parent);
    pass->autorelease();
    return pass;
}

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

void Pass::unbind() {
    StateBlock::getDefault()->bind();
    if (_vertexAttribBinding) _vertexAttribBinding->unbind();
}

uint32_t Pass::getHash() const {
    uint32_t hash = combine(0, std::hash<const void*>()(_glProgramState));
    hash = combine(hash, std::hash<const void*>()(_texture));
    return combine(hash, _state ? _state->getHash() : 0);
}

bool Pass::readProperties(Properties* passProperties) {
    _name = passProperties->getId();
    passProperties->rewind();
    while (Properties* space = passProperties->getNextNamespace()) {
        const std::string kind = space->getNamespace();
        if (kind == "shader") readShader(space);
        else if (kind == "renderState") readStateBlock(space);
        else log("Material: a pass has no \"%s\"", kind.c_str());
    }
    return true;
}

bool Pass::readShader(Properties* shaderProperties) {
    std::string vertex;
    std::string fragment;
    if (!shaderProperties->getPath("vertexShader", &vertex))
        vertex = shaderProperties->getString("vertexShader", "");
    if (!shaderProperties->getPath("fragmentShader", &fragment))
        fragment = shaderProperties->getString("fragmentShader", "");
    const std::string defines = shaderProperties->getString("defines", "");

    // Each pass gets a state of its own, so its uniform values are its own.
    GLProgramCache* cache = GLProgramCache::getInstance();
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
    setGLProgramState(state);

    shaderProperties->rewind();
    while (const char* name = shaderProperties->getNextProperty()) {
        const std::string uniform = name;
        if (uniform == "vertexShader" || uniform == "fragmentShader" || uniform == "defines") continue;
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
    if (!name) return fallback;
    for (const auto& mode : kModes)
        if (std::strcmp(mode.first, name) == 0) return mode.second;
    log("Material: no texture mode is called \"%s\"", name);
    return fallback;
}

} // namespace

void Pass::readSampler(GLProgramState* state, Properties* sampler) {
    std::string path;
    if (!sampler->getPath("path", &path)) path = sampler->getString("path", "");
    Texture2D* texture = path.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(path);
    if (!texture) {
        log("Material: the sampler \"%s\" of the pass \"%s\" has no image \"%s\"", sampler->getId(),
            _name.c_str(), path.c_str());
        return;
    }
    const bool mipmap = sampler->getBool("mipmap", false);
    if (mipmap) texture->generateMipmap();
    TexParams params;
    params.minFilter = textureMode(sampler->getString("minFilter", nullptr),
                                   mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    params.magFilter = textureMode(sampler->getString("magFilter", nullptr), GL_LINEAR);
    params.wrapS = textureMode(sampler->getString("wrapS", nullptr), GL_CLAMP_TO_EDGE);
    params.wrapT = textureMode(sampler->getString("wrapT", nullptr), GL_CLAMP_TO_EDGE);
    texture->setTexParameters(params);
    if (state) state->setUniformTexture(sampler->getId(), texture);
    // The pass's texture is its first sampler's.
    if (!_texture) setTexture(texture);
}

// ---------------------------------------------------------------------------------------------
// Techniques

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
    for (Pass* pass : _passes)
        if (pass->_parent == this) pass->setParent(nullptr);
}

Technique* Technique::clone() const {
    auto* technique = new Technique();
    cloneInto(technique);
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
            pass->release();
        } else if (kind == "renderState") {
            readStateBlock(space);
        } else {
            log("Material: a technique has no \"%s\"", kind.c_str());
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Materials

Material* Material::createWithFilename(const std::string& path) {
    Properties* properties = Properties::createNonRefCounted(path);
    if (!properties) return nullptr;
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
    for (Technique* technique : _techniques)
        if (technique->_parent == this) technique->setParent(nullptr);
}

Material* Material::clone() const {
    auto* material = new Material();
    cloneInto(material);
    for (Technique* technique : _techniques) {
        Technique* copy = technique->clone();
        material->addTechnique(copy);
        if (technique == _currentTechnique) material->_currentTechnique = copy;
    }
    material->autorelease();
    return material;
}

Technique* Material::getTechniqueByIndex(ssize_t index) const { return _techniques.at(index); }

Technique* Material::getTechniqueByName(const std::string& name) const {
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
    if (!_currentTechnique) _currentTechnique = technique;
}

bool Material::readProperties(Properties* materialProperties) {
    _name = materialProperties->getId();
    materialProperties->rewind();
    while (Properties* space = materialProperties->getNextNamespace()) {
        const std::string kind = space->getNamespace();
        if (kind == "technique") {
            auto* technique = new Technique();
            technique->readProperties(space);
            addTechnique(technique);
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
