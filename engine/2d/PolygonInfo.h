// The polygon record sprites draw: triangles over (part of) an image.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/renderer/VertexRecords.h"

#include <string>
#include <vector>

namespace tavik2d {

// The triangles that draw (part of) an image: vertices in points with their texture
// coordinates, and index triples. rect is the part of the image it covers (in points), filename
// the image.
class PolygonInfo {
public:
    PolygonInfo() = default;
    virtual ~PolygonInfo() = default;

    // Two triangles over the quad's four corners; a null quad changes nothing.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    // Index triples that name a vertex out of range are dropped.
    void setTriangles(std::vector<V3F_C4B_T2F> vertices, std::vector<unsigned short> indices);

    unsigned int getVertCount() const { return static_cast<unsigned int>(_vertices.size()); }
    // The number of triangles (the name is spelled as scripts know it).
    unsigned int getTriaglesCount() const { return static_cast<unsigned int>(_indices.size() / 3); }
    // The summed area of the triangles, in square points.
    float getArea() const;
    const std::vector<V3F_C4B_T2F>& getVertices() const { return _vertices; }
    const std::vector<unsigned short>& getIndices() const { return _indices; }

    Rect rect;
    std::string filename;

protected:
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<unsigned short> _indices;
};

} // namespace tavik2d
