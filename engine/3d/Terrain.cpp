// The height-map terrain.
#include "engine/3d/Terrain.h"

#include "engine/2d/Camera.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/TextureCube.h"
#include "engine/renderer/TranslucentPass.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Terrain

Terrain* Terrain::create(TerrainData& parameter, CrackFixedType fixType) {
    // The lambda captures parameter by reference, so it must run before create returns to its
    // caller.
    return createWith<Terrain>([&](Terrain* terrain) {
        return terrain->initWithTerrainData(parameter, fixType);
    });
}

Terrain::~Terrain() {
    // releaseTextures leaves the alpha map alone, so it is released here by itself.
    safeRelease(_alphaMap);
    releaseTextures();
}

// Drops the detail maps and the light map only. initTextures calls this before it loads again, and
// an alpha map given through setAlphaMap has to outlast that call. The loop takes each slot by
// reference so that the member itself is handed on, not a copy of the pointer.
void Terrain::releaseTextures() {
    for (Texture2D*& texture : _detailTextures) safeRelease(texture);
    safeRelease(_lightMapTexture);
}

// False only when the node or the height map fails; the steps stop at the first failure, so
// textures are not loaded for a terrain without heights. Geometry is not built here: initHeightMap
// marks it dirty and the first draw builds it.
bool Terrain::initWithTerrainData(TerrainData& parameter, CrackFixedType fixType) {
    _terrainData = parameter;
    // Keep a copy of the alpha-map text: the caller's may not outlive the terrain.
    _alphaMapPath = parameter._alphaMapSrc ? parameter._alphaMapSrc : "";
    // The copied struct holds a plain pointer, which is turned to the terrain's own string here.
    // Whoever changes _alphaMapPath later must set this pointer again, since the string may move
    // its characters.
    _terrainData._alphaMapSrc = parameter._alphaMapSrc ? _alphaMapPath.c_str() : nullptr;
    _crackFixedType = fixType;
    return initProperties() && initHeightMap(_terrainData._heightMapSrc.c_str()) && initTextures();
}

bool Terrain::initProperties() { return Node::init(); }

namespace {

// The largest height map, in pixels a side.
constexpr int kLargestHeightMap = 4096;

// A texture through the cache, repeating across what it covers; null (logged) when unreadable.
Texture2D* repeatingTexture(const std::string& path, const char* what) {
    // An empty path means the slot is not used, so it gives null without a log line.
    if (path.empty()) return nullptr;
    TextureCache* cache = Stage::get()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture) {
        log("Terrain: the %s '%s' cannot be read", what, path.c_str());
        return nullptr;
    }
    TexParams params;
    params.minFilter = TexParams::LINEAR;
    params.magFilter = TexParams::LINEAR;
    params.wrapS = TexParams::REPEAT;
    params.wrapT = TexParams::REPEAT;
    texture->setTexParameters(params);
    return texture;
}

} // namespace

bool Terrain::initTextures() {
    // Starts from empty slots, so those past the amount hold nothing when the textures are loaded
    // again.
    releaseTextures();
    // Bounds the amount by the four slots as well as by _maxDetailMapValue: 7 maps with a limit of
    // 8 loads 4, and a negative amount loads none.
    const int amount = std::clamp(_terrainData._detailMapAmount, 0, std::min(4, _maxDetailMapValue));
    for (int i = 0; i < amount; ++i) {
        setRetained(_detailTextures[i], repeatingTexture(_terrainData._detailMaps[i]._detailMapSrc, "detail map"));
    }
    if (_terrainData._alphaMapSrc && *_terrainData._alphaMapSrc) {
        TextureCache* cache = Stage::get()->getTextureCache();
        Texture2D* alpha = cache ? cache->addImage(_terrainData._alphaMapSrc) : nullptr;
        if (!alpha) log("Terrain: the alpha map '%s' cannot be read", _terrainData._alphaMapSrc);
        setAlphaMap(alpha);
    }
    // releaseTextures has just dropped the light map, so it is loaded again from the path that
    // setLightMap kept.
    if (!_lightMapPath.empty()) setRetained(_lightMapTexture, repeatingTexture(_lightMapPath, "light map"));
    // Missing textures are logged: the terrain still draws, in white where they would be.
    return true;
}

void Terrain::setLightMap(const std::string& fileName) {
    _lightMapPath = fileName;
    setRetained(_lightMapTexture, repeatingTexture(fileName, "light map"));
}

