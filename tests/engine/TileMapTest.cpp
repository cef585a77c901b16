// Map files: every tile encoding, external tilesets, typed properties, objects, and the layer's
// GIDs as scripts read and change them.
#include "engine/2d/TMXLayer.h"
#include "engine/2d/TMXMapInfo.h"
#include "engine/2d/TMXObjectGroup.h"
#include "engine/2d/TMXTiledMap.h"
#include "engine/2d/TileMapAtlas.h"
#include "engine/platform/Image.h"
#include "tests/engine/NodeTestSupport.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace tavik2d;
using TileMaps = nodetest::EngineTest;

namespace {

// Builds map, tileset and picture files from text and bytes, loads them through the engine's map
// classes and compares the results with values worked out by hand. The sample map is put together
// in mapText: the GID list goes through littleEndian, deflated and base64 into layers that hold
// the same tiles in different encodings. That map names an external tileset, so a test has to
// write the tileset beside the map before loading it. The tests at the end use a fixture that
// first saves a tile picture, then load small TGA files whose pixels are tile numbers.
std::string base64(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit digits, highest first:
        // bytes 1, 0, 0 give 0x010000 and so digits 0, 16, 0, 0, written "AQAA". The uint8_t casts
        // matter where char is signed, because a byte such as 0x80 would otherwise set all the
        // higher bits.
        const uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += abc[(v >> s) & 63];
    }
    // One byte left over gives two digits and "==", two give three digits and "=". An input whose
    // length is a multiple of three, such as the 24 raw bytes of kGids, skips this block.
    if (i < bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Four bytes for each GID, lowest first whatever the host's byte order: 0x80000005 becomes 05 00
// 00 80.
std::string littleEndian(const std::vector<uint32_t>& gids) {
    std::string out;
    for (uint32_t g : gids)
        for (int s = 0; s < 32; s += 8) out += char((g >> s) & 0xff);
    return out;
}

// zlib (windowBits 15) or gzip (15 + 16) data.
std::string deflated(const std::string& raw, int windowBits) {
    // Zeroed allocator fields make zlib use its own default allocation functions.
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is asked after deflateInit2 because the bound depends on the stream's settings.
    // With this much room a single deflate call with Z_FINISH can complete the stream, so no loop
    // is needed.
    std::string out(deflateBound(&s, raw.size()) + 32, '\0');
    // next_in may be declared without const, but deflate only reads from it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    s.avail_in = static_cast<uInt>(raw.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    // The buffer was sized for the worst case. Without the cut its unused zero bytes would follow
    // the stream into the base64 text.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Rows run from the top: 1, 2, 0, then 5 with the top bit set, 6, 2. GIDs 1 to 4 belong to the
// tileset "ground" and 5 and 6 to "items". The csv layer in mapText spells the same list by hand,
// with 0x80000005 as 2147483653, so the two must be changed together.
const std::vector<uint32_t> kGids{1, 2, 0, 0x80000005u, 6, 2};  // 3 x 2, one tile flipped

// The extra text lands just before the ">" that ends the opening tag. It can add attributes, or
// close the tag itself and start child elements. The csv layer does the latter, and its text stops
// at "</properties" so that this ">" completes it.
std::string layer(const std::string& name, const std::string& data, const std::string& extra = "") {
    return "<layer name=\"" + name + "\" width=\"3\" height=\"2\"" + extra + ">" + data + "</layer>\n";
}

std::string mapText() {
    // The three base64 layers share these bytes and differ only in compression.
    const std::string raw = littleEndian(kGids);
    std::string tiles;
    for (uint32_t g : kGids) tiles += "<tile gid=\"" + std::to_string(g) + "\"/>";
    // The map varies its form on purpose: "note" holds its value as element text instead of an
    // attribute, the csv and base64 data have line breaks and spaces around them, and tile 1 of
    // "ground" has an object group of its own inside the tileset.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="3" height="2" tilewidth="32" tileheight="16">
 <properties>
  <property name="title" value="Cave"/>
  <property name="level" type="int" value="3"/>
  <property name="dark" type="bool" value="true"/>
  <property name="note">two
lines</property>
 </properties>
 <tileset firstgid="1" name="ground" tilewidth="32" tileheight="16" spacing="2" margin="1">
  <image source="ground.png" width="68" height="36"/>
  <tile id="1">
   <properties><property name="solid" type="bool" value="true"/></properties>
   <objectgroup><object id="9" x="0" y="0" width="4" height="4"/></objectgroup>
  </tile>
 </tileset>
 <tileset firstgid="5" source="items.tsx"/>
)" + layer("csv", "<data encoding=\"csv\">\n1,2,0,\n2147483653,6,2\n</data>",
           " opacity=\"0.5\"><properties><property name=\"speed\" type=\"float\" value=\"1.5\"/></properties") +
           layer("base64", "<data encoding=\"base64\">\n   " + base64(raw) + "\n  </data>") +
           layer("zlib", "<data encoding=\"base64\" compression=\"zlib\">" + base64(deflated(raw, 15)) + "</data>") +
           layer("gzip", "<data encoding=\"base64\" compression=\"gzip\">" + base64(deflated(raw, 31)) + "</data>") +
           layer("xml", "<data>" + tiles + "</data>") +
           layer("hidden", "<data encoding=\"csv\">0,0,0,0,0,0</data>", " visible=\"0\"") + R"(
 <objectgroup name="spawns" offsetx="2" offsety="3">
  <properties><property name="team" value="red"/></properties>
  <object id="1" name="hero" type="player" x="10" y="4" width="8" height="6">
   <properties><property name="hp" type="int" value="7"/></properties>
  </object>
  <object id="2" name="path" x="0" y="0"><polyline points="0,0 5,-2.5"/></object>
 </objectgroup>
</map>)";
}

