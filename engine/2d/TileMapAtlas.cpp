// The tile map atlas and its TGA map reader.
#include "engine/2d/TileMapAtlas.h"

#include "engine/base/Data.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureAtlas.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace tavik2d {

namespace {

// A map larger than this many tiles is refused rather than allocated: every tile of the map is a
// quad of about a hundred bytes drawn each frame, and a run-length coded map of a few hundred
// kilobytes declares millions of them.
constexpr long kMostTiles = 1024L * 1024L;

// Unscoped with a byte as its base, so the header's type byte compares with these values directly.
// Each run-length type is its plain type plus 8.
enum TgaType : uint8_t { kTrueColour = 2, kGrey = 3, kTrueColourRle = 10, kGreyRle = 11 };

// One pixel at p of `bytes` bytes (BGR(A) or grey) as a colour.
Color3B tgaPixel(const unsigned char* p, int bytes) {
    // A grey value goes into all three channels, so for a grey map the grey level itself is the
    // tile index. Colour bytes are stored blue first: 10, 20, 30 becomes red 30, tile 30. The
    // fourth byte of a 32-bit pixel is ignored.
    return bytes == 1 ? Color3B(p[0], p[0], p[0]) : Color3B(p[2], p[1], p[0]);
}

// The result is false in every case, so a reader can log and fail in one return statement.
bool refuse(const std::string& file, const char* why) {
    log("TileMapAtlas: cannot read the map \"%s\": %s", file.c_str(), why);
    return false;
}

} // namespace

// Checks the header, then the amount of data, then decodes into a local vector. The caller's map
// is written only after everything has succeeded, so a failed read leaves it as it was.
bool readTgaMap(const std::string& file, TgaMap* out) {
    if (!out) return false;
    // An empty name never reaches FileUtils; it ends as null data and gets the same refusal as a
    // missing file.
    const std::string path = file.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(file);
    const Data data = path.empty() ? Data() : FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) return refuse(file, "no such file");
    const unsigned char* bytes = data.getBytes();
    const size_t size = static_cast<size_t>(data.getSize());
    // The header fields below are read without further bounds checks, and the last of them is byte
    // 17.
    if (size < 18) return refuse(file, "shorter than a TGA header");

    // Header words are little-endian: bytes 0x2C 0x01 give 300.
    auto word = [&](size_t at) { return static_cast<int>(bytes[at] | bytes[at + 1] << 8); };
    const uint8_t type = bytes[2];
    const int width = word(12);
    const int height = word(14);
    const int bits = bytes[16];
    // Bit 0x20 of the descriptor byte means the first row stored is the top one; otherwise the
    // rows already run from the bottom up.
    const bool topDown = (bytes[17] & 0x20) != 0;
    const bool grey = type == kGrey || type == kGreyRle;
    const bool rle = type == kTrueColourRle || type == kGreyRle;
    if (type != kTrueColour && type != kGrey && type != kTrueColourRle && type != kGreyRle)
        return refuse(file, "not a true-colour or grey TGA picture");
    if (grey ? bits != 8 : bits != 24 && bits != 32) return refuse(file, "an unsupported pixel size");
    if (width <= 0 || height <= 0) return refuse(file, "an empty picture");
    if (static_cast<long>(width) * height > kMostTiles) {
        log("TileMapAtlas: the map \"%s\" is %d x %d tiles, more than an atlas draws (%ld)", file.c_str(), width, height,
            kMostTiles);
        return false;
    }

    // The identification field and any colour map come before the pixels.
    size_t at = 18 + bytes[0];
    // Colour map entries take whole bytes: 256 entries of 24 bits skip 256 * 3 = 768 bytes.
    if (bytes[1] == 1) at += static_cast<size_t>(word(5)) * ((bytes[7] + 7) / 8);
    const int pixelBytes = bits / 8;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The bytes there are must hold the pixels the header declares (a run-length packet, a byte
    // and a pixel, stands for 128 at most) before room for them is made.
    const size_t most = at > size ? 0 : rle ? (size - at) / (1 + static_cast<size_t>(pixelBytes)) * 128
                                            : (size - at) / static_cast<size_t>(pixelBytes);
    // With 10 bytes left in a 24-bit run-length file, 10 / 4 = 2 whole packets could give 256
    // pixels at most. Pixels that would start beyond the end give 0, which is always below count.
    // For uncompressed data this check is exact, so the plain loop below needs no other.
    if (most < count) return refuse(file, "the pixels are cut short");
    std::vector<Color3B> pixels;
    pixels.reserve(count);
    if (!rle) {
        for (size_t i = 0; i < count; ++i, at += static_cast<size_t>(pixelBytes)) pixels.push_back(tgaPixel(bytes + at, pixelBytes));
    } else {
        while (pixels.size() < count) {
            if (at >= size) return refuse(file, "the pixels are cut short");
            const unsigned char packet = bytes[at++];
            // The low seven bits hold the length less one, and the top bit selects a repeated
            // pixel: 0x83 repeats one pixel 4 times, 0x03 is followed by 4 separate pixels.
            const size_t run = static_cast<size_t>(packet & 0x7f) + 1;
            // Only the end of the whole picture limits a packet; one may run on from one row into
            // the next.
            if (run > count - pixels.size()) return refuse(file, "a packet runs past the picture");
            // For 24-bit pixels, 0x83 needs 3 more bytes and 0x03 needs 4 * 3 = 12.
            const size_t needed = (packet & 0x80) ? static_cast<size_t>(pixelBytes) : run * static_cast<size_t>(pixelBytes);
            if (at > size || size - at < needed) return refuse(file, "the pixels are cut short");
            if (packet & 0x80) {
                const Color3B colour = tgaPixel(bytes + at, pixelBytes);
                pixels.insert(pixels.end(), run, colour);
            } else {
                for (size_t i = 0; i < run; ++i) pixels.push_back(tgaPixel(bytes + at + i * static_cast<size_t>(pixelBytes), pixelBytes));
            }
            at += needed;
        }
    }
    if (topDown) {
        // Rows from the bottom up, as the map is laid out on the screen.
        for (int row = 0; row < height / 2; ++row) {
            // Each row is swapped with its mirror. With 5 rows, 0 and 4 then 1 and 3 change
            // places, and the middle row stays.
            for (int x = 0; x < width; ++x)
                std::swap(pixels[static_cast<size_t>(row) * width + x], pixels[static_cast<size_t>(height - 1 - row) * width + x]);
        }
    }
    out->width = width;
    out->height = height;
    out->pixels = std::move(pixels);
    return true;
}

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight) {
    return createWith<TileMapAtlas>(
        [&](TileMapAtlas* a) { return a->initWithTileFile(tile, mapFile, tileWidth, tileHeight); });
}

