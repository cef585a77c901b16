// The atlas label: text drawn as tiles of a character-map image.
#pragma once

#include "engine/2d/AtlasNode.h"
#include "engine/base/CreateFunc.h"

#include <string>

namespace tavik2d {

class Texture2D;

// A label whose characters are tiles of a character-map image: byte c of the text is tile
// c - startCharMap, counted row by row; a byte without a tile shows nothing. Its size is one tile
// per byte of the text.
class LabelAtlas : public AtlasNode {
public:
    TV_CREATE_FUNC(LabelAtlas)
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    // The font-definition file: a property list with "textureFilename", "itemWidth",
    // "itemHeight" and "firstChar" (version 1).
    static LabelAtlas* create(const std::string& string, const std::string& fntFile);

    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                        int itemHeight, int startCharMap);
    bool initWithString(const std::string& string, const std::string& fntFile);
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    virtual void setString(const std::string& label);
    virtual const std::string& getString() const { return _string; }
    int getMapStartChar() const { return _mapStartChar; }
    void updateAtlasValues() override;

protected:
    std::string _string;
    int _mapStartChar = 0;
};

} // namespace tavik2d