// Tile ids count from 0 within the tileset, so with the map's firstgid of 5 the coin tile is GID
// 5. The image path is relative to the folder of the tileset file.
const char* kTileset = R"(<?xml version="1.0"?>
<tileset name="items" tilewidth="32" tileheight="16">
 <image source="art/items.png" width="64" height="16"/>
 <tile id="0"><properties><property name="kind" value="coin"/></properties></tile>
</tileset>)";

} // namespace

TEST_F(TileMaps, EveryEncodingGivesTheSameTiles) {
    TempFolder dir;
    // Written first because the map names it as "items.tsx" relative to its own folder, and a map
    // whose tileset cannot be found is refused.
    dir.write("maps/items.tsx", kTileset);
    const std::string file = dir.write("maps/cave.tmx", mapText());
    TMXMapInfo* info = TMXMapInfo::create(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getMapSize(), Size(3, 2));
    EXPECT_EQ(info->getTileSize(), Size(32, 16));
    // The hidden layer is counted here: the parsed info keeps it, while TMXTiledMap makes no child
    // for it.
    ASSERT_EQ(info->getLayers().size(), 6);
    for (TMXLayerInfo* l : info->getLayers()) {
        if (l->_name != "hidden") {
            // The parsed list keeps the flip bit inside the GID, so the fourth entry is compared
            // as 0x80000005 and not as 5.
            EXPECT_EQ(l->_tiles, kGids) << l->_name;
        }
    }
    // 0.5 * 255 is 127.5, and the fraction is dropped rather than rounded up to 128.
    EXPECT_EQ(info->getLayers().at(0)->_opacity, 127);
    EXPECT_FALSE(info->getLayers().at(5)->_visible);

    ASSERT_EQ(info->getTilesets().size(), 2);
    // GID 4, looked up below, is index 3 of this tileset: column 1, row 1. Its left edge is 1 + 1
    // * (32 + 2) = 35 and its top edge 1 + 1 * (16 + 2) = 19. The flip flag passed along with the
    // GID must not change the result.
    TMXTilesetInfo* ground = info->getTilesets().at(0);
    TMXTilesetInfo* items = info->getTilesets().at(1);
    EXPECT_EQ(items->_name, "items");
    EXPECT_EQ(items->_firstGid, 5u);  // from the map, not the tileset file
    EXPECT_EQ(ground->_sourceImage, dir.path("maps/ground.png"));
    EXPECT_EQ(items->_sourceImage, dir.path("maps/art/items.png"));
    // Two 32-wide tiles per row in 68 pixels with a margin of 1 and a spacing of 2.
    EXPECT_EQ(ground->getRectForGID(4 | kTMXTileHorizontalFlag), Rect(35, 19, 32, 16));
    // No 32-pixel column fits into 10 pixels, so there is no cell to point at and the rectangle
    // has to be empty.
    items->_imageSize = Size(10, 10);  // too small for one tile
    EXPECT_EQ(items->getRectForGID(5), Rect());
}

