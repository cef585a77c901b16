// The nine-slice sprite: its sprite, original size, cap insets and preferred size.
#include "engine/ui/Scale9Sprite.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"

namespace tavik2d {
namespace ui {

namespace {

bool isEmpty(const Size& size) {
    return size.width == 0 && size.height == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Making

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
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

Scale9Sprite::~Scale9Sprite() {
    safeRelease(_scale9Image);
    safeRelease(_spriteFrame);
}

bool Scale9Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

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
    (void)offset;
    if (!sprite) return false;
    _spriteFrameRotated = rotated;
    takeSprite(sprite, rect, originalSize, capInsets);
    return true;
}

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
    const Size original = _originalSize;
    SpriteFrame* frame = _spriteFrame;
    const std::string file = _fileName;
    return createWith<Scale9Sprite>([&](Scale9Sprite* s) {
        if (!s->init()) return false;
        if (image) s->init(image, rect, rotated, Vec2(), original, capInsets);
        setRetained(s->_spriteFrame, frame);
        s->_fileName = file;
        return true;
    });
}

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
    if (isEmpty(capInsets.size)) {
        const float w = _originalSize.width / 3;
        const float h = _originalSize.height / 3;
        _capInsets = Rect(w, h, w, h);
    }
    updateInsets();
}

void Scale9Sprite::updateInsets() {
    _insetLeft = _capInsets.origin.x;
    _insetTop = _capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - _capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - _capInsets.size.height;
}

void Scale9Sprite::updateCapInsets() {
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

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
}

void Scale9Sprite::disableCascadeColor() {
    Node::disableCascadeColor();
}

void Scale9Sprite::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
}

} // namespace ui
} // namespace tavik2d
