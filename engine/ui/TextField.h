// The text field: an editable text that takes keyboard input through the input method.
#pragma once

#include "engine/2d/Label.h"
#include "engine/2d/Layer.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/platform/IMEDispatcher.h"
#include "engine/ui/TextTypes.h"
#include "engine/ui/Widget.h"

#include <cstddef>
#include <functional>
#include <string>

namespace tavik2d {
namespace ui {

// An editable text. A touch that begins on the field attaches it to the input method (the
// keyboard, which one field holds at a time), a touch that begins elsewhere detaches it; while
// attached, the keyboard's typed text and deletions arrive through insertText and deleteBackward. Each of these sets its flag (AttachWithIME,
// DetachWithIME, InsertText, DeleteBackward), and the field's next frame update reports every
// flag that is set to the event callback and clears it.
//
// With the maximum length on, the text never has more characters than the maximum: longer
// texts keep their first characters and input that does not fit is cut or refused. With the
// password style on, the field shows the style character once per character of the text. An
// empty field shows its placeholder in the placeholder colour; while attached, a cursor in the
// text colour blinks after the text (before the placeholder).
class TextField : public Widget, public IMEDelegate {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(TextField)
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance();

    ~TextField() override;
    bool init() override;

    // Replaces the input-event callback.
    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

    // --- Text -------------------------------------------------------------------------------------
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    // In characters.
    int getStringLength() const;
    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getPlaceHolderColor() const { return _placeHolderColor; }
    void setTextColor(const Color4B& textColor);
    const Color4B& getTextColor() const { return _textColor; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    // What the renderer shows: the placeholder for an empty text, else the text or its mask.
    const std::string& getDisplayedString() const;

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    // Not below 0.
    void setMaxLength(int length);
    int getMaxLength() const { return _maxLength; }
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // One printable ASCII character; anything else is refused (and logged).
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return _passwordStyleText.c_str(); }

    // --- Input method -------------------------------------------------------------------------------
    // Takes the keyboard (from whichever field held it): typed text arrives from now on.
    void attachWithIME();
    // Detaches the field when it is attached (a touch went elsewhere).
    void didNotSelectSelf();
    bool isAttachedWithIME() const { return _attachedWithIME; }
    // Appends what fits; a line break ends the input there and detaches the field.
    void insertText(const char* text, size_t length) override;
    // Removes the last character.
    void deleteBackward() override;
    // Another field took the keyboard.
    void didDetachWithIME() override;
    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insertText) { _insertText = insertText; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }
    // Reports the flags that are set.
    void update(float dt) override;

    // --- Layout and touches ---------------------------------------------------------------------------
    // With the touch area on, only a rectangle of the touch size around the field's centre
    // takes touches.
    void setTouchSize(const Size& size) { _touchSize = size; }
    Size getTouchSize() const { return _touchSize; }
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }
    bool isTouchAreaEnabled() const { return _useTouchArea; }
    bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    // The text wraps and is cut in the text area (in the field's size when it keeps its given
    // size), where the alignments place it. A size below zero or not a number is refused.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return _textAreaSize; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    Size getAutoRenderSize();
    void ignoreContentAdaptWithSize(bool ignore) override;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    Widget* createCloneInstance() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;
    // Applies the maximum length and shows the result.
    void takeText(const std::string& text);
    void refreshRenderer();
    // Places the cursor at the end of the text's last line (before the placeholder) and shows
    // it while attached and in the blink's lit half.
    void updateCursor();
    void dispatchTextFieldEvent(EventType event) {
        if (!_eventCallback) return;
        retain();
        _eventCallback(this, event);
        release();
    }

    Label* _textFieldRenderer = nullptr;  // retained
    LayerColor* _cursorRenderer = nullptr;  // retained
    float _cursorTime = 0;                  // since the cursor last lit
    std::string _text;
    std::string _placeHolder;
    std::string _displayed;
    Color4B _placeHolderColor = Color4B::GRAY;
    Color4B _textColor = Color4B::WHITE;
    std::string _fontName = "Arial";
    int _fontSize = 20;
    bool _maxLengthEnabled = false;
    int _maxLength = 10;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachedWithIME = false;
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
    Size _touchSize;
    bool _useTouchArea = false;
    Size _textAreaSize;

    ccTextFieldCallback _eventCallback;
};

} // namespace ui
} // namespace tavik2d
