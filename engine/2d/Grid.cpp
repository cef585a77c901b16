// Vertex and tile grids.
#include "engine/2d/Grid.h"

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/Texture.h"

#include <cmath>
#include <new>

namespace tavik2d {

namespace {

// Far more cells than any effect uses; a script's wild size must not exhaust memory.
constexpr float kMaxCellsPerSide = 1024;

bool usableSize(const Size& size) {
    return size.width >= 1 && size.height >= 1 && size.width <= kMaxCellsPerSide &&
           size.height <= kMaxCellsPerSide;
}

// A grid position (column, row) as an index into a row-major table of columns x rows entries;
// -1 outside it. Fractions are cut, as the positions scripts pass are whole numbers.
long cellIndex(const Vec2& pos, long columns, long rows) {
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < static_cast<float>(columns) &&
          pos.y < static_cast<float>(rows)))
        return -1;
    return static_cast<long>(pos.x) * rows + static_cast<long>(pos.y);
}

template <class G>
G* createGrid(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    return createWith<G>([&](G* g) { return g->initWithSize(gridSize, texture, flipped, rect); });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GridBase

GridBase* GridBase::create(const Size& gridSize) {
    return createWith<GridBase>([&](GridBase* g) { return g->initWithSize(gridSize); });
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createWith<GridBase>(
        [&](GridBase* g) { return g->initWithSize(gridSize, texture, flipped); });
}

GridBase::~GridBase() {
    safeRelease(_texture);
}

bool GridBase::initWithSize(const Size& gridSize, const Rect& rect) {
    return initWithSize(gridSize, nullptr, false, rect);
}

bool GridBase::initWithSize(const Size& gridSize) {
    return initWithSize(gridSize, nullptr, false, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped) {
    return initWithSize(gridSize, texture, flipped, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    if (!usableSize(gridSize)) {
        log("GridBase: a grid needs between 1 and %g columns and rows", kMaxCellsPerSide);
        return false;
    }
    _active = false;
    _reuseGrid = 0;
    _gridSize = Size(std::floor(gridSize.width), std::floor(gridSize.height));
    _gridRect = rect;
    if (_gridRect.equals(Rect::ZERO)) {
        const Size& view = Director::getInstance()->getWinSize();
        _gridRect = Rect(0, 0, view.width, view.height);
    }
    setRetained(_texture, texture);
    _isTextureFlipped = flipped;
    _step = Vec2(_gridRect.size.width / _gridSize.width, _gridRect.size.height / _gridSize.height);
    calculateVertexPoints();
    return true;
}

void GridBase::setActive(bool active) {
    _active = active;
}

// ---------------------------------------------------------------------------------------------
// Grid3D

Grid3D* Grid3D::create(const Size& gridSize, const Rect& rect) {
    return createGrid<Grid3D>(gridSize, nullptr, false, rect);
}

Grid3D* Grid3D::create(const Size& gridSize) {
    return createGrid<Grid3D>(gridSize, nullptr, false, Rect::ZERO);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createGrid<Grid3D>(gridSize, texture, flipped, Rect::ZERO);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    return createGrid<Grid3D>(gridSize, texture, flipped, rect);
}

long Grid3D::indexOf(const Vec2& pos) const {
    if (_vertices.empty()) return -1;
    return cellIndex(pos, _columns + 1, _rows + 1);
}

Vec3 Grid3D::getVertex(const Vec2& pos) const {
    long i = indexOf(pos);
    return i < 0 ? Vec3() : _vertices[static_cast<size_t>(i)];
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const {
    long i = indexOf(pos);
    return i < 0 ? Vec3() : _originalVertices[static_cast<size_t>(i)];
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex) {
    long i = indexOf(pos);
    if (i >= 0) _vertices[static_cast<size_t>(i)] = vertex;
}

void Grid3D::calculateVertexPoints() {
    _vertices.clear();
    _originalVertices.clear();
    _columns = _rows = 0;
    if (!usableSize(_gridSize)) return;
    const long columns = static_cast<long>(_gridSize.width);
    const long rows = static_cast<long>(_gridSize.height);
    std::vector<Vec3> vertices;
    vertices.reserve(static_cast<size_t>((columns + 1) * (rows + 1)));
    for (long x = 0; x <= columns; ++x)
        for (long y = 0; y <= rows; ++y)
            vertices.emplace_back(_gridRect.origin.x + static_cast<float>(x) * _step.x,
                                  _gridRect.origin.y + static_cast<float>(y) * _step.y, 0.f);
    _originalVertices = vertices;
    _vertices = std::move(vertices);
    _columns = columns;
    _rows = rows;
}

void Grid3D::reuse() {
    if (_reuseGrid <= 0) return;
    _originalVertices = _vertices;
    --_reuseGrid;
}

// ---------------------------------------------------------------------------------------------
// TiledGrid3D

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, const Rect& rect) {
    return createGrid<TiledGrid3D>(gridSize, nullptr, false, rect);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize) {
    return createGrid<TiledGrid3D>(gridSize, nullptr, false, Rect::ZERO);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createGrid<TiledGrid3D>(gridSize, texture, flipped, Rect::ZERO);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    return createGrid<TiledGrid3D>(gridSize, texture, flipped, rect);
}

long TiledGrid3D::indexOf(const Vec2& pos) const {
    if (_tiles.empty()) return -1;
    return cellIndex(pos, _columns, _rows);
}

Quad3 TiledGrid3D::getTile(const Vec2& pos) const {
    long i = indexOf(pos);
    return i < 0 ? Quad3{} : _tiles[static_cast<size_t>(i)];
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const {
    long i = indexOf(pos);
    return i < 0 ? Quad3{} : _originalTiles[static_cast<size_t>(i)];
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords) {
    long i = indexOf(pos);
    if (i >= 0) _tiles[static_cast<size_t>(i)] = coords;
}

void TiledGrid3D::calculateVertexPoints() {
    _tiles.clear();
    _originalTiles.clear();
    _columns = _rows = 0;
    if (!usableSize(_gridSize)) return;
    const long columns = static_cast<long>(_gridSize.width);
    const long rows = static_cast<long>(_gridSize.height);
    std::vector<Quad3> tiles;
    tiles.reserve(static_cast<size_t>(columns * rows));
    for (long x = 0; x < columns; ++x) {
        for (long y = 0; y < rows; ++y) {
            float x1 = _gridRect.origin.x + static_cast<float>(x) * _step.x;
            float y1 = _gridRect.origin.y + static_cast<float>(y) * _step.y;
            float x2 = x1 + _step.x;
            float y2 = y1 + _step.y;
            tiles.push_back(Quad3{Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x1, y2, 0), Vec3(x2, y2, 0)});
        }
    }
    _originalTiles = tiles;
    _tiles = std::move(tiles);
    _columns = columns;
    _rows = rows;
}

void TiledGrid3D::reuse() {
    if (_reuseGrid <= 0) return;
    _originalTiles = _tiles;
    --_reuseGrid;
}

} // namespace tavik2d
