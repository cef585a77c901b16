// Program states: uniform and attribute values applied with a program when a node draws.
#include <GL/glew.h>

#include "engine/renderer/GLProgramState.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/BoundNode.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

#include <cstring>

namespace tavik2d {

namespace {

// The states shared per program (each retained).
std::unordered_map<GLProgram*, GLProgramState*>& sharedStates() {
    // Allocated once and kept for the life of the process, so no map destructor runs at exit, when
    // other globals may be gone. A state retains the program it was made for, so while it does,
    // the address used as a key cannot be taken by another program.
    static auto* states = new std::unordered_map<GLProgram*, GLProgramState*>();
    return *states;
}

// The order is the slot order, position 0 to blend index 5: getVertexAttribsFlags uses an index in
// this array as the slot number.
const char* const kAttributeSlots[] = {
    GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::ATTRIBUTE_NAME_COLOR,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::ATTRIBUTE_NAME_NORMAL,
    GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT, GLProgram::ATTRIBUTE_NAME_BLEND_INDEX,
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

GLProgramState* GLProgramState::create(GLProgram* glprogram) {
    // Gives a state of its own, so values set on it do not reach other users of the program. It is
    // autoreleased, so a caller that keeps it must retain it.
    if (!glprogram) return nullptr;
    auto* state = new GLProgramState();
    state->setGLProgram(glprogram);
    state->autorelease();
    return state;
}

// Callers with the same program get the same state, so a uniform set by one shows for the others;
// use create or clone for separate values.
GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram) {
    if (!glprogram) return nullptr;
    auto& states = sharedStates();
    const auto found = states.find(glprogram);
    if (found != states.end()) return found->second;
    GLProgramState* state = create(glprogram);
    // create returns an autoreleased state, so the map needs a reference of its own.
    state->retain();
    states[glprogram] = state;
    return state;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    // Asking the cache may compile a default program here, on its first request.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    if (!program) {
        log("GLProgramState: no program \"%s\" in the cache", glProgramName.c_str());
        return nullptr;
    }
    return getOrCreateWithGLProgram(program);
}

GLProgramState* GLProgramState::getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                       const std::string& compileTimeDefines) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // The key holds both file names and the defines, so one pair of files with other defines is
    // another program. A later call with the same three strings finds the program and reads no
    // files.
    const std::string key = vertexShader + "+" + fragShader + "+" + compileTimeDefines;
    GLProgram* program = cache->getGLProgram(key);
    if (!program) {
        program = GLProgram::createWithFilenames(vertexShader, fragShader, compileTimeDefines);
        // A failure is not remembered: nothing enters the cache, and the next call tries the files
        // again.
        if (!program) return nullptr;
        cache->addGLProgram(program, key);
    }
    return getOrCreateWithGLProgram(program);
}

