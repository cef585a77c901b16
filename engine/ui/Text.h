// The text widget: a text shown by a label, in a text area or at the size it needs.
#pragma once

#include "engine/2d/Label.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/ui/TextTypes.h"
#include "engine/ui/Widget.h"

#include <string>

namespace tavik2d {
namespace ui {

// A text shown by a label. While it ignores the size it is given, the widget takes the size of
// its text area when one is set, else the size the text needs; the label wraps at the area's
// width and cuts off what leaves its height. A text that keeps its given size does the same
// within that size. The alignments place the lines in the area. The colour, alignments and
// effects (shadow, outline, glow) are the label's own. With touch scaling on, a pressed text
// grows by half its scale.
class Text : public Widget {
public:
    // A font name that names an existing file is a TrueType font; any other a system font.
    enum class Type { SYSTEM, TTF };

    TV_CREATE_FUNC(Text)
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    static Ref* createInstance();

    ~Text() override;

    bool init() override;
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    // In characters.
    ssize_t getStringLength() const;
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    Type getType() const { return _type; }

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    // The size the text needs, whatever its area.
    Size getAutoRenderSize();
    // Zero: as large as the text. A size below zero or not a number is refused (and logged).
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return _textAreaSize; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;

    // Effects: a shadow, an outline or a glow; outline and glow exclude each other.
    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2), int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = 1);
    void enableGlow(const Color4B& glowColor);
    void disableEffect();
    void disableEffect(LabelEffect effect);

    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    Widget* createCloneInstance() override;

protected:
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelRenderer = nullptr;  // retained
    std::string _fontName = "Arial";
    float _fontSize = 10;
    Type _type = Type::SYSTEM;
    bool _touchScaleChangeEnabled = false;
    float _onSelectedScaleOffset = 0.5f;
    Size _textAreaSize;
};

} // namespace ui
} // namespace tavik2d