// Reads one height per pixel into _heights, row by row, and leaves the meshes to the next draw.
// The old heights go first, so after a failure getHeight and getTerrainSize answer 0.
bool Terrain::initHeightMap(const char* heightMap) {
    _heights.clear();
    _imageWidth = _imageHeight = 0;
    _minHeight = _maxHeight = 0;
    if (!heightMap || !*heightMap) return false;
    Image* image = Image::create();
    // Refused by its header past the largest map, before its pixels are decoded.
    if (!image || !image->initWithImageFile(heightMap, kLargestHeightMap) || image->getWidth() <= 0 ||
        image->getHeight() <= 0) {
        log("Terrain: cannot read the height map '%s'", heightMap);
        return false;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    // A single cell needs two pixels each way, and buildChunks divides by width - 1 and height - 1
    // for the texture coordinates.
    if (width < 2 || height < 2) {
        log("Terrain: the height map '%s' is %d x %d; it must be 2 x 2 to %d x %d pixels", heightMap, width, height,
            kLargestHeightMap, kLargestHeightMap);
        return false;
    }
    const ssize_t pixels = static_cast<ssize_t>(width) * height;
    // Fewer bytes than pixels would make the stride below 0, and every pixel would then read the
    // first byte.
    if (pixels <= 0 || image->getDataLen() < pixels) return false;
    // For example, a 2 x 2 image of 16 bytes has 4 pixels and so a stride of 4; one byte per pixel
    // gives a stride of 1.
    const ssize_t stride = image->getDataLen() / pixels;  // bytes per pixel; the red one is read
    const unsigned char* data = image->getData();
    _heights.resize(static_cast<size_t>(pixels));
    for (ssize_t i = 0; i < pixels; ++i) {
        // The byte 0 to 255 becomes 0 to _mapHeight: with a map height of 10, the byte 51 stands
        // for a height of 2.
        _heights[static_cast<size_t>(i)] = data[i * stride] / 255.0f * _terrainData._mapHeight;
    }
    _imageWidth = width;
    _imageHeight = height;
    auto range = std::minmax_element(_heights.begin(), _heights.end());
    _minHeight = *range.first;
    _maxHeight = *range.second;
    // Set only after success, so reload reads the last map that loaded, even when a later
    // resetHeightMap failed.
    _terrainData._heightMapSrc = heightMap;
    // draw sees this flag and calls buildChunks before it uses any vertex of the new map.
    _geometryDirty = true;
    return true;
}

void Terrain::resetHeightMap(const char* heightMap) { initHeightMap(heightMap); }

void Terrain::reload() { initHeightMap(_terrainData._heightMapSrc.c_str()); }

float Terrain::getImageHeight(int pixelX, int pixelY) const {
    if (_heights.empty()) return 0;
    // Clamping lets callers ask one pixel past an edge, as getNormal and getHeight do; they get
    // the edge pixel's height.
    pixelX = std::clamp(pixelX, 0, _imageWidth - 1);
    pixelY = std::clamp(pixelY, 0, _imageHeight - 1);
    return _heights[static_cast<size_t>(pixelY) * static_cast<size_t>(_imageWidth) + static_cast<size_t>(pixelX)];
}

// Takes the slope from the heights on both sides of the pixel, in the terrain's own space. Without
// heights the normal points straight up.
Vec3 Terrain::getNormal(int pixelX, int pixelY) const {
    if (_heights.empty()) return Vec3(0, 1, 0);
    // Inside the image first, so that the neighbours of any pixel a script names exist.
    pixelX = std::clamp(pixelX, 0, _imageWidth - 1);
    pixelY = std::clamp(pixelY, 0, _imageHeight - 1);
    const float scale = _terrainData._mapScale > 0 ? _terrainData._mapScale : 1.0f;
    const float dx = getImageHeight(pixelX + 1, pixelY) - getImageHeight(pixelX - 1, pixelY);
    const float dz = getImageHeight(pixelX, pixelY + 1) - getImageHeight(pixelX, pixelY - 1);
    // The surface y = h(x, z) has the normal (-dh/dx, 1, -dh/dz). The differences span two pixels,
    // so everything is multiplied by 2 * scale instead of dividing. At scale 1, a rise of 1 per
    // pixel along x gives dx = 2 and (-2, 2, 0), which normalizes to about (-0.71, 0.71, 0).
    Vec3 normal(-dx, 2 * scale, -dz);
    normal.normalize();
    return normal;
}

// Vec2 carries the world's x and z here, with z in the y member, and local is filled the same way.
// Returns false and leaves local untouched when the node's transform has no inverse.
bool Terrain::worldToTerrain(const Vec2& world, Vec2* local) const {
    // The point of the terrain's x-z plane under a point of the world's: exact for a terrain
    // turned about its vertical axis alone, as terrains stand.
    Mat4 toTerrain = getNodeToWorldTransform();
    if (!toTerrain.inverse()) return false;
    Vec3 point(world.x, 0, world.y);
    toTerrain.transformPoint(&point);
    local->set(point.x, point.z);
    return true;
}

Vec2 Terrain::convertToTerrainSpace(const Vec2& worldSpace) const {
    Vec2 local;
    // Without an inverse the answer is the pixel in the middle of the map.
    if (!worldToTerrain(worldSpace, &local)) local.set(0, 0);
    return pixelOf(local);
}

// The map is centred on the node's origin, so half its width in pixel gaps is added. With 5 pixels
// at scale 2, x = 0 is pixel 2 and x = -4 is pixel 0. The result is not clamped and may lie
// between pixels or outside the map.
Vec2 Terrain::pixelOf(const Vec2& local) const {
    const float scale = _terrainData._mapScale > 0 ? _terrainData._mapScale : 1.0f;
    return Vec2(local.x / scale + (_imageWidth - 1) / 2.0f, local.y / scale + (_imageHeight - 1) / 2.0f);
}

// The inverse of pixelOf, which must change along with it: with 5 pixels at scale 2, pixel 4 lies
// at x = (4 - 2) * 2 = 4.
Vec2 Terrain::pointOfPixel(const Vec2& pixel) const {
    const float scale = _terrainData._mapScale > 0 ? _terrainData._mapScale : 1.0f;
    return Vec2((pixel.x - (_imageWidth - 1) / 2.0f) * scale, (pixel.y - (_imageHeight - 1) / 2.0f) * scale);
}

// Takes the world point into the terrain, blends the four pixels around it, and brings the surface
// point back to the world for its y. A point outside the map reads the nearest edge. The normal,
// when asked for, is in the world too.
float Terrain::getHeight(float x, float z, Vec3* normal) const {
    const Mat4 toWorld = getNodeToWorldTransform();
    Vec2 local;
    // A terrain squashed flat (a scale of 0) lies at its origin's height.
    if (_heights.empty() || !worldToTerrain(Vec2(x, z), &local)) {
        if (normal) normal->set(0, 1, 0);
        // Element 13 of the column-major matrix is its translation along y.
        return _heights.empty() ? 0 : toWorld.m[13];
    }
    const Vec2 pixel = pixelOf(local);
    // Inside the map; a coordinate that is not a number reads the first row or column.
    auto inside = [](float v, int size) { return v >= 0 ? std::min(v, static_cast<float>(size - 1)) : 0.0f; };
    // With 5 pixels a side, 7.3 becomes 4 and -2 becomes 0, so the casts to int below stay in
    // range.
    const float px = inside(pixel.x, _imageWidth);
    const float pz = inside(pixel.y, _imageHeight);
    const int i = static_cast<int>(std::floor(px));
    const int j = static_cast<int>(std::floor(pz));
    // The fractions inside the cell, 0 up to but not including 1. On the last column px is whole
    // and u is 0, so the clamped pixel i + 1 has no weight.
    const float u = px - i;
    const float v = pz - j;
    const float top = getImageHeight(i, j) * (1 - u) + getImageHeight(i + 1, j) * u;
    const float bottom = getImageHeight(i, j + 1) * (1 - u) + getImageHeight(i + 1, j + 1) * u;
    if (normal) {
        // The same weights as for the height, which add up to 1: u = 0.25 and v = 0.5 give 0.375,
        // 0.125, 0.375 and 0.125.
        const Vec3 own = getNormal(i, j) * ((1 - u) * (1 - v)) + getNormal(i + 1, j) * (u * (1 - v)) +
                         getNormal(i, j + 1) * ((1 - u) * v) + getNormal(i + 1, j + 1) * (u * v);
        // Normals go to the world by the inverse transpose, which keeps them square to the
        // surface under an uneven scale.
        Mat4 inverse = toWorld;
        // The inverse exists here: worldToTerrain has already inverted the same transform, or the
        // method would have returned above.
        inverse.inverse();
        const float* m = inverse.m;
        // Reading the column-major matrix three elements in a row multiplies by its transpose
        // without building one. The fourth column stays out, since a direction must not be moved.
        normal->set(m[0] * own.x + m[1] * own.y + m[2] * own.z, m[4] * own.x + m[5] * own.y + m[6] * own.z,
                    m[8] * own.x + m[9] * own.y + m[10] * own.z);
        normal->normalize();
    }
    // The surface point read, back in the world.
    const Vec2 read = pointOfPixel(Vec2(px, pz));
    Vec3 surface(read.x, top * (1 - v) + bottom * v, read.y);
    // The whole point is transformed, not just its height, because the node's scale, position and
    // any tilt all bear on the final y.
    toWorld.transformPoint(&surface);
    return surface.y;
}

float Terrain::getHeight(const Vec2& pos, Vec3* normal) const { return getHeight(pos.x, pos.y, normal); }

Size Terrain::getTerrainSize() const {
    if (_heights.empty()) return Size(0, 0);
    // The size counts the gaps between pixels, before the node's own scale: 5 x 5 pixels at a map
    // scale of 2 make 8 x 8.
    return Size((_imageWidth - 1) * _terrainData._mapScale, (_imageHeight - 1) * _terrainData._mapScale);
}

void Terrain::setDetailMap(unsigned int index, DetailMap detailMap) {
    if (index < 4) _terrainData._detailMaps[index] = detailMap;
}

void Terrain::setAlphaMap(Texture2D* newAlphaMapTexture) { setRetained(_alphaMap, newAlphaMapTexture); }

// The distances should rise from lod1 to lod3, because draw stops at the first one that is greater
// than the chunk's distance. With 10, 20 and 30, a chunk at 25 gets level 2, and one at 30 or more
// gets level 3.
void Terrain::setLODDistance(float lod1, float lod2, float lod3) {
    _lodDistance[0] = lod1;
    _lodDistance[1] = lod2;
    _lodDistance[2] = lod3;
}

// Builds everything on the CPU side: one vertex per pixel, shared by all chunks, then skirt
// vertices if asked for, and for each chunk an index range per level of detail. draw later picks
// one range per chunk and uploads the buffers.
void Terrain::buildChunks() {
    _geometryDirty = false;
    _needsUpload = true;
    _chunks.clear();
    _vertices.clear();
    _indices.clear();
    _stitched.clear();
    // Emptied so that stitchChunks cannot take the levels of the old geometry for current ones and
    // skip its work.
    _stitchedLODs.clear();
    _fixedIndexCount = 0;
    if (_heights.empty()) return;
    const int w = _imageWidth, h = _imageHeight;
    const float scale = _terrainData._mapScale;
    // Eight floats a vertex: position, normal and texture coordinates. Pixel (i, j) is vertex j *
    // w + i, which every index below relies on, so skirt vertices may only come after this grid.
    _vertices.reserve(size_t(w) * size_t(h) * 8);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const Vec3 n = getNormal(i, j);
            _vertices.insert(_vertices.end(), {(i - (w - 1) / 2.f) * scale, getImageHeight(i, j),
                                               (j - (h - 1) / 2.f) * scale, n.x, n.y, n.z,
                                               float(i) / float(w - 1), float(j) / float(h - 1)});
        }
    }
    // Chunks of the chunk size in pixels; the last ones along each side take what is left.
    const int cw = std::clamp(int(_terrainData._chunkSize.width), 1, w - 1);
    const int ch = std::clamp(int(_terrainData._chunkSize.height), 1, h - 1);
    // Rounds up: 10 pixels are 9 cells, and chunks of 4 give (9 + 3) / 4 = 3 columns, of 4, 4 and
    // 1 cells.
    const int columns = (w - 1 + cw - 1) / cw, rows = (h - 1 + ch - 1) / ch;
    for (int bottom = 0; bottom < h - 1; bottom += ch) {
        for (int left = 0; left < w - 1; left += cw) {
            Chunk chunk{left, bottom, std::min(left + cw, w - 1), std::min(bottom + ch, h - 1), {}, {}, AABB(),
                        {-1, -1, -1, -1}, {}};
            // The number the chunk will have in _chunks, as the loops push them row by row.
            // Neighbours can therefore be named before they are made; -1 marks the border of the
            // map.
            const int column = left / cw, row = bottom / ch, index = row * columns + column;
            chunk.neighbour[LEFT] = column > 0 ? index - 1 : -1;
            chunk.neighbour[RIGHT] = column + 1 < columns ? index + 1 : -1;
            chunk.neighbour[BOTTOM] = row > 0 ? index - columns : -1;
            chunk.neighbour[TOP] = row + 1 < rows ? index + columns : -1;
            // Both ends are included, as a chunk shares its border pixels with the next one.
            for (int j = chunk.bottom; j <= chunk.top; ++j) {
                for (int i = chunk.left; i <= chunk.right; ++i) {
                    const float* v = &_vertices[size_t(j * w + i) * 8];
                    const Vec3 p(v[0], v[1], v[2]);
                    chunk.box.updateMinMax(&p, 1);
                }
            }
            // The skirt hangs by a share of the chunk's height range, or of one pixel's spacing
            // when that is more, so a flat chunk gets one too. With a ratio of 0.5, a range of 6
            // and a scale of 2, the depth is the greater of 3 and 1.
            if (_crackFixedType == CrackFixedType::SKIRT) {
                // A lowered copy of the pixels along each side.
                const float depth = std::max(_terrainData._skirtHeightRatio * (chunk.box._max.y - chunk.box._min.y),
                                             _terrainData._skirtHeightRatio * scale);
                const int sideLength[4] = {chunk.top - chunk.bottom + 1, chunk.top - chunk.bottom + 1,
                                           chunk.right - chunk.left + 1, chunk.right - chunk.left + 1};
                // sideLength is indexed by side, so it counts on the two upright sides, left and
                // right, having the values 0 and 1.
                for (int side = LEFT; side <= TOP; ++side) {
                    chunk.skirtFirst[side] = uint32_t(_vertices.size() / 8);
                    for (int k = 0; k < sideLength[side]; ++k) {
                        const int i = side == LEFT ? chunk.left : side == RIGHT ? chunk.right : chunk.left + k;
                        const int j = side == BOTTOM ? chunk.bottom : side == TOP ? chunk.top : chunk.bottom + k;
                        // An index rather than a pointer, because push_back may move the whole
                        // array.
                        const size_t at = size_t(j * w + i) * 8;
                        for (int f = 0; f < 8; ++f) _vertices.push_back(_vertices[at + size_t(f)]);
                        // The y of the vertex just added: it starts 8 floats from the end, and y
                        // is its second float. A depth that is not finite lowers nothing.
                        _vertices[_vertices.size() - 7] -= std::isfinite(depth) ? depth : 0.f;
                    }
                }
            }
            for (int lod = 0; lod < 4; ++lod) {
                // Levels 0 to 3 step 1, 2, 4 and 8 pixels. A chunk from 0 to 10 at step 4 uses the
                // pixels 0, 4, 8 and 10.
                const int step = 1 << lod;
                chunk.first[lod] = uint32_t(_indices.size());
                // Every step-th pixel, and always the chunk's last row and column, so that
                // neighbouring chunks meet at their shared edge.
                for (int j = chunk.bottom; j < chunk.top; j = std::min(j + step, chunk.top)) {
                    const int j2 = std::min(j + step, chunk.top);
                    for (int i = chunk.left; i < chunk.right; i = std::min(i + step, chunk.right)) {
                        const int i2 = std::min(i + step, chunk.right);
                        const uint32_t a = uint32_t(j * w + i), b = uint32_t(j * w + i2);
                        const uint32_t c = uint32_t(j2 * w + i), d = uint32_t(j2 * w + i2);
                        // Two triangles that share the edge b-c. With a positive scale both run
                        // counterclockwise seen from above, and the stitched cells keep the same
                        // turn.
                        _indices.insert(_indices.end(), {a, c, b, b, c, d});
                    }
                }
                // Added before the count is taken, so the level's range covers its skirts and draw
                // needs no separate step for them.
                if (_crackFixedType == CrackFixedType::SKIRT) addSkirts(chunk, step);
                chunk.count[lod] = uint32_t(_indices.size()) - chunk.first[lod];
            }
            _chunks.push_back(chunk);
        }
    }
    // The indices up to here stay until the next rebuild; stitchChunks cuts back to this mark and
    // appends its own after it.
    _fixedIndexCount = _indices.size();
}

