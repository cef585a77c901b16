// The motion streak: the ribbon's points age each frame and the moving head leaves new ones.
#include "engine/2d/MotionStreak.h"

#include "engine/base/RetainedSlot.h"
#include "engine/renderer/Texture.h"

#include <algorithm>

namespace tavik2d {

namespace {

constexpr float kMaxFadeTime = 3600.f;

} // namespace

MotionStreak* MotionStreak::create(float timeToFade, float minSeg, float strokeWidth,
                                   const Color3B& strokeColor, const std::string& path) {
    return createWith<MotionStreak>([&](MotionStreak* streak) {
        return streak->initWithFade(timeToFade, minSeg, strokeWidth, strokeColor, path);
    });
}

MotionStreak* MotionStreak::create(float timeToFade, float minSeg, float strokeWidth,
                                   const Color3B& strokeColor, Texture2D* texture) {
    return createWith<MotionStreak>([&](MotionStreak* streak) {
        return streak->initWithFade(timeToFade, minSeg, strokeWidth, strokeColor, texture);
    });
}

MotionStreak::~MotionStreak() {
    safeRelease(_texture);
}

bool MotionStreak::initWithFade(float timeToFade, float minSeg, float strokeWidth,
                                const Color3B& strokeColor, const std::string& path) {
    (void)path;
    return initWithFade(timeToFade, minSeg, strokeWidth, strokeColor, static_cast<Texture2D*>(nullptr));
}

bool MotionStreak::initWithFade(float timeToFade, float minSeg, float strokeWidth,
                                const Color3B& strokeColor, Texture2D* texture) {
    // The node stays at its parent's origin; the head moves instead.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    _minSeg = minSeg == -1.f ? strokeWidth / 5.f : minSeg;
    _stroke = strokeWidth;
    _fadeTime = timeToFade;
    // 60 points a second of fade; a fade time of days is capped rather than overflowing.
    _maxPoints = static_cast<unsigned int>(std::min(std::max(0.f, timeToFade), kMaxFadeTime) * 60.f) + 2;
    _points.clear();
    setTexture(texture);
    setColor(strokeColor);
    scheduleUpdate();
    return true;
}

void MotionStreak::setTexture(Texture2D* texture) {
    setRetained(_texture, texture);
}

void MotionStreak::setPosition(const Vec2& position) {
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y) {
    setPosition(Vec2(x, y));
}

void MotionStreak::setPositionX(float x) {
    setPosition(Vec2(x, _positionR.y));
}

void MotionStreak::setPositionY(float y) {
    setPosition(Vec2(_positionR.x, y));
}

void MotionStreak::setPosition3D(const Vec3& position) {
    setPosition(Vec2(position.x, position.y));
    setPositionZ(position.z);
}

void MotionStreak::getPosition(float* x, float* y) const {
    if (x) *x = _positionR.x;
    if (y) *y = _positionR.y;
}

void MotionStreak::update(float delta) {
    if (_startingPositionInitialized) {
        // A fade time of 0 or less lets every point die within its first frame.
        float aging = _fadeTime > 0 ? delta / _fadeTime : 1.f;
        for (StreakPoint& point : _points) point.state -= aging;
        _points.erase(std::remove_if(_points.begin(), _points.end(),
                                     [](const StreakPoint& point) { return point.state <= 0; }),
                      _points.end());

        bool farEnough = _points.empty() ||
                         (_points.back().position - _positionR).lengthSquared() >= _minSeg * _minSeg;
        if (_points.size() < _maxPoints && farEnough) _points.push_back(StreakPoint{_positionR, 1.f});
    }
    Node::update(delta);
}

} // namespace tavik2d
