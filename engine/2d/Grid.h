// Vertex and tile grids that grid actions deform, and the drawing of a target through them.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/VertexRecords.h"

#include <cstdint>
#include <vector>

namespace tavik2d {

class GLProgramState;
class Node;
class RenderTarget;
class Renderer;
class Texture2D;

// The four corners of one tile of a tiled grid.
struct Quad3 {
    Vec3 bl, br, tl, tr;
};

// A grid of gridSize.width x gridSize.height cells laid over a rectangle (by default the view).
// A grid is active while an effect shows through it; its reuse count lets the next grid action
// start from the deformed positions instead of the original ones.
class GridBase : public Ref {
public:
    TV_CREATE_PLAIN(GridBase)
    // Null when the size has no cell.
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);
    GridBase();
    ~GridBase() override;

    // A size with fewer than one column or row is refused. Without a rectangle the grid covers
    // the view.
    bool initWithSize(const Size& gridSize, const Rect& rect);
    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    bool isActive() const { return _active; }
    void setActive(bool active);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    // Stores the size; the vertices follow at the next calculateVertexPoints.
    void setGridSize(const Size& gridSize) { _gridSize = gridSize; }
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    void setTextureFlipped(bool flipped) { _isTextureFlipped = flipped; }
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect) { _gridRect = rect; }
    Texture2D* getTexture() const { return _texture; }
    // The columns and rows the positions were last laid out for (0 before).
    long getColumns() const { return _columns; }
    long getRows() const { return _rows; }

    // The drawing steps a node grid queues around its children (with the renderer and the node's
    // global order): beforeDraw opens a capture of the grid rectangle into the grid's target;
    // afterDraw closes it and queues the blit, the captured picture drawn over the grid's current
    // vertices (world space). A mesh out of its plane draws with the target's depth buffer, its
    // nearer parts over the farther ones. Called by a script, the steps queue into the render
    // texture being drawn into (between its begin and end), and do nothing outside one.
    virtual void beforeDraw();
    virtual void afterDraw(Node* target);
    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit();
    void beforeDraw(Renderer* renderer, float globalOrder);
    void afterDraw(Renderer* renderer);
    void blit(Renderer* renderer, float globalOrder);
    // The projection that maps the grid rectangle onto the whole frame buffer.
    virtual void set2DProjection();
    // How opaque the blitted picture is (255, fully, to begin with).
    void setBlitOpacity(uint8_t opacity) { _blitOpacity = opacity; }
    uint8_t getBlitOpacity() const { return _blitOpacity; }
    // Lays the original positions out again from the size, rectangle and step.
    virtual void calculateVertexPoints() {}
    // Makes the current positions the original ones and counts one reuse down.
    virtual void reuse() {}

protected:
    // The mesh to blit: vertices (world positions, texture coordinates of the undeformed places)
    // and triangles as index triples.
    virtual void fillMesh(std::vector<V3F_C4B_T2F>& vertices, std::vector<uint32_t>& indices) const {
        (void)vertices;
        (void)indices;
    }
    // The texture coordinates of a point of the grid rectangle.
    Tex2F texCoordOf(const Vec3& original) const;
    // Whether the blit draws with the depth buffer even when the mesh lies flat.
    virtual bool blitsWithDepth() const { return false; }

    RenderTarget* _target = nullptr;        // retained; what the children are captured into
    GLProgramState* _depthState = nullptr;  // retained; the program of a mesh drawn with depth
    Renderer* _capturingIn = nullptr;       // between beforeDraw and afterDraw: the renderer
    float _captureOrder = 0;
    MeshBuffer _meshVertices;
    MeshBuffer _meshIndices;
    MeshCommand _depthPass;  // a mesh out of its plane: the depth under it sent to the far plane
    MeshCommand _picturePass;
    uint8_t _blitOpacity = 255;

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Vec2 _step;
    bool _isTextureFlipped = false;
    Rect _gridRect;
    Texture2D* _texture = nullptr;  // retained
    long _columns = 0;
    long _rows = 0;
};

// A grid of (columns + 1) x (rows + 1) vertices that move independently.
class Grid3D : public GridBase {
public:
    TV_CREATE_PLAIN(Grid3D)
    static Grid3D* create(const Size& gridSize, const Rect& rect);
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    // The vertex at a grid position (column, row); a zero vector outside the grid.
    Vec3 getVertex(const Vec2& pos) const;
    Vec3 getOriginalVertex(const Vec2& pos) const;
    // Ignored outside the grid.
    void setVertex(const Vec2& pos, const Vec3& vertex);

    // Whether the blit draws with the depth buffer when the mesh lies flat: its picture then
    // writes depth, so what lies behind it and draws later stays hidden (a mesh out of its
    // plane always draws with depth).
    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool value) { _needDepthTestForBlit = value; }

    void calculateVertexPoints() override;
    void reuse() override;

protected:
    void fillMesh(std::vector<V3F_C4B_T2F>& vertices, std::vector<uint32_t>& indices) const override;
    bool blitsWithDepth() const override { return _needDepthTestForBlit; }

private:
    // -1 outside the grid.
    long indexOf(const Vec2& pos) const;

    std::vector<Vec3> _vertices;
    std::vector<Vec3> _originalVertices;
    bool _needDepthTestForBlit = false;
};

// A grid of columns x rows tiles whose four corners move independently of their neighbours.
class TiledGrid3D : public GridBase {
public:
    TV_CREATE_PLAIN(TiledGrid3D)
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    // The tile at a grid position (column, row); a zero quad outside the grid.
    Quad3 getTile(const Vec2& pos) const;
    Quad3 getOriginalTile(const Vec2& pos) const;
    // Ignored outside the grid.
    void setTile(const Vec2& pos, const Quad3& coords);

    void calculateVertexPoints() override;
    void reuse() override;

protected:
    void fillMesh(std::vector<V3F_C4B_T2F>& vertices, std::vector<uint32_t>& indices) const override;

private:
    long indexOf(const Vec2& pos) const;

    std::vector<Quad3> _tiles;
    std::vector<Quad3> _originalTiles;
};

} // namespace tavik2d