void GLProgramState::purgeSharedStates() {
    // The map is emptied before the first release, so code that runs while a state is destroyed
    // and asks for shared states does not touch the map being walked. States retained elsewhere
    // live on, but later lookups make new ones.
    auto states = std::move(sharedStates());
    sharedStates().clear();
    for (auto& entry : states) entry.second->release();
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() {
    for (UniformValue& uniform : _uniforms) safeRelease(uniform.texture);
    setNodeBinding(nullptr);
    safeRelease(_glprogram);
}

// The copy shares the program but has its own values, so changing one state leaves the other
// alone. For attributes just the pointers are copied: both states read the same vertex memory.
GLProgramState* GLProgramState::clone() const {
    auto* copy = new GLProgramState();
    setRetained(copy->_glprogram, _glprogram);
    copy->_uniforms = _uniforms;
    // Copying the slots copied bare pointers; each needs a reference of its own, because both
    // destructors release.
    for (UniformValue& uniform : copy->_uniforms)
        if (uniform.texture) uniform.texture->retain();
    copy->_attributes = _attributes;
    copy->_autoBindings = _autoBindings;
    copy->setNodeBinding(_nodeBinding);
    // Carried over so that a texture added to the copy gets a unit its copied textures do not use.
    copy->_textureUnitIndex = _textureUnitIndex;
    copy->autorelease();
    return copy;
}

// Giving the program it already has keeps the values. Another program starts with fresh slots, so
// set uniforms after the program; attributes, auto bindings and the bound node stay.
void GLProgramState::setGLProgram(GLProgram* glprogram) {
    if (glprogram == _glprogram) return;
    setRetained(_glprogram, glprogram);
    resetUniforms();
}

// One value slot per user uniform of a linked program; values set earlier by name carry over.
void GLProgramState::resetUniforms() {
    std::vector<UniformValue> previous;
    previous.swap(_uniforms);
    for (UniformValue& uniform : previous) safeRelease(uniform.texture);
    // Unit 0 is left to TV_Texture0, the drawn object's own texture, so the state's textures start
    // at unit 1.
    _textureUnitIndex = 1;
    // A program waiting for its first use is not linked yet: values set by name find their
    // locations when it is.
    if (!_glprogram || _glprogram->isWaitingForUse()) return;
    // Built-in uniforms get no slots, since setUniformsForBuiltins fills them. For a waiting
    // program this call would force the link, hence the return above.
    for (const auto& entry : _glprogram->getUserUniforms()) {
        UniformValue value;
        value.name = entry.first;
        value.location = entry.second.location;
        _uniforms.push_back(value);
    }
}

// ---------------------------------------------------------------------------------------------
// Applying

void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes();
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (!_glprogram) return;
    // Uses the program before setting the matrices, which would otherwise go to whichever program
    // was current.
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    // isLinked may link a waiting program here, as the locations asked for below exist only after
    // a link.
    if (!_glprogram || !_glprogram->isLinked() || !hasGLContext()) return;
    for (const Attribute& attribute : _attributes) {
        const int location = _glprogram->getAttribLocation(attribute.name);
        // The compiler may drop an attribute the shader does not use, so a missing one is skipped
        // without a message.
        if (location < 0) continue;
        // With applyAttribFlags false the caller must have enabled the arrays. Nothing here
        // disables them afterwards.
        if (applyAttribFlags) glEnableVertexAttribArray(GLuint(location));
        // GL reads the pointer as a byte offset when an array buffer is bound and as a memory
        // address when none is, so the binding at this moment must suit the pointer that was set.
        glVertexAttribPointer(GLuint(location), attribute.size, attribute.type,
                              attribute.normalized ? GL_TRUE : GL_FALSE, attribute.stride, attribute.pointer);
    }
}

// Slots that resetUniforms made but nobody gave a value do not count, or a program with a uniform
// of its own would look as if its state carried input.
bool GLProgramState::hasOwnInputs() const {
    if (!_attributes.empty() || !_autoBindings.empty()) return true;
    for (const UniformValue& uniform : _uniforms)
        if (uniform.hasValue) return true;
    return false;
}

void GLProgramState::applyUniforms() {
    if (!_glprogram) return;
    // Runs before the loop because a binding stores its value as a uniform, which may add a slot
    // and move the vector's contents.
    applyAutoBindings();
    // Repeated here because applyUniforms can be called without applyGLProgram.
    _glprogram->use();
    for (UniformValue& uniform : _uniforms)
        if (uniform.hasValue) applyUniform(uniform);
}

// A slot made by name before the link has no location, so it is looked up at each apply. The
// result is not stored in the slot, which lets a program that links later still be found.
int GLProgramState::locationOf(UniformValue& uniform) const {
    if (uniform.location >= 0 || uniform.name.empty() || !_glprogram) return uniform.location;
    return _glprogram->getUniformLocation(uniform.name);
}

