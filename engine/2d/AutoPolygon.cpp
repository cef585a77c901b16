// Polygon records and the rectangle polygons made of images.
#include "engine/2d/AutoPolygon.h"

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// PolygonInfo

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad) {
    if (!quad) return;
    setTriangles({quad->tl, quad->bl, quad->tr, quad->br}, {0, 1, 2, 3, 2, 1});
}

void PolygonInfo::setTriangles(std::vector<V3F_C4B_T2F> vertices, std::vector<unsigned short> indices) {
    std::vector<unsigned short> kept;
    kept.reserve(indices.size());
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
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.f;
    }
    return area;
}

// ---------------------------------------------------------------------------------------------
// AutoPolygon

namespace {

// The pixel size of a PNG image from its header; false for anything else.
bool readPngSize(const std::string& path, unsigned int* width, unsigned int* height) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(header, kSignature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    auto bigEndian = [&](int at) {
        return (unsigned int)header[at] << 24 | (unsigned int)header[at + 1] << 16 |
               (unsigned int)header[at + 2] << 8 | (unsigned int)header[at + 3];
    };
    *width = bigEndian(16);
    *height = bigEndian(20);
    return *width > 0 && *height > 0;
}

} // namespace

AutoPolygon::AutoPolygon(const std::string& filename) : _filename(filename) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
    if (path.empty() || !readPngSize(path, &_width, &_height)) {
        _width = _height = 0;
        log("AutoPolygon: cannot read the image '%s'", filename.c_str());
    }
    float scale = Director::getInstance()->getContentScaleFactor();
    _scaleFactor = scale > 0 ? scale : 1.f;
}

PolygonInfo AutoPolygon::generateTriangles(const Rect& rect, float epsilon, float threshold) {
    (void)epsilon;
    (void)threshold;
    PolygonInfo info;
    info.filename = _filename;
    if (_width == 0 || _height == 0) return info;

    // The requested part of the image in pixels, clipped to the image.
    Rect pixels = rect == Rect::ZERO
                      ? Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height))
                      : Rect(rect.origin.x * _scaleFactor, rect.origin.y * _scaleFactor,
                             rect.size.width * _scaleFactor, rect.size.height * _scaleFactor);
    float left = std::max(0.f, pixels.getMinX());
    float bottom = std::max(0.f, pixels.getMinY());
    float right = std::min(static_cast<float>(_width), pixels.getMaxX());
    float top = std::min(static_cast<float>(_height), pixels.getMaxY());
    if (right <= left || top <= bottom) return info;
    pixels = Rect(left, bottom, right - left, top - bottom);
    info.rect = Rect(left / _scaleFactor, bottom / _scaleFactor, pixels.size.width / _scaleFactor,
                     pixels.size.height / _scaleFactor);

    // The rectangle's origin is its top left corner in the image (rows run top down, as texture
    // rectangles count them); vertices are in points from its bottom left corner, y up.
    auto corner = [&](float x, float y) {
        V3F_C4B_T2F vertex;
        vertex.vertices = Vec3(x / _scaleFactor, y / _scaleFactor, 0);
        vertex.colors = Color4B(255, 255, 255, 255);
        vertex.texCoords.u = (pixels.origin.x + x) / static_cast<float>(_width);
        vertex.texCoords.v = (pixels.origin.y + pixels.size.height - y) / static_cast<float>(_height);
        return vertex;
    };
    float w = pixels.size.width, h = pixels.size.height;
    V3F_C4B_T2F_Quad quad{corner(0, h), corner(0, 0), corner(w, h), corner(w, 0)};
    info.setQuad(&quad);
    return info;
}

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon,
                                         float threshold) {
    AutoPolygon polygon(filename);
    return polygon.generateTriangles(rect, epsilon, threshold);
}

} // namespace tavik2d
