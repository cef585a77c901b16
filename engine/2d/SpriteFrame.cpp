// Sprite frames: a texture's rectangle in pixels and points, rotated, trimmed and offset.
#include "engine/2d/SpriteFrame.h"

#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

namespace tavik2d {

namespace {

// Pixels per point: the content scale factor the texture was made under, so that a frame of a
// texture made before the factor changed shows the texture's pixels as its sprites do; without
// a texture yet, the factor as it stands.
float scaleFactor(const Texture2D* texture) {
    if (texture) return texture->getContentScale();
    const float scale = Stage::get()->getContentScaleFactor();
    // A factor that is not above 0 becomes 1, because rectToPoints and the offset setter divide by
    // the result.
    return scale > 0 ? scale : 1.f;
}

// At scale 2 the pixel rect (10, 20, 64, 32) becomes (5, 10, 32, 16) in points.
Rect rectToPoints(const Rect& r, float s) {
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

Rect rectToPixels(const Rect& r, float s) {
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

} // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    return createWith<SpriteFrame>([&](SpriteFrame* f) { return f->initWithTextureFilename(filename, rect); });
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    return createWith<SpriteFrame>(
        [&](SpriteFrame* f) { return f->initWithTextureFilename(filename, rect, rotated, offset, originalSize); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWith<SpriteFrame>([&](SpriteFrame* f) { return f->initWithTexture(texture, rect); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    return createWith<SpriteFrame>(
        [&](SpriteFrame* f) { return f->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

SpriteFrame::~SpriteFrame() {
    safeRelease(_texture);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    // The longer form takes pixels, so the points are converted first. With a texture of scale 2,
    // 50 x 40 points become 100 x 80 pixels, and the same size is passed as the original size
    // because nothing was trimmed.
    const Rect pixels = rectToPixels(rect, scaleFactor(texture));
    return initWithTexture(texture, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect) {
    // With no texture yet, the stage's factor is used both here and when setRectInPixels converts
    // back, so the rect in points comes out as given.
    const Rect pixels = rectToPixels(rect, scaleFactor(nullptr));
    return initWithTextureFilename(filename, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    // Must come first: the setters below convert with the scale of _texture.
    setTexture(texture);
    _textureFilename.clear();
    setRectInPixels(rect);
    _rotated = rotated;
    setOffsetInPixels(offset);
    setOriginalSizeInPixels(originalSize);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize) {
    initWithTexture(nullptr, rect, rotated, offset, originalSize);
    // Set after the call above, which clears the file name.
    _textureFilename = filename;
    return true;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new SpriteFrame();
    // Only the pixel values are handed over; the copy works out its points again from the same
    // texture. The file name is copied afterwards because this call clears it.
    copy->initWithTexture(_texture, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    copy->_textureFilename = _textureFilename;
    // NAN is copied too, so a frame without an anchor point of its own gives a copy without one.
    copy->_anchorPoint = _anchorPoint;
    // The caller gets no reference of its own and must retain the copy to keep it.
    copy->autorelease();
    return copy;
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    // Each setter writes both forms, so pixels and points stay in step for the scale in force at
    // the time of the call.
    _rect = rectToPoints(rectInPixels, scaleFactor(_texture));
}

void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = rectToPixels(rect, scaleFactor(_texture));
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    _offsetInPixels = offsetInPixels;
    const float s = scaleFactor(_texture);
    _offset = Vec2(offsetInPixels.x / s, offsetInPixels.y / s);
}

void SpriteFrame::setOffset(const Vec2& offset) {
    _offset = offset;
    const float s = scaleFactor(_texture);
    _offsetInPixels = Vec2(offset.x * s, offset.y * s);
}

void SpriteFrame::setOriginalSizeInPixels(const Size& sizeInPixels) {
    _originalSizeInPixels = sizeInPixels;
    // Wrapped in a rect at the origin just to reuse the conversion; only the size is taken back
    // out.
    _originalSize = rectToPoints(Rect(Vec2::ZERO, sizeInPixels), scaleFactor(_texture)).size;
}

void SpriteFrame::setOriginalSize(const Size& size) {
    _originalSize = size;
    _originalSizeInPixels = rectToPixels(Rect(Vec2::ZERO, size), scaleFactor(_texture)).size;
}

Texture2D* SpriteFrame::getTexture() {
    if (_texture) return _texture;
    // The result is not stored in _texture, so each call asks the cache again and the setters go
    // on using the stage's factor for this frame.
    if (!_textureFilename.empty()) return Stage::get()->getTextureCache()->addImage(_textureFilename);
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    // Values already set are not converted again; the new texture's scale counts from the next
    // setter call on.
    setRetained(_texture, texture);
}

} // namespace tavik2d