void GLProgramState::applyUniform(UniformValue& uniform) {
    const int location = locationOf(uniform);
    // The linked program has no such uniform, or there is no link yet; the value stays in its slot
    // for a later apply.
    if (location < 0) return;
    const float* f = uniform.floats.data();
    // Counts floats, not elements, so the array cases divide: three Vec2 are six floats, and 6 / 2
    // passes 3. Int and texture slots have no floats, and their cases do not read f.
    const auto n = unsigned(uniform.floats.size());
    switch (uniform.kind) {
    case UniformKind::Int: _glprogram->setUniformLocationWith1i(location, uniform.intValue); break;
    case UniformKind::Float: _glprogram->setUniformLocationWith1f(location, f[0]); break;
    case UniformKind::Vec2: _glprogram->setUniformLocationWith2f(location, f[0], f[1]); break;
    case UniformKind::Vec3: _glprogram->setUniformLocationWith3f(location, f[0], f[1], f[2]); break;
    case UniformKind::Vec4: _glprogram->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]); break;
    case UniformKind::Mat4: _glprogram->setUniformLocationWithMatrix4fv(location, f, 1); break;
    case UniformKind::FloatV: _glprogram->setUniformLocationWith1fv(location, f, n); break;
    case UniformKind::Vec2V: _glprogram->setUniformLocationWith2fv(location, f, n / 2); break;
    case UniformKind::Vec3V: _glprogram->setUniformLocationWith3fv(location, f, n / 3); break;
    case UniformKind::Vec4V: _glprogram->setUniformLocationWith4fv(location, f, n / 4); break;
    case UniformKind::Texture:
        if (hasGLContext()) {
            // A texture object goes to GL on its first use; a texture that cannot binds nothing.
            unsigned int name = uniform.textureId;
            if (uniform.texture && !uniform.texture->prepareForDrawing(&name)) name = 0;
            GL::bindTexture2DN(unsigned(uniform.textureUnit), name, true);
        }
        // The sampler receives the unit's number, not the texture's name; the name was bound to
        // that unit just above.
        _glprogram->setUniformLocationWith1i(location, uniform.textureUnit);
        break;
    }
}

// The binding's name is not checked here but when it is applied. A second binding for the same
// uniform replaces the first.
void GLProgramState::setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    if (uniformName.empty()) return;
    _autoBindings[uniformName] = autoBinding;
}

void GLProgramState::applyAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    if (autoBinding == "NODE_COLOR") {
        // With no node bound, the uniform keeps the value it had.
        if (!_nodeBinding) return;
        // Stored like a value set by hand, so the loop in applyUniforms sends it, and the colour
        // is read afresh at each apply.
        setUniformVec4(uniformName, BoundNode::get()->displayedColor(_nodeBinding));
        return;
    }
    // Reached at each apply while the unknown binding stays set, so the message repeats.
    log("GLProgramState: no auto binding \"%s\" (for the uniform \"%s\")", autoBinding.c_str(), uniformName.c_str());
}

void GLProgramState::applyAutoBindings() {
    for (const auto& [uniform, binding] : _autoBindings) applyAutoBinding(uniform, binding);
}

void GLProgramState::setNodeBinding(Node* node) {
    if (node == _nodeBinding) return;
    // A node exists, so the scene graph has installed the face (the new node is held first).
    const BoundNode* nodes = BoundNode::get();
    // The new node is retained before the old one is released, and the member changes in between,
    // so code that runs during the release already sees the new binding.
    if (node) nodes->retain(node);
    Node* old = _nodeBinding;
    _nodeBinding = node;
    if (old) nodes->release(old);
}

// ---------------------------------------------------------------------------------------------
// Attributes

uint32_t GLProgramState::getVertexAttribsFlags() const {
    uint32_t flags = 0;
    for (const Attribute& attribute : _attributes) {
        // A linked program's own location comes first. The fixed slots are the fallback, both for
        // a program that is not linked and for an attribute it does not have.
        int slot = _glprogram && _glprogram->isLinked() ? _glprogram->getAttribLocation(attribute.name) : -1;
        for (int i = 0; slot < 0 && i < int(sizeof kAttributeSlots / sizeof kAttributeSlots[0]); ++i)
            if (attribute.name == kAttributeSlots[i]) slot = i;
        // Guards the shift, which is undefined for a negative count or for 32 and above.
        if (slot >= 0 && slot < 32) flags |= 1u << slot;
    }
    return flags;
}

// Just the description is stored, not the vertices, so the memory must stay valid until the state
// has been applied. Setting a name again overwrites its entry instead of adding one.
void GLProgramState::setVertexAttribPointer(const std::string& name, int size, unsigned int type, bool normalized,
                                            int stride, void* pointer) {
    if (name.empty()) return;
    Attribute* target = nullptr;
    for (Attribute& attribute : _attributes)
        if (attribute.name == name) target = &attribute;
    if (!target) {
        _attributes.push_back(Attribute());
        // Taken after push_back, which may move the entries and would invalidate an earlier
        // pointer.
        target = &_attributes.back();
        target->name = name;
    }
    target->size = size;
    target->type = type;
    target->normalized = normalized;
    target->stride = stride;
    target->pointer = pointer;
}

// ---------------------------------------------------------------------------------------------
// Uniform values

