// Map descriptions: the map-file reader (XML through expat; CSV, base64, zlib and gzip tile data)
// and the map and tileset records it fills.
#include "engine/2d/TMXMapInfo.h"

#include "engine/base/Codec.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/platform/FileUtils.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tavik2d {

namespace {

// More tiles than this in all layers of a map together is refused rather than allocated: a
// layer's tiles are kept whether or not the file gives them, so a few bytes can declare millions.
constexpr size_t kMaxMapTiles = size_t(1) << 26;

// The trailing slash stays in the result, so "maps/a/level.tmx" gives "maps/a/", while a bare
// "level.tmx" gives an empty folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A file named in a map file, relative to the folder of the file that names it.
std::string resolve(const std::string& folder, const std::string& name) {
    // An absolute name, or a name without a folder to start from, is used as it stands. An empty
    // name also stays empty, so a missing source does not turn into the folder itself.
    if (name.empty() || name[0] == '/' || folder.empty()) return name;
    // Folders from folderOf end in a slash, but a resource path given by a caller may not, so the
    // slash is added when it is lacking.
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Expat passes attributes as one array of alternating names and values that ends in null, hence
// the step of two. The returned pointer belongs to the parser and is good only during the
// callback.
const char* attribute(const char** attrs, const char* name) {
    for (int i = 0; attrs && attrs[i]; i += 2) {
        if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
    }
    return nullptr;
}

// The fallback stands in only for an absent attribute; one that is present but holds no number
// reads as 0. intAttr follows the same rule.
float floatAttr(const char** attrs, const char* name, float fallback = 0) {
    const char* v = attribute(attrs, name);
    return v ? static_cast<float>(std::strtod(v, nullptr)) : fallback;
}

int intAttr(const char** attrs, const char* name, int fallback = 0) {
    const char* v = attribute(attrs, name);
    return v ? static_cast<int>(std::strtol(v, nullptr, 10)) : fallback;
}

// Read as unsigned because the flip bits sit at the top of the 32 bits: a flipped GID such as
// 2147483653 (0x80000005) does not fit a signed int.
uint32_t gidAttr(const char** attrs, const char* name) {
    const char* v = attribute(attrs, name);
    return v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : 0;
}

std::string stringAttr(const char** attrs, const char* name) {
    const char* v = attribute(attrs, name);
    return v ? std::string(v) : std::string();
}

// A property's value by its declared type: int, float and bool typed; anything else a string.
Value propertyValue(const std::string& type, const std::string& text) {
    if (type == "int") return Value(static_cast<int>(std::strtol(text.c_str(), nullptr, 10)));
    if (type == "float") return Value(static_cast<float>(std::strtod(text.c_str(), nullptr)));
    if (type == "bool") return Value(text == "true" || text == "1");
    return Value(text);
}

// "x,y x,y ..." as an array of {x, y} maps.
ValueVector pointsOf(const std::string& text) {
    ValueVector points;
    size_t pos = 0;
    while (pos < text.size()) {
        // After the last pair find gives npos, which min cuts down to the text's length; pos then
        // steps past the end and the loop stops.
        const size_t end = std::min(text.find(' ', pos), text.size());
        const std::string pair = text.substr(pos, end - pos);
        const size_t comma = pair.find(',');
        // A piece without a comma, such as the empty one between two spaces, adds no point.
        if (comma != std::string::npos) {
            ValueMap point;
            point["x"] = Value(static_cast<float>(std::strtod(pair.c_str(), nullptr)));
            // The first strtod stops at the comma by itself, so only y needs its start worked out:
            // "12,-4" gives x 12 and y -4.
            point["y"] = Value(static_cast<float>(std::strtod(pair.c_str() + comma + 1, nullptr)));
            points.emplace_back(std::move(point));
        }
        pos = end + 1;
    }
    return points;
}

// The tiles the layers of a map document declare, all together (saturating): its layer elements'
// sizes, read before any of them is allocated.
size_t declaredTiles(const std::string& xml) {
    struct Sum {
        size_t tiles = 0;
    } sum;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) return 0;
    XML_SetUserData(parser, &sum);
    // Expat takes a plain function pointer, so the lambda cannot capture anything and reaches the
    // sum through the parser's user data.
    XML_SetStartElementHandler(parser, [](void* data, const char* name, const char** attrs) {
        if (std::strcmp(name, "layer") != 0) return;
        const size_t width = static_cast<size_t>(std::max(0, intAttr(attrs, "width")));
        const size_t height = static_cast<size_t>(std::max(0, intAttr(attrs, "height")));
        size_t& tiles = static_cast<Sum*>(data)->tiles;
        // The division tests for overflow before multiplying, and the zero check keeps it from
        // dividing by zero. An overflowing layer counts as SIZE_MAX, which the caller's limit then
        // refuses.
        const size_t layer = height == 0 || width <= SIZE_MAX / height ? width * height : SIZE_MAX;
        tiles = layer <= SIZE_MAX - tiles ? tiles + layer : SIZE_MAX;
    });
    // A document that is not well formed fails in the reading proper, with its error.
    if (xml.size() <= INT_MAX) XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    XML_ParserFree(parser);
    return sum.tiles;
}

} // namespace

