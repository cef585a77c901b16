// Text labels.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

#include <string>

namespace tavik2d {

// A text label. The stand-in renders no glyphs: it keeps the text and the system font and
// estimates its content size from them, so layouts and hit tests have a size to work with.
class Label : public Node {
public:
    TV_CREATE_FUNC(Label)
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize);

    virtual void setString(const std::string& text);
    virtual const std::string& getString() const { return _text; }
    void setSystemFontName(const std::string& font) { _systemFont = font; }
    const std::string& getSystemFontName() const { return _systemFont; }
    void setSystemFontSize(float fontSize);
    float getSystemFontSize() const { return _systemFontSize; }

protected:
    // Width 0.6 em per character (UTF-8 continuation bytes do not count), height 1.2 em.
    void estimateContentSize();

    std::string _text;
    std::string _systemFont = "Arial";
    float _systemFontSize = 12;
};

} // namespace tavik2d
