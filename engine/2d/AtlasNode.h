// Nodes drawn from a texture atlas, and the character-map definitions atlas labels read.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/VertexRecords.h"

#include <string>
#include <vector>

namespace tavik2d {

class Texture2D;
class TextureAtlas;

// Draws up to quadsToDraw tiles of a fixed size cut from one texture, row by row.
class AtlasNode : public Node {
public:
    TV_CREATE_FUNC(AtlasNode)
    // Null (logged) when the file has no texture or a tile size is not positive.
    static AtlasNode* create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender);
    ~AtlasNode() override;

    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Lays the tiles out; subclasses fill them from their content.
    virtual void updateAtlasValues() {}

    virtual Texture2D* getTexture() const;
    virtual void setTexture(Texture2D* texture);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retained; may be null.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    virtual void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    virtual const BlendFunc& getBlendFunc() const { return _blendFunc; }

    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }

    // The first quadsToDraw tiles in one batch, tinted by the node's colour and opacity.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void calculateMaxItems();
    // Fills a tile's quad: the texture's cell (counted row by row) at (x, y) in node space. False,
    // the quad untouched, when the texture has no such cell.
    bool setTileQuad(V3F_C4B_T2F_Quad* quad, int cell, float x, float y) const;

    // The tiles in node space with their texture coordinates (colours are set when drawn); the
    // first quadsToDraw of them are drawn.
    std::vector<V3F_C4B_T2F_Quad> _quads;
    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    TextureAtlas* _textureAtlas = nullptr;  // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    std::vector<V3F_C4B_T2F_Quad> _drawQuads;
    QuadCommand _quadCommand;
};

// A character map described by a property list of version 1: its image ("textureFilename",
// relative to the file), item size (in pixels; here in points) and first character.
struct CharMapDefinition {
    std::string textureFile;  // full path
    int itemWidth = 0;
    int itemHeight = 0;
    int firstChar = 0;
};
// False (logged) when the file is missing or no definition of version 1.
bool readCharMapDefinition(const std::string& file, CharMapDefinition* out);

} // namespace tavik2d

// Declared after AtlasNode, which it derives from.
#include "engine/2d/TileMapAtlas.h"
