// Atlas texts: the character map and the string drawn from it.
#include "engine/ui/TextAtlas.h"

#include "engine/ui/TextRenderers.h"
#include "engine/ui/Utf8.h"

namespace tavik2d {
namespace ui {

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    return createWith<TextAtlas>([&](TextAtlas* atlas) {
        if (!atlas->init()) return false;
        atlas->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
        return true;
    });
}

Ref* TextAtlas::createInstance() {
    return create();
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // A map that cannot be loaded leaves the items undrawn; they keep their place all the same.
    if (_stringRenderer && !charMapFile.empty() && !startCharMap.empty())
        _stringRenderer->setCharMap(charMapFile, itemWidth, itemHeight,
                                    static_cast<unsigned char>(startCharMap[0]));
    _stringValue.clear();
    setString(stringValue);
    setContentSize(_customSize);
}

Size TextAtlas::getVirtualRendererSize() const {
    const size_t characters = utf8::length(_stringValue);
    if (characters == 0) return Size();
    return Size(static_cast<float>(_itemWidth) * static_cast<float>(characters), static_cast<float>(_itemHeight));
}

void TextAtlas::adaptRenderers() {
    if (!_stringRenderer) return;
    // The map's items keep their size; a widget given another size scales them to it.
    const Size natural = getVirtualRendererSize();
    _stringRenderer->setContentSize(natural);
    if (_ignoreSize) {
        _stringRenderer->setScale(1.0f);
    } else {
        _stringRenderer->setScale(natural.width > 0 ? _contentSize.width / natural.width : 1.0f,
                                  natural.height > 0 ? _contentSize.height / natural.height : 1.0f);
    }
    centre(_stringRenderer, _contentSize);
}

Widget* TextAtlas::createCloneInstance() {
    return create();
}

void TextAtlas::copySpecialProperties(Widget* model) {
    auto* atlas = dynamic_cast<TextAtlas*>(model);
    if (!atlas) return;
    setProperty(atlas->_stringValue, atlas->_charMapFileName, atlas->_itemWidth, atlas->_itemHeight,
                atlas->_startCharMap);
}

} // namespace ui
} // namespace tavik2d
