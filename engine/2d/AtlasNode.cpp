// Atlas nodes and the character-map definitions atlas labels read.
#include "engine/2d/AtlasNode.h"

#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// AtlasNode

AtlasNode* AtlasNode::create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender) {
    return createWith<AtlasNode>(
        [&](AtlasNode* node) { return node->initWithTileFile(filename, tileWidth, tileHeight, itemsToRender); });
}

AtlasNode::~AtlasNode() {
    safeRelease(_textureAtlas);
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    if (tile.empty()) {
        log("AtlasNode: no tile file named");
        return false;
    }
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(tile);
    // A texture that could not be loaded makes the init fail here, although initWithTexture itself
    // accepts a null texture.
    return texture && initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    // Checked before any state is set, since the tile sizes are divisors in calculateMaxItems.
    if (tileWidth <= 0 || tileHeight <= 0) {
        log("AtlasNode: the tile size %d x %d is not positive", tileWidth, tileHeight);
        return false;
    }
    if (!Node::init()) return false;
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _blendFunc = (!texture || texture->hasPremultipliedAlpha()) ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    auto* atlas = new TextureAtlas();
    // A negative number of items asks for an atlas with room for none.
    atlas->initWithTexture(texture, itemsToRender > 0 ? itemsToRender : 0);
    setRetained(_textureAtlas, atlas);
    // Drops the reference from new; the one taken by setRetained remains and is released in the
    // destructor.
    atlas->release();
    // Needs both the tile size and the atlas in place, because getTexture reads the texture from
    // the atlas.
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0) {
        // Zero counts make setTileQuad refuse every cell, which also keeps it from dividing by
        // zero.
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    const Size size = texture->getContentSize();
    // The cast drops a partial cell at the edge: a height of 100 with tiles of 32 gives 3.125 and
    // so 3 cells.
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) {
        auto* atlas = new TextureAtlas();
        atlas->initWithTexture(texture, 0);
        setRetained(_textureAtlas, atlas);
        atlas->release();
    } else {
        _textureAtlas->setTexture(texture);
    }
    // The cells are counted again before updateAtlasValues runs, so it finds the counts of the new
    // texture.
    calculateMaxItems();
    updateAtlasValues();
}

// Fills positions and texture coordinates but no colors, which draw sets. Cells count along the
// rows from the top left: with 32 x 32 tiles on a 128 x 64 pixel texture at scale 1 there are 4
// per row, so cell 5 is column 1 of row 1, with left 0.25, top 0.5, right 0.5 and bottom 1. On
// false the quad is left untouched.
bool AtlasNode::setTileQuad(V3F_C4B_T2F_Quad* quad, int cell, float x, float y) const {
    Texture2D* texture = getTexture();
    // The product is taken in 64 bits so that large counts cannot overflow an int. With no cells
    // per row it is 0 and the call returns before the divisions below.
    if (!texture || cell < 0 || cell >= int64_t{_itemsPerRow} * _itemsPerColumn || texture->getPixelsWide() <= 0 ||
        texture->getPixelsHigh() <= 0)
        return false;
    // Tile sizes are in points and the texture's in pixels: at scale 2 a tile of 16 points covers
    // 32 pixels, a quarter of a texture 128 pixels wide.
    const float scale = texture->getContentScale();
    const float itemW = static_cast<float>(_itemWidth) * scale / static_cast<float>(texture->getPixelsWide());
    const float itemH = static_cast<float>(_itemHeight) * scale / static_cast<float>(texture->getPixelsHigh());
    const float left = static_cast<float>(cell % _itemsPerRow) * itemW;
    const float top = static_cast<float>(cell / _itemsPerRow) * itemH;
    // Positions stay in points and grow upwards while texture rows grow downwards, so the upper
    // corners take the top coordinate.
    const float right = x + static_cast<float>(_itemWidth), upper = y + static_cast<float>(_itemHeight);
    quad->tl.vertices = Vec3(x, upper, 0);
    quad->bl.vertices = Vec3(x, y, 0);
    quad->tr.vertices = Vec3(right, upper, 0);
    quad->br.vertices = Vec3(right, y, 0);
    quad->tl.texCoords = {left, top};
    quad->bl.texCoords = {left, top + itemH};
    quad->tr.texCoords = {left + itemW, top};
    quad->br.texCoords = {left + itemW, top + itemH};
    return true;
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // Negative counts become 0 before the cast, which would turn -1 into a huge number. Asking for
    // 10 quads when 6 exist draws 6.
    const size_t count = std::min(_quads.size(), static_cast<size_t>(std::max<ssize_t>(0, _quadsToDraw)));
    Texture2D* texture = getTexture();
    if (!renderer || count == 0 || !texture) return;
    Color4B color(_displayedColor, _displayedOpacity);
    // Premultiplied textures need the color scaled by its opacity as well: a red of 200 at opacity
    // 128 becomes 200 * 128 / 255 = 100. The products are computed as int, so they do not wrap at
    // 255.
    if (texture->hasPremultipliedAlpha()) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    // Colors go into a copy, leaving _quads as it was. The copy and the command are members
    // because the command is given a pointer to the one and the renderer a pointer to the other,
    // and both must outlast this call.
    _drawQuads.assign(_quads.begin(), _quads.begin() + static_cast<ssize_t>(count));
    for (V3F_C4B_T2F_Quad& quad : _drawQuads)
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    if (_quadCommand.init(_globalZOrder, texture, _glProgramState, _blendFunc, _drawQuads.data(),
                          static_cast<ssize_t>(count), transform))
        renderer->addCommand(&_quadCommand);
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    setRetained(_textureAtlas, textureAtlas);
    // The new atlas may bring a texture of another size. The quads and the number to draw are not
    // changed here.
    calculateMaxItems();
}

// ---------------------------------------------------------------------------------------------
// Character-map definitions

bool readCharMapDefinition(const std::string& file, CharMapDefinition* out) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = file.empty() ? std::string() : files->fullPathForFilename(file);
    const ValueMap definition = path.empty() ? ValueMap() : readPropertyListDictionary(path);
    auto field = [&](const char* key) -> const Value& {
        auto it = definition.find(key);
        return it == definition.end() ? Value::Null : it->second;
    };
    // The first test also covers an empty name, a path not found and an unreadable file, which all
    // give an empty dictionary. Nothing has been written to out yet, so a caller keeps its old
    // values on false.
    if (definition.empty() || field("version").asInt() != 1) {
        log("Character map: '%s' is no definition of version 1", file.c_str());
        return false;
    }
    // The lower limit keeps the divisions below away from zero. An itemWidth of 32 at scale 2
    // becomes 16 points.
    const float scale = std::max(0.001f, Stage::get()->getContentScaleFactor());
    // The texture's name is resolved relative to the definition's own path, not to the name the
    // caller passed.
    out->textureFile = files->fullPathFromRelativeFile(field("textureFilename").asString(), path);
    // Cells in points: a size in pixels near the largest number grows past it at a scale below 1.
    out->itemWidth = saturatingCast<int>(field("itemWidth").asInt() / double(scale));
    out->itemHeight = saturatingCast<int>(field("itemHeight").asInt() / double(scale));
    out->firstChar = field("firstChar").asInt();
    return true;
}

} // namespace tavik2d
