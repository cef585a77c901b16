// Coloured line segments drawn as one command: the debug pictures of the physics worlds and of
// the navigation mesh.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Mat4.h"
#include "engine/base/Vec.h"
#include "engine/renderer/MeshCommand.h"

#include <vector>

namespace tavik2d {

class Renderer;

// Collects lines in world space, then queues them; the camera whose pass draws them shows them
// (lines queued between frames show in the next pass). The lines last until the next clear, so
// one set may be queued in several passes.
class DebugLines {
public:
    void clear() { _lines.clear(); }
    bool empty() const { return _lines.empty(); }
    void add(const Vec3& from, const Vec3& to, const Color4F& color);
    // A closed ring of n segments around center, in the plane of the two axes (unit length).
    void addCircle(const Vec3& center, float radius, const Vec3& axisU, const Vec3& axisV, const Color4F& color,
                   int segments = 24);
    // Moves every line end by the transform.
    void transform(const Mat4& m);
    // Queues the lines (nothing without a renderer or lines). overlay: drawn after everything of
    // the pass and over it; otherwise hidden behind nearer 3D content.
    void queue(Renderer* renderer, bool overlay);

    // Floats per line end: x, y, z, r, g, b, a.
    const std::vector<float>& getLines() const { return _lines; }

private:
    std::vector<float> _lines;
    MeshBuffer _buffer;
    MeshCommand _command;
};

} // namespace tavik2d