GLProgramState::UniformValue* GLProgramState::uniformFor(const std::string& name) {
    if (name.empty()) return nullptr;
    for (UniformValue& uniform : _uniforms)
        if (uniform.name == name) return &uniform;
    UniformValue value;
    value.name = name;
    _uniforms.push_back(value);
    return &_uniforms.back();
}

// A slot added here has a location but no name, so getUniformValue by the uniform's name does not
// find it.
GLProgramState::UniformValue* GLProgramState::uniformFor(int location) {
    if (location < 0) return nullptr;
    for (UniformValue& uniform : _uniforms)
        if (uniform.location == location) return &uniform;
    UniformValue value;
    value.location = location;
    _uniforms.push_back(value);
    return &_uniforms.back();
}

void GLProgramState::setFloats(UniformValue* uniform, UniformKind kind, const float* values, size_t count) {
    // The lookups return null for an empty name or a negative location, so the setters can pass
    // their result on unchecked.
    if (!uniform) return;
    // A slot that turns from a texture to numbers gives up its reference here; its unit is not
    // handed out again.
    if (uniform->kind == UniformKind::Texture) safeRelease(uniform->texture);
    uniform->kind = kind;
    // The values are copied, so the caller's array may go away after the call.
    uniform->floats.assign(values, values + count);
    uniform->hasValue = true;
}

void GLProgramState::setTexture(UniformValue* uniform, Texture2D* texture, unsigned int textureId) {
    if (!uniform) return;
    // A slot takes a unit when it first becomes a texture and keeps it while its textures are
    // swapped, so the sampler stays right. The first texture gets unit 1, the second unit 2, and
    // replacing the first still uses 1.
    if (uniform->kind != UniformKind::Texture || !uniform->hasValue) uniform->textureUnit = _textureUnitIndex++;
    uniform->kind = UniformKind::Texture;
    setRetained(uniform->texture, texture);
    // Used when no texture object is given; with one, applyUniform takes the name from the object.
    uniform->textureId = textureId;
    uniform->floats.clear();
    uniform->hasValue = true;
}

void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (UniformValue* uniform = uniformFor(uniformName)) {
        // The empty range clears earlier floats and marks the slot as set; the number itself goes
        // into intValue.
        setFloats(uniform, UniformKind::Int, nullptr, 0);
        uniform->intValue = value;
    }
}

void GLProgramState::setUniformInt(int uniformLocation, int value) {
    if (UniformValue* uniform = uniformFor(uniformLocation)) {
        setFloats(uniform, UniformKind::Int, nullptr, 0);
        uniform->intValue = value;
    }
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    setFloats(uniformFor(uniformName), UniformKind::Float, &value, 1);
}

void GLProgramState::setUniformFloat(int uniformLocation, float value) {
    setFloats(uniformFor(uniformLocation), UniformKind::Float, &value, 1);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    const float v[] = {value.x, value.y};
    setFloats(uniformFor(uniformName), UniformKind::Vec2, v, 2);
}

void GLProgramState::setUniformVec2(int uniformLocation, const Vec2& value) {
    const float v[] = {value.x, value.y};
    setFloats(uniformFor(uniformLocation), UniformKind::Vec2, v, 2);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    const float v[] = {value.x, value.y, value.z};
    setFloats(uniformFor(uniformName), UniformKind::Vec3, v, 3);
}

void GLProgramState::setUniformVec3(int uniformLocation, const Vec3& value) {
    const float v[] = {value.x, value.y, value.z};
    setFloats(uniformFor(uniformLocation), UniformKind::Vec3, v, 3);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    const float v[] = {value.x, value.y, value.z, value.w};
    setFloats(uniformFor(uniformName), UniformKind::Vec4, v, 4);
}

void GLProgramState::setUniformVec4(int uniformLocation, const Vec4& value) {
    const float v[] = {value.x, value.y, value.z, value.w};
    setFloats(uniformFor(uniformLocation), UniformKind::Vec4, v, 4);
}

// The 16 floats are copied in the order the matrix stores them and sent as a single matrix.
void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    setFloats(uniformFor(uniformName), UniformKind::Mat4, value.m, 16);
}

void GLProgramState::setUniformMat4(int uniformLocation, const Mat4& value) {
    setFloats(uniformFor(uniformLocation), UniformKind::Mat4, value.m, 16);
}

