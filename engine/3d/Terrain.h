// The height-map terrain: with the skybox (2d/Skybox.h), the scenery of a 3D scene.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/2d/Node.h"
#include "engine/base/AABB.h"
#include "engine/2d/Draw3D.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/base/Geometry.h"
#include "engine/base/Vec.h"

#include <string>
#include <vector>

namespace tavik2d {

class Texture2D;
class TextureCube;

// A terrain built from a grey-scale height map: pixel (i, j) stands at
// ((i - (width - 1) / 2) * mapScale, height, (j - (height - 1) / 2) * mapScale) in the terrain's
// own space, with height = grey / 255 * mapHeight. A map must be at least 2 x 2 pixels (and at
// most 4096 x 4096); any size between draws.
//
// Drawn in chunks of the chunk size (in pixels): each chunk is left out when the camera cannot
// see it (unless frustum culling is off) and drawn with every 1st, 2nd, 4th or 8th pixel as its
// distance from the eye passes the three LOD distances. Where chunks of different levels of
// detail meet, the crack-fix type closes the gap: INCREASE_LOWER (the default) gives the edge of
// the chunk of lower detail the vertices of its neighbour, so both edges are one line; SKIRT
// hangs a wall under every chunk edge, as deep as the skirt height ratio times the chunk's height
// range (at least the ratio times the map scale). The detail maps repeat their size times
// across the terrain, mixed by the alpha map's red, green, blue and alpha (without an alpha map
// the first one covers it); the terrain is lit from its light direction, or by its light map.
class Terrain : public Node {
public:
    enum class CrackFixedType { SKIRT = 0, INCREASE_LOWER = 1 };

    struct DetailMap {
        DetailMap() = default;
        DetailMap(const std::string& detailMapSrc, float detailMapSize = 35.0f)
            : _detailMapSrc(detailMapSrc), _detailMapSize(detailMapSize) {}
        std::string _detailMapSrc;
        float _detailMapSize = 35.0f;
    };

    struct TerrainData {
        TerrainData() = default;
        Size _chunkSize = Size(32, 32);
        std::string _heightMapSrc;
        // Not owned: the text of whoever filled the record, valid while it lives.
        const char* _alphaMapSrc = nullptr;
        DetailMap _detailMaps[4];
        float _mapHeight = 2.0f;
        float _mapScale = 0.1f;
        int _detailMapAmount = 0;
        float _skirtHeightRatio = 1.0f;
    };

    TV_CREATE_PLAIN(Terrain)
    // Null when the height map cannot be read.
    static Terrain* create(TerrainData& parameter, CrackFixedType fixType = CrackFixedType::INCREASE_LOWER);
    ~Terrain() override;

    bool initWithTerrainData(TerrainData& parameter, CrackFixedType fixType);
    bool initProperties();
    bool initTextures();
    // Reads the grey-scale height map; false (and no heights) when it cannot be read.
    bool initHeightMap(const char* heightMap);
    void resetHeightMap(const char* heightMap);
    void reload();

    // The height in the world of the surface under the world point (x, z), through the terrain
    // node's transform: bilinear between pixels and clamped to the map's edge; the surface normal
    // there, in the world, goes to `normal` when given. 0 without a map.
    float getHeight(float x, float z, Vec3* normal = nullptr) const;
    float getHeight(const Vec2& pos, Vec3* normal = nullptr) const;
    // The normal at a pixel (clamped to the map), from the slopes to its neighbours.
    Vec3 getNormal(int pixelX, int pixelY) const;
    // The height of a pixel (clamped to the map); 0 without a map.
    float getImageHeight(int pixelX, int pixelY) const;
    // The pixel (in pixel units, not clamped) under a world point (x, z).
    Vec2 convertToTerrainSpace(const Vec2& worldSpace) const;
    std::vector<float> getHeightData() const { return _heights; }
    // The extent of the terrain in its own space: (width - 1, height - 1) pixels times mapScale.
    Size getTerrainSize() const;
    float getMinHeight() const { return _minHeight; }
    float getMaxHeight() const { return _maxHeight; }