// Reads one map (or external tileset) document into a map description.
class TMXReader {
public:
    // The defaults are for a map document. startTileset passes the other two for an external
    // tileset file: the first GID the map gives it, and a depth of 1. The info is not retained and
    // must outlive the reader.
    TMXReader(TMXMapInfo* info, std::string folder, uint32_t externalFirstGid = 0, int depth = 0)
        : _info(info), _folder(std::move(folder)), _externalFirstGid(externalFirstGid), _depth(depth) {}

    bool parse(const std::string& xml, const std::string& what) {
        // Only the map document is counted up front. The limit is 67,108,864 tiles, so a single
        // 8192 by 8192 layer just fits and one more tile anywhere is refused.
        if (_depth == 0) {
            const size_t tiles = declaredTiles(xml);
            if (tiles > kMaxMapTiles) {
                log("TMX %s: the layers hold %zu tiles, more than a map holds (%zu)", what.c_str(), tiles, kMaxMapTiles);
                return false;
            }
        }
        XML_Parser parser = XML_ParserCreate("UTF-8");
        if (!parser) return false;
        _parser = parser;
        // The static handlers get this pointer back as their data and forward to start, end and
        // the text buffer.
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, onStart, onEnd);
        XML_SetCharacterDataHandler(parser, onText);
        const bool ok = xml.size() <= INT_MAX &&
                        XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
        // When fail() stopped the parser, its reason is already in _error and is kept; the parser
        // itself would only report that parsing was aborted.
        if (!ok && _error.empty()) {
            _error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser));
        }
        XML_ParserFree(parser);
        if (!_error.empty()) {
            log("TMX %s: %s", what.c_str(), _error.c_str());
            return false;
        }
        return true;
    }