namespace {

// An array setter's input is usable: a pointer with at least one element.
bool usableArray(const void* pointer, ssize_t size, const char* what) {
    // The size is a number of elements, not of bytes or floats. Null, zero and negative sizes are
    // logged and leave the uniform's earlier value in place.
    if (pointer && size > 0) return true;
    log("GLProgramState: %s needs an array of at least one element", what);
    return false;
}

// N is the number of floats in one V: three Vec3 make nine floats, copied as 36 bytes. The size
// must be positive, which usableArray has checked.
template <class V, size_t N>
std::vector<float> flatten(const V* pointer, ssize_t size) {
    std::vector<float> values(size_t(size) * N);
    std::memcpy(values.data(), pointer, values.size() * sizeof(float));
    return values;
}

} // namespace

// Defines a setter by name and one by location. N must match the divisor that applyUniform uses
// for Kind, or the element count sent to GL would be wrong.
#define TV_ARRAY_SETTER(Method, V, N, Kind)                                                         \
    void GLProgramState::Method(const std::string& uniformName, ssize_t size, const V* pointer) {   \
        if (!usableArray(pointer, size, #Method)) return;                                           \
        const std::vector<float> values = flatten<V, N>(pointer, size);                             \
        setFloats(uniformFor(uniformName), UniformKind::Kind, values.data(), values.size());        \
    }                                                                                               \
    void GLProgramState::Method(int uniformLocation, ssize_t size, const V* pointer) {              \
        if (!usableArray(pointer, size, #Method)) return;                                           \
        const std::vector<float> values = flatten<V, N>(pointer, size);                             \
        setFloats(uniformFor(uniformLocation), UniformKind::Kind, values.data(), values.size());    \
    }

// flatten copies the vectors as raw memory, so padding or an extra member would put wrong numbers
// among the values.
static_assert(sizeof(Vec2) == 2 * sizeof(float) && sizeof(Vec3) == 3 * sizeof(float) &&
                  sizeof(Vec4) == 4 * sizeof(float),
              "vectors are packed floats");
TV_ARRAY_SETTER(setUniformFloatv, float, 1, FloatV)
TV_ARRAY_SETTER(setUniformVec2v, Vec2, 2, Vec2V)
TV_ARRAY_SETTER(setUniformVec3v, Vec3, 3, Vec3V)
TV_ARRAY_SETTER(setUniformVec4v, Vec4, 4, Vec4V)
#undef TV_ARRAY_SETTER

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
    // A null texture still counts as a value: the slot keeps its unit and name 0 is bound there.
    setTexture(uniformFor(uniformName), texture, 0);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, unsigned int textureId) {
    // The state holds just the number, so whoever made the GL texture must keep it for as long as
    // the state is applied.
    setTexture(uniformFor(uniformName), nullptr, textureId);
}

void GLProgramState::setUniformTexture(int uniformLocation, Texture2D* texture) {
    setTexture(uniformFor(uniformLocation), texture, 0);
}

void GLProgramState::setUniformTexture(int uniformLocation, unsigned int textureId) {
    setTexture(uniformFor(uniformLocation), nullptr, textureId);
}

// A texture gives its unit and the plain GL name, which is 0 when a texture object was set: name 7
// in the first texture slot reads as 1 and 7.
std::vector<float> GLProgramState::valuesOf(const UniformValue& uniform) {
    if (uniform.kind == UniformKind::Int) return {float(uniform.intValue)};
    if (uniform.kind == UniformKind::Texture) return {float(uniform.textureUnit), float(uniform.textureId)};
    return uniform.floats;
}

// Reads what this state holds, not what the program last received. A slot without a value counts
// as not found, and values may be null to ask just whether there is one.
bool GLProgramState::getUniformValue(const std::string& uniformName, std::vector<float>* values) const {
    for (const UniformValue& uniform : _uniforms) {
        if (uniform.name != uniformName || !uniform.hasValue) continue;
        if (values) *values = valuesOf(uniform);
        return true;
    }
    return false;
}

// Compares the locations stored in the slots, so a value set by name before the program linked is
// found by its name, not here.
bool GLProgramState::getUniformValue(int uniformLocation, std::vector<float>* values) const {
    for (const UniformValue& uniform : _uniforms) {
        if (uniform.location != uniformLocation || !uniform.hasValue) continue;
        if (values) *values = valuesOf(uniform);
        return true;
    }
    return false;
}

} // namespace tavik2d
