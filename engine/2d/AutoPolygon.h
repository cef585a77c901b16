// Polygon outlines traced from images, and the polygon record sprites draw.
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

// Makes the polygon of an image for a sprite: the convex outline around the pixels whose alpha
// is above the threshold within the requested rectangle (the whole image by default), clipped to
// the image, as a fan of triangles. The image's size is read from its PNG header first, so that
// an image too large to trace is refused before it is decoded.
class AutoPolygon {
public:
    explicit AutoPolygon(const std::string& filename);
    virtual ~AutoPolygon() = default;

    // rect in points from the image's top left corner; Rect::ZERO for the whole image. epsilon
    // is how far (in pixels) the simplified outline may stand outside the traced one; it never
    // cuts into an opaque pixel. threshold is the alpha level above which a pixel counts: up to
    // 1 a share of full alpha, above 1 an alpha byte value. A NaN or negative epsilon or
    // threshold is replaced (logged). An image that cannot be read gives an empty polygon
    // (logged), as does one with no pixel above the threshold; one too large to trace gives its
    // rectangle (logged).
    PolygonInfo generateTriangles(const Rect& rect = Rect::ZERO, float epsilon = 2.0f,
                                  float threshold = 0.05f);
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect::ZERO,
                                       float epsilon = 2.0f, float threshold = 0.05f);

    const std::string& getFilename() const { return _filename; }
    // The image's size in pixels; 0 when it could not be read.
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

protected:
    std::string _filename;
    unsigned int _width = 0;
    unsigned int _height = 0;
    float _scaleFactor = 1.f;
};

} // namespace tavik2d