TEST_F(TileMaps, PropertiesAreTypedAndFoundWhereTheyBelong) {
    TempFolder dir;
    dir.write("items.tsx", kTileset);
    TMXTiledMap* map = TMXTiledMap::create(dir.write("cave.tmx", mapText()));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getProperty("title").asString(), "Cave");
    EXPECT_EQ(map->getProperty("level").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map->getProperty("level").asInt(), 3);
    EXPECT_TRUE(map->getProperty("dark").asBool());
    // The value comes from the element's text, and its line break has to survive.
    EXPECT_EQ(map->getProperty("note").asString(), "two\nlines");
    EXPECT_TRUE(map->getProperty("missing").isNull());
    // GID 2 is tile id 1 of "ground" (2 - 1), and GID 5 is tile id 0 of "items" (5 - 5). GID 3 is
    // tile id 2, which has no tile element, so its properties are null.
    EXPECT_TRUE(map->getPropertiesForGID(2).asValueMap().at("solid").asBool());
    EXPECT_EQ(map->getPropertiesForGID(5).asValueMap().at("kind").asString(), "coin");
    EXPECT_TRUE(map->getPropertiesForGID(3).isNull());
    EXPECT_FLOAT_EQ(map->getLayer("csv")->getProperty("speed").asFloat(), 1.5f);

    // The tile's collision shapes are not a group of the map.
    ASSERT_EQ(map->getObjectGroups().size(), 1);
    TMXObjectGroup* spawns = map->getObjectGroup("spawns");
    ASSERT_NE(spawns, nullptr);
    EXPECT_EQ(spawns->getProperty("team").asString(), "red");
    const ValueMap hero = spawns->getObject("hero");
    EXPECT_EQ(hero.at("type").asString(), "player");
    // The group's offset is added to the object's own x: 10 + 2.
    EXPECT_FLOAT_EQ(hero.at("x").asFloat(), 12);
    // y counts up from the bottom of the 32-pixel-high map: 32 - 4 - 3 (offset) - 6 (height).
    EXPECT_FLOAT_EQ(hero.at("y").asFloat(), 19);
    // An object's custom properties sit in the same map as its built-in values such as x and type.
    EXPECT_EQ(hero.at("hp").asInt(), 7);
    const ValueMap path = spawns->getObject("path");
    // The reference points into the local copy "path", which has to outlive it.
    const ValueVector& line = path.at("polylinePoints").asValueVector();
    ASSERT_EQ(line.size(), 2u);
    // Polyline points keep the sign they have in the file. Only the object's own y is turned to
    // count upwards.
    EXPECT_FLOAT_EQ(line[1].asValueMap().at("y").asFloat(), -2.5f);
    // A missing object gives an empty map, while a missing group gives a null pointer.
    EXPECT_TRUE(spawns->getObject("nobody").empty());
    EXPECT_EQ(map->getObjectGroup("none"), nullptr);
}

