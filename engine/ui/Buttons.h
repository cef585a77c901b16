// Buttons and check buttons: push buttons, check boxes, radio buttons and radio groups.
#pragma once

#include "engine/2d/Label.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Color.h"
#include "engine/base/Vector.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Scale9Widget.h"
#include "engine/ui/TextTypes.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace tavik2d {
namespace ui {

class RadioButton;
class RadioButtonGroup;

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

// A click toggles the selection and reports the new state.
class CheckBox : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(CheckBox)
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    // The background and the cross only.
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    // Replaces the selection callback.
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

    Widget* createCloneInstance() override;

protected:
    void releaseUpEvent() override;
    void copySpecialProperties(Widget* model) override;
    // Reports a change of selection to the callback (the box stays alive through it).
    void dispatchSelectChangedEvent(bool selected) override;

    ccCheckBoxCallback _checkBoxEventCallback;
};

// A click selects the button (a selected one stays selected). In a group, selecting one button
// unselects the group's other button.
class RadioButton : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccRadioButtonCallback = std::function<void(RadioButton*, EventType)>;

    TV_CREATE_FUNC(RadioButton)
    static RadioButton* create(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static RadioButton* create(const std::string& backGround, const std::string& cross,
                               TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();
    ~RadioButton() override;

    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }
    // The group the button belongs to, or null.
    RadioButtonGroup* getGroup() const { return _group; }

    Widget* createCloneInstance() override;

protected:
    friend class RadioButtonGroup;

    void releaseUpEvent() override;
    void copySpecialProperties(Widget* model) override;
    // Reports to the button's callback; a selection also tells the group, which unselects its
    // other button and reports the change.
    void dispatchSelectChangedEvent(bool selected) override;

    ccRadioButtonCallback _radioButtonEventCallback;
    RadioButtonGroup* _group = nullptr;  // not retained: the group retains its buttons
};

// Radio buttons of which at most one is selected. Unless no selection is allowed, the group
// selects its first button as soon as it has one and keeps a selection while it has buttons.
class RadioButtonGroup : public Widget {
public:
    enum class EventType { SELECT_CHANGED };
    using ccRadioButtonGroupCallback = std::function<void(RadioButton*, int, EventType)>;

    TV_CREATE_FUNC(RadioButtonGroup)
    ~RadioButtonGroup() override;

    void addEventListener(const ccRadioButtonGroupCallback& callback) { _radioButtonGroupEventCallback = callback; }

    // Takes the button from any other group; a button already here is left as it is.
    virtual void addRadioButton(RadioButton* radioButton);
    virtual void removeRadioButton(RadioButton* radioButton);
    virtual void removeAllRadioButtons();
    ssize_t getNumberOfRadioButtons() const { return _radioButtons.size(); }
    // Null for an index outside the group.
    RadioButton* getRadioButtonByIndex(int index) const;
    // -1 when no button is selected.
    int getSelectedButtonIndex() const;

    // Selects the button (null: none, when allowed) and reports the change; a button of
    // another group, an index outside the group or the current selection change nothing.
    void setSelectedButton(int index);
    void setSelectedButton(RadioButton* radioButton);
    // The same without reports.
    void setSelectedButtonWithoutEvent(int index);
    void setSelectedButtonWithoutEvent(RadioButton* radioButton);

    void setAllowedNoSelection(bool allowedNoSelection) { _allowedNoSelection = allowedNoSelection; }
    bool isAllowedNoSelection() const { return _allowedNoSelection; }

    Widget* createCloneInstance() override;

protected:
    friend class RadioButton;

    void copySpecialProperties(Widget* model) override;
    // A button of the group was selected by a click.
    void onChangedRadioButtonSelect(RadioButton* radioButton);
    // Whether the selection changed.
    bool select(RadioButton* radioButton, bool report);
    int indexOf(RadioButton* radioButton) const;
    // Reports the newly selected button and its index in the group.
    void dispatchSelectChangedEvent(RadioButton* selected, int index);

    Vector<RadioButton*> _radioButtons;  // retained
    RadioButton* _selectedRadioButton = nullptr;
    bool _allowedNoSelection = false;
    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;
};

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