// Hangs a strip of triangles from each side of the chunk, walking in the same steps as the level's
// cells so that its upper edge matches theirs. skirtFirst must already be filled by buildChunks.
void Terrain::addSkirts(Chunk& chunk, int step) {
    const int w = _imageWidth;
    for (int side = LEFT; side <= TOP; ++side) {
        const bool vertical = side == LEFT || side == RIGHT;
        const int from = vertical ? chunk.bottom : chunk.left, to = vertical ? chunk.top : chunk.right;
        for (int k = from; k < to; k = std::min(k + step, to)) {
            const int k2 = std::min(k + step, to);
            auto top = [&](int at) {
                const int i = vertical ? (side == LEFT ? chunk.left : chunk.right) : at;
                const int j = vertical ? at : (side == BOTTOM ? chunk.bottom : chunk.top);
                return uint32_t(j * w + i);
            };
            const uint32_t a = top(k), b = top(k2);
            // There is a lowered vertex for every pixel of the side, whatever the level, so the
            // offset is the distance in pixels from the side's start: from = 4 and k = 8 give the
            // fifth one, at offset 4.
            const uint32_t c = chunk.skirtFirst[side] + uint32_t(k - from), d = chunk.skirtFirst[side] + uint32_t(k2 - from);
            _indices.insert(_indices.end(), {a, c, b, b, c, d});
        }
    }
}