    const TerrainData& getTerrainData() const { return _terrainData; }
    CrackFixedType getCrackFixedType() const { return _crackFixedType; }
    void setMaxDetailMapAmount(int maxValue) { _maxDetailMapValue = maxValue; }
    void setDrawWire(bool boolValue) { _isDrawWire = boolValue; }
    bool isDrawWire() const { return _isDrawWire; }
    // An index beyond the four entries sets nothing.
    void setDetailMap(unsigned int index, DetailMap detailMap);
    void setLightDir(const Vec3& lightDir) { _lightDir = lightDir; }
    const Vec3& getLightDir() const { return _lightDir; }
    void setAlphaMap(Texture2D* newAlphaMapTexture);
    Texture2D* getAlphaMap() const { return _alphaMap; }
    // The image whose red channel lights the terrain instead of its light direction; a path that
    // cannot be read is logged and lights nothing.
    void setLightMap(const std::string& fileName);
    const std::string& getLightMap() const { return _lightMapPath; }
    void setSkirtHeightRatio(float ratio) { _terrainData._skirtHeightRatio = ratio; }
    void setLODDistance(float lod1, float lod2, float lod3);
    const float* getLODDistance() const { return _lodDistance; }
    void setIsEnableFrustumCull(bool boolValue) { _isEnableFrustumCull = boolValue; }

    // Less than opaque, it blends without writing depth, with the camera's translucent 3D draws.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The level of detail (0 to 3) each chunk was last queued with, -1 for a chunk left out.
    const std::vector<int>& getChunkLODs() const { return _chunkLODs; }

protected:
    TerrainData _terrainData;
    std::string _alphaMapPath;  // the copy _terrainData._alphaMapSrc points at
    CrackFixedType _crackFixedType = CrackFixedType::INCREASE_LOWER;
    std::vector<float> _heights;
    int _imageWidth = 0;
    int _imageHeight = 0;
    float _minHeight = 0;
    float _maxHeight = 0;
    int _maxDetailMapValue = 4;
    bool _isDrawWire = false;
    bool _isEnableFrustumCull = true;
    Vec3 _lightDir = Vec3(-1, -1, 0);
    Texture2D* _alphaMap = nullptr;  // retained
    std::string _lightMapPath;
    float _lodDistance[3] = {64, 128, 196};

private:
    // The point (x, z) of the terrain's own x-z plane under the world point (x, z); false when
    // the terrain's transform has no inverse (local is left alone then).
    bool worldToTerrain(const Vec2& world, Vec2* local) const;
    // A point (x, z) of the terrain's own space in pixel units, and back.
    Vec2 pixelOf(const Vec2& local) const;
    Vec2 pointOfPixel(const Vec2& pixel) const;
    enum Side { LEFT, RIGHT, BOTTOM, TOP };
    struct Chunk {
        int left, bottom, right, top;  // pixel range, inclusive
        uint32_t first[4];             // index ranges per level of detail (skirts included)
        uint32_t count[4];
        AABB box;
        int neighbour[4];              // the chunk beside each side, or -1
        uint32_t skirtFirst[4];        // SKIRT: the lowered copies of each side's pixels
    };
    void buildChunks();
    void addSkirts(Chunk& chunk, int step);
    // INCREASE_LOWER: the index ranges of chunks with a more detailed neighbour, made again when
    // the levels of detail change; appended to the index buffer after the fixed ranges.
    void stitchChunks();
    void stitchChunk(const Chunk& chunk, int lod, const int finerStep[4]);
    void releaseTextures();

    Texture2D* _detailTextures[4] = {};  // retained
    Texture2D* _lightMapTexture = nullptr;  // retained
    std::vector<Chunk> _chunks;
    std::vector<float> _vertices;  // position, normal, texture coordinates
    std::vector<uint32_t> _indices;
    std::vector<int> _chunkLODs;
    std::vector<int> _stitchedLODs;  // the levels of detail the stitched ranges were made for
    size_t _fixedIndexCount = 0;     // the indices before the stitched ranges
    struct Range {
        uint32_t first = 0, count = 0;
    };
    std::vector<Range> _stitched;    // per chunk; count 0 draws the chunk's own range
    bool _geometryDirty = true;
    bool _needsUpload = true;
    bool _indicesDirty = false;  // the stitched ranges changed since the last upload
    MeshCommand _command;
    MeshBuffer _vertexBuffer;
    MeshBuffer _indexBuffer;
};

} // namespace tavik2d
