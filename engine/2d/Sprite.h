// Sprites: textured quads drawn on their own or through a sprite batch node.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/PolygonInfo.h"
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
class SpriteFrame;
class Texture2D;
class TextureAtlas;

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
    Sprite();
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
    virtual SpriteBatchNode* getBatchNode() const { return batchNode(); }
    TextureAtlas* getTextureAtlas() const { return _more ? _more->textureAtlas : nullptr; }
    void setTextureAtlas(TextureAtlas* textureAtlas) {
        if (_more || textureAtlas) more().textureAtlas = textureAtlas;
    }
    ssize_t getAtlasIndex() const { return _more ? _more->atlasIndex : INDEX_NOT_INITIALIZED; }
    void setAtlasIndex(ssize_t atlasIndex) {
        if (_more || atlasIndex != INDEX_NOT_INITIALIZED) more().atlasIndex = atlasIndex;
    }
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
    // fillQuad with the colour premultiplied.
    __attribute__((noinline)) void fillQuadAfresh(V3F_C4B_T2F_Quad* quad, const Mat4* transform) const;
    void writeQuad(V3F_C4B_T2F_Quad* quad, const Mat4* transform, Color4B color, float contentScale) const;
    // Pixels per point of the texture rectangle: the content scale factor the texture was made
    // under, so that a sprite keeps its picture when the factor changes later.
    float rectScale() const;
    // The texture coordinates of the corners from the rectangle, the flips, the texture's size
    // and the content scale. Worked out on every draw: a few divisions cost less than the room a
    // kept copy would take in every sprite.
    void writeTexCoords(V3F_C4B_T2F_Quad* quad, float contentScale) const;

    bool acceptsBatchedChild(Node* child) const;
    void appendChildToBatch(Node* child);
    // The offset of the drawn rectangle from the content's origin, flips applied.
    void updateOffsetPosition();
    void setDirtyRecursively(bool value);

    // Assigns the polygon drawn in place of the quad.
    void setPolygon(const PolygonInfo& info);

    // A polygon in place of the quad, with what drawing it needs.
    struct Polygon {
        PolygonInfo info;
        std::vector<V3F_C4B_T2F> vertices;  // the polygon as drawn: coloured, flipped
        TrianglesCommand command;
    };
    // What few sprites use, made on first use: without it a sprite has no batch node, atlas,
    // frame, frame offset, outline or polygon.
    struct More {
        SpriteBatchNode* batchNode = nullptr;  // not retained
        TextureAtlas* textureAtlas = nullptr;
        ssize_t atlasIndex = INDEX_NOT_INITIALIZED;
        SpriteFrame* spriteFrame = nullptr;      // retained
        Vec2 unflippedOffsetPositionFromCenter;
        class DrawNode* debugOutline = nullptr;  // owned; made while the outline shows
        std::unique_ptr<Polygon> polygon;
    };
    More& more();
    SpriteBatchNode* batchNode() const { return _more ? _more->batchNode : nullptr; }
    Polygon* polygon() const { return _more ? _more->polygon.get() : nullptr; }
    Vec2 unflippedOffset() const { return _more ? _more->unflippedOffsetPositionFromCenter : Vec2::ZERO; }
    // Kept without a record only when it is exactly +0 (a -0 flips to +0 in the offset).
    void setUnflippedOffset(const Vec2& offset) {
        if (_more || offset.x != 0 || offset.y != 0 || std::signbit(offset.x) || std::signbit(offset.y))
            more().unflippedOffsetPositionFromCenter = offset;
    }

    // What a draw reads comes first, together, with the quad command right after it (a draw of
    // many sprites is bound by memory); the flags first, in the room the node leaves after it
    // (a byte: see the constructor for their first values).
    bool _opacityModifyRGB : 1;
    bool _rectRotated : 1;
    bool _flippedX : 1;
    bool _flippedY : 1;
    bool _drawsPolygon : 1;  // the polygon has triangles
    bool _dirty : 1;
    bool _debugDraw : 1;
    Texture2D* _texture = nullptr;            // retained
    Rect _rect;
    Vec2 _offsetPosition;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    QuadPlaceCommand _quadPlace;
    std::unique_ptr<More> _more;
};

} // namespace tavik2d
