// Sprites: textures, rectangles, frames, flips and atlas indices.
#include "engine/2d/Sprite.h"
#include "engine/2d/AnimationCache.h"
#include "engine/2d/AnimationFrame.h"
#include "engine/2d/PolygonInfo.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"

#include "engine/2d/Animation.h"
#include "engine/2d/DrawNode.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Sprite

Sprite* Sprite::create(const std::string& filename) {
    // Each create function only picks an init overload in its lambda and leaves the making of the
    // object to createWith, so a check on the arguments belongs in the init function, where direct
    // callers of init get it too.
    return createWith<Sprite>([&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return createWith<Sprite>([&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::create(const PolygonInfo& info) {
    return createWith<Sprite>([&](Sprite* s) { return s->initWithPolygon(info); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createWith<Sprite>([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createWith<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return createWith<Sprite>([&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return createWith<Sprite>([&](Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
}

// The flags are bit-fields, which take no default value in the class before C++20, so each gets
// its first value here. A flag added to the header needs an entry in this list as well, or it
// starts undefined.
Sprite::Sprite()
    : _opacityModifyRGB(true), _rectRotated(false), _flippedX(false), _flippedY(false), _drawsPolygon(false),
      _dirty(false), _debugDraw(false) {}

// The batch node holds a plain pointer to this sprite, so it has to be told before the memory
// goes. The outline, the frame and the texture each give back the one reference the sprite holds.
Sprite::~Sprite() {
    if (_more) {
        if (_more->debugOutline) _more->debugOutline->release();
        if (_more->batchNode) _more->batchNode->forgetDescendant(this);
        safeRelease(_more->spriteFrame);
    }
    safeRelease(_texture);
}

// Calling this allocates the record, so code that only reads goes through batchNode(), polygon()
// or unflippedOffset(), which answer with null or zero when there is none. Use it where a value
// really has to be stored.
Sprite::More& Sprite::more() {
    if (!_more) _more = std::make_unique<More>();
    return *_more;
}

// The zero rectangle makes draw() add no quad until a rectangle with both width and height is set.
bool Sprite::init() {
    return initWithTexture(nullptr, Rect::ZERO, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

// The other init functions all end up here, and since this overload is virtual a subclass that
// overrides it catches them too. The order matters: the batch node is dropped first because
// setTexture() refuses a different texture while the sprite is batched, and the flips and the
// offset are cleared before setTextureRect(), which works out the offset position from them.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    setBatchNode(nullptr);
    _dirty = false;
    _flippedX = _flippedY = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _offsetPosition = Vec2::ZERO;
    setUnflippedOffset(Vec2::ZERO);
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("Sprite: cannot init with a null sprite frame");
        return false;
    }
    spriteFrame->retain();  // the frame may be the last reference to itself through a cache
    // This first pass sets the rectangle as if unrotated and untrimmed, and resets the anchor
    // point and the offset. setSpriteFrame() has to come after it, to put in the frame's rotation,
    // offset, original size and anchor point.
    const bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    spriteFrame->release();
    return ok;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    if (spriteFrameName.empty()) {
        log("Sprite: cannot init with an empty sprite frame name");
        return false;
    }
    // A null result from the cache needs no test here: initWithSpriteFrame() logs it and returns
    // false.
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty()) {
        log("Sprite: cannot init with an empty file name");
        return false;
    }
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(filename);
    // Without its image a sprite made from a file fails to init, whereas initWithPolygon() carries
    // on with a null texture.
    if (!texture) return false;
    Rect rect;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    if (filename.empty()) {
        log("Sprite: cannot init with an empty file name");
        return false;
    }
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(filename);
    return texture && initWithTexture(texture, rect, false);
}

bool Sprite::initWithPolygon(const PolygonInfo& info) {
    // A polygon traced from an image the cache cannot decode still gives its shape and size.
    Texture2D* texture = info.filename.empty() ? nullptr
                                               : Stage::get()->getTextureCache()->addImage(info.filename);
    // The polygon and the content size go in after this call, because it ends in setTextureRect(),
    // which drops a drawn polygon and sets the content size to that of the whole texture.
    if (!initWithTexture(texture)) return false;
    setPolygon(info);
    setContentSize(info.rect.size);
    return true;
}

// While the sprite is batched only the batch's own texture gets through; any other, null included,
// is logged and changes nothing. Setting the same texture again is allowed, but still resets the
// blending below.
void Sprite::setTexture(Texture2D* texture) {
    if (SpriteBatchNode* batch = batchNode(); batch && texture != batch->getTexture()) {
        log("Sprite: a batched sprite keeps the texture of its batch node");
        return;
    }
    setRetained(_texture, texture);
    // Straight-alpha pixels blend differently from premultiplied ones.
    _opacityModifyRGB = !texture || texture->hasPremultipliedAlpha();
    // This replaces whatever setBlendFunc() or setOpacityModifyRGB() chose before, so a caller who
    // wants their own values must set them after the texture.
    _blendFunc = _opacityModifyRGB ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

std::string Sprite::getFileName() const {
    // The cache knows each file's texture; a sprite keeps no copy of the name of its own.
    if (!_texture) return std::string();
    TextureCache* cache = Stage::get()->getTextureCache();
    return cache ? cache->getTextureFilePath(_texture) : std::string();
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(filename);
    setTexture(texture);
    // The offset of an earlier trimmed frame would push the whole-texture rectangle off centre. It
    // is cleared before setTextureRect(), which reads it when it places the rectangle.
    setUnflippedOffset(Vec2::ZERO);
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// rect is the part of the texture that is drawn, and untrimmedSize becomes the content size, which
// is larger when transparent borders were cut off. The content size is set before the rectangle,
// since the offset position is worked out from the difference between the two.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // Assigning an empty polygon frees the old one and clears _drawsPolygon, so that draw() goes
    // back to the quad.
    if (_drawsPolygon) setPolygon(PolygonInfo());
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    // setVertexRect() is virtual and an override need not update the offset position, so it is
    // worked out here whichever version ran.
    updateOffsetPosition();
    // A sprite on its own writes its quad anew on every draw and needs no mark; only the quad of a
    // batched sprite is kept elsewhere and can go stale.
    if (batchNode()) setDirty(true);
}

void Sprite::setPolygon(const PolygonInfo& info) {
    // All four parts must be blank for the polygon to count as empty. One with just a file name or
    // a rectangle is kept, so getPolygonInfo() returns it, but having no triangles it leaves
    // _drawsPolygon false and the quad is still drawn.
    const bool empty = info.getVertCount() == 0 && info.getTriaglesCount() == 0 && info.filename.empty() &&
                       info.rect.equals(Rect::ZERO);
    if (empty) {
        if (_more) _more->polygon.reset();
    } else {
        std::unique_ptr<Polygon>& polygon = more().polygon;
        if (!polygon) polygon = std::make_unique<Polygon>();
        polygon->info = info;
    }
    const Polygon* polygon = this->polygon();
    _drawsPolygon = polygon && polygon->info.getTriaglesCount() > 0;
}

// The result is a reference either to a shared blank polygon, which lives as long as the program,
// or into the sprite's own record. The latter dies when the polygon is dropped, for instance by
// setTextureRect(), so copy it if it must outlast that.
const PolygonInfo& Sprite::getPolygonInfo() const {
    static const PolygonInfo none;
    const Polygon* polygon = this->polygon();
    return polygon ? polygon->info : none;
}

// The frame's offset is measured from centre to centre, and half the size difference turns it into
// a distance from the content's lower left corner. With content 100 x 80, a rectangle of 60 x 40
// and an offset of (5, -3), the result is (5 + 20, -3 + 20) = (25, 17); flipped in x it is (-5 +
// 20, 17) = (15, 17). Call this after any change to the flips, the offset, the content size or the
// rectangle.
void Sprite::updateOffsetPosition() {
    const Vec2 offset = unflippedOffset();
    float x = offset.x;
    float y = offset.y;
    if (_flippedX) x = -x;
    if (_flippedY) y = -y;
    _offsetPosition.x = x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = y + (_contentSize.height - _rect.size.height) / 2;
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    if (!newFrame) {
        log("Sprite: cannot show a null sprite frame");
        return;
    }
    setRetained(more().spriteFrame, newFrame);
    // The offset is stored before setTextureRect() below, which uses it to place the rectangle.
    setUnflippedOffset(newFrame->getOffset());
    Texture2D* texture = newFrame->getTexture();
    // Frames of one sheet share a texture, and skipping the call then keeps a blend function the
    // caller has set, which setTexture() would reset.
    if (texture != _texture) setTexture(texture);
    setTextureRect(newFrame->getRect(), newFrame->isRotated(), newFrame->getOriginalSize());
    if (newFrame->hasAnchorPoint()) setAnchorPoint(newFrame->getAnchorPoint());
}

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame) setSpriteFrame(frame);
}

// Without a frame set, each call builds a new one and does not store it, so two calls give
// different objects. The sprite's values are in points and are multiplied into pixels: at a scale
// of 2, a 32 x 32 rectangle becomes 64 x 64.
SpriteFrame* Sprite::getSpriteFrame() {
    if (_more && _more->spriteFrame) return _more->spriteFrame;
    const float scale = rectScale();
    const Rect& r = _rect;
    const Vec2 offset = unflippedOffset();
    return SpriteFrame::createWithTexture(
        _texture, Rect(r.origin.x * scale, r.origin.y * scale, r.size.width * scale, r.size.height * scale),
        _rectRotated, Vec2(offset.x * scale, offset.y * scale),
        Size(_contentSize.width * scale, _contentSize.height * scale));
}

// This compares values, not pointers: a different frame object with the same rectangle, texture
// and offset counts as displayed. The offset compared is the one before flips, so flipping the
// sprite does not change the answer.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    return frame->getRect().equals(_rect) && frame->getTexture() == _texture &&
           frame->getOffset() == unflippedOffset();
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation) {
        log("Sprite: no animation named '%s'", animationName.c_str());
        return;
    }
    AnimationFrame* frame = animation->getFrames().at(frameIndex);
    if (!frame) {
        log("Sprite: the animation '%s' has no frame %zd", animationName.c_str(), frameIndex);
        return;
    }
    setSpriteFrame(frame->getSpriteFrame());
}

// Only the offset position needs updating here and in setFlippedY(). The picture itself is
// mirrored at draw time, by writeTexCoords() for the quad and by setUpPolygon() for a polygon.
void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    updateOffsetPosition();
    if (batchNode()) setDirty(true);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    updateOffsetPosition();
    if (batchNode()) setDirty(true);
}

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    // A sprite is on the list of the batch it names and of no other, so that whichever of the two
    // goes first leaves the other no dangling pointer.
    if (SpriteBatchNode* previous = batchNode(); previous != spriteBatchNode) {
        more().batchNode = spriteBatchNode;
        if (previous) previous->forgetDescendant(this);
        if (spriteBatchNode) spriteBatchNode->keepDescendant(this);
    }
    if (SpriteBatchNode* batch = batchNode()) {
        // A batch node implies that the record exists, so _more needs no test. This also runs when
        // the same batch is set again, which picks up the atlas the batch has now.
        _more->textureAtlas = batch->getTextureAtlas();
    } else {
        if (_more) {
            _more->atlasIndex = INDEX_NOT_INITIALIZED;
            _more->textureAtlas = nullptr;
        }
        _dirty = false;
    }
}

// The walk goes down through sprites only: a child of another kind is passed over together with
// everything below it.
void Sprite::setDirtyRecursively(bool value) {
    _dirty = value;
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(value);
}

// A null child is let through, as is any child of an unbatched sprite; both are left to
// Node::addChild(). Callers ask before they add, so that a refused child leaves the tree as it
// was.
bool Sprite::acceptsBatchedChild(Node* child) const {
    if (!batchNode() || !child) return true;
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("Sprite: a batched sprite takes only sprites as children");
        return false;
    }
    if (sprite->getTexture() != _texture) {
        log("Sprite: a batched sprite's child must use the same texture");
        return false;
    }
    return true;
}

// After a child was added: a batched sprite's sprite child joins the batch. The child's enter
// handlers ran in between and may have put this sprite into a batch (with a child that is no
// sprite) or taken the child away.
void Sprite::appendChildToBatch(Node* child) {
    if (SpriteBatchNode* batch = batchNode(); batch && child && child->getParent() == this)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) batch->appendChild(sprite);
}

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    if (!acceptsBatchedChild(child)) return;
    // The child's enter handlers may drop the last other reference to this sprite or the child.
    const KeepAlive self(this), kept(child);
    Node::addChild(child, localZOrder, tag);
    // This still reads both the sprite and the child after the handlers have run, so the two
    // KeepAlive objects must stay in scope past it.
    appendChildToBatch(child);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!acceptsBatchedChild(child)) return;
    const KeepAlive self(this), kept(child);
    Node::addChild(child, localZOrder, name);
    appendChildToBatch(child);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // The child leaves the atlas first, since Node::removeChild() may drop the last reference to
    // it. The parent test keeps a sprite that belongs to another node from being taken out of the
    // batch.
    if (SpriteBatchNode* batch = batchNode(); batch && child && child->getParent() == this)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) batch->removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    // The loop walks a copy of the child list, so a change to _children during the calls cannot
    // upset it. As in removeChild(), the atlas is dealt with before the children are let go.
    if (SpriteBatchNode* batch = batchNode())
        for (Node* child : Vector<Node*>(_children))
            if (auto* sprite = dynamic_cast<Sprite*>(child)) batch->removeSpriteFromAtlas(sprite);
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    if (!child || child->getParent() != this) return;
    // Only a batched sprite stops here when the order is unchanged, which spares the batch a
    // needless reorder; an unbatched one passes the call on to Node.
    if (batchNode() && localZOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, localZOrder);
    if (SpriteBatchNode* batch = batchNode()) batch->reorderBatch(true);
}

void Sprite::sortAllChildren() {
    Node::sortAllChildren();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    // The whole subtree is marked, not just this sprite, because hiding a parent hides the sprites
    // below it, which have quads of their own in the batch.
    if (batchNode()) setDirtyRecursively(true);
}

namespace {

// Four floats worked on at once.
typedef float Lanes __attribute__((vector_size(16)));

// The colour of a sprite's vertices. Premultiplied pixels need the colour premultiplied too, for
// opacity to fade them (full opacity leaves it as it is).
inline Color4B spriteVertexColor(const Color3B& displayed, uint8_t opacity, bool premultiply) {
    // The product is computed as an int, at most 255 * 255, so it cannot overflow before the
    // division, which rounds down: a red of 200 at opacity 128 gives 25600 / 255 = 100. Alpha
    // itself stays as it is.
    Color4B color(displayed, opacity);
    if (premultiply && opacity != 255) {
        color.r = static_cast<uint8_t>(color.r * opacity / 255);
        color.g = static_cast<uint8_t>(color.g * opacity / 255);
        color.b = static_cast<uint8_t>(color.b * opacity / 255);
    }
    return color;
}

} // namespace

Color4B Sprite::vertexColor() const {
    return spriteVertexColor(_displayedColor, _displayedOpacity, _opacityModifyRGB);
}

float Sprite::rectScale() const {
    return _texture ? _texture->getContentScale() : 1.f;
}

inline void Sprite::writeTexCoords(V3F_C4B_T2F_Quad* quad, float scale) const {
    // Texture rectangles count rows from the image's top, as texture coordinates do. A frame
    // packed a quarter turn clockwise has the sprite's x running down the sheet, its y to the
    // right.
    const int pixelsWide = _texture ? _texture->getPixelsWide() : 0;
    const int pixelsHigh = _texture ? _texture->getPixelsHigh() : 0;
    // A missing texture, or one with no pixels, counts as one pixel wide and high, which keeps the
    // division below from being by zero.
    const float wide = pixelsWide > 0 ? float(pixelsWide) : 1.f;
    const float high = pixelsHigh > 0 ? float(pixelsHigh) : 1.f;
    // x, y, w, h in pixels; the rectangle's left, right, top and bottom on the sheet over the
    // sheet's size; then the flips, which swap the sheet's left and right or its top and bottom
    // depending on how the frame lies.
    static_assert(sizeof(Rect) == sizeof(Lanes), "origin and size: four floats");
    Lanes rect;
    std::memcpy(&rect, &_rect, sizeof rect);
    // The rectangle goes from points to pixels, to match the sheet's size it is divided by.
    rect *= scale;
    // Only the first two lanes matter: the width and height as they lie on the sheet, swapped for
    // a rotated frame. Take a 30 x 40 rectangle at (10, 20) on a 100 x 100 sheet, at scale 1.
    // Upright, it ends at (40, 60), so edges holds 0.1, 0.4, 0.2, 0.6. Rotated, it covers 40 x 30,
    // ends at (50, 50) and gives 0.1, 0.5, 0.2, 0.5.
    const Lanes sizes = _rectRotated ? __builtin_shufflevector(rect, rect, 3, 2, 3, 2)
                                     : __builtin_shufflevector(rect, rect, 2, 3, 2, 3);
    const Lanes ends = rect + sizes;
    Lanes edges = __builtin_shufflevector(rect, ends, 0, 4, 1, 5) / Lanes{wide, wide, high, high};
    if (_rectRotated ? _flippedY : _flippedX) edges = __builtin_shufflevector(edges, edges, 1, 0, 2, 3);
    if (_rectRotated ? _flippedX : _flippedY) edges = __builtin_shufflevector(edges, edges, 0, 1, 3, 2);
    // The corners tl, bl (first) and tr, br (second).
    Lanes first, second;
    // Each corner takes one of left or right (lanes 0, 1) and one of top or bottom (lanes 2, 3).
    // In the example above the upright top left corner gets (0.1, 0.2), while the rotated one gets
    // (0.5, 0.2), the sheet's top right, and its bottom left gets (0.1, 0.2).
    if (_rectRotated) {
        first = __builtin_shufflevector(edges, edges, 1, 2, 0, 2);
        second = __builtin_shufflevector(edges, edges, 1, 3, 0, 3);
    } else {
        first = __builtin_shufflevector(edges, edges, 0, 2, 0, 3);
        second = __builtin_shufflevector(edges, edges, 1, 2, 1, 3);
    }
    static_assert(sizeof(Tex2F) == 2 * sizeof(float), "two floats");
    std::memcpy(static_cast<void*>(&quad->tl.texCoords), &first, sizeof(Tex2F));
    std::memcpy(static_cast<void*>(&quad->bl.texCoords), reinterpret_cast<const float*>(&first) + 2, sizeof(Tex2F));
    std::memcpy(static_cast<void*>(&quad->tr.texCoords), &second, sizeof(Tex2F));
    std::memcpy(static_cast<void*>(&quad->br.texCoords), reinterpret_cast<const float*>(&second) + 2, sizeof(Tex2F));
}

void Sprite::fillQuad(V3F_C4B_T2F_Quad* quad, const Mat4* transform) const {
    // Most sprites draw with their colour as it stands.
    const Color4B color(_displayedColor, _displayedOpacity);
    // At full opacity, or with the flag off, vertexColor() would return this same colour, so the
    // branch only saves work. A change to the colour rule in spriteVertexColor() must keep this
    // condition in step.
    if (_opacityModifyRGB && color.a != 255) {
        fillQuadAfresh(quad, transform);
        return;
    }
    writeQuad(quad, transform, color, rectScale());
}

void Sprite::fillQuadAfresh(V3F_C4B_T2F_Quad* quad, const Mat4* transform) const {
    writeQuad(quad, transform, vertexColor(), rectScale());
}

// y grows upwards, so y1 is the bottom edge and y2 the top. An offset position of (25, 17) and a
// 60 x 40 rectangle span x from 25 to 85 and y from 17 to 57. The scale serves the texture
// coordinates alone; positions stay in points.
inline void Sprite::writeQuad(V3F_C4B_T2F_Quad* quad, const Mat4* transform, Color4B color, float scale) const {
    const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    V3F_C4B_T2F* v = &quad->tl;  // tl, bl, tr, br
    if (transform) {
        // The corners lie in the node's z = 0 plane: each is the transform's x column times its
        // x plus the y column times its y plus the translation, four lanes at a time (the
        // fourth, meaningless, lands where the colour goes and is written over).
        Lanes xColumn, yColumn, translation;
        // The matrix is stored by columns: x at 0, y at 4, translation at 12. The z column at 8 is
        // left out because z is 0 at each corner.
        std::memcpy(&xColumn, transform->m, sizeof xColumn);
        std::memcpy(&yColumn, transform->m + 4, sizeof yColumn);
        std::memcpy(&translation, transform->m + 12, sizeof translation);
        const Lanes left = xColumn * x1, right = xColumn * x2;
        const Lanes bottom = yColumn * y1 + translation, top = yColumn * y2 + translation;
        const Lanes corners[4] = {left + top, left + bottom, right + top, right + bottom};
        static_assert(sizeof(Lanes) == offsetof(V3F_C4B_T2F, texCoords), "position and colour: 16 bytes");
        std::memcpy(static_cast<void*>(&v[0]), &corners[0], sizeof(Lanes));
        std::memcpy(static_cast<void*>(&v[1]), &corners[1], sizeof(Lanes));
        std::memcpy(static_cast<void*>(&v[2]), &corners[2], sizeof(Lanes));
        std::memcpy(static_cast<void*>(&v[3]), &corners[3], sizeof(Lanes));
    } else {
        v[0].vertices = Vec3(x1, y2, 0);
        v[1].vertices = Vec3(x1, y1, 0);
        v[2].vertices = Vec3(x2, y2, 0);
        v[3].vertices = Vec3(x2, y1, 0);
    }
    // The colours must be written after the positions, whose fourth lane has just overwritten
    // them.
    v[0].colors = color;
    v[1].colors = color;
    v[2].colors = color;
    v[3].colors = color;
    writeTexCoords(quad, scale);
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || batchNode()) return;
    if (_drawsPolygon) {
        drawPolygon(renderer, transform);
    } else if (_rect.size.width != 0 && _rect.size.height != 0) {
        // The quad goes straight into the renderer's vertices, in world space.
        if (_texture && _texture->isRefused()) return;
        RenderMaterial material;
        material.texture = _texture;
        material.state = _glProgramState;
        material.blend = _blendFunc;
        material.depthTest = _quadPlace.isDepthTestEnabled();
        material.depthWrite = _quadPlace.isDepthWriteEnabled();
        _quadPlace.init(_globalZOrder);
        // addQuads() may return null, and then no quad is written for this draw.
        if (V3F_C4B_T2F_Quad* out = renderer->addQuads(&_quadPlace, material, 1)) fillQuad(out, &transform);
    }
    if (_debugDraw) drawOutline(renderer, transform, flags);
}

void Sprite::debugDraw(bool on) {
    _debugDraw = on;
    // Clearing the pointer after the release lets drawOutline() make a new node when the outline
    // is turned on again, and keeps the destructor from releasing it twice.
    if (!on && _more && _more->debugOutline) {
        _more->debugOutline->release();
        _more->debugOutline = nullptr;
    }
}

void Sprite::drawOutline(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // This is a reference to the pointer in the record, so the node created below is stored there
    // and reused by later draws. It is not a child of the sprite, so it is drawn by hand at the
    // end with the sprite's own transform.
    DrawNode*& outline = more().debugOutline;
    if (!outline) {
        outline = new DrawNode(1);
        outline->init();
    }
    outline->clear();
    const Color4F white(1, 1, 1, 1);
    if (_drawsPolygon) {
        const std::vector<V3F_C4B_T2F>& vertices = _more->polygon->info.getVertices();
        const std::vector<unsigned short>& indices = _more->polygon->info.getIndices();
        // One or two indices left over after the last full triangle are ignored, and a triangle
        // naming a vertex that does not exist is skipped whole.
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            Vec2 corners[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                if (indices[i + k] >= vertices.size()) inside = false;
                else corners[k] = Vec2(vertices[indices[i + k]].vertices.x, vertices[indices[i + k]].vertices.y);
            }
            if (inside) outline->drawPoly(corners, 3, true, white);
        }
    } else {
        const Vec2 from = _offsetPosition;
        const Vec2 to = from + Vec2(_rect.size.width, _rect.size.height);
        outline->drawRect(from, to, white);
    }
    outline->setGlobalZOrder(_globalZOrder);
    outline->draw(renderer, transform, flags);
}