private:
    // How the data element being read gives its GIDs: Csv and Base64 gather text that endData
    // decodes, while Tiles takes them one by one from tile elements in startTile. None applies
    // outside a data element.
    enum class Data { None, Csv, Base64, Tiles };

    // Keeps the first reason and stops the parser for good (XML_FALSE means it cannot be resumed).
    // Expat may still deliver a pending callback, such as the end of an empty element, so a later
    // failure must not replace the reason.
    void fail(const std::string& reason) {
        if (_error.empty()) _error = reason;
        XML_StopParser(_parser, XML_FALSE);
    }

    // Elements come in document order, so the record pushed last is the one being read. These
    // lookups go through the shared map description, and so also work in a nested reader.
    TMXLayerInfo* layer() { return _info->_layers.empty() ? nullptr : _info->_layers.back(); }
    TMXTilesetInfo* tileset() { return _info->_tilesets.empty() ? nullptr : _info->_tilesets.back(); }
    TMXObjectGroup* group() { return _info->_objectGroups.empty() ? nullptr : _info->_objectGroups.back(); }
    // The pointer reaches into the group's object list, so it must not be kept past the callback:
    // adding the next object can move the elements.
    ValueMap* object() {
        TMXObjectGroup* g = group();
        if (!g || g->getObjects().empty()) return nullptr;
        Value& last = g->getObjects().back();
        return last.getType() == Value::Type::MAP ? &last.asValueMap() : nullptr;
    }

    void start(const char* name, const char** attrs) {
        const std::string element(name);
        // Counts nested elements so that end() can tell when the ignored one closes. An object
        // inside a tile's objectgroup takes the count from 1 to 2, its end back to 1, and the
        // group's end to 0. The parent element stays the tile throughout.
        if (_skip > 0) {
            ++_skip;
            return;
        }
        if (element == "objectgroup" && _info->_parentElement == TMXMapInfo::TMXPropertyTile) {
            // A tile's collision shapes are not object groups of the map.
            _skip = 1;
            return;
        }
        if (element == "map") {
            const std::string orientation = stringAttr(attrs, "orientation");
            if (orientation == "isometric") _info->_orientation = TMXOrientationIso;
            else if (orientation == "hexagonal") _info->_orientation = TMXOrientationHex;
            else if (orientation == "staggered") _info->_orientation = TMXOrientationStaggered;
            else _info->_orientation = TMXOrientationOrtho;
            // Staggered maps written before the axis could be chosen stagger their rows.
            const char* axis = attribute(attrs, "staggeraxis");
            _info->_hexLayout.staggerRows =
                axis ? std::string(axis) == "y" : _info->_orientation == TMXOrientationStaggered;
            _info->_hexLayout.staggerEven = stringAttr(attrs, "staggerindex") == "even";
            const float side = floatAttr(attrs, "hexsidelength");
            // Zero means no usable side length was given; HexLayout::side then takes half a cell.
            _info->_hexLayout.sideLength = std::isfinite(side) && side > 0 ? side : 0;
            // The sizes and layout must be set before any object is read, because startObject
            // turns y over using the map's drawn height.
            _info->_mapSize = Size(floatAttr(attrs, "width"), floatAttr(attrs, "height"));
            _info->_tileSize = Size(floatAttr(attrs, "tilewidth"), floatAttr(attrs, "tileheight"));
            _info->_parentElement = TMXMapInfo::TMXPropertyMap;
        } else if (element == "tileset") {
            startTileset(attrs);
        } else if (element == "tileoffset") {
            if (TMXTilesetInfo* t = tileset()) t->_tileOffset = Vec2(floatAttr(attrs, "x"), floatAttr(attrs, "y"));
        } else if (element == "tile") {
            startTile(attrs);
        } else if (element == "image") {
            if (TMXTilesetInfo* t = tileset()) {
                // The folder is that of the document being read, so an image named in an external
                // tileset file is found relative to that file, not to the map.
                t->_sourceImage = resolve(_folder, stringAttr(attrs, "source"));
                t->_imageSize = Size(floatAttr(attrs, "width"), floatAttr(attrs, "height"));
            }
        } else if (element == "layer") {
            startLayer(attrs);
        } else if (element == "data") {
            startData(attrs);
        } else if (element == "objectgroup") {
            auto* g = new TMXObjectGroup();
            g->setGroupName(stringAttr(attrs, "name"));
            g->setPositionOffset(Vec2(floatAttr(attrs, "offsetx"), floatAttr(attrs, "offsety")));
            _info->_objectGroups.pushBack(g);
            // The list holds the group from here on; this gives up the reference from new.
            // Tilesets and layers are handed over in the same way.
            g->release();
            _info->_parentElement = TMXMapInfo::TMXPropertyObjectGroup;
        } else if (element == "object") {
            startObject(attrs);
        } else if (element == "polygon" || element == "polyline") {
            // The points stay as the file gives them, relative to the object and with y down; only
            // the object's own position is converted by startObject.
            if (ValueMap* o = object()) {
                (*o)[element == "polygon" ? "points" : "polylinePoints"] = Value(pointsOf(stringAttr(attrs, "points")));
            }
        } else if (element == "ellipse") {
            if (ValueMap* o = object()) (*o)["ellipse"] = Value(true);
        } else if (element == "property") {
            startProperty(attrs);
        }
    }

    void startTileset(const char** attrs) {
        const std::string source = stringAttr(attrs, "source");
        if (!source.empty()) {
            // An external tileset file, read with this map's first GID.
            if (_depth > 0) return fail("a tileset file names another tileset file");
            const std::string path = resolve(_folder, source);
            const std::string xml = FileUtils::getInstance()->getStringFromFile(path);
            if (xml.empty()) return fail("cannot read the tileset file \"" + path + "\"");
            // The nested reader fills the same map description, so its tileset joins the map's
            // list in place. With a map in "maps/" and the source "sets/a.tsx", its images are
            // looked up from "maps/sets/".
            TMXReader nested(_info, folderOf(path), gidAttr(attrs, "firstgid"), _depth + 1);
            // The nested reader has logged the detail already; this stops the map's own parser as
            // well, so a map with an unreadable tileset fails as a whole.
            if (!nested.parse(xml, path)) fail("the tileset file \"" + path + "\" cannot be read");
            return;
        }
        auto* t = new TMXTilesetInfo();
        t->_name = stringAttr(attrs, "name");
        // The first GID given by the map wins, since one tileset file can serve several maps with
        // different ranges. Zero means the tileset is written in the map itself.
        t->_firstGid = _externalFirstGid ? _externalFirstGid : gidAttr(attrs, "firstgid");
        t->_spacing = intAttr(attrs, "spacing");
        t->_margin = intAttr(attrs, "margin");
        t->_tileSize = Size(floatAttr(attrs, "tilewidth"), floatAttr(attrs, "tileheight"));
        _info->_tilesets.pushBack(t);
        t->release();
    }

    void startTile(const char** attrs) {
        // The same element name has two meanings: inside a data element it is the next cell of the
        // layer, elsewhere it describes a tile of the current tileset.
        if (_data == Data::Tiles) {
            if (TMXLayerInfo* l = layer()) {
                // Cells are filled row by row in file order. Surplus elements are ignored, and
                // cells without one keep the 0 of an empty tile.
                if (_tileCursor < l->_tiles.size()) l->_tiles[_tileCursor++] = gidAttr(attrs, "gid");
            }
            return;
        }
        TMXTilesetInfo* t = tileset();
        if (!t) return;
        // Ids count from 0 within the tileset, so id 4 in a tileset whose first GID is 101 is
        // stored under 105.
        _info->_parentGID = static_cast<int>(t->_firstGid + gidAttr(attrs, "id"));
        // Starts an empty map even for a tile without properties; storeProperty then writes to it
        // through _parentGID.
        _info->_tileProperties[_info->_parentGID] = Value(ValueMap());
        _info->_parentElement = TMXMapInfo::TMXPropertyTile;
    }

    void startLayer(const char** attrs) {
        auto* l = new TMXLayerInfo();
        l->_name = stringAttr(attrs, "name");
        // A negative size becomes 0, which gives a layer without tiles rather than a huge count
        // when converted to size_t.
        const int width = std::max(0, intAttr(attrs, "width"));
        const int height = std::max(0, intAttr(attrs, "height"));
        l->_layerSize = Size(static_cast<float>(width), static_cast<float>(height));
        l->_visible = intAttr(attrs, "visible", 1) != 0;
        l->_opacity = saturatingCast<uint8_t>(std::clamp(floatAttr(attrs, "opacity", 1), 0.0f, 1.0f) * 255);
        l->_offset = Vec2(floatAttr(attrs, "offsetx"), floatAttr(attrs, "offsety"));
        _info->_layers.pushBack(l);
        l->release();
        // The whole map was counted before its reading; a tileset file read since may add layers.
        size_t held = 0;
        // The new layer is in the list already but its tiles are still empty, so it adds nothing
        // to the sum.
        for (const TMXLayerInfo* before : _info->_layers) held += before->_tiles.size();
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        // The subtraction cannot wrap: a layer gets its tiles only after passing this test, so the
        // layers held never exceed the limit together.
        if (count > kMaxMapTiles - held) return fail("the layer \"" + l->_name + "\" has too many tiles");
        // The number of cells is fixed here. The data readers only overwrite them, which leaves 0,
        // an empty tile, wherever tile elements give nothing.
        l->_tiles.assign(count, 0);
        _info->_parentElement = TMXMapInfo::TMXPropertyLayer;
    }

    void startData(const char** attrs) {
        if (!layer()) return;
        const std::string encoding = stringAttr(attrs, "encoding");
        _compression = stringAttr(attrs, "compression");
        _tileCursor = 0;
        _text.clear();
        if (encoding == "base64") _data = Data::Base64;
        else if (encoding == "csv") _data = Data::Csv;
        else if (encoding.empty()) _data = Data::Tiles;
        else return fail("unknown tile encoding \"" + encoding + "\"");
        // Compression works on bytes, so it is accepted only together with base64; compressed CSV
        // or tile elements are refused here.
        if (!_compression.empty() && (_data != Data::Base64 || (_compression != "zlib" && _compression != "gzip"))) {
            return fail("unknown tile compression \"" + _compression + "\"");
        }
        // Lets onText gather characters. With tile elements the text between them is mere
        // whitespace and is not kept.
        _info->_storingCharacters = _data == Data::Base64 || _data == Data::Csv;
    }

    void startObject(const char** attrs) {
        TMXObjectGroup* g = group();
        if (!g) return;
        ValueMap o;
        o["name"] = Value(stringAttr(attrs, "name"));
        o["type"] = Value(stringAttr(attrs, "type"));
        // The optional keys are set only when the file gives them, so their absence from the map
        // can be told from a value of 0.
        if (attribute(attrs, "id")) o["id"] = Value(intAttr(attrs, "id"));
        // The flip bits are kept, so a GID with the top bit set is stored as a negative int and
        // must be cast back to uint32_t before it is masked.
        if (attribute(attrs, "gid")) o["gid"] = Value(static_cast<int>(gidAttr(attrs, "gid")));
        const float width = floatAttr(attrs, "width");
        const float height = floatAttr(attrs, "height");
        o["x"] = Value(floatAttr(attrs, "x") + g->getPositionOffset().x);
        // Map files count y down from the top of the drawn map; the engine counts up from its
        // bottom. Hexagonal rows overlap and shifted columns reach half a cell lower, so the
        // map's height is its drawn extent, not its rows times the cell. The file's y is the top
        // of a shape but the bottom of a tile object (one with a GID), whose picture stands on it.
        const float mapHeight =
            tmxGridExtent(_info->_orientation, _info->_hexLayout, _info->_mapSize, _info->_tileSize).height;
        // The distance from the map's top down to the object's bottom edge. In an orthogonal map
        // 320 high, a shape at y 64 with height 32 has its bottom at 96, so it is stored at y 224;
        // a tile object at y 64 is stored at 256.
        const float bottom = floatAttr(attrs, "y") + (attribute(attrs, "gid") ? 0 : height);
        // The group's offset also counts downwards in the file, so it is subtracted here while x
        // adds it.
        o["y"] = Value(mapHeight - bottom - g->getPositionOffset().y);
        o["width"] = Value(width);
        o["height"] = Value(height);
        if (attribute(attrs, "rotation")) o["rotation"] = Value(floatAttr(attrs, "rotation"));
        if (attribute(attrs, "visible")) o["visible"] = Value(intAttr(attrs, "visible", 1) != 0);
        g->getObjects().emplace_back(std::move(o));
        _info->_parentElement = TMXMapInfo::TMXPropertyObject;
    }

    void startProperty(const char** attrs) {
        const std::string name = stringAttr(attrs, "name");
        const char* value = attribute(attrs, "value");
        // Tests for a missing attribute, not an empty one: value="" is stored at once as an empty
        // value.
        if (!value) {
            // A multi-line property keeps its value as the element's text.
            _property = name;
            _propertyType = stringAttr(attrs, "type");
            _text.clear();
            _inProperty = true;
            return;
        }
        storeProperty(name, propertyValue(stringAttr(attrs, "type"), value));
    }

    // Files the value under the element that start() and end() last recorded as the parent, so
    // every change to _parentElement decides where later properties land.
    void storeProperty(const std::string& name, Value&& value) {
        switch (_info->_parentElement) {
        case TMXMapInfo::TMXPropertyMap:
            _info->_properties[name] = std::move(value);
            break;
        case TMXMapInfo::TMXPropertyLayer:
            if (TMXLayerInfo* l = layer()) l->_properties[name] = std::move(value);
            break;
        case TMXMapInfo::TMXPropertyObjectGroup:
            if (TMXObjectGroup* g = group()) {
                // Works on a copy of the group's properties and sets it back whole.
                ValueMap props = g->getProperties();
                props[name] = std::move(value);
                g->setProperties(props);
            }
            break;
        case TMXMapInfo::TMXPropertyObject:
            if (ValueMap* o = object()) (*o)[name] = std::move(value);
            break;
        case TMXMapInfo::TMXPropertyTile: {
            Value& tile = _info->_tileProperties[_info->_parentGID];
            if (tile.getType() != Value::Type::MAP) tile = Value(ValueMap());
            tile.asValueMap()[name] = std::move(value);
            break;
        }
        // With no parent recorded the property is dropped.
        default:
            break;
        }
    }

    void end(const char* name) {
        const std::string element(name);
        if (_skip > 0) {
            --_skip;
            return;
        }
        if (element == "data") {
            endData();
        } else if (element == "property" && _inProperty) {
            _inProperty = false;
            // The text is complete only at the closing tag, so a property without a value
            // attribute is typed and stored here.
            storeProperty(_property, propertyValue(_propertyType, _text));
        } else if (element == "layer" || element == "objectgroup" || element == "map") {
            _info->_parentElement = TMXMapInfo::TMXPropertyNone;
        } else if (element == "object") {
            // Back to the group rather than to none, because the object closes inside a group that
            // is still open.
            _info->_parentElement = TMXMapInfo::TMXPropertyObjectGroup;
        } else if (element == "tile" && _data != Data::Tiles) {
            _info->_parentElement = TMXMapInfo::TMXPropertyNone;
        }
    }

    void endData() {
        TMXLayerInfo* l = layer();
        const Data data = _data;
        // Reset before any return, so that tile elements and text after the data element are not
        // taken for cells.
        _data = Data::None;
        _info->_storingCharacters = false;
        if (!l || data == Data::Tiles || data == Data::None) return;
        std::vector<uint32_t>& tiles = l->_tiles;
        if (data == Data::Csv) {
            size_t i = 0;
            const char* p = _text.c_str();
            // Stops once every cell is filled; further numbers are ignored.
            while (*p && i < tiles.size()) {
                char* end = nullptr;
                const unsigned long v = std::strtoul(p, &end, 10);
                // No number starts here, so one character is skipped. In "1,2" the first call ends
                // at the comma, the second reads nothing there, and the third reads 2.
                if (end == p) {
                    ++p;  // separators and whitespace
                    continue;
                }
                tiles[i++] = static_cast<uint32_t>(v);
                p = end;
            }
            if (i < tiles.size()) fail("the layer \"" + l->_name + "\" has too few tiles");
            return;
        }
        std::string bytes;
        if (!decodeBase64(_text, &bytes)) return fail("the tiles of layer \"" + l->_name + "\" are not base64");
        // Each GID takes four bytes, so a layer of 10 by 10 tiles needs 400 after decoding and
        // inflating.
        const size_t needed = tiles.size() * 4;
        if (!_compression.empty()) {
            std::string raw;
            if (!inflateBytes(bytes, needed, &raw)) return fail("the tiles of layer \"" + l->_name + "\" cannot be inflated");
            bytes.swap(raw);
        }
        // Checked before the loop so that it never reads past the buffer. Longer data is accepted
        // and its rest left unread.
        if (bytes.size() < needed) return fail("the layer \"" + l->_name + "\" has too few tiles");
        for (size_t i = 0; i < tiles.size(); ++i) {
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
            // Least significant byte first, put together by shifts so the result does not depend
            // on the machine's byte order. The bytes 05 00 00 80 give 0x80000005, which is GID 5
            // with the top flip bit set.
            tiles[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        }
    }

    static void XMLCALL onStart(void* data, const char* name, const char** attrs) {
        static_cast<TMXReader*>(data)->start(name, attrs);
    }
    static void XMLCALL onEnd(void* data, const char* name) { static_cast<TMXReader*>(data)->end(name); }
    static void XMLCALL onText(void* data, const char* s, int len) {
        auto* r = static_cast<TMXReader*>(data);
        // Expat may deliver the text of one element in several pieces, so they are appended;
        // startData and startProperty clear the buffer beforehand.
        if (r->_inProperty || r->_info->_storingCharacters) r->_text.append(s, static_cast<size_t>(len));
    }

    TMXMapInfo* _info;
    std::string _folder;
    uint32_t _externalFirstGid;
    int _depth;
    XML_Parser _parser = nullptr;
    std::string _error;
    Data _data = Data::None;
    std::string _compression;
    // The next cell to fill from a tile element; set back to 0 by each data element.
    size_t _tileCursor = 0;
    // Shared by encoded tile data and multi-line property values.
    std::string _text;
    bool _inProperty = false;
    std::string _property;
    std::string _propertyType;
    int _skip = 0;  // depth inside an element whose content is ignored
};

