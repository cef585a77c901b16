// The progress timer: percentage, shape and the sprite it shows.
#include "engine/2d/ProgressTimer.h"

#include "engine/2d/Sprite.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace {

// The corners of the unit square in clockwise order from the top right.
const Vec2 kCornersClockwise[4] = {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)};

// The angle of a direction measured clockwise from twelve o'clock, in [0, 2 pi).
float clockAngle(const Vec2& d) {
    float a = std::atan2(d.x, d.y);
    return a < 0 ? a + float(2 * M_PI) : a;
}

// Where the ray from m (inside the unit square) at a clock angle leaves the square.
Vec2 squareExit(const Vec2& m, float angle) {
    const Vec2 d(std::sin(angle), std::cos(angle));
    float t = INFINITY;
    if (d.x > 1e-6f) t = std::min(t, (1 - m.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - m.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
    if (!std::isfinite(t)) t = 0;
    return Vec2(std::clamp(m.x + d.x * t, 0.f, 1.f), std::clamp(m.y + d.y * t, 0.f, 1.f));
}

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return createWith<ProgressTimer>([sprite](ProgressTimer* timer) { return timer->initWithSprite(sprite); });
}

ProgressTimer::~ProgressTimer() {
    releaseHeldNode(_sprite);
    _sprite = nullptr;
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
    if (!holdNode(_sprite, sprite,
                  "ProgressTimer::setSprite: the sprite holds the progress timer (an ancestor, or a node that reaches it through its children, user objects, stencils or sprites); refused"))
        return;
    if (_sprite) setContentSize(_sprite->getContentSize());
    showDisplayedThrough(_sprite);
}

void ProgressTimer::forEachPicturePart(const std::function<void(Node*)>& each) const {
    if (_sprite) each(_sprite);
}

void ProgressTimer::setMidpoint(const Vec2& point) {
    auto unit = [](float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); };
    _midpoint = Vec2(unit(point.x), unit(point.y));
}

// The timer's colour and opacity are its sprite's, shown under what the timer takes from its
// parents: kept on the timer as well, they would be applied twice.
void ProgressTimer::setColor(const Color3B& color) {
    if (!_sprite) return Node::setColor(color);
    _sprite->setColor(color);
    showDisplayedThrough(_sprite);
}

const Color3B& ProgressTimer::getColor() const {
    return _sprite ? _sprite->getColor() : Node::getColor();
}

const Color3B& ProgressTimer::getDisplayedColor() const {
    return _sprite ? _sprite->getDisplayedColor() : Node::getDisplayedColor();
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (!_sprite) return Node::setOpacity(opacity);
    _sprite->setOpacity(opacity);
    showDisplayedThrough(_sprite);
}

uint8_t ProgressTimer::getOpacity() const {
    return _sprite ? _sprite->getOpacity() : Node::getOpacity();
}

uint8_t ProgressTimer::getDisplayedOpacity() const {
    return _sprite ? _sprite->getDisplayedOpacity() : Node::getDisplayedOpacity();
}

void ProgressTimer::radialShape(std::vector<Vec2>& points, std::vector<unsigned short>& indices) const {
    const float alpha = _percentage / 100.f;
    if (alpha <= 0) return;
    // Reversed, the sweep is the clockwise one of the mirrored square, mirrored back.
    const bool mirror = _reverseDirection;
    const Vec2 m = mirror ? Vec2(1 - _midpoint.x, _midpoint.y) : _midpoint;
    const float sweep = float(2 * M_PI) * alpha;
    points.push_back(m);
    points.push_back(Vec2(m.x, 1));  // twelve o'clock
    // The corners passed, in the order the sweep meets them.
    std::vector<std::pair<float, Vec2>> corners;
    for (const Vec2& corner : kCornersClockwise) {
        const Vec2 d = corner - m;
        if (d.x == 0 && d.y == 0) continue;
        float angle = clockAngle(d);
        // The corners at twelve o'clock's left come last.
        if (corner.x < m.x && angle == 0) angle = float(2 * M_PI);
        corners.emplace_back(angle, corner);
    }
    std::stable_sort(corners.begin(), corners.end(),
                     [](const std::pair<float, Vec2>& a, const std::pair<float, Vec2>& b) { return a.first < b.first; });
    for (const auto& corner : corners)
        if (corner.first < sweep) points.push_back(corner.second);
    points.push_back(alpha >= 1 ? Vec2(m.x, 1) : squareExit(m, sweep));
    for (size_t i = 1; i + 1 < points.size(); ++i)
        indices.insert(indices.end(), {0, (unsigned short)i, (unsigned short)(i + 1)});
    if (mirror)
        for (Vec2& p : points) p.x = 1 - p.x;
}