TEST_F(TileMaps, LayersAreChildrenAndTheirTilesChange) {
    TempFolder dir;
    dir.write("items.tsx", kTileset);
    TMXTiledMap* map = TMXTiledMap::create(dir.write("cave.tmx", mapText()));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChildrenCount(), 5);  // the hidden layer is left out
    EXPECT_EQ(map->getLayer("hidden"), nullptr);
    // 3 columns of 32 pixels by 2 rows of 16.
    EXPECT_EQ(map->getContentSize(), Size(96, 32));
    TMXLayer* layer = map->getLayer("zlib");
    ASSERT_NE(layer, nullptr);
    // The layer holds GIDs of both tilesets but reports just one.
    EXPECT_EQ(layer->getTileSet()->_name, "ground");

    TMXTileFlags flags;
    // Coordinates are column and row counted from the top, so (0, 1) is the fourth entry of kGids.
    // The GID comes back without its flag bits, which go to the second argument.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 1), &flags), 5u);
    EXPECT_EQ(flags, kTMXTileHorizontalFlag);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 0)), 0u);   // outside
    EXPECT_EQ(layer->getTileGIDAt(Vec2(-1, 0)), 0u);

    EXPECT_EQ(layer->getTileAt(Vec2(2, 0)), nullptr);  // empty
    Sprite* tile = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), tile);  // made once
    // Column 1 * 32 gives x = 32. Row 0 of 2 has one row below it, which gives y = 16.
    EXPECT_EQ(tile->getPosition(), Vec2(32, 16));   // top row of two, y up

    // The flag is passed apart from the GID and must come back the same way, replacing whatever
    // the cell held before.
    layer->setTileGID(3, Vec2(1, 0), kTMXTileVerticalFlag);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 3u);
    EXPECT_EQ(flags, kTMXTileVerticalFlag);
    EXPECT_EQ(tile->getParent(), nullptr);  // the old tile's sprite went
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    layer->setTileGID(7, Vec2(9, 9));  // outside: nothing changes
    // Cell (1, 1) held GID 6 until here, so reading 0 shows that the whole tile list is gone and
    // not just that one cell was empty.
    layer->releaseMap();
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1)), 0u);
}

TEST_F(TileMaps, PositionsFollowTheOrientation) {
    TMXMapInfo* info = TMXMapInfo::create("");
    EXPECT_EQ(info, nullptr);
    // The map has no tileset and only zero GIDs, which is still a valid map.
    const char* iso = R"(<map orientation="isometric" width="4" height="4" tilewidth="64" tileheight="32">
        <layer name="l" width="4" height="4"><data encoding="csv">0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0</data></layer></map>)";
    TMXTiledMap* map = TMXTiledMap::createWithXML(iso, "");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getMapOrientation(), TMXOrientationIso);
    TMXLayer* layer = map->getLayer("l");
    EXPECT_EQ(layer->getTileSet(), nullptr);  // no tiles, no tileset
    // x is 64 / 2 * (4 + column - row - 1) and y is 32 / 2 * (2 * 4 - column - row - 2). Cell (0,
    // 0) gives 32 * 3 = 96 and 16 * 6 = 96; cell (3, 3) gives 96 and 0.
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 0)), Vec2(96, 96));
    EXPECT_EQ(layer->getPositionAt(Vec2(3, 3)), Vec2(96, 0));
    layer->setLayerOrientation(TMXOrientationOrtho);
    // Straight rows again: x = 1 * 64, and y = (4 - 3 - 1) * 32 = 0 for the bottom row.
    EXPECT_EQ(layer->getPositionAt(Vec2(1, 3)), Vec2(64, 0));
}

