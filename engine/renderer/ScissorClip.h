// Scissor clipping of a subtree to a rectangle of the world, worked out while the frame draws.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Vec.h"

namespace tavik2d {

// The renderer keeps one of these for each rectangle clip it cuts by a box
// (Renderer::pushRectangleClip): the rectangle's corners in world space are given when the clip
// is queued, and begin and end run where the clip's start and end run in the queue, so the box
// follows whatever draws the subtree at that moment: the projection on top of the director's
// stack (the visiting camera's view-projection, a grid's or a render texture's projection) and
// the viewport of the bound target (the window, a camera's part of it, a grid's or a render
// texture's frame buffer).
//
// The scissor box is upright in the target's pixels: the renderer cuts by it where the rectangle
// shows as such a box, and by the rectangle itself in the stencil elsewhere. Where it falls back
// to the box (no stencil bit left), the box is the smallest one around the rectangle as it shows.
//
// Clips nest: begin keeps only what the scissor box in force (a clip around this one, or one the
// game set) keeps as well, and end puts back the box and the scissor test begin found. A target
// drawn into in the middle (a grid's or a render texture's frame buffer) switches the scissor
// test off while it is drawn, so boxes of the window never cut it.
class ScissorClip {
public:
    // The rectangle's corners in world space, in order around it.
    void setCorners(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
    // The corners of (x, y) to (x + width, y + height) of a node's space taken to the world by
    // transform, in order around it, into corners[0..3].
    static void rectangleCorners(const Mat4& transform, float x, float y, float width, float height, Vec3* corners);

    void begin();
    void end();

    // The pixels of the viewport (x, y, width, height) that the polygon of world points shows on
    // through viewProjection, as an upright box written to box (x, y, width, height); the part of
    // the polygon behind the eye is left out. False, with box unchanged, when a point is not a
    // finite number after the projection (no box can be told then).
    static bool screenBox(const Vec3* corners, int count, const Mat4& viewProjection, const int viewport[4],
                          int box[4]);

private:
    Vec3 _corners[4];
    bool _applied = false;  // begin changed the scissor: end puts it back
    bool _wasEnabled = false;
    int _saved[4] = {0, 0, 0, 0};
};

} // namespace tavik2d