// ---------------------------------------------------------------------------------------------
// Records

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    const float stepX = _tileSize.width + _spacing;
    const float stepY = _tileSize.height + _spacing;
    // The last column has no spacing after it, so one spacing is added before dividing. An image
    // 272 wide with 32-wide tiles, margin 1 and spacing 2 holds floor((272 - 2 + 2) / 34) = 8
    // columns.
    const float columns = stepX > 0 ? std::floor((_imageSize.width - _margin * 2 + _spacing) / stepX) : 0;
    // Written so that NaN gives none too; a file can give any size.
    if (!(columns >= 1 && columns < 1e9f && stepY > 0)) return Rect();
    const long perRow = static_cast<long>(columns);
    // The flip bits must go first, or a flipped tile would get an enormous index.
    gid &= kTMXFlippedMask;
    const long index = static_cast<long>(gid) - static_cast<long>(_firstGid);
    if (index < 0) return Rect();
    // With 8 columns, 32 by 32 tiles, margin 1, spacing 2 and first GID 1, GID 11 has index 10:
    // column 2, row 1, so its rectangle starts at (69, 35). The image's height plays no part here;
    // getTileCount tells how many indexes fit.
    return Rect(static_cast<float>(index % perRow) * stepX + _margin,
                static_cast<float>(index / perRow) * stepY + _margin, _tileSize.width, _tileSize.height);
}

