// Render states and their state blocks: names, textures and fixed-function state, applied down
// a state's tree.
#include <GL/glew.h>

#include "engine/renderer/RenderState.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/Properties.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Texture2D.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace tavik2d {

namespace {

// Each bit records that the setting was made, not its value: setBlend(false) still sets BLEND, so
// a pass can switch off what its material switched on. ALL_STATES is (1 << 8) - 1 = 255, bits 0 to
// 7; a ninth bit needs a wider mask here, or the default block would leave its setting out.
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

// GL's own blend factor values under their names without the GL_ prefix. The number found is
// stored in the block and handed to glBlendFunc as it is.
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

// Lengths are compared first, so a prefix such as "ONE" does not match "ONE_MINUS_SRC_ALPHA". The
// casts keep bytes above 127 from reaching toupper as negative numbers, which is undefined
// behaviour.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Leaves value untouched when no entry matches, so the result has to be checked before the number
// is used.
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

// Accepts the words true and false only, in either case. "1" or "yes" returns false and leaves
// value as it was.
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

// The running hash is shifted into each step, so the order of the calls counts: the same values
// combined in another order give another hash. Values wider than 32 bits are cut to their low
// half.
uint32_t combine(uint32_t hash, size_t value) {
    return hash ^ (uint32_t(value) + 0x9e3779b9u + (hash << 6) + (hash >> 2));
}

} // namespace

RenderStateBlock* RenderStateBlock::create() {
    auto* block = new RenderStateBlock();
    block->autorelease();
    return block;
}

RenderStateBlock* RenderStateBlock::getDefault() {
    // Made on the first call and kept for the whole run: it is not autoreleased, so no pool takes
    // it away. With every bit set, binding it writes all eight settings, which is what makes it
    // usable as a reset.
    static RenderStateBlock* block = [] {
        auto* defaults = new RenderStateBlock();
        defaults->_bits = ALL_STATES;
        return defaults;
    }();
    return block;
}

// The set bits are copied along with the values, so a setting never made on the original stays
// unset in the copy and still falls through to the states above.
RenderStateBlock* RenderStateBlock::clone() const {
    auto* copy = new RenderStateBlock(*this);
    copy->autorelease();
    return copy;
}

// Touches only settings whose bit is set and never puts the others back. With _bits = 33 (BLEND
// and DEPTH_TEST), just those two capabilities change; everything else stays as the block bound
// before left it. RenderState::bind therefore starts from the default block.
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
    // Comes after the blend function on purpose: a block with both a function and blending off
    // ends up with DISABLE. Blending switched on writes nothing here, as the mesh state expresses
    // blending through its function alone.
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

// Both factors share one bit, so setting the source alone also makes the block apply the
// destination factor it currently holds. setBlendDst does the same the other way round.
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

// A setting changes only when both its name and its value are recognised; otherwise the block
// stays as it was.
bool RenderStateBlock::setState(const std::string& name, const std::string& value) {
    bool flag = false;
    unsigned int number = 0;
    bool known = true;
    // known tells two failures apart while the chain runs. For "blend" = "maybe" the name matches
    // and parseFlag makes known false; no later name matches and the last branch is skipped. For
    // an unknown name known is still true at the end, and the last branch clears it. Both reach
    // the log, while a setter that ran leaves known true.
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
    // Seeding with the set bits separates blocks whose values agree but whose settings differ:
    // after setBlend(false) on a new block the values are still the defaults, yet the seed is 1
    // instead of 0. Values that were never set are hashed too.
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

// _parent is left alone because it is not retained; releasing it here would unbalance the parent's
// count.
RenderState::~RenderState() {
    safeRelease(_texture);
    safeRelease(_state);
}

void RenderState::setTexture(Texture2D* texture) { setRetained(_texture, texture); }

RenderStateBlock* RenderState::getStateBlock() {
    // create returns an autoreleased block, so it must be retained here to outlive the pool. Until
    // the first call _state stays null, and bind and applyTo skip this state.
    if (!_state) setRetained(_state, StateBlock::create());
    return _state;
}

void RenderState::setStateBlock(StateBlock* state) { setRetained(_state, state); }

void RenderState::bind(Pass* pass) {
    if (!pass) return;
    std::vector<RenderState*> chain;
    // The walk starts at pass, not at this state, and collects the chain from the bottom up; the
    // loop below runs it backwards.
    for (RenderState* state = pass; state; state = state->_parent) chain.push_back(state);
    // Clears what an earlier pass left in GL, since the blocks below write only their own
    // settings. With depthTest true in the material and false in the pass, GL gets the default's
    // off, then on, then off: the pass has the last word.
    StateBlock::getDefault()->bind();
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        if ((*at)->_state) (*at)->_state->bind();
}

// Same top-down order as bind, but without the default block, so a setting made nowhere in the
// tree keeps the value the draw came with.
void RenderState::applyTo(MeshCommand::State& state) const {
    std::vector<const RenderState*> chain;
    for (const RenderState* at = this; at; at = at->_parent) chain.push_back(at);
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        if ((*at)->_state) (*at)->_state->applyTo(state);
}

// In a tree of material > technique > pass, pass->getTopmost(material) gives the technique. With
// null, or a state not above this one, the climb ends at the material, which has no parent.
RenderState* RenderState::getTopmost(RenderState* below) {
    for (RenderState* state = this; state; state = state->_parent)
        if (state->_parent == below || !state->_parent) return state;
    return this;
}

void RenderState::cloneInto(RenderState* state) const {
    state->_name = _name;
    state->setTexture(_texture);
    // The texture is shared but the block is cloned, so later changes to one state's settings do
    // not reach the other. Without a block here, the target keeps the one it has. Its parent is
    // not set either.
    if (_state) state->setStateBlock(_state->clone());
}

void RenderState::readStateBlock(Properties* properties) {
    StateBlock* block = getStateBlock();
    // Starts from the first property even if the namespace was partly read before. A property
    // setState refuses is logged there and skipped, and the rest are still applied. The state gets
    // a block even when there is nothing to read.
    properties->rewind();
    while (const char* name = properties->getNextProperty()) block->setState(name, properties->getString());
}

} // namespace tavik2d
