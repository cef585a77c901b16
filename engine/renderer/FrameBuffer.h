// The off-screen frame buffer a camera can render into, and the viewport of a render target.
#pragma once

#include "engine/base/Ref.h"

namespace tavik2d {
namespace experimental {

// Scripts cannot create one (no module registers its Lua type); cameras hold it retained.
class FrameBuffer : public Ref {
public:
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

protected:
    unsigned int _width = 0;
    unsigned int _height = 0;
};

// A region of the render target: left and bottom as fractions of the target, width and height
// as fractions too (the default is the whole target).
class Viewport {
public:
    Viewport() = default;
    Viewport(float left, float bottom, float width, float height)
        : _left(left), _bottom(bottom), _width(width), _height(height) {}

    float _left = 0;
    float _bottom = 0;
    float _width = 1;
    float _height = 1;
};

} // namespace experimental
} // namespace tavik2d
