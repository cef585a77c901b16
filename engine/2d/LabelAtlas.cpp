// Atlas labels: one tile of the character map per byte of the text.
#include "engine/2d/LabelAtlas.h"

#include "engine/2d/AtlasNode.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"

#include <cstdint>
#include <limits>

namespace tavik2d {

// Turns a string into one quad per byte, each showing a tile of a character-map texture. The
// font-definition route leads into the image-file overload of initWithString, which fetches the
// texture from the cache and goes on to the texture overload. There setString sizes the atlas and
// the label, and updateAtlasValues rebuilds the quads from _string, _mapStartChar and the tile
// size, so these must be set before it runs.
LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    return createWith<LabelAtlas>([&](LabelAtlas* label) {
        return label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& fntFile) {
    return createWith<LabelAtlas>([&](LabelAtlas* label) { return label->initWithString(string, fntFile); });
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(charMapFile);
    // A null texture ends the initialisation here, before the atlas node is set up.
    return texture && initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size()))) return false;
    // setString rebuilds the quads through updateAtlasValues, which subtracts this value, so it
    // has to be in place first.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& fntFile) {
    CharMapDefinition definition;
    return readCharMapDefinition(fntFile, &definition) &&
           initWithString(string, definition.textureFile, definition.itemWidth, definition.itemHeight,
                          definition.firstChar);
}

void LabelAtlas::updateAtlasValues() {
    _quads.assign(_string.size(), V3F_C4B_T2F_Quad());
    // A byte without a tile keeps an empty quad, which draws nothing.
    for (size_t i = 0; i < _string.size(); ++i) {
        // The unsigned cast keeps bytes from 128 up positive, and 64 bits keep the subtraction
        // from overflowing. With a start of 32, 'A' (65) is tile 33; at index 2 with tiles 12 wide
        // its quad starts at x 24.
        const int64_t cell = int64_t{static_cast<unsigned char>(_string[i])} - _mapStartChar;
        if (cell >= 0 && cell <= std::numeric_limits<int>::max())
            setTileQuad(&_quads[i], static_cast<int>(cell), static_cast<float>(i) * static_cast<float>(_itemWidth), 0);
    }
}

void LabelAtlas::setString(const std::string& label) {
    const auto length = static_cast<ssize_t>(label.size());
    // A text longer than the current quad total gets its room before the total is raised.
    if (_textureAtlas && length > _textureAtlas->getTotalQuads()) _textureAtlas->resizeCapacity(length);
    if (_textureAtlas) _textureAtlas->setTotalQuads(length);
    _string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

} // namespace tavik2d
