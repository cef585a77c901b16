// The billboard: a sprite that turns to face the camera drawing it.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"

#include <cstdint>
#include <string>

namespace tavik2d {

class Texture2D;

// A sprite that turns to face the camera drawing it: towards the eye (VIEW_POINT_ORIENTED) or
// parallel to the camera's view plane (VIEW_PLANE_ORIENTED), turning about its anchor point and
// keeping its scale. Tested against the depth buffer, which it does not write. A translucent one
// (blending, and less than opaque or with a texture that lets the background through) draws
// with the camera's translucent 3D draws, at the distance of its position from the eye.
class BillBoard : public Sprite {
public:
    enum class Mode { VIEW_POINT_ORIENTED = 0, VIEW_PLANE_ORIENTED = 1 };

    static BillBoard* create(Mode mode = Mode::VIEW_POINT_ORIENTED);
    // Null when the image cannot be read.
    static BillBoard* create(const std::string& filename, Mode mode = Mode::VIEW_POINT_ORIENTED);
    static BillBoard* create(const std::string& filename, const Rect& rect,
                             Mode mode = Mode::VIEW_POINT_ORIENTED);
    static BillBoard* createWithTexture(Texture2D* texture, Mode mode = Mode::VIEW_POINT_ORIENTED);

    Mode getMode() const { return _mode; }
    void setMode(Mode mode) { _mode = mode; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The transform it was last drawn with (node space to world).
    const Mat4& getBillBoardTransform() const { return _billboardTransform; }

protected:
    bool isTranslucent() const;

    Mat4 _billboardTransform;
    Mode _mode = Mode::VIEW_POINT_ORIENTED;
    V3F_C4B_T2F_Quad _heldQuad;  // in world space: what a held translucent draw queues
    QuadCommand _quadCommand;    // a held translucent draw's, which keeps its quad
};

} // namespace tavik2d