// Gives each chunk that borders a more detailed one its own indices, which take in the neighbour's
// edge points so that no gap opens between them. It needs the levels draw has just chosen, and
// does nothing while they stay the same.
void Terrain::stitchChunks() {
    if (_crackFixedType != CrackFixedType::INCREASE_LOWER || _chunkLODs == _stitchedLODs) return;
    _stitchedLODs = _chunkLODs;
    // Drops the stitched indices of the last levels and keeps the fixed ones, so the array does
    // not grow from frame to frame.
    _indices.resize(_fixedIndexCount);
    _stitched.assign(_chunks.size(), Range());
    for (size_t c = 0; c < _chunks.size(); ++c) {
        const int lod = _chunkLODs[c];
        // Level 0 has no finer neighbour, and -1 is a chunk that is not drawn.
        if (lod <= 0) continue;
        // The step of each more detailed neighbour drawn beside the chunk (0: none).
        int finer[4] = {0, 0, 0, 0};
        bool any = false;
        for (int side = LEFT; side <= TOP; ++side) {
            const int n = _chunks[c].neighbour[side];
            // A neighbour that is culled or past the map's border counts as -1 and asks for no
            // stitching.
            const int other = n >= 0 && size_t(n) < _chunkLODs.size() ? _chunkLODs[size_t(n)] : -1;
            if (other >= 0 && other < lod) {
                // A chunk at level 2 beside one at level 0 keeps its own step of 4 and gets 1 here
                // for that side.
                finer[side] = 1 << other;
                any = true;
            }
        }
        if (!any) continue;
        _stitched[c].first = uint32_t(_indices.size());
        stitchChunk(_chunks[c], lod, finer);
        _stitched[c].count = uint32_t(_indices.size()) - _stitched[c].first;
    }
    _indicesDirty = true;
}

