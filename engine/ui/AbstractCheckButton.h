// The check-button base: the box, cross and disabled images check boxes and radio buttons share.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/ui/Widget.h"

#include <string>

namespace tavik2d {
namespace ui {

// The common base of check boxes and radio buttons (not made on its own): a background box with
// selected and disabled looks, and a front cross that shows while the button is selected.
// Pressing it zooms the box by the zoom scale; what a click does to the selection is the
// derived class's.
class AbstractCheckButton : public Widget {
public:
    ~AbstractCheckButton() override;

    bool init() override;
    // The five images in the order given; an empty name loads nothing.
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& backGround, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& backGroundSelected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& crossTextureName, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& backGroundDisabled, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    // The file (or frame) names loaded, in the order of init's parameters.
    const std::string& getTextureName(int slot) const;

    bool isSelected() const { return _isSelected; }
    // Changes the look only; no event is reported.
    virtual void setSelected(bool selected);

    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    Sprite* getRendererBackground() const { return _backGroundBoxRenderer; }
    Sprite* getRendererBackgroundSelected() const { return _backGroundSelectedBoxRenderer; }
    Sprite* getRendererFrontCross() const { return _frontCrossRenderer; }
    Sprite* getRendererBackgroundDisabled() const { return _backGroundBoxDisabledRenderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _frontCrossDisabledRenderer; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    enum Slot { kBackGround, kBackGroundSelected, kFrontCross, kBackGroundDisabled, kFrontCrossDisabled, kSlots };

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void copySpecialProperties(Widget* model) override;
    // The images stand in the middle of the box; a box given its own size stretches them to it.
    void onSizeChanged() override;
    // Gives the image its stretch times zoom.
    void scaleRenderer(Sprite* renderer, float zoom) const;
    Sprite* rendererOf(int slot) const;
    void load(int slot, const std::string& name, TextureResType texType);
    // The selection a click asks for and its report: each derived class decides.
    virtual void dispatchSelectChangedEvent(bool selected) = 0;

    bool _isSelected = false;
    float _zoomScale = 0.1f;
    Sprite* _backGroundBoxRenderer = nullptr;          // retained
    Sprite* _backGroundSelectedBoxRenderer = nullptr;  // retained
    Sprite* _frontCrossRenderer = nullptr;             // retained
    Sprite* _backGroundBoxDisabledRenderer = nullptr;  // retained
    Sprite* _frontCrossDisabledRenderer = nullptr;     // retained
    std::string _textureNames[kSlots];
    TextureResType _textureTypes[kSlots] = {};
    Size _backGroundTextureSize;
};

// A check button of kind T made with the five images, as the check box's and radio button's
// create functions make theirs.
template <class T>
T* createCheckButton(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                     const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                     Widget::TextureResType texType) {
    return createWith<T>([&](T* button) {
        return button->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

} // namespace ui
} // namespace tavik2d