long TMXTilesetInfo::getTileCount() const {
    const float stepX = _tileSize.width + _spacing;
    const float stepY = _tileSize.height + _spacing;
    if (!(stepX > 0 && stepY > 0)) return 0;
    // Counts only whole tiles, by the same formula as getRectForGID, so the two agree on the
    // columns. A 272 by 272 image of 32 by 32 tiles with margin 1 and spacing 2 holds 8 by 8 = 64.
    const float columns = std::floor((_imageSize.width - _margin * 2 + _spacing) / stepX);
    const float rows = std::floor((_imageSize.height - _margin * 2 + _spacing) / stepY);
    // Written so that NaN gives none too.
    if (!(columns >= 1 && rows >= 1 && columns * rows < 1e12f)) return 0;
    return static_cast<long>(columns) * static_cast<long>(rows);
}

float HexLayout::side(int orientation, const Size& tileSize) const {
    // Staggered diamonds have no straight side, so neighbouring lines advance by exactly half a
    // tile.
    if (orientation == TMXOrientationStaggered) return 0;
    const float cell = staggerRows ? tileSize.height : tileSize.width;
    // Never longer than the cell itself, which keeps the step between lines at most one full cell.
    return sideLength > 0 ? std::min(sideLength, cell) : cell / 2;
}

