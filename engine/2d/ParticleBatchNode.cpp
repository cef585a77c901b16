// Particle batch nodes: their particle-system children's quads in one draw.
#include "engine/2d/ParticleBatchNode.h"

#include "engine/2d/Particles.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>

namespace tavik2d {

namespace {

// The most quads a particle batch makes room for before it draws any (about 1 MB).
constexpr int kMaxReservedQuads = 10000;

} // namespace

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity) {
    return createWith<ParticleBatchNode>([&](ParticleBatchNode* n) { return n->initWithFile(fileImage, capacity); });
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* tex, int capacity) {
    return createWith<ParticleBatchNode>([&](ParticleBatchNode* n) { return n->initWithTexture(tex, capacity); });
}

// Both setters retain what they store, so both references are given back here.
ParticleBatchNode::~ParticleBatchNode() {
    safeRelease(_texture);
    safeRelease(_textureAtlas);
}

bool ParticleBatchNode::init() {
    return initWithTexture(nullptr, DEFAULT_CAPACITY);
}

bool ParticleBatchNode::initWithTexture(Texture2D* tex, int capacity) {
    setTexture(tex);
    // A program state set before the init is kept.
    if (!_glProgramState) {
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    }
    _capacity = std::max(0, capacity);
    // Room made up front spares the first frames their growing; a script's huge capacity must
    // not take memory before any particle exists.
    _quads.reserve(size_t(std::min(_capacity, kMaxReservedQuads)));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity) {
    TextureCache* cache = Stage::get()->getTextureCache();
    // An empty name or an absent cache ends like a failed load: a null texture, which is logged
    // below.
    Texture2D* texture = cache && !fileImage.empty() ? cache->addImage(fileImage) : nullptr;
    if (!initWithTexture(texture, capacity)) return false;
    // Set after initWithTexture(), because the setTexture() inside it clears the flag.
    _textureMissing = texture == nullptr;
    if (!texture) log("ParticleBatchNode: cannot load the image \"%s\"; nothing is drawn", fileImage.c_str());
    return true;
}

void ParticleBatchNode::addChild(Node* child, int localZOrder, int tag) {
    const KeepAlive self(this), kept(child);  // the child's enter handlers may let go of either
    Node::addChild(child, localZOrder, tag);
    auto* system = dynamic_cast<ParticleSystem*>(child);
    // The base call has to come first: setBatchNode() refuses a batch node that is not yet the
    // parent, and a change of parent clears the link. The parent is tested again because an enter
    // handler may have moved the system.
    if (system && system->getParent() == this) system->setBatchNode(this);
    updateAtlasIndexes();
}

void ParticleBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    const KeepAlive self(this), kept(child);
    Node::addChild(child, localZOrder, name);
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (system && system->getParent() == this) system->setBatchNode(this);
    updateAtlasIndexes();
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup) {
    const KeepAlive self(this);  // the child's handlers may drop the batch's last other reference
    if (child && child->getParent() == this) {
        // Unlinked before the base call, after which the system may no longer exist.
        if (auto* system = dynamic_cast<ParticleSystem*>(child)) system->setBatchNode(nullptr);
    }
    Node::removeChild(child, cleanup);
    updateAtlasIndexes();
}

// A system linked to this batch skips its own draw(), so its quads reach the screen through here.
// They are rebuilt from the particles at each draw, and children that are not quad systems add
// nothing.
void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (!renderer || _textureMissing) return;
    _quads.clear();
    for (Node* child : getChildren()) {
        auto* system = dynamic_cast<ParticleSystemQuad*>(child);
        // A system whose link was cleared draws itself, so taking its quads here too would show it
        // twice.
        if (!system || !system->isVisible() || system->getBatchNode() != this) continue;
        system->updateQuads();
        // The command is drawn with the batch's transform alone, so each system's own position,
        // scale and rotation must be applied to its corners first.
        const Mat4 toBatch = system->getNodeToParentTransform();
        // Taken by value: the corners are moved in the copy and the system's own quads stay in its
        // space.
        for (V3F_C4B_T2F_Quad quad : system->getQuads()) {
            for (V3F_C4B_T2F* vertex : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) vertex->vertices = toBatch * vertex->vertices;
            _quads.push_back(quad);
        }
    }
    if (_quads.empty()) return;
    if (_quadCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, _quads.data(),
                          static_cast<ssize_t>(_quads.size()), transform))
        renderer->addCommand(&_quadCommand);
}

// Slots are counted by each system's total, not by its living particles: systems of 100, 50 and
// 200 start at slots 0, 100 and 150.
void ParticleBatchNode::updateAtlasIndexes() {
    int index = 0;
    for (Node* child : getChildren()) {
        auto* system = dynamic_cast<ParticleSystem*>(child);
        if (!system) continue;
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

// With systems of 100 and 50 particles, slot 120 is particle 20 of the second. A slot past the
// last system matches nothing, and one without a living particle is ignored by the system.
void ParticleBatchNode::disableParticle(int particleIndex) {
    for (Node* child : getChildren()) {
        auto* system = dynamic_cast<ParticleSystem*>(child);
        if (!system) continue;
        const int first = system->getAtlasIndex();
        if (particleIndex >= first && particleIndex < first + system->getTotalParticles()) {
            system->hideParticleUntilUpdate(particleIndex - first);
            return;
        }
    }
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
    if (!system) return;
    const KeepAlive self(this), kept(system);
    addChild(system, system->getLocalZOrder(), system->getTag());
    if (system->getParent() != this) return;
    // Move it from the end (where addChild put it) to the index.
    Vector<Node*>& children = getChildren();
    const ssize_t from = children.getIndex(system);
    // The system is already in the list, so the upper bound is at least 0. With three children,
    // index 9 becomes 2 and index -1 becomes 0.
    const ssize_t to = std::clamp<ssize_t>(index, 0, children.size() - 1);
    if (from != to) {
        system->retain();
        children.erase(from);
        children.insert(to, system);
        system->release();
    }
    system->setBatchNode(this);
    // addChild() numbered the slots with the system at the end; the move changes the order they
    // follow.
    updateAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup) {
    if (index < 0 || index >= getChildrenCount()) {
        log("ParticleBatchNode: no child at index %d", index);
        return;
    }
    Node* child = getChildren().at(index);
    if (auto* system = dynamic_cast<ParticleSystem*>(child)) system->setBatchNode(nullptr);
    removeChild(child, doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
    // The links are cleared while the children are still held by the list.
    for (Node* child : getChildren()) {
        if (auto* system = dynamic_cast<ParticleSystem*>(child)) system->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(doCleanup);
}

void ParticleBatchNode::setTexture(Texture2D* texture) {
    // A null texture is accepted and is not the same as a missing one: the quads are then still
    // built and submitted, with no texture.
    setRetained(_texture, texture);
    _textureMissing = false;
    // Just the two alpha forms are swapped for each other; additive or custom blending stays as it
    // was set.
    if (texture && (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED || _blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED)) {
        _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                      : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    setRetained(_textureAtlas, atlas);
}

} // namespace tavik2d
