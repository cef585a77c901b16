// Polygon outlines traced from images.
#pragma once

#include "engine/2d/PolygonInfo.h"
#include "engine/base/Geometry.h"
#include "engine/renderer/VertexRecords.h"

#include <string>
#include <vector>

namespace tavik2d {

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