// The map is read first, so a bad map fails before the base class is initialised. The base starts
// with 0 quads because countTiles sets the real number from the map afterwards.
bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight) {
    TgaMap map;
    if (!readTgaMap(mapFile, &map)) return false;
    _tileFile = tile;
    _mapFile = mapFile;
    _map = std::move(map);
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, 0)) return false;
    countTiles();
    return true;
}

int TileMapAtlas::indexAt(const Vec2& position) const {
    // Written as a negated test so that a NaN coordinate, which fails every comparison, is refused
    // too.
    if (!(position.x >= 0 && position.y >= 0)) return -1;
    const double x = std::floor(position.x), y = std::floor(position.y);
    // The range is checked while the values are still doubles, since converting an oversized one
    // to int would be undefined. In a map 10 tiles wide, (2.7, 1.2) becomes 2 + 1 * 10 = 12.
    if (x >= _map.width || y >= _map.height) return -1;
    return static_cast<int>(x) + static_cast<int>(y) * _map.width;
}

// Brings everything derived from the map back into step with it: the atlas's quad total, the
// number drawn, the quads themselves and the content size. It has to run after each change to
// _map.
void TileMapAtlas::countTiles() {
    ssize_t tiles = 0;
    for (const Color3B& pixel : _map.pixels)
        if (pixel.r != 0) ++tiles;
    if (TextureAtlas* atlas = getTextureAtlas()) {
        // The atlas grows when needed but isn't shrunk when tiles disappear.
        if (tiles > atlas->getCapacity()) atlas->resizeCapacity(tiles);
        atlas->setTotalQuads(tiles);
    }
    setQuadsToDraw(tiles);
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(_map.width * _itemWidth), static_cast<float>(_map.height * _itemHeight)));
}

void TileMapAtlas::updateAtlasValues() {
    // The list is rebuilt from nothing and holds no gaps for empty tiles, so a position in _quads
    // is not a map index.
    _quads.clear();
    for (int y = 0; y < _map.height; ++y) {
        for (int x = 0; x < _map.width; ++x) {
            const Color3B& tile = _map.pixels[static_cast<size_t>(x + y * _map.width)];
            if (tile.r == 0) continue;
            V3F_C4B_T2F_Quad quad;
            if (setTileQuad(&quad, tile.r, static_cast<float>(x) * static_cast<float>(_itemWidth),
                            static_cast<float>(y) * static_cast<float>(_itemHeight)))
                _quads.push_back(quad);
        }
    }
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
    const int index = indexAt(position);
    // The stored colour comes back whole, so a pixel with red 0 but some green or blue isn't
    // reported as black although it draws nothing.
    return index < 0 ? Color3B::BLACK : _map.pixels[static_cast<size_t>(index)];
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
    const int index = indexAt(position);
    if (index < 0) {
        log("TileMapAtlas: no tile at (%g, %g) in a map of %d x %d", position.x, position.y, _map.width, _map.height);
        return;
    }
    _map.pixels[static_cast<size_t>(index)] = tile;
    // A red value changing to or from 0 alters the number of quads, so all is recounted. Each call
    // therefore costs a pass over the whole map.
    countTiles();
}

void TileMapAtlas::releaseMap() {
    // An empty map has width and height 0, so indexAt refuses every position, no quads are built
    // and the content size becomes zero. The file names are kept.
    _map = TgaMap();
    countTiles();
}

} // namespace tavik2d
