// The outlines traced from images.
#include "engine/2d/AutoPolygon.h"
#include "engine/2d/PolygonInfo.h"

#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace tavik2d {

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
    float scale = Stage::get()->getContentScaleFactor();
    _scaleFactor = scale > 0 ? scale : 1.f;
}

namespace {

// Larger images are not traced: decoding them would take memory out of all proportion.
constexpr unsigned int kMaxTracedSide = 16384;
constexpr unsigned long long kMaxTracedPixels = 16ull * 1024 * 1024;

using Outline = std::vector<Vec2>;

double cross(const Vec2& o, const Vec2& a, const Vec2& b) {
    return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

// The convex hull, counter-clockwise (x right, y up), without points on its edges.
Outline convexHull(Outline points) {
    std::sort(points.begin(), points.end(),
              [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return points;
    Outline hull(points.size() * 2);
    size_t k = 0;
    for (const Vec2& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

double distanceToSegment(const Vec2& p, const Vec2& a, const Vec2& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Where the edge from hull[i] to hull[i + 1] would go if its two neighbouring edges were
// extended until they meet; false when they do not meet on the outside.
bool extendedCorner(const Outline& hull, size_t i, Vec2* corner) {
    const size_t n = hull.size();
    const Vec2& before = hull[(i + n - 1) % n];
    const Vec2& a = hull[i];
    const Vec2& b = hull[(i + 1) % n];
    const Vec2& after = hull[(i + 2) % n];
    const double d1x = double(a.x) - before.x, d1y = double(a.y) - before.y;
    const double d2x = double(after.x) - b.x, d2y = double(after.y) - b.y;
    const double turn = d1x * d2y - d1y * d2x;
    if (!(turn > 1e-9)) return false;
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    const double t = (ex * d2y - ey * d2x) / turn;
    if (!(t >= 0) || !std::isfinite(t)) return false;
    *corner = Vec2(float(a.x + t * d1x), float(a.y + t * d1y));
    return std::isfinite(corner->x) && std::isfinite(corner->y);
}

// Fewer corners for a convex outline, never inside it: an edge goes while the corner that
// replaces it stays within epsilon of the original outline; the closest such corner goes first.
Outline simplifyOutward(const Outline& hull, double epsilon) {
    Outline shape = hull;
    auto cost = [&](size_t i) {
        Vec2 corner;
        if (!extendedCorner(shape, i, &corner)) return std::numeric_limits<double>::infinity();
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t j = 0; j < hull.size(); ++j)
            nearest = std::min(nearest, distanceToSegment(corner, hull[j], hull[(j + 1) % hull.size()]));
        return nearest;
    };
    std::vector<double> costs(shape.size());
    for (size_t i = 0; i < shape.size(); ++i) costs[i] = cost(i);
    while (shape.size() > 3) {
        const size_t best = size_t(std::min_element(costs.begin(), costs.end()) - costs.begin());
        if (!(costs[best] <= epsilon) || !std::isfinite(costs[best])) break;
        Vec2 corner;
        extendedCorner(shape, best, &corner);
        const size_t n = shape.size();
        const size_t next = (best + 1) % n;
        shape[best] = corner;
        shape.erase(shape.begin() + long(next));
        costs.erase(costs.begin() + long(next));
        // The corner moved: the edges around it change.
        const size_t at = next == 0 ? best - 1 : best;
        const size_t m = shape.size();
        for (size_t k : {(at + m - 2) % m, (at + m - 1) % m, at, (at + 1) % m}) costs[k] = cost(k);
    }
    return shape;
}

// The part of a convex outline inside the box.
Outline clipToBox(Outline shape, float left, float bottom, float right, float top) {
    auto clip = [&shape](auto inside, auto meet) {
        Outline out;
        for (size_t i = 0; i < shape.size(); ++i) {
            const Vec2& a = shape[i];
            const Vec2& b = shape[(i + 1) % shape.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(meet(a, b));
        }
        shape = std::move(out);
    };
    auto atX = [](float x) {
        return [x](const Vec2& a, const Vec2& b) { return Vec2(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)); };
    };
    auto atY = [](float y) {
        return [y](const Vec2& a, const Vec2& b) { return Vec2(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y); };
    };
    clip([&](const Vec2& p) { return p.x >= left; }, atX(left));
    clip([&](const Vec2& p) { return p.x <= right; }, atX(right));
    clip([&](const Vec2& p) { return p.y >= bottom; }, atY(bottom));
    clip([&](const Vec2& p) { return p.y <= top; }, atY(top));
    // Clipping leaves repeated and in-line corners behind.
    return convexHull(std::move(shape));
}

} // namespace

PolygonInfo AutoPolygon::generateTriangles(const Rect& rect, float epsilon, float threshold) {
    PolygonInfo info;
    info.filename = _filename;
    if (_width == 0 || _height == 0) return info;
    if (!std::isfinite(epsilon) || epsilon < 0) {
        log("AutoPolygon: epsilon %g is no distance; %g is used", double(epsilon), epsilon < 0 ? 0.0 : 2.0);
        epsilon = epsilon < 0 ? 0.f : 2.f;
    }
    if (std::isnan(threshold) || threshold < 0) {
        log("AutoPolygon: threshold %g is no alpha level; 0.05 is used", double(threshold));
        threshold = 0.05f;
    }
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height)) {
        log("AutoPolygon: the rectangle of '%s' is not finite", _filename.c_str());
        return info;
    }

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
    // rectangles count them); outlines are traced in image pixels (y down from the image's top).
    const float rowsTop = pixels.getMinY(), rowsBottom = pixels.getMaxY();
    Outline outline;
    if (_width > kMaxTracedSide || _height > kMaxTracedSide ||
        static_cast<unsigned long long>(_width) * _height > kMaxTracedPixels) {
        log("AutoPolygon: '%s' (%u x %u) is too large to trace; its rectangle is used", _filename.c_str(), _width,
            _height);
        outline = {Vec2(left, rowsBottom), Vec2(right, rowsBottom), Vec2(right, rowsTop), Vec2(left, rowsTop)};
    } else {
        Image image;
        if (!image.initWithImageFile(_filename) || image.getWidth() != int(_width) ||
            image.getHeight() != int(_height)) {
            log("AutoPolygon: cannot decode the image '%s'", _filename.c_str());
            return info;
        }
        // A threshold up to 1 is a share of full alpha; above that, an alpha byte value.
        const float level = threshold <= 1.f ? threshold * 255.f : std::min(threshold, 255.f);
        const int channels = image.hasAlpha() ? 4 : 3;
        const unsigned char* data = image.getData();
        const int firstColumn = int(std::floor(left)), lastColumn = int(std::ceil(right)) - 1;
        const int firstRow = int(std::floor(rowsTop)), lastRow = int(std::ceil(rowsBottom)) - 1;
        Outline corners;
        for (int row = firstRow; row <= lastRow; ++row) {
            const unsigned char* line = data + size_t(row) * _width * channels;
            auto opaque = [&](int column) { return channels == 3 || float(line[size_t(column) * 4 + 3]) > level; };
            int from = firstColumn;
            while (from <= lastColumn && !opaque(from)) ++from;
            if (from > lastColumn) continue;
            int to = lastColumn;
            while (!opaque(to)) --to;
            // The corners of the row's outermost opaque pixels: the hull covers every pixel.
            for (float y : {float(row), float(row + 1)})
                corners.insert(corners.end(), {Vec2(float(from), y), Vec2(float(to + 1), y)});
        }
        if (corners.empty()) return info;
        // Hulled with y up, so that the outline runs counter-clockwise as drawn.
        for (Vec2& corner : corners) corner.y = -corner.y;
        outline = simplifyOutward(convexHull(std::move(corners)), epsilon);
        outline = clipToBox(std::move(outline), left, -rowsBottom, right, -rowsTop);
        for (Vec2& corner : outline) corner.y = -corner.y;
    }
    if (outline.size() < 3 || outline.size() > 65535) return info;

    // Vertices in points from the rectangle's bottom left corner, y up; a fan over the convex
    // outline.
    std::vector<V3F_C4B_T2F> vertices;
    vertices.reserve(outline.size());
    for (const Vec2& corner : outline) {
        V3F_C4B_T2F vertex;
        vertex.vertices = Vec3((corner.x - left) / _scaleFactor, (rowsBottom - corner.y) / _scaleFactor, 0);
        vertex.colors = Color4B(255, 255, 255, 255);
        vertex.texCoords.u = corner.x / static_cast<float>(_width);
        vertex.texCoords.v = corner.y / static_cast<float>(_height);
        vertices.push_back(vertex);
    }
    std::vector<unsigned short> indices;
    indices.reserve((outline.size() - 2) * 3);
    for (size_t i = 1; i + 1 < outline.size(); ++i)
        indices.insert(indices.end(), {0, static_cast<unsigned short>(i), static_cast<unsigned short>(i + 1)});
    info.setTriangles(std::move(vertices), std::move(indices));
    return info;
}

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon,
                                         float threshold) {
    AutoPolygon polygon(filename);
    return polygon.generateTriangles(rect, epsilon, threshold);
}

} // namespace tavik2d
