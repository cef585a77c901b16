// Polygon outlines traced from images, and the polygon record sprites draw.
#pragma once

#include <string>

namespace tavik2d {

class PolygonInfo {
public:
    virtual ~PolygonInfo() = default;
};

class AutoPolygon {
public:
    explicit AutoPolygon(const std::string& filename) : _filename(filename) {}
    virtual ~AutoPolygon() = default;

protected:
    std::string _filename;
};

} // namespace tavik2d
