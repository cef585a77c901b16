// Vertex and tile grids, and drawing a target through them.
#include "engine/2d/Grid.h"

#include "engine/2d/RenderTexture.h"
#include "engine/base/Finite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>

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

GridBase::GridBase() = default;

GridBase::~GridBase() {
    safeRelease(_target);
    safeRelease(_texture);
    safeRelease(_depthState);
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
        const Size& view = Stage::get()->getWinSize();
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

Tex2F GridBase::texCoordOf(const Vec3& original) const {
    Tex2F t;
    t.u = _gridRect.size.width != 0 ? (original.x - _gridRect.origin.x) / _gridRect.size.width : 0.f;
    t.v = _gridRect.size.height != 0 ? (original.y - _gridRect.origin.y) / _gridRect.size.height : 0.f;
    // The frame buffer's rows run bottom up, as the grid's do; a flipped texture runs top down.
    if (_isTextureFlipped) t.v = 1.f - t.v;
    return t;
}

void GridBase::set2DProjection() {
    Mat4 projection;
    Mat4::createOrthographicOffCenter(_gridRect.getMinX(), _gridRect.getMaxX(), _gridRect.getMinY(),
                                      _gridRect.getMaxY(), -1024, 1024, &projection);
    Stage::get()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
}

void GridBase::beforeDraw() {
    beforeDraw(RenderTexture::getVisitTarget(), 0);
}

void GridBase::afterDraw(Node* target) {
    (void)target;
    // A capture begun in a render texture that has been drawn (or is gone) since has ended.
    Renderer* renderer = RenderTexture::getVisitTarget();
    if (_capturingIn && renderer != _capturingIn) _capturingIn = nullptr;
    afterDraw(renderer);
}

void GridBase::blit() {
    blit(RenderTexture::getVisitTarget(), 0);
}

void GridBase::beforeDraw(Renderer* renderer, float globalOrder) {
    if (!renderer || _capturingIn) return;
    if (!_target) {
        _target = RenderTarget::create();
        if (!_target) return;
        _target->retain();
    }
    // Without a target the subtree draws where it would without the grid (the renderer says so).
    renderer->pushCapture(globalOrder, _target, _gridRect);
    _capturingIn = renderer;
    _captureOrder = globalOrder;
}

void GridBase::afterDraw(Renderer* renderer) {
    if (!_capturingIn || renderer != _capturingIn) return;
    _capturingIn = nullptr;
    renderer->popScope();
    beforeBlit();
    blit(renderer, _captureOrder);
    afterBlit();
}

namespace {

// Whether the mesh leaves its plane: only then can one part of it lie in front of another.
bool leavesPlane(const std::vector<V3F_C4B_T2F>& vertices) {
    for (const V3F_C4B_T2F& v : vertices)
        if (v.vertices.z != vertices.front().vertices.z) return true;
    return false;
}

} // namespace

void GridBase::blit(Renderer* renderer, float globalOrder) {
    if (!renderer || !_target) return;
    std::vector<V3F_C4B_T2F> vertices;
    std::vector<uint32_t> indices;
    fillMesh(vertices, indices);
    if (vertices.empty() || indices.empty()) return;
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_CAPTURED);
    if (!state) return;
    _meshVertices.set(vertices);
    _meshIndices.set(indices);
    // The vertices are in world space: the projection in force (the visiting camera's) takes
    // them to the screen. What the target holds is premultiplied by its alpha. The texture
    // coordinates run over the grid rectangle, which the capture's picture spans with the
    // pixels around it that it touches.
    auto queue = [&](MeshCommand& command, GLProgramState* program, const MeshCommand::State& drawState) {
        command.init(globalOrder, program, drawState, &_meshVertices, sizeof(V3F_C4B_T2F),
                     {{VERTEX_ATTRIB_POSITION, 3, 0},
                      {VERTEX_ATTRIB_COLOR, 4, 12, true},
                      {VERTEX_ATTRIB_TEX_COORD, 2, 16}},
                     MeshCommand::Primitive::TRIANGLES, &_meshIndices, MeshCommand::IndexType::U32);
        command.setTexture(0, _target);
        command.setCapturedArea("u_capturedArea", _gridRect);
        renderer->addCommand(&command);
    };
    MeshCommand::State drawState;
    drawState.blend = BlendFunc::ALPHA_PREMULTIPLIED;
    // A mesh out of its plane (a page turning, a flip, waves in depth, tiles lifted) draws with
    // the depth buffer of the target, so its nearer parts hide the farther ones whatever order
    // its triangles come in. A flat mesh draws in its triangles' order, as 2D nodes draw (its
    // tiles may overlap in the plane, where the later one shows), unless the grid asks for depth.
    if (!leavesPlane(vertices) && !blitsWithDepth()) {
        drawState.depthTest = drawState.depthWrite = false;
        queue(_picturePass, state, drawState);
        return;
    }
    if (!_depthState) {
        // Texels the capture left clear do not hide what lies behind them.
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_CAPTURED);
        if (program && (_depthState = GLProgramState::create(program)) != nullptr) {
            _depthState->retain();
            _depthState->setUniformFloat("u_alphaValue", 0.f);
        }
    }
    if (!_depthState) return;
    // First the depth under the mesh goes to the far plane: whatever was drawn there before
    // (another grid's mesh, 3D nodes) lies under this node, as in 2D, and must not hide it.
    MeshCommand::State far = drawState;
    far.depthFunc = 0x0207;  // ALWAYS
    far.depthNear = far.depthFar = 1;
    far.colorWrite = false;
    queue(_depthPass, state, far);
    // Then the picture, each pixel from the nearest part of the mesh over it.
    queue(_picturePass, _depthState, drawState);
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

