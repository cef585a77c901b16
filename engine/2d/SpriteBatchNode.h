// The sprite batch node: many sprites of one texture drawn at once.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Color.h"
#include "engine/base/Mat4.h"
#include "engine/renderer/RenderCommand.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik2d {

class Texture2D;
class TextureAtlas;

// Draws many sprites of one texture at once: its sprite children (and theirs) are its
// descendants, each with an index in its texture atlas in drawing order.
class SpriteBatchNode : public Node {
public:
    static constexpr int DEFAULT_CAPACITY = 29;
    static constexpr ssize_t MAX_RESERVED_DESCENDANTS = 4096;

    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* createWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);
    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

    bool init() override;
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retained; a null atlas is refused (logged).
    void setTextureAtlas(TextureAtlas* textureAtlas);
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // The batched sprites in atlas order.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    void increaseAtlasCapacity();
    void removeChildAtIndex(ssize_t index, bool doCleanup);
    void appendChild(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);
    ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    ssize_t atlasIndexForChild(Sprite* sprite, int z);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int aTag);

    // Only sprites of the batch's texture are taken (logged otherwise).
    void addChild(Node* child) override { Node::addChild(child); }
    void addChild(Node* child, int localZOrder) override { Node::addChild(child, localZOrder); }
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;

    // Draws every batched sprite in atlas order as one command; the sprites are not visited.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    friend class Sprite;

    bool acceptsChild(Node* child) const;
    // The list and the sprites' batch node change together (Sprite::setBatchNode): a sprite is
    // on the list of the batch it names, so neither outlives the other's pointer to it.
    void keepDescendant(Sprite* sprite);                          // appended unless listed
    void placeDescendant(Sprite* sprite, ssize_t atlasIndex);     // before the first of a higher index
    void forgetDescendant(Sprite* sprite);                        // its quad too
    void releaseDescendants();
    void renumberFrom(ssize_t index);

    TextureAtlas* _textureAtlas = nullptr;  // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<Sprite*> _descendants;      // weak: the children hold them
    std::vector<V3F_C4B_T2F_Quad> _quads;   // what the last draw queued
    QuadCommand _quadCommand;
};

} // namespace tavik2d
