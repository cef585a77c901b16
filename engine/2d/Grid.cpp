// Vertex and tile grids, and drawing a target through them.
#include <GL/glew.h>

#include "engine/2d/Grid.h"

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GridFrameBuffer.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture.h"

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
    Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
}

void GridBase::beforeDraw() {
    if (_capturing || !hasGLContext()) return;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    const Size& win = director->getWinSize();
    if (!renderer || win.width <= 0 || win.height <= 0) return;
    // As many pixels per point as the window has, so the picture keeps its sharpness.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float scaleX = float(viewport[2]) / win.width, scaleY = float(viewport[3]) / win.height;
    const float w = std::ceil(_gridRect.size.width * scaleX), h = std::ceil(_gridRect.size.height * scaleY);
    if (!(w >= 1 && h >= 1 && w < 65536 && h < 65536)) {
        static bool told = false;
        if (!told) log("Grid: the grid rectangle covers no pixel; the target is drawn without its effect");
        told = true;
        return;
    }
    if (!_frameBuffer) _frameBuffer.reset(new (std::nothrow) GridFrameBuffer());
    // Without a frame buffer the target draws where it would without the grid.
    if (!_frameBuffer || !_frameBuffer->prepare(int(w), int(h))) return;
    renderer->pushFrameBuffer(_frameBuffer->getFrameBuffer(), 0, 0, _frameBuffer->getWidth(),
                              _frameBuffer->getHeight());
    // A clipping rectangle's box means the window's pixels: off while the target is captured.
    _scissorWasOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glDepthMask(GL_TRUE);
    GL::invalidateStateCache();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    set2DProjection();
    _capturing = true;
}

void GridBase::afterDraw(Node* target) {
    (void)target;
    if (!_capturing) return;
    _capturing = false;
    Director* director = Director::getInstance();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    if (!hasGLContext()) return;
    if (Renderer* renderer = director->getRenderer()) renderer->popFrameBuffer();
    if (_scissorWasOn) glEnable(GL_SCISSOR_TEST);
    beforeBlit();
    blit();
    afterBlit();
}

void GridBase::blit() {
    if (!_frameBuffer || !_frameBuffer->getTexture() || !hasGLContext()) return;
    std::vector<V3F_C4B_T2F> vertices;
    std::vector<uint32_t> indices;
    fillMesh(vertices, indices);
    if (vertices.empty() || indices.empty()) return;
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (!state || !state->getGLProgram() || !state->getGLProgram()->isLinked()) return;
    // The vertices are in world space: the visiting camera's projection takes them to the screen.
    state->applyGLProgram(Mat4::IDENTITY);
    state->applyUniforms();
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::bindTexture2D(_frameBuffer->getTexture(), true);
    // What the frame buffer holds is premultiplied by its alpha.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(vertices.data());
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, base);
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 12);
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, base + 16);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_NONE);
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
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