// Writes the whole chunk again, not just its border. Each cell becomes an outline of its corners
// plus the finer neighbour's points, which is then cut into triangles.
void Terrain::stitchChunk(const Chunk& chunk, int lod, const int finer[4]) {
    const int w = _imageWidth;
    const int step = 1 << lod;
    std::vector<std::pair<int, int>> outline;  // pixel (i, j) around one cell
    // The points strictly between two of a side, at the neighbour's step from the chunk's start.
    auto between = [&](int from, int to, int fine, int base, auto point) {
        if (fine <= 0) return;
        const bool up = to > from;
        const int lo = std::min(from, to), hi = std::max(from, to);
        std::vector<int> points;
        // Starts at the first neighbour point past lo, counted from the chunk's start, which the
        // neighbour beside it shares. With base 0, lo 4 and hi 8, a step of 1 gives 5, 6 and 7,
        // and a step of 2 gives only 6.
        for (int p = base + ((lo - base) / fine + 1) * fine; p < hi; p += fine) points.push_back(p);
        // The right and bottom sides run towards smaller pixels, so their points are turned round
        // to keep the outline in order.
        if (!up) std::reverse(points.begin(), points.end());
        for (int p : points) outline.push_back(point(p));
    };
    for (int j = chunk.bottom; j < chunk.top; j = std::min(j + step, chunk.top)) {
        const int j2 = std::min(j + step, chunk.top);
        for (int i = chunk.left; i < chunk.right; i = std::min(i + step, chunk.right)) {
            const int i2 = std::min(i + step, chunk.right);
            // Around the cell a, c, d, b (as its two triangles turn), with the neighbour's
            // points on the sides that are the chunk's sides towards a finer neighbour.
            outline.clear();
            size_t corner[4];  // where a, c, d and b stand in the outline
            bool refined[4];   // left, top, right, bottom of the cell got points
            const std::pair<int, int> corners[4] = {{i, j}, {i, j2}, {i2, j2}, {i2, j}};
            // In the order of the outline's sides (left, top, right, bottom), which is not the
            // order finer is indexed by. A side inside the chunk gets 0 and so no points.
            const int fine[4] = {i == chunk.left ? finer[LEFT] : 0, j2 == chunk.top ? finer[TOP] : 0,
                                 i2 == chunk.right ? finer[RIGHT] : 0,
                                 j == chunk.bottom ? finer[BOTTOM] : 0};
            for (int side = 0; side < 4; ++side) {
                // Each side runs from its corner to the next one: the left and right sides
                // along j, the top and bottom along i.
                const std::pair<int, int> from = corners[side], to = corners[(side + 1) % 4];
                const bool alongJ = side % 2 == 0;
                // Added points shift the later corners: three points on the left side put a, c, d
                // and b at 0, 4, 5 and 6.
                corner[side] = outline.size();
                outline.push_back(from);
                const size_t before = outline.size();
                if (alongJ) {
                    between(from.second, to.second, fine[side], chunk.bottom,
                            [&](int p) { return std::make_pair(from.first, p); });
                } else {
                    between(from.first, to.first, fine[side], chunk.left,
                            [&](int p) { return std::make_pair(p, from.second); });
                }
                refined[side] = outline.size() != before;
            }

            const auto index = [w](const std::pair<int, int>& p) { return uint32_t(p.second * w + p.first); };
            const size_t n = outline.size();
            // No side got points, so the cell is cut into the same two triangles as in
            // buildChunks.
            if (n == 4) {
                _indices.insert(_indices.end(), {index(outline[0]), index(outline[1]), index(outline[3]),
                                                 index(outline[3]), index(outline[1]), index(outline[2])});
                continue;
            }
            if (i2 - i >= 2 && j2 - j >= 2) {
                // A fan from the pixel in the middle of the cell over its convex outline.
                const uint32_t middle = uint32_t(((j + j2) / 2) * w + (i + i2) / 2);
                // One triangle per edge of the outline: 4 corners and 3 added points make 7. The
                // modulo closes the fan back to the first point.
                for (size_t k = 0; k < n; ++k)
                    _indices.insert(_indices.end(), {middle, index(outline[k]), index(outline[(k + 1) % n])});
                continue;
            }
            // A cell one pixel wide or high: a fan from a corner whose two sides got no points.
            const bool freeCorner[4] = {!refined[3] && !refined[0], !refined[0] && !refined[1],
                                        !refined[1] && !refined[2], !refined[2] && !refined[3]};
            // Corner k lies between side k - 1 and side k. If one of its sides had points, the fan
            // from it would hold flat triangles along that side.
            int from = -1;
            for (int k = 0; k < 4 && from < 0; ++k)
                if (freeCorner[k]) from = k;
            if (from < 0) {
                // No such corner (a chunk one pixel across between finer neighbours): the plain cell.
                const uint32_t a = uint32_t(j * w + i), b = uint32_t(j * w + i2);
                const uint32_t c = uint32_t(j2 * w + i), d = uint32_t(j2 * w + i2);
                _indices.insert(_indices.end(), {a, c, b, b, c, d});
                continue;
            }
            const size_t o = corner[from];
            // A fan from an outline point makes n - 2 triangles: a cell 1 wide and 4 high with 3
            // points on its left side has n = 7, starts at d (outline position 5) and gets 5.
            for (size_t k = 1; k + 1 < n; ++k)
                _indices.insert(_indices.end(), {index(outline[o]), index(outline[(o + k) % n]),
                                                 index(outline[(o + k + 1) % n])});
        }
    }
}

