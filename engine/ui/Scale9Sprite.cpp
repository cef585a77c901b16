// The nine-slice sprite: its sprite, original size, cap insets and preferred size.
#include "engine/ui/Scale9Sprite.h"

#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {
namespace ui {

namespace {

// Draws one image over a node of a different size, either stretched whole or cut into nine parts
// whose corners keep their size while the node has room. The create and init overloads lead to
// updateWithSprite and takeSprite, which store the image's rect, original size, offset and insets.
// The insets live in two forms, a rect and four edge distances, and setting one form rebuilds the
// other. Nothing is cut until draw, which gets the image's place from imageBox and usable insets
// from fittedInsets; getInsideRect takes the same path, so its rect matches the middle part drawn.
bool isEmpty(const Size& size) {
    return size.width == 0 && size.height == 0;
}

// The first test is negated so that NaN, which fails every ordered comparison, ends at low.
// Written as value <= low, it would let NaN through to the second test and return high.
float clampTo(float value, float low, float high) {
    if (!(value > low)) return low;  // NaN too
    return value < high ? value : high;
}

// Cuts [0, length] at two insets from its ends, shrinking both in proportion when the length
// drawn is shorter than the two together: the three part boundaries inside the drawn length.
void sliceDrawn(float first, float last, float drawn, float out[4]) {
    const float caps = first + last;
    if (caps > drawn && caps > 0) {
        // With insets of 30 and 10 on a drawn length of 20, first becomes 20 * 30 / 40 = 15 and
        // last the remaining 5. The boundaries are then 0, 15, 15, 20: the middle has no width and
        // the two ends meet without overlapping.
        first = drawn * first / caps;
        last = drawn - first;
    }
    out[0] = 0;
    out[1] = first;
    out[2] = drawn - last;
    out[3] = drawn;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Making

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // The init() without arguments has to run first: initWithFile and the init overloads that take
    // a sprite do not call it, so Node::init and the centred anchor would be missed.
    return createWith<Scale9Sprite>([&](Scale9Sprite* s) { return s->init() && s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return create(file, Rect::ZERO, capInsets);
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) {
    return create(file, rect, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return create(file, Rect::ZERO, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return createWithSpriteFrame(spriteFrame, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    return createWith<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->init() && s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return createWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    return createWith<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->init() && s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

Scale9Sprite::Scale9Sprite() = default;

// Gives up the references that setRetained took in takeSprite, initWithSpriteFrame, setSpriteFrame
// and resizableSpriteWithCapInsets.
Scale9Sprite::~Scale9Sprite() {
    safeRelease(_scale9Image);
    safeRelease(_spriteFrame);
}

bool Scale9Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

// Without frame data the image counts as untrimmed: no offset, and the rect's own size as the
// original size.
bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return init(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    if (file.empty()) return false;
    // A rect of size zero stands for the whole file; takeSprite later fills in the sprite's
    // content size. A null sprite makes updateWithSprite return false, so _fileName is set only
    // once an image has been taken.
    Sprite* sprite = isEmpty(rect.size) ? Sprite::create(file) : Sprite::create(file, rect);
    if (!init(sprite, rect, capInsets)) return false;
    _fileName = file;
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    return initWithFile(file, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) return false;
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    // The frame's trimming data goes along: imageBox needs the offset and original size to rebuild
    // the transparent margins, and draw needs the rotated flag to read the sheet.
    if (!init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
              spriteFrame->getOriginalSize(), capInsets))
        return false;
    setRetained(_spriteFrame, spriteFrame);
    return true;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Scale9Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    // A failed sprite creation in the callers ends here, before any member has changed, so an
    // image already shown stays as it was.
    if (!sprite) return false;
    _spriteFrameRotated = rotated;
    // An offset that is not finite counts as none, which centres the image. A NaN would otherwise
    // pass through clampTo in imageBox as 0 and push the image to the left or bottom edge.
    _offset = std::isfinite(offset.x) && std::isfinite(offset.y) ? offset : Vec2();
    takeSprite(sprite, rect, originalSize, capInsets);
    return true;
}

// The steps build on each other: the rect falls back to the sprite's whole content size, the
// original size to the rect's, and the insets are worked out from the original size, so
// setCapInsets comes last. A 90x60 file with no rect gets the rect (0, 0, 90, 60) and the original
// size 90x60. Insets set earlier through the inset setters are replaced.
void Scale9Sprite::takeSprite(Sprite* sprite, const Rect& rect, const Size& originalSize, const Rect& capInsets) {
    setRetained(_scale9Image, sprite);
    _spriteRect = isEmpty(rect.size) ? Rect(Vec2(), sprite->getContentSize()) : rect;
    _originalSize = isEmpty(originalSize) ? _spriteRect.size : originalSize;
    // A sprite with no preferred size yet shows at its original size.
    if (isEmpty(_contentSize)) Node::setContentSize(_originalSize);
    setCapInsets(capInsets);
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const {
    Sprite* image = _scale9Image;
    const Rect rect = _spriteRect;
    const bool rotated = _spriteFrameRotated;
    const Vec2 offset = _offset;
    const Size original = _originalSize;
    SpriteFrame* frame = _spriteFrame;
    const std::string file = _fileName;
    // The new sprite shares this one's inner Sprite, retained by both, and differs in its cap
    // insets. Flips, blend function, gray state, the scale-9 switch and the preferred size are not
    // carried over. With no image here, the result is an initialised sprite that draws nothing.
    return createWith<Scale9Sprite>([&](Scale9Sprite* s) {
        if (!s->init()) return false;
        if (image) s->init(image, rect, rotated, offset, original, capInsets);
        setRetained(s->_spriteFrame, frame);
        s->_fileName = file;
        return true;
    });
}

// A null frame leaves the current image in place. Otherwise the image and insets are replaced,
// while a content size that is already set stays, so the new frame is drawn at the old size.
void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) return;
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    if (updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                         spriteFrame->getOriginalSize(), capInsets))
        setRetained(_spriteFrame, spriteFrame);
}

// ---------------------------------------------------------------------------------------------
// Insets and sizes

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    // Only the size decides: a rect of size zero selects the middle third whatever its origin. An
    // original size of 90x60 gives Rect(30, 20, 30, 20).
    if (isEmpty(capInsets.size)) {
        const float w = _originalSize.width / 3;
        const float h = _originalSize.height / 3;
        _capInsets = Rect(w, h, w, h);
    }
    updateInsets();
}

// Turns the rect into edge distances, with y counted down from the top. For an original width of
// 90, a rect starting at 10 and 50 wide leaves a right inset of 90 - 10 - 50 = 30. A rect reaching
// past the image gives a negative distance, which is kept here and corrected by fittedInsets when
// drawing.
void Scale9Sprite::updateInsets() {
    _reportedBadInsets = false;
    _insetLeft = _capInsets.origin.x;
    _insetTop = _capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - _capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - _capInsets.size.height;
}

// The reverse of updateInsets: the edge distances lead and the rect follows. With an original
// width of 90 and insets of 30 on both sides, setInsetLeft(10) leaves the right inset at 30 and
// widens the rect to 90 - 10 - 30 = 50.
void Scale9Sprite::updateCapInsets() {
    _reportedBadInsets = false;
    _capInsets = Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                      _originalSize.height - _insetTop - _insetBottom);
}

void Scale9Sprite::setInsetLeft(float leftInset) {
    _insetLeft = leftInset;
    updateCapInsets();
}

void Scale9Sprite::setInsetTop(float topInset) {
    _insetTop = topInset;
    updateCapInsets();
}

void Scale9Sprite::setInsetRight(float rightInset) {
    _insetRight = rightInset;
    updateCapInsets();
}

void Scale9Sprite::setInsetBottom(float bottomInset) {
    _insetBottom = bottomInset;
    updateCapInsets();
}

// The preferred size is the node's content size. No slices need rebuilding here, since draw and
// getInsideRect work them out from the content size on each call.
void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
}

void Scale9Sprite::disableCascadeColor() {
    Node::disableCascadeColor();
}

void Scale9Sprite::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
}

// ---------------------------------------------------------------------------------------------
// Drawing

Rect Scale9Sprite::imageBox(const Size& image) const {
    // A trimmed frame: the image stands in its original frame, moved off its middle by the
    // offset; the trimmed margins are transparent. Stretched whole, they stretch with it; sliced,
    // they keep their size (as far as the node holds them).
    const float width = _contentSize.width, height = _contentSize.height;
    // The original size is raised to at least the image's, so the margins computed below cannot be
    // negative. Callers rule out an empty image first, which also keeps the divisions by the
    // original size away from zero.
    const Size original(std::max(_originalSize.width, image.width), std::max(_originalSize.height, image.height));
    // An original width of 100 with an image 60 wide and an offset of 10 gives left = 20 + 10 = 30
    // and right = 100 - 60 - 30 = 10. An offset of 50 would give 70 and is held at 40, so the
    // image stays inside its original frame.
    float left = clampTo((original.width - image.width) / 2 + _offset.x, 0, original.width - image.width);
    float bottom = clampTo((original.height - image.height) / 2 + _offset.y, 0, original.height - image.height);
    float right = original.width - image.width - left, top = original.height - image.height - bottom;
    // Sliced margins that would use up the node on either axis are scaled on both, so some room is
    // left for the image. With margins of 30 and 10 on an original width of 100, a node 200 wide
    // shows the image 160 wide when sliced, and 200 - 40 * 2 = 120 wide when stretched whole.
    const bool scaled = !_scale9Enabled || left + right >= width || top + bottom >= height;
    const float sx = scaled ? width / original.width : 1, sy = scaled ? height / original.height : 1;
    return Rect(left * sx, bottom * sy, width - (left + right) * sx, height - (top + bottom) * sy);
}

bool Scale9Sprite::fittedInsets(const Size& image, float& left, float& right, float& top, float& bottom) const {
    // The insets as the image allows them: never negative; insets that leave no middle at all
    // (crossing each other) give way to the middle third, as empty insets do.
    left = _insetLeft, right = _insetRight, top = _insetTop, bottom = _insetBottom;
    // Judged on the insets as they were set, before the correction below, and used by draw only to
    // decide about logging. The corrected values are drawn either way.
    const bool fits = left >= 0 && right >= 0 && top >= 0 && bottom >= 0 && left + right <= image.width &&
                      top + bottom <= image.height;
    auto fit = [](float& first, float& last, float length) {
        // On a length of 90, insets of 60 and 50 cross and both become 30. Insets of 45 and 45
        // just meet and are kept, with an empty middle.
        if (!(first + last <= length)) {  // NaN too
            first = last = length / 3;
            return;
        }
        // The first inset is settled before the last, whose limit is what the first leaves over.
        // On a length of 90, -5 and 20 become 0 and 20, while 100 and -20 become 90 and 0.
        first = clampTo(first, 0, length);
        last = clampTo(last, 0, length - first);
    };
    fit(left, right, image.width);
    fit(top, bottom, image.height);
    return fits;
}

Rect Scale9Sprite::getInsideRect() const {
    const float width = std::max(0.f, _contentSize.width), height = std::max(0.f, _contentSize.height);
    const Size image = _spriteRect.size;
    // When nothing is sliced, the whole node counts as the inside. The negated comparisons also
    // catch NaN sizes.
    if (!_scale9Enabled || !_scale9Image || !(image.width > 0) || !(image.height > 0) || !(width > 0) ||
        !(height > 0))
        return Rect(0, 0, width, height);
    const Rect box = imageBox(image);
    float left, right, top, bottom;
    fittedInsets(image, left, right, top, bottom);
    float x[4], y[4];
    sliceDrawn(left, right, box.size.width, x);
    // Bottom goes first because node y runs upwards, while the insets are named from the image's
    // top.
    sliceDrawn(bottom, top, box.size.height, y);
    Rect inside(box.origin.x + x[1], box.origin.y + y[1], x[2] - x[1], y[2] - y[1]);
    // Mirrors the rect within the node, as draw mirrors its quads. An inside from 10 to 170 in a
    // node 200 wide starts at 200 - 170 = 30 after the flip.
    if (_flippedX) inside.origin.x = width - inside.getMaxX();
    if (_flippedY) inside.origin.y = height - inside.getMaxY();
    return inside;
}

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // Cleared before the early returns, so a sprite with nothing to draw keeps no quads from the
    // previous frame.
    _quads.clear();
    Texture2D* texture = _scale9Image ? _scale9Image->getTexture() : nullptr;
    const Size image = _spriteRect.size;
    if (!renderer || !texture || image.width <= 0 || image.height <= 0) return;
    if (_contentSize.width <= 0 || _contentSize.height <= 0) return;

