// The two plain value types the configuration records use for frame size and window position.
#pragma once

// Shaped like the engine's Size and Vec2 (public float fields, a two-float constructor), so that
// they can become aliases of those types once the shell needs to hand them to the engine.
struct FrameSize {
    float width = 0;
    float height = 0;

    FrameSize() = default;
    FrameSize(float w, float h) : width(w), height(h) {}
    bool operator==(const FrameSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const FrameSize& o) const { return !(*this == o); }
};

struct FramePoint {
    float x = 0;
    float y = 0;

    FramePoint() = default;
    FramePoint(float px, float py) : x(px), y(py) {}
    bool operator==(const FramePoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const FramePoint& o) const { return !(*this == o); }
};

// A float truncated toward zero and clamped to the int range (a plain cast of an out-of-range
// float is undefined).
int truncateToInt(float value);
