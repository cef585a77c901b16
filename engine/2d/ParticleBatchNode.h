// The particle batch node: particle systems drawn from one texture in one batch.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/Particles.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Mat4.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/VertexRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik2d {

class Texture2D;

// A parent that draws its particle-system children from one texture in one batch.
class ParticleBatchNode : public Node {
public:
    static constexpr int DEFAULT_CAPACITY = 500;

    TV_CREATE_FUNC(ParticleBatchNode)
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* createWithTexture(Texture2D* tex, int capacity = DEFAULT_CAPACITY);
    ~ParticleBatchNode() override;

    bool init() override;
    bool initWithTexture(Texture2D* tex, int capacity);
    // An image that cannot be loaded is logged; the batch node is made and draws nothing.
    bool initWithFile(const std::string& fileImage, int capacity);
    // The particles the batch holds room for from the start (it grows past them as needed).
    int getCapacity() const { return _capacity; }

    // A particle system added as a child joins the batch: it draws with the batch node's
    // texture and blend function, its particles after those of the systems before it.
    void addChild(Node* child) override { Node::addChild(child); }
    void addChild(Node* child, int localZOrder) override { Node::addChild(child, localZOrder); }
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    // Adds the system as a child at the given child index (clamped to the children).
    void insertChild(ParticleSystem* system, int index);
    // An index outside the children is ignored (logged).
    void removeChildAtIndex(int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    // Hides the particle in that slot of the batch (the systems' particles one after the other
    // in child order) until its system updates again.
    void disableParticle(int particleIndex);

    Texture2D* getTexture() const { return _texture; }
    // Also turns an alpha blend function into the form the texture's pixels need.
    void setTexture(Texture2D* texture);
    // The image named could not be loaded: the batch draws nothing.
    bool isTextureMissing() const { return _textureMissing; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    // The quads of every visible quad system among the children, in child order, in one command.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // The systems' first slots, in child order.
    void updateAtlasIndexes();

    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;

    Texture2D* _texture = nullptr;          // retained
    bool _textureMissing = false;
    TextureAtlas* _textureAtlas = nullptr;  // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    int _capacity = 0;
};

} // namespace tavik2d
