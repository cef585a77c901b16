// The motion streak: a fading ribbon behind a moving position.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/RenderCommand.h"

#include <string>
#include <vector>

namespace tavik2d {

class Texture2D;

// The streak node itself stays at the origin of its parent: setting its position moves the head
// of the ribbon. Each frame the points age by dt / fade time and die at the end of it, and the
// head leaves a new point once it is at least the minimum segment length from the last one (at
// most fade time x 60 + 2 points live at once). The ribbon is drawn stroke wide through its
// points, the texture's width across it and its height along it, in the streak's colour with
// each point's remaining life as its opacity.
class MotionStreak : public Node {
public:
    // A point of the ribbon and its remaining life, from 1 (new) down to 0 (gone).
    struct StreakPoint {
        Vec2 position;
        float state = 1.f;
        Vec2 across;  // across the ribbon as it came in, fixed when the point was added
    };

    // minSeg -1 takes a fifth of the stroke width.
    static MotionStreak* create(float timeToFade, float minSeg, float strokeWidth,
                                const Color3B& strokeColor, const std::string& path);
    static MotionStreak* create(float timeToFade, float minSeg, float strokeWidth,
                                const Color3B& strokeColor, Texture2D* texture);
    MotionStreak() = default;
    ~MotionStreak() override;

    // The path names the texture image (through the texture cache); an image that cannot be
    // loaded is logged and the streak drawn untextured.
    bool initWithFade(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                      const std::string& path);
    bool initWithFade(float timeToFade, float minSeg, float strokeWidth, const Color3B& strokeColor,
                      Texture2D* texture);

    // Recolours the ribbon.
    void tintWithColor(const Color3B& colors) { setColor(colors); }
    // Removes every point of the ribbon.
    void reset() { _points.clear(); }

    Texture2D* getTexture() const { return _texture; }
    // Retained.
    void setTexture(Texture2D* texture);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    bool isFastMode() const { return _fastMode; }
    // Fast, each point keeps the width it was given as it was added, across its incoming
    // segment; otherwise every point is turned each frame to bisect the corner it stands at.
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }
    // Until the head is first placed, the streak leaves no points.
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { _startingPositionInitialized = initialized; }

    // Oldest first.
    const std::vector<StreakPoint>& getPoints() const { return _points; }
    unsigned int getMaxPoints() const { return _maxPoints; }

    // The position of the ribbon's head.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionX(float x) override;
    void setPositionY(float y) override;
    void setPosition3D(const Vec3& position) override;
    const Vec2& getPosition() const override { return _positionR; }
    void getPosition(float* x, float* y) const override;
    float getPositionX() const override { return _positionR.x; }
    float getPositionY() const override { return _positionR.y; }
    Vec3 getPosition3D() const override { return Vec3(_positionR.x, _positionR.y, getPositionZ()); }

    // Ages the ribbon and lets the head leave a point.
    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Vec2 _positionR;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    float _stroke = 0;
    float _fadeTime = 0;
    float _minSeg = 0;
    unsigned int _maxPoints = 0;
    std::vector<StreakPoint> _points;

    TrianglesCommand _trianglesCommand;
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<unsigned short> _indices;
};

} // namespace tavik2d