TEST_F(TileMaps, BrokenFilesAreRefused) {
    // In order: one csv value for two cells, 4 decoded bytes where two cells need 8, characters
    // outside base64, bytes that are no zlib stream, an unknown encoding, a size of 10,000,000,000
    // cells, which does not fit into 32 bits, a tileset file that does not exist, and XML that
    // breaks off.
    const char* cases[] = {
        "<map width=\"2\" height=\"1\"><layer name=\"l\" width=\"2\" height=\"1\"><data encoding=\"csv\">1</data></layer></map>",
        "<map><layer name=\"l\" width=\"2\" height=\"1\"><data encoding=\"base64\">AQAAAA==</data></layer></map>",
        "<map><layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"base64\">***</data></layer></map>",
        "<map><layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"base64\" compression=\"zlib\">AQAAAA==</data></layer></map>",
        "<map><layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"hex\">01</data></layer></map>",
        "<map><layer name=\"l\" width=\"100000\" height=\"100000\"></layer></map>",
        "<map><tileset firstgid=\"1\" source=\"nowhere.tsx\"/></map>",
        "<map><layer",
    };
    for (const char* text : cases) EXPECT_EQ(TMXTiledMap::createWithXML(text, "/nonexistent"), nullptr) << text;
}

// A TGA picture: the 18-byte header, then the pixel bytes as given.
static std::string tga(uint8_t type, int width, int height, uint8_t bits, uint8_t descriptor, const std::string& pixels) {
    // Bytes not set below stay 0, which means no identification field and no colour map. Width and
    // height take two bytes each, low byte first.
    std::string header(18, '\0');
    header[2] = static_cast<char>(type);
    header[12] = static_cast<char>(width & 0xff);
    header[13] = static_cast<char>(width >> 8);
    header[14] = static_cast<char>(height & 0xff);
    header[15] = static_cast<char>(height >> 8);
    header[16] = static_cast<char>(bits);
    // Bit 0x20 says that the first row in the file is the top one; without it the rows start at
    // the bottom.
    header[17] = static_cast<char>(descriptor);
    return header + pixels;
}

// Saves a 32 x 16 picture, two tiles of 16 x 16, for every test. The tile numbers in the maps may
// go past those two, since the checks read map values and not pixels of this picture.
class AtlasMaps : public nodetest::EngineTest {
protected:
    void SetUp() override {
        Image image;
        const std::vector<unsigned char> white(32 * 16 * 4, 255);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its tile picture.
        ASSERT_TRUE(image.initWithRawData(white.data(), static_cast<ssize_t>(white.size()), 32, 16, 8));
        ASSERT_TRUE(image.saveToFile(dir.path("tiles.png"), false));
    }
    // The tiles' red values, row by row from the bottom, or "refused".
    std::string read(const std::string& content) {
        // Each call writes the same map.tga again, so only one content exists at a time.
        TileMapAtlas* atlas = TileMapAtlas::create(dir.path("tiles.png"), dir.write("map.tga", content), 16, 16);
        if (!atlas) return "refused";
        std::string rows;
        for (int y = 0; y < atlas->getMapHeight(); ++y) {
            if (y) rows += "/";
            for (int x = 0; x < atlas->getMapWidth(); ++x)
                rows += (x ? "," : "") + std::to_string(atlas->getTileAt(Vec2(float(x), float(y))).r);
        }
        return rows;
    }
    TempFolder dir;
};

TEST_F(AtlasMaps, TheMapIsReadFromUncompressedAndRunLengthEncodedPictures) {
    // BGR(A) pixels; the red value is the tile index.
    const std::string bottomUp = tga(2, 3, 2, 24, 0, std::string("\0\0\1\0\0\2\0\0\3\0\0\4\0\0\5\0\0\6", 18));
    // The bytes hold zeros, so the string length is given; otherwise the text would end at the
    // first one. Tiles 1 and 2 are the top row here and must come out last, as "3,4/1,2".
    const std::string topDown = tga(2, 2, 2, 32, 0x20, std::string("\0\0\1\xff\0\0\2\xff\0\0\3\xff\0\0\4\xff", 16));
    // A run of three 7s, then two raw pixels 8 and 9, crossing the row.
    const std::string rle = tga(10, 5, 1, 24, 0, std::string("\x82\0\0\7\x01\0\0\x08\0\0\x09", 11));
    // In a packet's first byte the high bit marks a run and the low seven bits hold the count less
    // one. 0x83 is therefore a run of four, which fills both rows with one grey value, and 0x01
    // above starts two raw pixels.
    const std::string grey = tga(11, 2, 2, 8, 0, std::string("\x83\x05", 2));
    std::string withId = tga(2, 1, 1, 24, 0, "abc" + std::string("\0\0\x0b", 3));
    withId[0] = 3;  // three bytes of identification before the pixels
    const struct { const char* what; std::string file; const char* tiles; } cases[] = {
        {"bottom-up rows", bottomUp, "1,2,3/4,5,6"},
        {"top-down rows turned", topDown, "3,4/1,2"},
        {"run-length packets", rle, "7,7,7,8,9"},
        {"grey", grey, "5,5/5,5"},
        {"identification field", withId, "11"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.file), c.tiles) << c.what;
}

