// The progress timer: percentage, shape and the sprite it shows.
#include "engine/2d/ProgressTimer.h"

#include "engine/2d/Sprite.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return createWith<ProgressTimer>([sprite](ProgressTimer* timer) { return timer->initWithSprite(sprite); });
}

ProgressTimer::~ProgressTimer() {
    safeRelease(_sprite);
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    setPercentage(0);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1, 1));
    setSprite(sprite);
    return true;
}

void ProgressTimer::setPercentage(float percentage) {
    _percentage = std::isnan(percentage) ? 0.f : std::clamp(percentage, 0.f, 100.f);
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (_sprite == sprite) return;
    setRetained(_sprite, sprite);
    if (_sprite) setContentSize(_sprite->getContentSize());
}

void ProgressTimer::setMidpoint(const Vec2& point) {
    auto unit = [](float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); };
    _midpoint = Vec2(unit(point.x), unit(point.y));
}

void ProgressTimer::setColor(const Color3B& color) {
    Node::setColor(color);
    if (_sprite) _sprite->setColor(color);
}

const Color3B& ProgressTimer::getColor() const {
    return _sprite ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    if (_sprite) _sprite->setOpacity(opacity);
}

uint8_t ProgressTimer::getOpacity() const {
    return _sprite ? _sprite->getOpacity() : Node::getOpacity();
}

} // namespace tavik2d
