// Tile map layers: their GIDs by tile coordinate, tile sprites, and the tile quads laid out for
// the cells in view.
#include "engine/2d/TMXLayer.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace tavik2d {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createWith<TMXLayer>(
        [&](TMXLayer* l) { return l->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

TMXLayer::~TMXLayer() {
    safeRelease(_tileSet);
}

namespace {

// A layer side in tiles as a count, or -1 when it is none (negative, NaN, beyond any layer).
long tileCount(float side) {
    constexpr float kMostTiles = 1 << 24;
    return side >= 0 && side <= kMostTiles ? static_cast<long>(side) : -1;
}

} // namespace

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!layerInfo || !mapInfo) {
        log("TMXLayer: a layer needs its layer and map descriptions");
        return false;
    }
    // A script can describe any size: refuse what no map has before it becomes an allocation.
    const Size& size = layerInfo->_layerSize;
    constexpr float kMostTiles = 1 << 24;
    if (tileCount(size.width) < 0 || tileCount(size.height) < 0 ||
        std::floor(size.width) * std::floor(size.height) > kMostTiles) {
        log("TMXLayer: a layer of %g x %g tiles is refused", size.width, size.height);
        return false;
    }
    removeAllChildrenWithCleanup(true);
    _layerName = layerInfo->_name;
    setTileSet(tilesetInfo);
    _mapTilesets = mapInfo->getTilesets();
    _textureOf.clear();
    _tilesetTextures.clear();
    if (!SpriteBatchNode::initWithTexture(tilesetInfo ? textureFor(tilesetInfo) : nullptr)) return false;
    _layerSize = layerInfo->_layerSize;
    _tiles = layerInfo->_tiles;
    _tiles.resize(static_cast<size_t>(_layerSize.width) * static_cast<size_t>(_layerSize.height), 0);
    _mapReleased = false;
    _properties = layerInfo->getProperties();
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();
    _hexLayout = mapInfo->getHexLayout();
    setOpacity(layerInfo->_opacity);
    setPosition(offsetForLayer(layerInfo->_offset));
    setContentSize(layoutExtent());
    tilesChanged();
    return true;
}

Size TMXLayer::layoutExtent() const {
    return tmxGridExtent(_layerOrientation, _hexLayout, _layerSize, _mapTileSize);
}

Vec2 TMXLayer::offsetForLayer(const Vec2& offset) const {
    // Offsets are in pixels, y down.
    return Vec2(offset.x, -offset.y);
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    if (info == _tileSet) return;
    setRetained(_tileSet, info);
    // The old tileset may be gone: no texture is looked up by its address again.
    _textureOf.clear();
    tilesChanged();
}

void TMXLayer::setLayerSize(const Size& size) {
    _layerSize = size;
    tilesChanged();
}

void TMXLayer::setMapTileSize(const Size& size) {
    _mapTileSize = size;
    tilesChanged();
}

void TMXLayer::setLayerOrientation(int orientation) {
    _layerOrientation = orientation;
    tilesChanged();
}

long TMXLayer::indexOf(const Vec2& pos) const {
    // Written so that NaN, which compares false with everything, is outside too.
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < _layerSize.width && pos.y < _layerSize.height)) return -1;
    const long width = tileCount(_layerSize.width);
    if (width < 0) return -1;
    const long index = static_cast<long>(pos.x) + static_cast<long>(pos.y) * width;
    return index < static_cast<long>(_tiles.size()) ? index : -1;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags) const {
    if (flags) *flags = static_cast<TMXTileFlags>(0);
    if (_mapReleased) {
        log("TMXLayer \"%s\": the map was released", _layerName.c_str());
        return 0;
    }
    const long index = indexOf(pos);
    if (index < 0) {
        log("TMXLayer \"%s\": no tile at (%g, %g)", _layerName.c_str(), pos.x, pos.y);
        return 0;
    }
    const uint32_t tile = _tiles[static_cast<size_t>(index)];
    if (flags) *flags = static_cast<TMXTileFlags>(tile & kTMXFlipedAll);
    return tile & kTMXFlippedMask;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos) {
    setTileGID(gid, pos, static_cast<TMXTileFlags>(0));
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags flags) {
    const long index = _mapReleased ? -1 : indexOf(pos);
    if (index < 0) {
        log("TMXLayer \"%s\": no tile at (%g, %g)", _layerName.c_str(), pos.x, pos.y);
        return;
    }
    const uint32_t plain = gid & kTMXFlippedMask;
    if (plain != 0 && _tileSet && plain < _tileSet->_firstGid) {
        log("TMXLayer \"%s\": GID %u is below the tileset's first GID %u", _layerName.c_str(), plain,
            _tileSet->_firstGid);
        return;
    }
    const uint32_t value = plain == 0 ? 0 : (gid | flags);
    uint32_t& tile = _tiles[static_cast<size_t>(index)];
    if (tile == value) return;
    tile = value;
    // A sprite handed out for the old tile no longer shows it.
    dropTileSprite(index);
    tilesChanged();
}

