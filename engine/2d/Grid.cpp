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
    // A scissor box in force means pixels of the target around the grid: off while the target is
    // captured (clips inside set boxes of the frame buffer's pixels).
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

namespace {

// Draws the mesh's triangles with the vertex layout the built-in programs take.
void drawMesh(const std::vector<V3F_C4B_T2F>& vertices, const std::vector<uint32_t>& indices) {
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(vertices.data());
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, base);
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 12);
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, base + 16);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
}

// Whether the mesh leaves its plane: only then can one part of it lie in front of another.
bool leavesPlane(const std::vector<V3F_C4B_T2F>& vertices) {
    for (const V3F_C4B_T2F& v : vertices)
        if (v.vertices.z != vertices.front().vertices.z) return true;
    return false;
}

bool usable(GLProgramState* state) {
    return state && state->getGLProgram() && state->getGLProgram()->isLinked();
}

} // namespace

void GridBase::blit() {
    if (!_frameBuffer || !_frameBuffer->getTexture() || !hasGLContext()) return;
    std::vector<V3F_C4B_T2F> vertices;
    std::vector<uint32_t> indices;
    fillMesh(vertices, indices);
    if (vertices.empty() || indices.empty()) return;
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (!usable(state)) return;
    // A mesh out of its plane (a page turning, a flip, waves in depth, tiles lifted) draws with
    // the depth buffer of the target, so its nearer parts hide the farther ones whatever order
    // its triangles come in. A flat mesh draws in its triangles' order, as 2D nodes draw (its
    // tiles may overlap in the plane, where the later one shows).
    const bool depth = leavesPlane(vertices);
    if (depth && !_depthState) {
        // Texels the capture left clear do not hide what lies behind them.
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (program && (_depthState = GLProgramState::create(program)) != nullptr) {
            _depthState->retain();
            _depthState->setUniformFloat("u_alphaValue", 0.f);
        }
    }
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::bindTexture2D(_frameBuffer->getTexture(), true);
    // What the frame buffer holds is premultiplied by its alpha.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The vertices are in world space: the visiting camera's projection takes them to the screen.
    if (depth && usable(_depthState)) {
        GLboolean wasTesting = glIsEnabled(GL_DEPTH_TEST), wasWriting = GL_TRUE, colours[4];
        GLint function = GL_LESS;
        GLfloat range[2] = {0, 1};
        glGetBooleanv(GL_DEPTH_WRITEMASK, &wasWriting);
        glGetBooleanv(GL_COLOR_WRITEMASK, colours);
        glGetIntegerv(GL_DEPTH_FUNC, &function);
        glGetFloatv(GL_DEPTH_RANGE, range);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        // First the depth under the mesh goes to the far plane: whatever was drawn there before
        // (another grid's mesh, 3D nodes) lies under this node, as in 2D, and must not hide it.
        state->applyGLProgram(Mat4::IDENTITY);
        state->applyUniforms();
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthFunc(GL_ALWAYS);
        glDepthRange(1, 1);
        drawMesh(vertices, indices);
        // Then the picture, each pixel from the nearest part of the mesh over it.
        glColorMask(colours[0], colours[1], colours[2], colours[3]);
        glDepthRange(range[0], range[1]);
        glDepthFunc(GL_LESS);
        _depthState->applyGLProgram(Mat4::IDENTITY);
        _depthState->applyUniforms();
        drawMesh(vertices, indices);
        glDepthFunc(GLenum(function));
        glDepthMask(wasWriting);
        if (!wasTesting) glDisable(GL_DEPTH_TEST);
        GL::invalidateStateCache();
    } else {
        state->applyGLProgram(Mat4::IDENTITY);
        state->applyUniforms();
        drawMesh(vertices, indices);
    }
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