Size tmxGridExtent(int orientation, const HexLayout& hex, const Size& cells, const Size& tileSize) {
    const float tw = tileSize.width, th = tileSize.height;
    const float columns = std::floor(cells.width), rows = std::floor(cells.height);
    const bool staggered = orientation == TMXOrientationHex || orientation == TMXOrientationStaggered;
    // Orthogonal and isometric maps, and those with less than one whole column or row, take cells
    // times tile size. The negated tests send NaN this way too.
    if (!staggered || !(columns >= 1) || !(rows >= 1)) return Size(cells.width * tw, cells.height * th);
    // Half a cell more across the staggered lines where two of them stand side by side.
    if (hex.staggerRows) {
        // Rows overlap, so each after the first adds only this step. Hexagonal, 10 by 4 cells of
        // 32 by 32 with side 16: the step is 24, the height 3 * 24 + 32 = 104 and the width 320 +
        // 16 = 336.
        const float rowStep = (th + hex.side(orientation, tileSize)) / 2;
        return Size(columns * tw + (rows >= 2 ? tw / 2 : 0), (rows - 1) * rowStep + th);
    }
    // The same with the axes swapped. Staggered, 5 by 3 cells of 64 by 32: the step is 32, the
    // width 4 * 32 + 64 = 192 and the height 96 + 16 = 112.
    const float columnStep = (tw + hex.side(orientation, tileSize)) / 2;
    return Size((columns - 1) * columnStep + tw, rows * th + (columns >= 2 ? th / 2 : 0));
}

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    return createWith<TMXMapInfo>([&](TMXMapInfo* m) { return m->initWithTMXFile(tmxFile); });
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createWith<TMXMapInfo>([&](TMXMapInfo* m) { return m->initWithXML(tmxString, resourcePath); });
}