void Sprite::drawPolygon(Renderer* renderer, const Mat4& transform) {
    // The renderer receives a pointer, so the command lives in the polygon's record and not on the
    // stack.
    if (setUpPolygon(transform)) renderer->addCommand(&_more->polygon->command);
}

bool Sprite::setUpPolygon(const Mat4& transform) {
    Polygon* polygon = this->polygon();
    if (!polygon) return false;
    const std::vector<V3F_C4B_T2F>& vertices = polygon->info.getVertices();
    std::vector<V3F_C4B_T2F>& drawn = polygon->vertices;
    // Each draw starts again from the untouched polygon, so flips do not add up from one draw to
    // the next. The copy is a member because the command is given pointers into it, which have to
    // outlive this function.
    drawn.assign(vertices.begin(), vertices.end());
    const Color4B color = vertexColor();
    for (V3F_C4B_T2F& vertex : drawn) {
        vertex.colors = color;
        // Mirroring is about the middle of the content: at a width of 100, an x of 30 becomes 70.
        // Texture coordinates stay with their vertices, so the picture turns over with the shape.
        if (_flippedX) vertex.vertices.x = _contentSize.width - vertex.vertices.x;
        if (_flippedY) vertex.vertices.y = _contentSize.height - vertex.vertices.y;
    }
    TrianglesCommand::Triangles triangles;
    triangles.verts = drawn.data();
    triangles.vertCount = ssize_t(drawn.size());
    triangles.indices = polygon->info.getIndices().data();
    triangles.indexCount = ssize_t(polygon->info.getIndices().size());
    // Unlike the quad, the vertices are still in node space here, and the transform is handed over
    // with them.
    return polygon->command.init(_globalZOrder, _texture, _glProgramState, _blendFunc, triangles, transform);
}

} // namespace tavik2d
