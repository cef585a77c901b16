// The atlas text: text drawn from a character map image.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/ui/LabelStringWidget.h"
#include "engine/ui/Widget.h"

#include <string>

namespace tavik2d {
namespace ui {

// Text drawn from a character map image: every character takes one item of the map, so the
// text is as wide as its characters times the item width and one item high.
class TextAtlas : public LabelStringWidget {
public:
    TV_CREATE_FUNC(TextAtlas)
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    static Ref* createInstance();

    // The map's first character is the first character of `startCharMap`.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    const std::string& getCharMapFile() const { return _charMapFileName; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    const std::string& getStartCharMap() const { return _startCharMap; }
    // Fits the renderer to the widget's size now.
    void adaptRenderers() override;

    Size getVirtualRendererSize() const override;
    Widget* createCloneInstance() override;

protected:
    void copySpecialProperties(Widget* model) override;

    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
};

} // namespace ui
} // namespace tavik2d
