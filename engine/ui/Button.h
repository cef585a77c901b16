// The push button: normal, pressed and disabled images and a title.
#pragma once

#include "engine/2d/Label.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Scale9Widget.h"
#include "engine/ui/TextTypes.h"
#include "engine/ui/Widget.h"

#include <string>

namespace tavik2d {
namespace ui {

// A push button: normal, pressed and disabled images and a title. Pressed, it shows its pressed
// image, or its normal image zoomed by the zoom scale when it has no pressed image and the
// pressed action is on. Without a normal image a button with a title takes the title's size.
// The title's alignments place it in the button (centred at first) and its lines in the title.
class Button : public Scale9Widget {
public:
    TV_CREATE_FUNC(Button)
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    ~Button() override;

    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage = "",
                      const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled = "",
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    const std::string& getNormalFile() const { return _normalFileName; }
    const std::string& getPressedFile() const { return _clickedFileName; }
    const std::string& getDisabledFile() const { return _disabledFileName; }
    Size getNormalTextureSize() const { return _normalTextureSize; }

    // Insets are kept fitted to their image.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const;
    void setTitleAlignment(TextHAlignment hAlignment);
    void setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTitleHorizontalAlignment() const { return _titleHAlignment; }
    TextVAlignment getTitleVerticalAlignment() const { return _titleVAlignment; }
    Label* getTitleRenderer() const { return _titleRenderer; }

    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    Widget* createCloneInstance() override;

protected:
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void copySpecialProperties(Widget* model) override;
    // The images fill the button's size: sliced when scale-9, else stretched.
    void adaptRenderers() override;
    void fitToRenderers();
    // Puts the title where its alignments place it in the button.
    void placeTitle();

    Scale9Sprite* _buttonNormalRenderer = nullptr;    // retained
    Scale9Sprite* _buttonClickedRenderer = nullptr;   // retained
    Scale9Sprite* _buttonDisabledRenderer = nullptr;  // retained
    Label* _titleRenderer = nullptr;            // retained
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    bool _pressedActionEnabled = false;
    float _zoomScale = 0.1f;
    TextHAlignment _titleHAlignment = TextHAlignment::CENTER;
    TextVAlignment _titleVAlignment = TextVAlignment::CENTER;
};

} // namespace ui
} // namespace tavik2d
