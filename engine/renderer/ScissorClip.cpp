// Scissor boxes from world rectangles, through the projection and viewport in force.
#include <GL/glew.h>

#include "engine/renderer/ScissorClip.h"

#include "engine/base/Stage.h"
#include "engine/platform/GLContext.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace {

// A polygon in clip space; clipping a quadrilateral by two planes gives at most six corners.
struct ClipPolygon {
    Vec4 points[8];
    int count = 0;
};

// Keeps the part of the polygon where distance(point) >= 0 (one plane of the view volume).
template <class Distance>
ClipPolygon keepInside(const ClipPolygon& in, Distance distance) {
    ClipPolygon out;
    for (int i = 0; i < in.count; ++i) {
        const Vec4& a = in.points[i];
        const Vec4& b = in.points[(i + 1) % in.count];
        const float da = distance(a), db = distance(b);
        if (da >= 0) out.points[out.count++] = a;
        if ((da >= 0) != (db >= 0)) {
            const float t = da / (da - db);
            out.points[out.count++] = a + (b - a) * t;
        }
    }
    return out;
}

} // namespace

void ScissorClip::setCorners(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    _corners[0] = a;
    _corners[1] = b;
    _corners[2] = c;
    _corners[3] = d;
}

void ScissorClip::rectangleCorners(const Mat4& transform, float x, float y, float width, float height,
                                   Vec3* corners) {
    corners[0] = transform * Vec3(x, y, 0);
    corners[1] = transform * Vec3(x + width, y, 0);
    corners[2] = transform * Vec3(x + width, y + height, 0);
    corners[3] = transform * Vec3(x, y + height, 0);
}

bool ScissorClip::screenBox(const Vec3* corners, int count, const Mat4& viewProjection, const int viewport[4],
                            int box[4]) {
    ClipPolygon polygon;
    count = std::min(count, 4);
    for (int i = 0; i < count; ++i) {
        Vec4 clip = viewProjection * Vec4(corners[i].x, corners[i].y, corners[i].z, 1);
        if (!std::isfinite(clip.x) || !std::isfinite(clip.y) || !std::isfinite(clip.z) || !std::isfinite(clip.w))
            return false;
        polygon.points[polygon.count++] = clip;
    }
    // What lies behind the near plane (and so behind the eye) is not drawn and has no place on
    // the screen: cut it off before dividing by w.
    polygon = keepInside(polygon, [](const Vec4& p) { return p.z + p.w; });
    polygon = keepInside(polygon, [](const Vec4& p) { return p.w - 1e-6f; });
    float left = 1, right = -1, bottom = 1, top = -1;  // empty
    for (int i = 0; i < polygon.count; ++i) {
        // Beyond the viewport nothing draws: the box stays inside it (and its numbers small).
        const float x = std::clamp(polygon.points[i].x / polygon.points[i].w, -1.f, 1.f);
        const float y = std::clamp(polygon.points[i].y / polygon.points[i].w, -1.f, 1.f);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    if (right < left || top < bottom) {
        box[0] = viewport[0];
        box[1] = viewport[1];
        box[2] = box[3] = 0;
        return true;
    }
    // A pixel is kept when its centre lies inside the box, as a triangle covers it when its
    // centre lies inside the triangle.
    auto pixel = [](float ndc, int origin, int size) {
        return origin + static_cast<int>(std::floor((ndc + 1) * 0.5f * static_cast<float>(size) + 0.5f));
    };
    const int x0 = pixel(left, viewport[0], viewport[2]), x1 = pixel(right, viewport[0], viewport[2]);
    const int y0 = pixel(bottom, viewport[1], viewport[3]), y1 = pixel(top, viewport[1], viewport[3]);
    box[0] = x0;
    box[1] = y0;
    box[2] = std::max(0, x1 - x0);
    box[3] = std::max(0, y1 - y0);
    return true;
}

void ScissorClip::begin() {
    _applied = false;
    if (!hasGLContext()) return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Mat4& projection = Stage::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    const int port[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    int box[4];
    // A rectangle that is no place on the screen (infinite, not a number) clips nothing.
    if (!screenBox(_corners, 4, projection, port, box)) return;
    _applied = true;
    _wasEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint saved[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, saved);
    std::copy(saved, saved + 4, _saved);
    if (_wasEnabled) {
        // Inside another box: only what both keep.
        const int left = std::max(box[0], _saved[0]), bottom = std::max(box[1], _saved[1]);
        const int right = std::min(box[0] + box[2], _saved[0] + _saved[2]);
        const int top = std::min(box[1] + box[3], _saved[1] + _saved[3]);
        box[0] = left;
        box[1] = bottom;
        box[2] = std::max(0, right - left);
        box[3] = std::max(0, top - bottom);
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2], box[3]);
}

void ScissorClip::end() {
    if (!_applied || !hasGLContext()) return;
    _applied = false;
    glScissor(_saved[0], _saved[1], _saved[2], _saved[3]);
    if (!_wasEnabled) glDisable(GL_SCISSOR_TEST);
}

} // namespace tavik2d
