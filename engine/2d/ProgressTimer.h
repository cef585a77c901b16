// The progress timer: a sprite drawn by a percentage, as a bar or a radial sweep.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/RenderCommand.h"

#include <vector>

namespace tavik2d {

class Sprite;

// The percentage (0 to 100) says how much of the sprite shows. A radial timer sweeps around the
// midpoint from twelve o'clock, clockwise unless reversed. A bar timer grows from the midpoint;
// the bar change rate says which axes grow: (1, 0) a horizontal bar, (0, 1) a vertical one,
// (1, 1) both; reversed, it grows from the midpoint mirrored (a bar growing from the left grows
// from the right).
class ProgressTimer : public Node {
public:
    enum class Type {
        RADIAL,
        BAR,
    };

    // A null sprite makes a timer that shows nothing until one is set.
    static ProgressTimer* create(Sprite* sprite);
    ProgressTimer() = default;
    ~ProgressTimer() override;

    // Radial, 0 percent, midpoint and bar change rate as for a centred two-axis bar.
    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    void setType(Type type) { _type = type; }
    float getPercentage() const { return _percentage; }
    // Clamped to 0..100.
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    // Retained; the timer takes the sprite's content size. A sprite that holds the progress timer (see Node::isSelfOrAncestorOf) is refused
    // (logged).
    void setSprite(Sprite* sprite);
    bool isReverseDirection() const { return _reverseDirection; }
    void setReverseDirection(bool reverse) { _reverseDirection = reverse; }
    // Each coordinate clamped to 0..1.
    void setMidpoint(const Vec2& point);
    Vec2 getMidpoint() const { return _midpoint; }
    void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }
    Vec2 getBarChangeRate() const { return _barChangeRate; }

    // Colour and opacity are the sprite's.
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    const Color3B& getDisplayedColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;
    uint8_t getDisplayedOpacity() const override;
    // Its picture is drawn from its sprite.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // The shown part as triangles of points in the sprite's unit square.
    void radialShape(std::vector<Vec2>& points, std::vector<unsigned short>& indices) const;
    void barShape(std::vector<Vec2>& points, std::vector<unsigned short>& indices) const;

    TrianglesCommand _trianglesCommand;
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<unsigned short> _indices;

    Type _type = Type::RADIAL;
    float _percentage = 0;
    Sprite* _sprite = nullptr;
    bool _reverseDirection = false;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
};

} // namespace tavik2d