    // Image points (from the image's top left) to texture coordinates; a frame packed turned runs
    // its x down the sheet and its y to the left, as sprites read it.
    const float scale = texture->getContentScale();
    // A texture reporting no pixels is divided by 1, not by zero.
    const float wide = texture->getPixelsWide() > 0 ? float(texture->getPixelsWide()) : 1.f;
    const float high = texture->getPixelsHigh() > 0 ? float(texture->getPixelsHigh()) : 1.f;
    const Vec2 origin(_spriteRect.origin.x * scale, _spriteRect.origin.y * scale);
    const bool rotated = _spriteFrameRotated;
    auto texCoord = [&](float ix, float iy) -> Tex2F {
        // The rect keeps the image's upright size even when the frame is packed turned. With a
        // rect at (10, 20) of size 30x40 and scale 1, the image's top left reads pixel (50, 20)
        // and its bottom right (10, 50), an area 40 wide and 30 high on the sheet.
        if (rotated) return {(origin.x + (image.height - iy) * scale) / wide, (origin.y + ix * scale) / high};
        return {(origin.x + ix * scale) / wide, (origin.y + iy * scale) / high};
    };

    Color4B color(_displayedColor, _displayedOpacity);
    // Blending for premultiplied textures adds the source colour without multiplying it by alpha,
    // so the opacity has to go into the colour here. A red of 200 at opacity 128 becomes 100.
    if (texture->hasPremultipliedAlpha()) {
        color.r = uint8_t(color.r * _displayedOpacity / 255);
        color.g = uint8_t(color.g * _displayedOpacity / 255);
        color.b = uint8_t(color.b * _displayedOpacity / 255);
    }
    const float width = _contentSize.width, height = _contentSize.height;
    // One quad: the image part [u0, u1] x [v0, v1] (image points, from the top) drawn on
    // [x0, x1] x [y0, y1] (node points, from the bottom), flips applied.
    auto addQuad = [&](float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1) {
        // Parts squeezed to nothing, such as the middle when sliceDrawn shrinks the ends, are
        // dropped.
        if (x1 <= x0 || y1 <= y0) return;
        if (_flippedX) {
            // Swapping before mirroring keeps x0 below x1. In a node 100 wide, the span 10 to 30
            // becomes 70 to 90; only the texture coordinates below run backwards.
            std::swap(x0, x1);
            x0 = width - x0;
            x1 = width - x1;
        }
        if (_flippedY) {
            std::swap(y0, y1);
            y0 = height - y0;
            y1 = height - y1;
        }
        V3F_C4B_T2F_Quad quad;
        quad.bl.vertices = Vec3(x0, y0, 0);
        quad.br.vertices = Vec3(x1, y0, 0);
        quad.tl.vertices = Vec3(x0, y1, 0);
        quad.tr.vertices = Vec3(x1, y1, 0);
        // The bottom corners take v1 because v counts down from the image's top; a vertical flip
        // exchanges the two.
        quad.bl.texCoords = texCoord(_flippedX ? u1 : u0, _flippedY ? v0 : v1);
        quad.br.texCoords = texCoord(_flippedX ? u0 : u1, _flippedY ? v0 : v1);
        quad.tl.texCoords = texCoord(_flippedX ? u1 : u0, _flippedY ? v1 : v0);
        quad.tr.texCoords = texCoord(_flippedX ? u0 : u1, _flippedY ? v1 : v0);
        quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
        _quads.push_back(quad);
    };

