// The height-map terrain and the skybox.
#include "engine/3d/Terrain.h"

#include "engine/base/CreateFunc.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCube.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Terrain

Terrain* Terrain::create(TerrainData& parameter, CrackFixedType fixType) {
    return createWith<Terrain>([&](Terrain* terrain) {
        return terrain->initWithTerrainData(parameter, fixType);
    });
}

Terrain::~Terrain() { safeRelease(_alphaMap); }

bool Terrain::initWithTerrainData(TerrainData& parameter, CrackFixedType fixType) {
    _terrainData = parameter;
    // Keep a copy of the alpha-map text: the caller's may not outlive the terrain.
    _alphaMapPath = parameter._alphaMapSrc ? parameter._alphaMapSrc : "";
    _terrainData._alphaMapSrc = parameter._alphaMapSrc ? _alphaMapPath.c_str() : nullptr;
    _crackFixedType = fixType;
    return initProperties() && initHeightMap(_terrainData._heightMapSrc.c_str()) && initTextures();
}

bool Terrain::initProperties() { return Node::init(); }

bool Terrain::initTextures() { return true; }

bool Terrain::initHeightMap(const char* heightMap) {
    _heights.clear();
    _imageWidth = _imageHeight = 0;
    _minHeight = _maxHeight = 0;
    if (!heightMap || !*heightMap) return false;
    Image* image = Image::create();
    if (!image || !image->initWithImageFile(heightMap) || image->getWidth() <= 0 || image->getHeight() <= 0) {
        log("Terrain: cannot read the height map '%s'", heightMap);
        return false;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    const ssize_t pixels = static_cast<ssize_t>(width) * height;
    if (pixels <= 0 || image->getDataLen() < pixels) return false;
    const ssize_t stride = image->getDataLen() / pixels;  // bytes per pixel; the red one is read
    const unsigned char* data = image->getData();
    _heights.resize(static_cast<size_t>(pixels));
    for (ssize_t i = 0; i < pixels; ++i) {
        _heights[static_cast<size_t>(i)] = data[i * stride] / 255.0f * _terrainData._mapHeight;
    }
    _imageWidth = width;
    _imageHeight = height;
    auto range = std::minmax_element(_heights.begin(), _heights.end());
    _minHeight = *range.first;
    _maxHeight = *range.second;
    _terrainData._heightMapSrc = heightMap;
    return true;
}

void Terrain::resetHeightMap(const char* heightMap) { initHeightMap(heightMap); }

void Terrain::reload() { initHeightMap(_terrainData._heightMapSrc.c_str()); }

float Terrain::getImageHeight(int pixelX, int pixelY) const {
    if (_heights.empty()) return 0;
    pixelX = std::clamp(pixelX, 0, _imageWidth - 1);
    pixelY = std::clamp(pixelY, 0, _imageHeight - 1);
    return _heights[static_cast<size_t>(pixelY) * static_cast<size_t>(_imageWidth) + static_cast<size_t>(pixelX)];
}

Vec3 Terrain::getNormal(int pixelX, int pixelY) const {
    const float scale = _terrainData._mapScale > 0 ? _terrainData._mapScale : 1.0f;
    const float dx = getImageHeight(pixelX + 1, pixelY) - getImageHeight(pixelX - 1, pixelY);
    const float dz = getImageHeight(pixelX, pixelY + 1) - getImageHeight(pixelX, pixelY - 1);
    Vec3 normal(-dx, 2 * scale, -dz);
    normal.normalize();
    return normal;
}

Vec2 Terrain::convertToTerrainSpace(const Vec2& worldSpace) const {
    const float scale = _terrainData._mapScale > 0 ? _terrainData._mapScale : 1.0f;
    return Vec2(worldSpace.x / scale + (_imageWidth - 1) / 2.0f,
                worldSpace.y / scale + (_imageHeight - 1) / 2.0f);
}

float Terrain::getHeight(float x, float z, Vec3* normal) const {
    if (_heights.empty()) {
        if (normal) normal->set(0, 1, 0);
        return 0;
    }
    const Vec2 pixel = convertToTerrainSpace(Vec2(x, z));
    const float px = std::clamp(pixel.x, 0.0f, static_cast<float>(_imageWidth - 1));
    const float pz = std::clamp(pixel.y, 0.0f, static_cast<float>(_imageHeight - 1));
    const int i = static_cast<int>(std::floor(px));
    const int j = static_cast<int>(std::floor(pz));
    const float u = px - i;
    const float v = pz - j;
    const float top = getImageHeight(i, j) * (1 - u) + getImageHeight(i + 1, j) * u;
    const float bottom = getImageHeight(i, j + 1) * (1 - u) + getImageHeight(i + 1, j + 1) * u;
    if (normal) {
        *normal = getNormal(i, j) * ((1 - u) * (1 - v)) + getNormal(i + 1, j) * (u * (1 - v)) +
                  getNormal(i, j + 1) * ((1 - u) * v) + getNormal(i + 1, j + 1) * (u * v);
        normal->normalize();
    }
    return top * (1 - v) + bottom * v;
}

float Terrain::getHeight(const Vec2& pos, Vec3* normal) const { return getHeight(pos.x, pos.y, normal); }

Size Terrain::getTerrainSize() const {
    if (_heights.empty()) return Size(0, 0);
    return Size((_imageWidth - 1) * _terrainData._mapScale, (_imageHeight - 1) * _terrainData._mapScale);
}

void Terrain::setDetailMap(unsigned int index, DetailMap detailMap) {
    if (index < 4) _terrainData._detailMaps[index] = detailMap;
}

void Terrain::setAlphaMap(Texture2D* newAlphaMapTexture) { setRetained(_alphaMap, newAlphaMapTexture); }

void Terrain::setLODDistance(float lod1, float lod2, float lod3) {
    _lodDistance[0] = lod1;
    _lodDistance[1] = lod2;
    _lodDistance[2] = lod3;
}

// ---------------------------------------------------------------------------------------------
// Skybox

Skybox* Skybox::create(const std::string& positive_x, const std::string& negative_x,
                       const std::string& positive_y, const std::string& negative_y,
                       const std::string& positive_z, const std::string& negative_z) {
    return createWith<Skybox>([&](Skybox* box) {
        return box->init(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    });
}

Skybox::~Skybox() { safeRelease(_texture); }

bool Skybox::init(const std::string& positive_x, const std::string& negative_x,
                  const std::string& positive_y, const std::string& negative_y,
                  const std::string& positive_z, const std::string& negative_z) {
    TextureCube* cube = TextureCube::create(positive_x, negative_x, positive_y, negative_y,
                                            positive_z, negative_z);
    if (!cube) return false;
    setTexture(cube);
    return true;
}

void Skybox::setTexture(TextureCube* texture) { setRetained(_texture, texture); }

void Skybox::reload() {
    if (_texture) _texture->reloadTexture();
}

} // namespace tavik2d
