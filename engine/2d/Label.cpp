// Text labels: the text and its estimated size.
#include "engine/2d/Label.h"

namespace tavik2d {

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize) {
    return createWith<Label>([&](Label* label) {
        if (!label->init()) return false;
        label->_systemFont = font;
        label->_systemFontSize = fontSize;
        label->setString(text);
        return true;
    });
}

void Label::setString(const std::string& text) {
    _text = text;
    estimateContentSize();
}

void Label::setSystemFontSize(float fontSize) {
    _systemFontSize = fontSize;
    estimateContentSize();
}

void Label::estimateContentSize() {
    size_t characters = 0;
    for (unsigned char c : _text)
        if ((c & 0xC0) != 0x80) ++characters;
    setContentSize(Size(0.6f * _systemFontSize * static_cast<float>(characters),
                        _text.empty() ? 0.f : 1.2f * _systemFontSize));
}

} // namespace tavik2d