    const Rect box = imageBox(image);
    if (!_scale9Enabled) {
        Rect part = _stretchedPart;
        // With no part chosen, the whole image is stretched over the box.
        if (isEmpty(part.size)) part = Rect(Vec2(), image);
        // Each end is held inside the image and the far end starts from the near one, so a part
        // outside the image gives an empty range, never a reversed one.
        const float u0 = clampTo(part.origin.x, 0, image.width), u1 = clampTo(part.getMaxX(), u0, image.width);
        const float v0 = clampTo(part.origin.y, 0, image.height), v1 = clampTo(part.getMaxY(), v0, image.height);
        addQuad(box.getMinX(), box.getMaxX(), box.getMinY(), box.getMaxY(), u0, u1, v0, v1);
    } else {
        float left, right, top, bottom;
        const bool fits = fittedInsets(image, left, right, top, bottom);
        // Logged once per set of insets, not on every frame; updateInsets and updateCapInsets
        // clear the flag when the insets change.
        if (!fits && !_reportedBadInsets) {
            _reportedBadInsets = true;
            log("Scale9Sprite: cap insets (%g, %g, %g, %g) do not fit the %gx%g image; drawn with insets that do",
                _capInsets.origin.x, _capInsets.origin.y, _capInsets.size.width, _capInsets.size.height,
                image.width, image.height);
        }
        // These cuts are in image points, those in x and y below in node points. An untrimmed
        // image 90 wide with insets of 30 on a node 200 wide is cut at 0, 30, 60, 90 and drawn at
        // 0, 30, 170, 200, so only the middle stretches, from 30 to 140.
        const float u[4] = {0, left, image.width - right, image.width};
        const float v[4] = {0, top, image.height - bottom, image.height};
        float x[4], y[4];
        sliceDrawn(left, right, box.size.width, x);
        sliceDrawn(bottom, top, box.size.height, y);
        // sliceDrawn counts from zero; adding the box's origin moves the parts past the
        // transparent margin.
        for (float& at : x) at += box.origin.x;
        for (float& at : y) at += box.origin.y;
        // Rows from the bottom of the node, which is the bottom of the image.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                addQuad(x[column], x[column + 1], y[row], y[row + 1], u[column], u[column + 1], v[3 - row - 1],
                        v[3 - row]);
    }
    if (_quads.empty()) return;

    GLProgramState* state = _state == State::GRAY
                                ? GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE)
                                : GLProgramState::getOrCreateWithGLProgramName(
                                      GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Until a blend function has been set on this node, the inner sprite's is used.
    const BlendFunc blend = _blendFuncSet ? _blendFunc : _scale9Image->getBlendFunc();
    if (_quadCommand.init(_globalZOrder, texture, state, blend, _quads.data(), ssize_t(_quads.size()), transform))
        renderer->addCommand(&_quadCommand);
}

} // namespace ui
} // namespace tavik2d
