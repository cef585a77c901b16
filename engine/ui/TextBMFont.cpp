// Bitmap-font texts: the font file and the string drawn in it.
#include "engine/ui/TextBMFont.h"

#include "engine/ui/TextRenderers.h"

namespace tavik2d {
namespace ui {

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename) {
    return createWith<TextBMFont>([&](TextBMFont* label) {
        if (!label->init()) return false;
        label->setFntFile(filename);
        label->setString(text);
        return true;
    });
}

Ref* TextBMFont::createInstance() {
    return create();
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty()) return;
    // A font file that cannot be read leaves the text in the font it had, and copies with it.
    if (_stringRenderer && !_stringRenderer->setBMFontFilePath(fileName)) return;
    _fntFileName = fileName;
    setContentSize(_customSize);
}

Size TextBMFont::getVirtualRendererSize() const {
    return _stringRenderer ? _stringRenderer->getContentSize() : Size();
}

void TextBMFont::adaptRenderers() {
    centre(_stringRenderer, _contentSize);
}

Widget* TextBMFont::createCloneInstance() {
    return create();
}

void TextBMFont::copySpecialProperties(Widget* model) {
    auto* label = dynamic_cast<TextBMFont*>(model);
    if (!label) return;
    setFntFile(label->_fntFileName);
    setString(label->_stringValue);
}

} // namespace ui
} // namespace tavik2d