// Both inits run this first, so that a description read a second time does not keep layers,
// tilesets or properties of the earlier map.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    _TMXFileName = tmxFileName.empty() ? tmxFileName : FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    _resources = resourcePath;
    _orientation = TMXOrientationOrtho;
    _mapSize = Size();
    _tileSize = Size();
    _layers.clear();
    _tilesets.clear();
    _objectGroups.clear();
    _properties.clear();
    _tileProperties.clear();
    _currentString.clear();
    _parentElement = TMXPropertyNone;
    _parentGID = 0;
    _layerAttribs = 0;
    _storingCharacters = false;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    // internalInit has replaced the name by its full path, which is empty when the file was not
    // found; the log therefore uses the name as given.
    if (_TMXFileName.empty()) {
        log("TMX: cannot find \"%s\"", tmxFile.c_str());
        return false;
    }
    return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    // Text from memory has no folder of its own, so resourcePath is what its images and tileset
    // files are resolved against.
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    const std::string xml = FileUtils::getInstance()->getStringFromFile(xmlFilename);
    // An empty file and an unreadable one look the same here, and both fail.
    if (xml.empty()) {
        log("TMX: cannot read \"%s\"", xmlFilename.c_str());
        return false;
    }
    // The names inside the map are resolved from where the file was actually found, which may
    // differ from the folder in the name given.
    const std::string path = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    TMXReader reader(this, folderOf(path.empty() ? xmlFilename : path));
    return reader.parse(xml, xmlFilename);
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    TMXReader reader(this, _resources);
    // The second argument only names the document in log messages.
    return reader.parse(xmlString, "text");
}

} // namespace tavik2d