TEST_F(AtlasMaps, ShortOrUnsupportedPicturesAreRefused) {
    // The short picture has 47 of its 4 * 4 * 3 = 48 bytes. The run 0x85 means 6 pixels where 2
    // fit, and the packet 0x03 promises 4 raw pixels but brings one. The huge one would need
    // 12,884,508,675 bytes, more than 32 bits can count.
    const struct { const char* what; std::string file; } cases[] = {
        {"empty file", ""},
        {"short header", std::string(10, '\0')},
        {"short pixels", tga(2, 4, 4, 24, 0, std::string(47, '\1'))},
        {"colour-mapped", tga(1, 1, 1, 8, 0, std::string(1, '\1'))},
        {"16-bit pixels", tga(2, 1, 1, 16, 0, std::string(2, '\1'))},
        {"no pixels at all", tga(2, 0, 5, 24, 0, "")},
        {"a run past the end", tga(10, 2, 1, 24, 0, std::string("\x85\0\0\1", 4))},
        {"a cut packet", tga(10, 4, 1, 24, 0, std::string("\x03\0\0\1", 4))},
        {"huge", tga(2, 65535, 65535, 24, 0, std::string(30, '\1'))},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.file), "refused") << c.what;
    // Called directly because read always writes the map file before loading.
    EXPECT_EQ(TileMapAtlas::create(dir.path("tiles.png"), dir.path("missing.tga"), 16, 16), nullptr);
    // The map itself is valid, so the null result can only come from the missing picture.
    const std::string good = dir.write("good.tga", tga(2, 1, 1, 24, 0, std::string("\0\0\1", 3)));
    EXPECT_EQ(TileMapAtlas::create(dir.path("missing.png"), good, 16, 16), nullptr) << "no tile image";
}

TEST_F(AtlasMaps, TilesChangeInsideTheMapAndReadBlackOutsideIt) {
    TileMapAtlas* atlas = TileMapAtlas::create(dir.path("tiles.png"),
                                               dir.write("map.tga", tga(2, 2, 1, 24, 0, std::string("\0\0\1\0\0\0", 6))), 16, 16);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getQuadsToDraw(), 1) << "tile 0 is no tile";
    // Both columns count, 2 * 16, although the second one is empty and draws nothing.
    EXPECT_EQ(atlas->getContentSize().width, 32);
    // The cell held tile 0, so filling it adds a quad instead of changing one.
    atlas->setTile(Color3B(3, 0, 0), Vec2(1, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(3, 0, 0));
    EXPECT_EQ(atlas->getQuadsToDraw(), 2);
    // Column 2 lies just past a map two tiles wide. The write is dropped, and the loop below then
    // reads black there.
    atlas->setTile(Color3B(9, 9, 9), Vec2(2, 0));
    for (const Vec2& outside : {Vec2(2, 0), Vec2(-1, 0), Vec2(0, 1)}) EXPECT_EQ(atlas->getTileAt(outside), Color3B::BLACK);
    atlas->releaseMap();
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B::BLACK);
    EXPECT_EQ(atlas->getQuadsToDraw(), 0);
}