void ProgressTimer::barShape(std::vector<Vec2>& points, std::vector<unsigned short>& indices) const {
    const float alpha = _percentage / 100.f;
    const Vec2 m = _reverseDirection ? Vec2(1 - _midpoint.x, 1 - _midpoint.y) : _midpoint;
    const Vec2 rate(std::clamp(_barChangeRate.x, 0.f, 1.f), std::clamp(_barChangeRate.y, 0.f, 1.f));
    // Half the extent shown along each axis: a full axis where it does not change.
    const Vec2 half((1 - rate.x + alpha * rate.x) * 0.5f, (1 - rate.y + alpha * rate.y) * 0.5f);
    Vec2 min = m - half, max = m + half;
    // Growing from an edge: the part that would stick out is moved inside.
    if (min.x < 0) { max.x -= min.x; min.x = 0; }
    if (max.x > 1) { min.x -= max.x - 1; max.x = 1; }
    if (min.y < 0) { max.y -= min.y; min.y = 0; }
    if (max.y > 1) { min.y -= max.y - 1; max.y = 1; }
    min = Vec2(std::max(min.x, 0.f), std::max(min.y, 0.f));
    if (max.x <= min.x || max.y <= min.y) return;
    points = {Vec2(min.x, min.y), Vec2(max.x, min.y), Vec2(min.x, max.y), Vec2(max.x, max.y)};
    indices = {0, 1, 2, 2, 1, 3};
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (!renderer || !_sprite || _sprite->getTexture() == nullptr) return;
    std::vector<Vec2> points;
    _indices.clear();
    if (_type == Type::RADIAL) radialShape(points, _indices);
    else barShape(points, _indices);
    if (_indices.empty()) return;

    V3F_C4B_T2F_Quad quad;
    _sprite->fillQuad(&quad);
    // The sprite's colour under the timer's opacity and colour, as the sprite would show.
    const Color4B color = _sprite->vertexColor();
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    _vertices.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2& p = points[i];
        V3F_C4B_T2F& v = _vertices[i];
        v.vertices = Vec3(lerp(quad.bl.vertices.x, quad.tr.vertices.x, p.x),
                          lerp(quad.bl.vertices.y, quad.tr.vertices.y, p.y), 0);
        const float bottomU = lerp(quad.bl.texCoords.u, quad.br.texCoords.u, p.x);
        const float bottomV = lerp(quad.bl.texCoords.v, quad.br.texCoords.v, p.x);
        const float topU = lerp(quad.tl.texCoords.u, quad.tr.texCoords.u, p.x);
        const float topV = lerp(quad.tl.texCoords.v, quad.tr.texCoords.v, p.x);
        v.texCoords = {lerp(bottomU, topU, p.y), lerp(bottomV, topV, p.y)};
        v.colors = color;
    }
    TrianglesCommand::Triangles triangles;
    triangles.verts = _vertices.data();
    triangles.vertCount = ssize_t(_vertices.size());
    triangles.indices = _indices.data();
    triangles.indexCount = ssize_t(_indices.size());
    // The sprite is placed in the timer as at the timer's origin.
    if (_trianglesCommand.init(_globalZOrder, _sprite->getTexture(), _sprite->getGLProgramState(),
                               _sprite->getBlendFunc(), triangles, transform))
        renderer->addCommand(&_trianglesCommand);
}

} // namespace tavik2d
