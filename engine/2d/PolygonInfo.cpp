// Polygon records: the vertices and index triples of an image's triangles.
#include "engine/2d/PolygonInfo.h"

#include <cmath>

namespace tavik2d {

// Both setters store through setTriangles, which drops bad triples first, so getArea can index the
// vertices unchecked.
void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad) {
    if (!quad) return;
    // The triangles share the bl-tr edge and run along it in opposite directions, so both wind the
    // same way.
    setTriangles({quad->tl, quad->bl, quad->tr, quad->br}, {0, 1, 2, 3, 2, 1});
}

void PolygonInfo::setTriangles(std::vector<V3F_C4B_T2F> vertices, std::vector<unsigned short> indices) {
    std::vector<unsigned short> kept;
    kept.reserve(indices.size());
    // Adding to i avoids unsigned wrap-around on an empty list; one or two leftover indices are
    // ignored.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() ||
            indices[i + 2] >= vertices.size())
            continue;
        kept.insert(kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
    }
    _vertices = std::move(vertices);
    _indices = std::move(kept);
}

float PolygonInfo::getArea() const {
    float area = 0;
    for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
        const Vec3& a = _vertices[_indices[i]].vertices;
        const Vec3& b = _vertices[_indices[i + 1]].vertices;
        const Vec3& c = _vertices[_indices[i + 2]].vertices;
        // Half the cross product of two edges, without z; fabs makes winding irrelevant: (0,0),
        // (4,0), (0,3) gives 12 / 2 = 6.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.f;
    }
    return area;
}

} // namespace tavik2d
