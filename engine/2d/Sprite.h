// Sprites, sprite batches, sprite frames and the sprite-frame cache.
#pragma once

#include "engine/2d/AutoPolygon.h"
#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Map.h"
#include "engine/base/Value.h"
#include "engine/renderer/RenderCommand.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class SpriteBatchNode;
class Texture2D;
class TextureAtlas;

// A rectangle of a texture with how it was packed: rotated, trimmed (offset of the trimmed
// rectangle's centre from the original's) and the original size. Rect, offset and original size
// are kept in pixels and in points (pixels divided by the content scale factor).
class SpriteFrame : public Ref, public Clonable {
public:
    TV_CREATE_PLAIN(SpriteFrame)
    // The texture comes from the texture cache when the frame is first asked for it.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);
    SpriteFrame() = default;
    ~SpriteFrame() override;

    // The rect is in points; the five-value forms take pixels.
    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize);

    SpriteFrame* clone() const override;

    const Rect& getRectInPixels() const { return _rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect);
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    void setOffsetInPixels(const Vec2& offsetInPixels);
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset);
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    void setOriginalSizeInPixels(const Size& sizeInPixels) { _originalSizeInPixels = sizeInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    bool hasAnchorPoint() const { return _anchorPoint.x == _anchorPoint.x; }

    // The texture given, else the cached texture of the file name (loaded on first use).
    Texture2D* getTexture();
    // Retained.
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

protected:
    Vec2 _offset;
    Vec2 _anchorPoint{NAN, NAN};
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
};

// Frames by name, loaded from sprite-sheet property lists. The cache holds one reference to
// each frame; a frame nobody else holds is "unused".
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();
    ~SpriteFrameCache() override;

    bool init();

    // The sheet's texture is the one its metadata names (relative to the sheet), else the sheet's
    // name with ".png". A sheet already loaded is not read again. Missing or malformed sheets are
    // logged and add nothing.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Null (logged) when there is no frame of that name (nor an alias of one).
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    size_t getSpriteFrameCount() const { return static_cast<size_t>(_spriteFrames.size()); }

protected:
    SpriteFrameCache() = default;
    // The dictionary of a sheet file not loaded yet; false (logged when the file is the fault)
    // when there is nothing to add.
    bool readSheet(const std::string& plist, std::string* fullPath, ValueMap* dictionary) const;
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                       const std::string& texturePath);
    void removeSpriteFramesFromDictionary(const ValueMap& dictionary);

    Map<std::string, SpriteFrame*> _spriteFrames;
    std::unordered_map<std::string, std::string> _aliases;  // alias -> frame name
    std::set<std::string> _loadedFileNames;                 // full paths
};

// A textured quad: a rectangle of a texture (or a sprite frame), flipped or not, drawn on its
// own or through a batch node that shares its texture.
class Sprite : public Node {
public:
    static constexpr int INDEX_NOT_INITIALIZED = -1;

    TV_CREATE_FUNC(Sprite)
    // Null (logged) when the image cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* create(const PolygonInfo& info);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
    ~Sprite() override;

    bool init() override;
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    bool initWithSpriteFrameName(const std::string& spriteFrameName);
    bool initWithFile(const std::string& filename);
    bool initWithFile(const std::string& filename, const Rect& rect);
    // The polygon's image (none, logged, when it cannot be loaded), with the content size of the
    // polygon's rectangle.
    bool initWithPolygon(const PolygonInfo& info);

