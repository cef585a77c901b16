// The motion streak: the ribbon's points age each frame and the moving head leaves new ones.
#include "engine/2d/MotionStreak.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace {

// Turns the path of a moving head into a textured strip of triangles. The position setters just
// record where the head is; update samples that place once a frame, dropping dead points before it
// may append one, and draw rebuilds the vertices and indices from the points left. All of it
// relies on the points staying oldest first, so the last one is the newest. Initialisation sets
// the limits and schedules update, without which no point would be added or age.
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
    // An empty path means no texture on purpose and is not logged; a failed load also goes on with
    // a null texture.
    Texture2D* texture = path.empty() ? nullptr : Stage::get()->getTextureCache()->addImage(path);
    if (!texture && !path.empty()) log("MotionStreak: cannot load the image \"%s\"; the streak is untextured", path.c_str());
    return initWithFade(timeToFade, minSeg, strokeWidth, strokeColor, texture);
}

// The base setPosition is called by its qualified name because the override here would move the
// head and mark it as placed.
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
    // Ageing uses the fade time as given; the cap below bounds the point count alone. A fade of 2
    // seconds allows 2 x 60 + 2 = 122 points.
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

// Adds no point itself: several moves between two updates leave at most one point, at the last
// place set.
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

// Only x and y go to the head; z is set on the node itself.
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
        // remove_if keeps the order of the survivors, which back() below and the strip in draw
        // depend on.
        _points.erase(std::remove_if(_points.begin(), _points.end(),
                                     [](const StreakPoint& point) { return point.state <= 0; }),
                      _points.end());

        bool farEnough = _points.empty() ||
                         (_points.back().position - _positionR).lengthSquared() >= _minSeg * _minSeg;
        // A full ribbon takes no new point until an old one dies; nothing is overwritten.
        if (_points.size() < _maxPoints && farEnough) {
            Vec2 incoming = _points.empty() ? Vec2(1, 0) : _positionR - _points.back().position;
            const float length = incoming.length();
            incoming = length > 0 ? incoming * (1 / length) : Vec2(1, 0);
            // The direction turned a quarter: a step of (3, 4) has length 5, becomes (0.6, 0.8)
            // and gives across (-0.8, 0.6).
            _points.push_back(StreakPoint{_positionR, 1.f, Vec2(-incoming.y, incoming.x)});
        }
    }
    // Runs even before the head is placed, since the node's components are updated from here.
    Node::update(delta);
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    const size_t count = _points.size();
    // Two vertices a point; the indices are 16-bit.
    if (!renderer || count < 2 || count > 30000) return;
    _vertices.resize(count * 2);
    _indices.clear();
    const float half = _stroke / 2;
    for (size_t i = 0; i < count; ++i) {
        // Across the ribbon: the normal of the direction through the neighbouring points.
        const Vec2& before = _points[i == 0 ? 0 : i - 1].position;
        const Vec2& after = _points[i + 1 < count ? i + 1 : i].position;
        Vec2 along = after - before;
        const float length = along.length();
        // Neighbours at the same place give no direction, so the x axis stands in and nothing is
        // divided by zero.
        along = length > 0 ? along * (1 / length) : Vec2(1, 0);
        // The first point has no incoming segment: it takes its outgoing one's.
        const Vec2 across = _fastMode && i > 0 ? _points[i].across : Vec2(-along.y, along.x);
        const Vec2& p = _points[i].position;
        const float life = std::clamp(_points[i].state, 0.f, 1.f);
        // A displayed opacity of 200 at half life gives an alpha of 100.
        const Color4B color(_displayedColor, static_cast<uint8_t>(std::lround(_displayedOpacity * life)));
        // The texture's rows run along the ribbon, from its head (v = 0) to its tail.
        const float v = 1.f - float(i) / float(count - 1);
        V3F_C4B_T2F& left = _vertices[i * 2];
        V3F_C4B_T2F& right = _vertices[i * 2 + 1];
        left.vertices = Vec3(p.x + across.x * half, p.y + across.y * half, 0);
        right.vertices = Vec3(p.x - across.x * half, p.y - across.y * half, 0);
        left.colors = right.colors = color;
        left.texCoords = {0, v};
        right.texCoords = {1, v};
        if (i + 1 < count) {
            // The largest index is 2 x count - 1, at most 59999 with 30000 points, so these casts
            // lose nothing.
            const unsigned short a = static_cast<unsigned short>(i * 2);
            // Two triangles share the edge between a + 1 and a + 2; for the first segment they are
            // 0, 1, 2 and 2, 1, 3.
            _indices.insert(_indices.end(), {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                             static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 1),
                                             static_cast<unsigned short>(a + 3)});
        }
    }
    // The arrays and the command are members because the renderer is handed a pointer to the
    // command, which must outlive this call.
    TrianglesCommand::Triangles triangles;
    triangles.verts = _vertices.data();
    triangles.vertCount = ssize_t(_vertices.size());
    triangles.indices = _indices.data();
    triangles.indexCount = ssize_t(_indices.size());
    if (_trianglesCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, triangles, transform))
        renderer->addCommand(&_trianglesCommand);
}

} // namespace tavik2d