namespace {

// An effect's vertex that is not finite (an amplitude or a centre of NaN or an infinity, an
// overflow) would take the grid's content out of the picture for good: the vertex keeps its last
// finite place.
FiniteGuard vertexGuard("Grid: a vertex");

} // namespace

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex) {
    long i = indexOf(pos);
    if (i >= 0 && vertexGuard.takes(vertex)) _vertices[static_cast<size_t>(i)] = vertex;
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

void Grid3D::fillMesh(std::vector<V3F_C4B_T2F>& vertices, std::vector<uint32_t>& indices) const {
    const long columns = _columns, rows = _rows;
    if (columns <= 0 || rows <= 0 || _vertices.size() != size_t((columns + 1) * (rows + 1))) return;
    vertices.resize(_vertices.size());
    for (size_t i = 0; i < _vertices.size(); ++i) {
        vertices[i].vertices = _vertices[i];
        vertices[i].colors = Color4B(_blitOpacity, _blitOpacity, _blitOpacity, _blitOpacity);
        vertices[i].texCoords = texCoordOf(_originalVertices[i]);
    }
    // Vertex (x, y) is at x * (rows + 1) + y.
    indices.reserve(size_t(columns * rows * 6));
    for (long x = 0; x < columns; ++x) {
        for (long y = 0; y < rows; ++y) {
            const uint32_t bl = uint32_t(x * (rows + 1) + y), tl = bl + 1;
            const uint32_t br = uint32_t((x + 1) * (rows + 1) + y), tr = br + 1;
            indices.insert(indices.end(), {bl, br, tl, tl, br, tr});
        }
    }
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
    if (i >= 0 && vertexGuard.takes(coords.bl, coords.br, coords.tl, coords.tr)) _tiles[static_cast<size_t>(i)] = coords;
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
            // A tile's far edges are its neighbours' near ones, worked out alike, so that whole
            // tiles meet without a crack.
            const float x1 = _gridRect.origin.x + static_cast<float>(x) * _step.x;
            const float y1 = _gridRect.origin.y + static_cast<float>(y) * _step.y;
            const float x2 = _gridRect.origin.x + static_cast<float>(x + 1) * _step.x;
            const float y2 = _gridRect.origin.y + static_cast<float>(y + 1) * _step.y;
            tiles.push_back(Quad3{Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x1, y2, 0), Vec3(x2, y2, 0)});
        }
    }
    _originalTiles = tiles;
    _tiles = std::move(tiles);
    _columns = columns;
    _rows = rows;
}

void TiledGrid3D::fillMesh(std::vector<V3F_C4B_T2F>& vertices, std::vector<uint32_t>& indices) const {
    if (_tiles.empty() || _tiles.size() != _originalTiles.size()) return;
    vertices.reserve(_tiles.size() * 4);
    indices.reserve(_tiles.size() * 6);
    for (size_t i = 0; i < _tiles.size(); ++i) {
        const Quad3& tile = _tiles[i];
        const Quad3& original = _originalTiles[i];
        const uint32_t first = uint32_t(vertices.size());
        for (auto corner : {std::make_pair(tile.bl, original.bl), std::make_pair(tile.br, original.br),
                            std::make_pair(tile.tl, original.tl), std::make_pair(tile.tr, original.tr)}) {
            V3F_C4B_T2F v;
            v.vertices = corner.first;
            v.colors = Color4B(_blitOpacity, _blitOpacity, _blitOpacity, _blitOpacity);
            v.texCoords = texCoordOf(corner.second);
            vertices.push_back(v);
        }
        indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
    }
}

void TiledGrid3D::reuse() {
    if (_reuseGrid <= 0) return;
    _originalTiles = _tiles;
    --_reuseGrid;
}

} // namespace tavik2d