    // Retained; null clears it.
    virtual void setTexture(Texture2D* texture);
    // The file's texture, with the rectangle of the whole texture.
    virtual void setTexture(const std::string& filename);
    virtual Texture2D* getTexture() const { return _texture; }
    // The file the sprite's texture was loaded from (its texture cache key); empty for a texture
    // that no file gave.
    std::string getFileName() const;

    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) {
        _rect = rect;
        _texCoordsStale = true;
        updateOffsetPosition();
    }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    virtual void setSpriteFrame(SpriteFrame* newFrame);
    // Logged, and nothing changes, when there is no frame of that name.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    // The frame last set; otherwise a new frame of the current texture and rectangle.
    virtual SpriteFrame* getSpriteFrame();
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // Frame frameIndex of the cached animation; logged when either is missing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    // The batch node the sprite is drawn through (not retained), its atlas and place in it.
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // A polygon with triangles replaces the quad when drawing (the texture rectangle then only
    // sizes the sprite); setting a texture rectangle or frame drops it.
    void setPolygonInfo(const PolygonInfo& info) { setPolygon(info); }
    const PolygonInfo& getPolygonInfo() const;
    // Outlines what the sprite draws (its quad, or the triangles of its polygon) in white.
    void debugDraw(bool on);
    bool isDebugDraw() const { return _debugDraw; }

    // Children of a batched sprite must be sprites of the same texture (logged otherwise).
    void addChild(Node* child) override { Node::addChild(child); }
    void addChild(Node* child, int localZOrder) override { Node::addChild(child, localZOrder); }
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    void setVisible(bool visible) override;
    // Whether the colour is multiplied by the opacity when drawn: what premultiplied pixels
    // need. Setting a texture sets it to whether the texture's alpha is premultiplied (true
    // without a texture, whose white texel blends premultiplied).
    void setOpacityModifyRGB(bool modify) override { _opacityModifyRGB = modify; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // A sprite of a batch node is drawn by the batch node.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    friend class SpriteBatchNode;
    friend class ProgressTimer;

    // The sprite's quad in node space (in the space transform takes it to, when given): the
    // rectangle placed by the offset, its texture coordinates (rotated frames and flips applied)
    // and the displayed colour and opacity.
    void fillQuad(V3F_C4B_T2F_Quad* quad, const Mat4* transform = nullptr) const;
    void drawOutline(Renderer* renderer, const Mat4& transform, uint32_t flags);
    Color4B vertexColor() const;
    // The polygon in place of the quad.
    void drawPolygon(Renderer* renderer, const Mat4& transform);
    // Sets up the polygon's command; false when it draws nothing.
    bool setUpPolygon(const Mat4& transform);
    // Whether _texCoords, the texture coordinates of the corners (tl, bl, tr, br), still hold:
    // they are worked out again when the rectangle, the flips, the texture or its size, or the
    // content scale changed.
    bool texCoordsCurrent() const;
    void updateTexCoords() const;
    // fillQuad with the texture coordinates worked out again, or the colour premultiplied.
    __attribute__((noinline)) void fillQuadAfresh(V3F_C4B_T2F_Quad* quad, const Mat4* transform) const;
    void writeQuad(V3F_C4B_T2F_Quad* quad, const Mat4* transform, Color4B color) const;

    bool acceptsBatchedChild(Node* child) const;
    // The offset of the drawn rectangle from the content's origin, flips applied.
    void updateOffsetPosition();
    void setDirtyRecursively(bool value);

    // Assigns the polygon drawn in place of the quad.
    void setPolygon(const PolygonInfo& info);

    // What a draw reads comes first, together, with the quad command right after it (a draw of
    // many sprites is bound by memory).
    Texture2D* _texture = nullptr;            // retained
    SpriteBatchNode* _batchNode = nullptr;
    Rect _rect;
    Vec2 _offsetPosition;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = true;
    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _drawsPolygon = false;  // _polygon has triangles
    mutable bool _texCoordsStale = true;
    mutable Tex2F _texCoords[4];      // tl, bl, tr, br
    // What _texCoords were worked out for, besides the members that mark them stale.
    mutable int _texCoordsWide = 0;
    mutable int _texCoordsHigh = 0;
    mutable float _texCoordsScale = 0;
    QuadCommand _quadCommand;

    SpriteFrame* _spriteFrame = nullptr;      // retained
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    bool _dirty = false;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _debugDraw = false;
    class DrawNode* _debugOutline = nullptr;  // owned; made while the outline shows

    // A polygon in place of the quad, with what drawing it needs; few sprites have one, so it
    // is made when one is set.
    struct Polygon {
        PolygonInfo info;
        std::vector<V3F_C4B_T2F> vertices;  // the polygon as drawn: coloured, flipped
        TrianglesCommand command;
    };
    std::unique_ptr<Polygon> _polygon;
};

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