// Chooses a level for every chunk in view, stitches them, uploads what changed, and queues a
// single command with one index range per chunk shown. The order matters: stitching needs the
// levels, and the upload needs the stitched indices.
void Terrain::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (!renderer) return;
    if (_geometryDirty) buildChunks();
    if (_chunks.empty()) return;
    const draw3d::View view = draw3d::currentView();
    Camera* camera = Camera::getVisitingCamera();
    // -1 stands for a chunk that is not drawn, both for stitchChunks and for the ranges added
    // below.
    _chunkLODs.assign(_chunks.size(), -1);
    bool any = false;
    AABB shown;  // of the chunks drawn, in the world
    for (size_t i = 0; i < _chunks.size(); ++i) {
        AABB box = _chunks[i].box;
        box.transform(transform);
        // Without a visiting camera nothing is culled.
        if (_isEnableFrustumCull && camera && !camera->isVisibleInFrustum(&box)) continue;
        shown.merge(box);
        const float distance = box.getCenter().distance(view.eye);
        // Counts up past each distance the chunk has reached, to level 3 at most.
        int lod = 0;
        while (lod < 3 && distance >= _lodDistance[lod]) ++lod;
        _chunkLODs[i] = lod;
        any = true;
    }
    // Returning here or for a missing program leaves the upload flags set, so a later draw still
    // sends the buffers.
    if (!any) return;
    stitchChunks();
    GLProgram* program = draw3d::program(draw3d::Program::TERRAIN);
    if (!program) return;
    if (_needsUpload) {
        _vertexBuffer.set(_vertices);
        _needsUpload = false;
        // New vertices always come with new indices. With skirts stitchChunks returns early and
        // never sets this flag, so it must be set here.
        _indicesDirty = true;
    }
    // When only the levels changed, the indices are sent alone and the vertices stay as they are.
    if (_indicesDirty) {
        // The stitched ranges changed (or everything did).
        _indexBuffer.set(_indices);
        _indicesDirty = false;
    }
    const Color3B& c = getDisplayedColor();
    const Vec4 color(c.r / 255.f, c.g / 255.f, c.b / 255.f, getDisplayedOpacity() / 255.f);
    MeshCommand::State state = draw3d::stateFor(color);
    state.wireframe = _isDrawWire;
    draw3d::initMeshLayout(_command, _globalZOrder, program, state, &_vertexBuffer, &_indexBuffer);
    const auto usable = [](Texture2D* texture) { return texture && !texture->isRefused(); };
    const char* detailNames[4] = {"u_detail0", "u_detail1", "u_detail2", "u_detail3"};
    int detailCount = 0;
    float sizes[4];
    for (int i = 0; i < 4; ++i) {
        _command.setTexture(unsigned(i), _detailTextures[i], detailNames[i]);
        // One past the last usable slot, so a gap is counted: textures in slots 0 and 2 give 3.
        if (usable(_detailTextures[i])) detailCount = i + 1;
        const float size = _terrainData._detailMaps[i]._detailMapSize;
        sizes[i] = size > 0 ? size : 1.f;
    }
    // Units 0 to 3 belong to the detail maps, so the alpha map and the light map take 4 and 5.
    _command.setTexture(4, _alphaMap, "u_alphaMap");
    _command.setTexture(5, _lightMapTexture, "u_lightMap");
    _command.setUniformArray("u_detailSize", sizes, 4);
    _command.setUniform("u_detailCount", detailCount);
    _command.setUniform("u_hasAlphaMap", usable(_alphaMap) ? 1.f : 0.f);
    _command.setUniform("u_hasLightMap", usable(_lightMapTexture) ? 1.f : 0.f);
    _command.setUniform("u_lightDir", _lightDir);
    _command.setUniform("u_color", color);
    draw3d::applyTransforms(_command, transform, view.viewProjection);
    for (size_t i = 0; i < _chunks.size() && i < _chunkLODs.size(); ++i) {
        const int lod = _chunkLODs[i];
        if (lod < 0) continue;
        // A stitched range replaces the level's fixed one; adding both would draw the chunk twice.
        const bool stitched = i < _stitched.size() && _stitched[i].count > 0;
        _command.addRange(stitched ? _stitched[i].first : _chunks[i].first[lod],
                          stitched ? _stitched[i].count : _chunks[i].count[lod]);
    }
    // A translucent terrain draws with the other translucent 3D draws, at the distance of the
    // middle of the chunks it shows.
    TranslucentPass::queue(renderer, &_command, this, color.w < 1.f, shown.getCenter().distance(view.eye));
}

} // namespace tavik2d
