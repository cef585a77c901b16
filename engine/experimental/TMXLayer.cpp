// Experimental tile map layers: the core layer that keeps their tiles, and the tile sprites they
// show instead of tile quads.
#include "engine/experimental/TMXLayer.h"

#include <set>

namespace tavik2d {
namespace experimental {

// Keeps a tile layer's GIDs in a core layer, the grid, and draws them through batches laid out for
// the cells in view. Most calls go straight to the grid; what is added here is the bookkeeping of
// tile sprites, children whose tag is their tile index and whose quads are left out of the
// batches. Two version counters, the grid's for tiles and this layer's for sprites, tell
// getTileBatches when its stored batches are stale, so a change to the sprites must raise
// _spritesVersion.
TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createWith<TMXLayer>(
        [&](TMXLayer* l) { return l->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

// The tile store exists from construction on, so no operation meets a layer without one.
TMXLayer::TMXLayer() : _grid(new tavik2d::TMXLayer()) {}

TMXLayer::~TMXLayer() {
    safeRelease(_grid);
}

bool TMXLayer::init() {
    if (!Node::init() || !_grid->init()) return false;
    // Tiles draw with the program the core layer draws them with.
    setGLProgramState(_grid->getGLProgramState());
    return true;
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // The grid lies outside the node tree but has this layer's size and tiles.
    if (renderer)
        _tileCommands.queue(renderer, _globalZOrder, _glProgramState, getTileBatches(_grid->cellsInView(transform)),
                            transform);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!Node::init() || !_grid->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) return false;
    setGLProgramState(_grid->getGLProgramState());
    // Sprites from an earlier map would otherwise stay and hide the quads of the new tiles that
    // share their indices.
    removeAllChildrenWithCleanup(true);
    // The grid is outside the node tree, so what it read from the map must be copied to the node
    // that is drawn.
    setOpacity(_grid->getOpacity());
    setPosition(_grid->getPosition());
    setContentSize(_grid->getContentSize());
    return true;
}

int TMXLayer::tileIndex(const Vec2& pos) const {
    const Size& size = _grid->getLayerSize();
    // Written as a negated test so that a NaN coordinate also gives -1. In a layer 10 tiles wide,
    // (3, 2) gives 3 + 2 * 10 = 23.
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < size.width && pos.y < size.height)) return -1;
    return static_cast<int>(pos.x) + static_cast<int>(pos.y) * static_cast<int>(size.width);
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags) const {
    return _grid->getTileGIDAt(pos, flags);
}

void TMXLayer::setTileGID(int gid, const Vec2& pos) {
    setTileGID(gid, pos, 0);
}

void TMXLayer::setTileGID(int gid, const Vec2& pos, int flags) {
    TMXTileFlags oldFlags;
    const uint32_t oldGid = _grid->getTileGIDAt(pos, &oldFlags);
    _grid->setTileGID(static_cast<uint32_t>(gid), pos, static_cast<TMXTileFlags>(static_cast<uint32_t>(flags)));
    TMXTileFlags newFlags;
    // Read back rather than taken from the arguments: the sprite goes only if the grid's stored
    // tile really changed.
    const uint32_t newGid = _grid->getTileGIDAt(pos, &newFlags);
    // A sprite handed out for the old tile no longer shows it.
    if (newGid != oldGid || newFlags != oldFlags) {
        if (Node* sprite = getChildByTag(tileIndex(pos))) removeChild(sprite, true);
    }
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    // Counted before the base call, while the child still names this layer as its parent; the
    // tile's quad then returns at the next layout.
    if (child && child->getParent() == this) ++_spritesVersion;
    Node::removeChild(child, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup) {
    ++_spritesVersion;
    Node::removeAllChildrenWithCleanup(cleanup);
}

const std::vector<TMXTileBatch>& TMXLayer::getTileBatches(const TMXCellRange& cells) {
    const Color3B& color = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    // _spritesVersion starts at 1 and _laidOut at 0, so the first call lays the tiles out. Later
    // calls reuse the batches until a version, the displayed colour or opacity, or the range of
    // cells differs.
    if (_laidOut[0] != _grid->getTilesVersion() || _laidOut[1] != _spritesVersion || color != _laidOutColor ||
        opacity != _laidOutOpacity || cells != _laidOutCells) {
        std::set<long> shownBySprites;
        for (Node* child : getChildren())
            if (dynamic_cast<Sprite*>(child)) shownBySprites.insert(child->getTag());
        // The callback tells the grid which tile indices to skip; without it a tile taken as a
        // sprite would be drawn twice.
        _grid->layoutTiles(&_batches, color, opacity, [&](long index) { return shownBySprites.count(index) != 0; },
                           cells);
        _laidOut[0] = _grid->getTilesVersion();
        _laidOut[1] = _spritesVersion;
        _laidOutColor = color;
        _laidOutOpacity = opacity;
        _laidOutCells = cells;
    }
    return _batches;
}

void TMXLayer::removeTileAt(const Vec2& pos) {
    setTileGID(0, pos);
}

void TMXLayer::forEachPicturePart(const std::function<void(Node*)>& each) const {
    for (Node* child : _children) each(child);
}

Sprite* TMXLayer::getTileAt(const Vec2& pos) {
    TMXTileFlags flags;
    const uint32_t gid = _grid->getTileGIDAt(pos, &flags);
    if (gid == 0) return nullptr;
    const int tag = tileIndex(pos);
    // A second request for the same tile gives the sprite already handed out.
    if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(tag))) return sprite;
    Sprite* sprite = Sprite::create();
    if (!sprite) return nullptr;
    // The grid returned the GID and its flip bits apart; they are joined again so that the sprite
    // is flipped like its tile.
    setupTileSprite(sprite, pos, static_cast<int>(gid | flags));
    // The index serves as z-order and as tag: sprites stack in tile order, and setTileGID and
    // getTileAt find them again.
    addChild(asPart(sprite), tag, tag);
    showDisplayedThrough(sprite);
    // Makes the next getTileBatches drop this tile's quad.
    ++_spritesVersion;
    return sprite;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, int gid) {
    if (!sprite) return;
    _grid->setupTileSprite(sprite, pos, static_cast<uint32_t>(gid));
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const { return _grid->getPositionAt(pos); }
void TMXLayer::setupTiles() { _grid->setupTiles(); }
Value TMXLayer::getProperty(const std::string& name) const { return _grid->getProperty(name); }
const ValueMap& TMXLayer::getProperties() const { return _grid->getProperties(); }
void TMXLayer::setProperties(const ValueMap& properties) { _grid->setProperties(properties); }
const std::string& TMXLayer::getLayerName() const { return _grid->getLayerName(); }
void TMXLayer::setLayerName(const std::string& name) { _grid->setLayerName(name); }
const Size& TMXLayer::getLayerSize() const { return _grid->getLayerSize(); }
void TMXLayer::setLayerSize(const Size& size) { _grid->setLayerSize(size); }
const Size& TMXLayer::getMapTileSize() const { return _grid->getMapTileSize(); }
void TMXLayer::setMapTileSize(const Size& size) { _grid->setMapTileSize(size); }
int TMXLayer::getLayerOrientation() const { return _grid->getLayerOrientation(); }
void TMXLayer::setLayerOrientation(int orientation) { _grid->setLayerOrientation(orientation); }
TMXTilesetInfo* TMXLayer::getTileSet() const { return _grid->getTileSet(); }
void TMXLayer::setTileSet(TMXTilesetInfo* info) { _grid->setTileSet(info); }

} // namespace experimental
} // namespace tavik2d