void TMXLayer::removeTileAt(const Vec2& pos) {
    setTileGID(0, pos);
}

void TMXLayer::dropTileSprite(long index) {
    auto it = _tileSprites.find(index);
    if (it == _tileSprites.end()) return;
    Sprite* sprite = it->second;
    _tileSprites.erase(it);
    const KeepAlive self(this);  // the sprite's exit handlers may drop the layer's last other reference
    Node::removeChild(sprite, true);
    tilesChanged();
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (child && child->getParent() == this) {
        for (auto it = _tileSprites.begin(); it != _tileSprites.end(); ++it) {
            if (it->second != child) continue;
            // The tile goes with its sprite.
            const size_t index = static_cast<size_t>(it->first);
            _tileSprites.erase(it);
            if (index < _tiles.size()) _tiles[index] = 0;
            tilesChanged();
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup) {
    if (!_tileSprites.empty()) tilesChanged();
    _tileSprites.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

void TMXLayer::forEachPicturePart(const std::function<void(Node*)>& each) const {
    for (Node* child : _children) each(child);
}

Sprite* TMXLayer::getTileAt(const Vec2& pos) {
    TMXTileFlags flags;
    const uint32_t gid = getTileGIDAt(pos, &flags);
    if (gid == 0) return nullptr;
    const long index = indexOf(pos);
    auto known = _tileSprites.find(index);
    if (known != _tileSprites.end()) return known->second;

    Sprite* sprite = Sprite::create();
    if (!sprite) return nullptr;
    setupTileSprite(sprite, pos, gid | flags);
    Node::addChild(asPart(sprite), static_cast<int>(index), static_cast<int>(index));
    showDisplayedThrough(sprite);
    _tileSprites[index] = sprite;
    tilesChanged();
    return sprite;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gidWithFlags) const {
    if (!sprite) return;
    const uint32_t gid = gidWithFlags & kTMXFlippedMask;
    TMXTilesetInfo* tileset = gid ? tilesetFor(gid) : nullptr;
    Texture2D* texture = tileset ? textureFor(tileset) : nullptr;
    const Rect rect = tileset ? tileset->getRectForGID(gid) : Rect();
    const bool drawable = texture && rect.size.width > 0 && long(gid - tileset->_firstGid) < tileset->getTileCount();
    if (drawable) {
        sprite->setTexture(texture);
        sprite->setTextureRect(rect);
    }
    const Size tileSize = drawable ? rect.size : _mapTileSize;
    if (!drawable) sprite->setContentSize(tileSize);
    // A diagonal flip swaps the sides; the flips below turn the picture about its centre.
    const bool diagonal = (gidWithFlags & kTMXTileDiagonalFlag) != 0;
    const bool h = (gidWithFlags & kTMXTileHorizontalFlag) != 0, v = (gidWithFlags & kTMXTileVerticalFlag) != 0;
    const Size shown = diagonal ? Size(tileSize.height, tileSize.width) : tileSize;
    const Vec2 offset = tileset ? Vec2(tileset->_tileOffset.x, -tileset->_tileOffset.y) : Vec2::ZERO;
    // Scripts read a tile sprite's position as its cell's corner; only a turned picture needs
    // its centre as the anchor.
    sprite->setAnchorPoint(diagonal ? Vec2(0.5f, 0.5f) : Vec2::ZERO);
    sprite->setPosition(getPositionAt(pos) + offset + (diagonal ? Vec2(shown.width / 2, shown.height / 2) : Vec2::ZERO));
    if (diagonal) {
        // The diagonal flip is a quarter turn of the picture mirrored; with the other flips it
        // is one of the two quarter turns, mirrored or not.
        sprite->setRotation(v ? -90.0f : 90.0f);
        sprite->setFlippedX(false);
        sprite->setFlippedY(h == v);
    } else {
        sprite->setRotation(0);
        sprite->setFlippedX(h);
        sprite->setFlippedY(v);
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const {
    const float tw = _mapTileSize.width, th = _mapTileSize.height;
    const float x = std::floor(pos.x), y = std::floor(pos.y);
    // Odd rows or columns, for NaN and sizes beyond a long too.
    const bool oddX = std::fmod(std::fabs(x), 2.0f) == 1.0f, oddY = std::fmod(std::fabs(y), 2.0f) == 1.0f;
    switch (_layerOrientation) {
    case TMXOrientationIso:
        return Vec2(tw / 2 * (_layerSize.width + x - y - 1), th / 2 * ((_layerSize.height * 2 - x - y) - 2));
    case TMXOrientationHex:
    case TMXOrientationStaggered: {
        // Alternate rows shift right by half a cell, or alternate columns down, and the cells
        // overlap along the staggered axis by what their slanted sides take (a staggered map's
        // diamonds by half a cell). The layout starts
        // at the origin: shifted columns end there, the others half a cell above; a lone row or
        // column has nothing to be shifted against and stands there too.
        const bool shifted = (_hexLayout.staggerRows ? oddY : oddX) != _hexLayout.staggerEven;
        if (_hexLayout.staggerRows) {
            const float rowStep = (th + hexSide()) / 2;
            const bool across = shifted && _layerSize.height >= 2;
            return Vec2(x * tw + (across ? tw / 2 : 0), (_layerSize.height - y - 1) * rowStep);
        }
        const float columnStep = (tw + hexSide()) / 2;
        const bool raised = !shifted && _layerSize.width >= 2;
        return Vec2(x * columnStep, (_layerSize.height - y - 1) * th + (raised ? th / 2 : 0));
    }
    default:
        return Vec2(x * tw, (_layerSize.height - y - 1) * th);
    }
}

float TMXLayer::hexSide() const {
    return _hexLayout.side(_layerOrientation, _mapTileSize);
}

void TMXLayer::releaseMap() {
    _tiles.clear();
    _tiles.shrink_to_fit();
    _mapReleased = true;
    tilesChanged();
}

void TMXLayer::setupTiles() {
    tilesChanged();
}

void TMXLayer::setTiles(const std::vector<uint32_t>& gids) {
    if (_mapReleased || gids.size() != _tiles.size()) {
        log("TMXLayer \"%s\": %zu tiles given for a layer of %zu", _layerName.c_str(), gids.size(), _tiles.size());
        return;
    }
    _tiles = gids;
    removeAllChildrenWithCleanup(true);
    tilesChanged();
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

// ---------------------------------------------------------------------------------------------
// Layer: tile quads

TMXTilesetInfo* TMXLayer::tilesetFor(uint32_t gid) const {
    // The layer's own tileset wins over a map tileset that starts at the same GID.
    TMXTilesetInfo* best = _tileSet && _tileSet->_firstGid <= gid ? _tileSet : nullptr;
    for (TMXTilesetInfo* tileset : _mapTilesets) {
        if (tileset->_firstGid <= gid && (!best || tileset->_firstGid > best->_firstGid)) best = tileset;
    }
    return best;
}

Texture2D* TMXLayer::textureFor(TMXTilesetInfo* tileset) const {
    auto known = _textureOf.find(tileset);
    if (known != _textureOf.end()) return known->second;
    Texture2D* texture = nullptr;
    const std::string& image = tileset->_sourceImage;
    TextureCache* cache = Stage::get()->getTextureCache();
    if (!image.empty() && cache && FileUtils::getInstance()->isFileExist(image)) texture = cache->addImage(image);
    if (texture) {
        // Tiles meet edge to edge: sampling across the edge would blend in the neighbour tile.
        texture->setAliasTexParameters();
        if (tileset->_imageSize.width <= 0 || tileset->_imageSize.height <= 0)
            tileset->_imageSize = Size(float(texture->getPixelsWide()), float(texture->getPixelsHigh()));
        _tilesetTextures.pushBack(texture);
    } else if (_reportedImages.insert(image).second) {
        log("TMXLayer \"%s\": cannot load the tileset image \"%s\"; its tiles are not drawn", _layerName.c_str(),
            image.c_str());
    }
    _textureOf[tileset] = texture;
    return texture;
}

const std::vector<TMXTileBatch>& TMXLayer::getTileBatches(const TMXCellRange& cells) {
    const Color3B& color = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    if (_tilesVersion != _laidOutVersion || color != _laidOutColor || opacity != _laidOutOpacity ||
        cells != _laidOutCells) {
        layoutTiles(&_batches, color, opacity, [this](long index) { return _tileSprites.count(index) != 0; }, cells);
        _laidOutVersion = _tilesVersion;
        _laidOutColor = color;
        _laidOutOpacity = opacity;
        _laidOutCells = cells;
    }
    return _batches;
}

TMXCellRange TMXLayer::allCells() const {
    TMXCellRange all;
    all.x1 = std::max(0L, tileCount(_layerSize.width));
    all.y1 = std::max(0L, tileCount(_layerSize.height));
    return all;
}

TMXCellRange TMXLayer::cellsInView(const Mat4& transform) const {
    const TMXCellRange all = allCells();
    if (all.cells() == 0) return all;
    Mat4 toLayer = Stage::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) * transform;
    if (!toLayer.inverse()) return all;

    // The view's corners on the layer's plane (z = 0 in layer space).
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (int corner = 0; corner < 4; ++corner) {
        const float cx = corner & 1 ? 1.f : -1.f, cy = corner & 2 ? 1.f : -1.f;
        const Vec4 nearH = toLayer * Vec4(cx, cy, -1.f, 1.f), farH = toLayer * Vec4(cx, cy, 1.f, 1.f);
        if (!(std::fabs(nearH.w) > 1e-12f) || !(std::fabs(farH.w) > 1e-12f)) return all;
        const Vec3 nearP(nearH.x / nearH.w, nearH.y / nearH.w, nearH.z / nearH.w);
        const Vec3 farP(farH.x / farH.w, farH.y / farH.w, farH.z / farH.w);
        const float dz = farP.z - nearP.z;
        float t = 0;
        if (std::fabs(dz) > 1e-6f * std::max(1.f, std::fabs(nearP.z) + std::fabs(farP.z))) {
            t = -nearP.z / dz;
        } else if (std::fabs(nearP.z) > 1e-3f) {
            return all;  // the plane is seen edge on
        }
        if (!(t >= 0)) return all;  // the plane meets this corner's line behind the near plane
        const float x = nearP.x + (farP.x - nearP.x) * t, y = nearP.y + (farP.y - nearP.y) * t;
        if (!std::isfinite(x) || !std::isfinite(y)) return all;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }

    // Tiles reach beyond their cells by their size and offset.
    float reach = std::max(_mapTileSize.width, _mapTileSize.height);
    auto widen = [&reach](TMXTilesetInfo* tileset) {
        if (!tileset) return;
        reach = std::max(reach, std::max(tileset->_tileSize.width, tileset->_tileSize.height) +
                                    std::max(std::fabs(tileset->_tileOffset.x), std::fabs(tileset->_tileOffset.y)));
    };
    widen(_tileSet);
    for (TMXTilesetInfo* tileset : _mapTilesets) widen(tileset);
    if (!std::isfinite(reach)) return all;
    minX -= reach, minY -= reach, maxX += reach, maxY += reach;

    const float tw = _mapTileSize.width, th = _mapTileSize.height;
    if (!(tw > 0) || !(th > 0)) return all;
    const double width = static_cast<double>(all.x1), height = static_cast<double>(all.y1);
    // Column and row ranges (rows count down from the top) by the orientation's placement,
    // a cell wider on each side for the staggered rows and columns.
    double x0, x1, y0, y1;
    switch (_layerOrientation) {
    case TMXOrientationIso: {
        // x - y runs with the horizontal position, x + y against the vertical one.
        const double d0 = 2.0 * minX / tw - width + 1, d1 = 2.0 * maxX / tw - width + 1;
        const double s0 = 2 * height - 2 - 2.0 * maxY / th, s1 = 2 * height - 2 - 2.0 * minY / th;
        x0 = (s0 + d0) / 2, x1 = (s1 + d1) / 2;
        y0 = (s0 - d1) / 2, y1 = (s1 - d0) / 2;
        break;
    }
    case TMXOrientationHex:
    case TMXOrientationStaggered:
        if (_hexLayout.staggerRows) {
            const double rowStep = (th + hexSide()) / 2.0;
            x0 = minX / tw, x1 = maxX / tw;
            y0 = height - 1 - maxY / rowStep, y1 = height - 1 - minY / rowStep;
        } else {
            const double columnStep = (tw + hexSide()) / 2.0;
            x0 = minX / columnStep, x1 = maxX / columnStep;
            y0 = height - 1 - maxY / th, y1 = height - 1 - minY / th;
        }
        break;
    default:
        x0 = minX / tw, x1 = maxX / tw;
        y0 = height - 1 - maxY / th, y1 = height - 1 - minY / th;
        break;
    }
    if (std::isnan(x0) || std::isnan(x1) || std::isnan(y0) || std::isnan(y1)) return all;
    auto clampTo = [](double value, double most) { return static_cast<long>(std::clamp(value, 0.0, most)); };
    TMXCellRange view;
    view.x0 = clampTo(std::floor(x0) - 1, width);
    view.x1 = clampTo(std::floor(x1) + 2, width);
    view.y0 = clampTo(std::floor(y0) - 1, height);
    view.y1 = clampTo(std::floor(y1) + 2, height);
    return view;
}

void TMXTileCommands::queue(Renderer* renderer, float globalOrder, GLProgramState* state,
                            const std::vector<TMXTileBatch>& batches, const Mat4& transform) {
    if (!renderer) return;
    while (_commands.size() < batches.size()) _commands.push_back(std::make_unique<QuadCommand>());
    for (size_t i = 0; i < batches.size(); ++i) {
        const TMXTileBatch& batch = batches[i];
        if (batch.quads.empty()) continue;
        QuadCommand& command = *_commands[i];
        if (command.init(globalOrder, batch.texture, state, batch.blend, batch.quads.data(),
                         static_cast<ssize_t>(batch.quads.size()), transform))
            renderer->addCommand(&command);
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer)
        _tileCommands.queue(renderer, _globalZOrder, _glProgramState, getTileBatches(cellsInView(transform)),
                            transform);
    // Sprites a script batched through the batch node's own calls.
    SpriteBatchNode::draw(renderer, transform, flags);
}

namespace {

uint8_t scaled(uint8_t value, float by) {
    return static_cast<uint8_t>(std::lround(value * by));
}

} // namespace

void TMXLayer::layoutTiles(std::vector<TMXTileBatch>* batches, const Color3B& color, uint8_t opacity,
                           const std::function<bool(long)>& skip, const TMXCellRange& range) const {
    batches->clear();
    const long width = tileCount(_layerSize.width), height = tileCount(_layerSize.height);
    if (_mapReleased || width <= 0 || height <= 0) return;
    const size_t cells = std::min(_tiles.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    const long x0 = std::max(0L, range.x0), x1 = std::min(width, range.x1);
    const long y0 = std::max(0L, range.y0), y1 = std::min(height, range.y1);
    long drawn = 0;
    bool capped = false;

    std::map<Texture2D*, size_t> batchOf;
    size_t strays = 0;
    for (long row = y0; row < y1 && !capped; ++row) {
    for (long column = x0; column < x1; ++column) {
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
        if (i >= cells) break;
        const uint32_t tile = _tiles[i];
        const uint32_t gid = tile & kTMXFlippedMask;
        if (gid == 0 || (skip && skip(static_cast<long>(i)))) continue;
        if (drawn == MAX_DRAWN_TILES) {
            capped = true;
            break;
        }
        TMXTilesetInfo* tileset = tilesetFor(gid);
        Texture2D* texture = tileset ? textureFor(tileset) : nullptr;
        if (!texture) {
            // A tile past every tileset, or of an image that failed (reported once already).
            if (!tileset) ++strays;
            continue;
        }
        if (gid - tileset->_firstGid >= static_cast<uint32_t>(std::max(0L, std::min<long>(tileset->getTileCount(), UINT32_MAX)))) {
            ++strays;
            continue;
        }
        const Rect rect = tileset->getRectForGID(gid);
        const float wide = static_cast<float>(texture->getPixelsWide()), high = static_cast<float>(texture->getPixelsHigh());
        if (rect.size.width <= 0 || rect.size.height <= 0 || wide <= 0 || high <= 0) continue;

        auto slot = batchOf.find(texture);
        if (slot == batchOf.end()) {
            TMXTileBatch batch;
            batch.texture = texture;
            batch.blend = tileset == _tileSet ? getBlendFunc()
                          : texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                             : BlendFunc::ALPHA_NON_PREMULTIPLIED;
            slot = batchOf.emplace(texture, batches->size()).first;
            batches->push_back(std::move(batch));
        }
        TMXTileBatch& batch = (*batches)[slot->second];

        // Colour as the blend function takes it: premultiplied when it takes the source as it is.
        const float alpha = opacity / 255.0f;
        const float rgb = batch.blend.src == 1 ? alpha : 1.0f;
        const Color4B tint(scaled(color.r, rgb), scaled(color.g, rgb), scaled(color.b, rgb), opacity);

        // Texture corners by which corner of the tile shows them: flips read the picture from
        // the other side, the diagonal flip (done first) swaps its axes.
        const bool diagonal = (tile & kTMXTileDiagonalFlag) != 0;
        const bool flipH = (tile & kTMXTileHorizontalFlag) != 0, flipV = (tile & kTMXTileVerticalFlag) != 0;
        auto texAt = [&](int right, int bottom) {
            if (flipH) right = 1 - right;
            if (flipV) bottom = 1 - bottom;
            if (diagonal) std::swap(right, bottom);
            return Tex2F{(rect.origin.x + right * rect.size.width) / wide, (rect.origin.y + bottom * rect.size.height) / high};
        };
        const long x = column, y = row;
        const Vec2 at = getPositionAt(Vec2(static_cast<float>(x), static_cast<float>(y))) +
                        Vec2(tileset->_tileOffset.x, -tileset->_tileOffset.y);
        const float w = diagonal ? rect.size.height : rect.size.width;
        const float h = diagonal ? rect.size.width : rect.size.height;

        V3F_C4B_T2F_Quad quad;
        quad.bl = {Vec3(at.x, at.y, 0), tint, texAt(0, 1)};
        quad.br = {Vec3(at.x + w, at.y, 0), tint, texAt(1, 1)};
        quad.tl = {Vec3(at.x, at.y + h, 0), tint, texAt(0, 0)};
        quad.tr = {Vec3(at.x + w, at.y + h, 0), tint, texAt(1, 0)};
        batch.quads.push_back(quad);
        ++drawn;
    }
    }
    if (capped && !_reportedCap) {
        log("TMXLayer \"%s\": more tiles in view than a layer draws (%ld); the rest are not drawn", _layerName.c_str(),
            MAX_DRAWN_TILES);
    }
    _reportedCap = _reportedCap || capped;
    // The tiles in view change as the view moves: a larger count than logged before is logged.
    if (strays > _reportedStrays) {
        log("TMXLayer \"%s\": %zu tiles have GIDs that no tileset image holds; they are not drawn", _layerName.c_str(),
            strays);
        _reportedStrays = strays;
    }
}

} // namespace tavik2d
