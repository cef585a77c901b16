// The edit box: a widget for one line of text input through the platform's input dialog.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/ScriptSupport.h"
#include "engine/ui/Widget.h"

namespace tavik2d {
class ClippingRectangleNode;
class Label;
} // namespace tavik2d

#include <string>

namespace tavik2d {
namespace ui {

class EditBox;
class Scale9Sprite;

// The platform's text editor that an edit box opens when its editing begins: a text field shown
// over the box. The player installs one (EditBox::setEditor); it reports the user's edits and the
// end of editing back through the box's changeText and endEditing.
class EditBoxEditor {
public:
    virtual ~EditBoxEditor() = default;
    // Shows the editor over rect (view pixels from the view's top-left corner) with the box's
    // text, font and input mode. An editor that shows another box ends that box's editing first.
    virtual void openEditor(EditBox* box, const Rect& viewRect) = 0;
    // Ends the box's editing when the editor shows it (the end is reported as without Return).
    virtual void closeEditor(EditBox* box) = 0;
    // The box's text changed otherwise than by the editor's report (the script set it, or it was
    // cut to the maximum length): an editor that shows the box shows that text from now on.
    virtual void updateEditor(EditBox* box) = 0;
};

// The engine side of an edit box holds its state: text, placeholder, fonts, colours, input mode,
// flag, return type and maximum length, and the background images. The editing itself belongs
// to the platform's editor (the player's edit-box service), which beginEditing opens over the
// box and which reports through changeText and endEditing; the box passes those on to its script
// handler as the events "began", "changed", "ended" and "return". While editing, the editor shows
// the box's text: what the script sets (in its "changed" handler too), within the maximum
// length, which holds for what is typed as well. Touching the box
// (touchDownAction with ENDED) asks for editing to begin; leaving the scene ends it. A box that
// is not in the running scene, or leaves it in its "began" handler, opens no editor.
//
// Outside editing the box shows its text over its background, from a small margin on the left,
// in its font, size and colour, cut at the box's edges: on one line, or wrapped at the box's
// width in the multi-line input mode (ANY). An empty text shows the placeholder in the
// placeholder's font, size and colour instead. In the password input flag every character
// shows as '*'.
//
// The text and placeholder exist once the box has its size and background (initWithSize...):
// before that getText and getPlaceHolder give null and the setters change nothing.
class EditBox : public Widget {
public:
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag {
        PASSWORD,
        SENSITIVE,
        INITIAL_CAPS_WORD,
        INITIAL_CAPS_SENTENCE,
        INITIAL_CAPS_ALL_CHARACTERS,
        LOWERCASE_ALL_CHARACTERS
    };

    TV_CREATE_FUNC(EditBox)
    static EditBox* create(const Size& size, const std::string& normal9SpriteBg,
                           TextureResType texType = TextureResType::LOCAL);
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);

    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normal9SpriteBg,
                                         TextureResType texType = TextureResType::LOCAL);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                                         Scale9Sprite* disabledSprite);

    // --- Text ---------------------------------------------------------------------------------
    // A text longer than the maximum length keeps its first characters; null changes nothing.
    void setText(const char* text);
    const char* getText() const;
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const;
    // 0 or less: no limit. Lowering it shortens the text at once.
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }

    // --- Fonts and colours ----------------------------------------------------------------------
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    const std::string& getFontName() const { return _fontName; }
    int getFontSize() const { return _fontSize; }
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    const Color4B& getFontColor() const { return _fontColor; }
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    const std::string& getPlaceholderFontName() const { return _placeholderFontName; }
    int getPlaceholderFontSize() const { return _placeholderFontSize; }
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    const Color4B& getPlaceholderFontColor() const { return _placeholderFontColor; }

    // --- Input ------------------------------------------------------------------------------------
    void setInputMode(InputMode inputMode);
    InputMode getInputMode() const { return _inputMode; }
    void setInputFlag(InputFlag inputFlag);
    InputFlag getInputFlag() const { return _inputFlag; }
    // The text as the box shows it: masked in the password input flag.
    std::string getDisplayedText() const;
    void setReturnType(KeyboardReturnType returnType) { _returnType = returnType; }
    KeyboardReturnType getReturnType() const { return _returnType; }

    // The box's touch reaction: ENDED asks for editing to begin.
    void touchDownAction(Ref* sender, TouchEventType controlEvent);

    // What the edit-box service reports. Each is passed to the script handler.
    void beginEditing();
    void changeText(const std::string& text);
    // The box's text becomes `text`; "return" follows "ended" when the user confirmed.
    void endEditing(const std::string& text, bool returned);
    bool isEditing() const { return _editing; }

    // The editor that edit boxes open (not owned; null for none, when editing only reports).
    static void setEditor(EditBoxEditor* editor) { _editor = editor; }
    static EditBoxEditor* getEditor() { return _editor; }
    // The box's area in view pixels from the view's top-left corner, where its editor shows.
    Rect getViewRect() const;
    // Where the box draws its text: the left end of its first line's baseline, in the box's
    // points from its bottom left. The editor draws the text it edits there too.
    Vec2 getTextOrigin();

    void onExit() override;

    Scale9Sprite* getBackgroundSprite(int state) const;

    // --- Script handler ---------------------------------------------------------------------------
    // The box owns the script handler from now on and gives it back to the script engine when
    // it is replaced, unregistered or the box is destroyed.
    void registerScriptEditBoxHandler(int handler) {
        unregisterScriptEditBoxHandler();
        _scriptEditBoxHandler = handler;
    }
    void unregisterScriptEditBoxHandler() {
        if (_scriptEditBoxHandler == 0) return;
        const int handler = _scriptEditBoxHandler;
        _scriptEditBoxHandler = 0;
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
            engine->releaseHandler(handler);
    }
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

protected:
    void initRenderer() override;
    void releaseUpEvent() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateBackground();
    void sendScriptEvent(const char* name);
    void limitText();
    // Shows the text or the placeholder (none while editing) in their fonts and colours.
    void refreshLabels();
    // Places the labels and the region that cuts them after a change of size or input mode.
    void placeLabels();

    int _scriptEditBoxHandler = 0;
    static EditBoxEditor* _editor;

    bool _hasInput = false;
    bool _editing = false;
    std::string _text;
    std::string _placeHolder;
    int _maxLength = -1;
    std::string _fontName = "Arial";
    int _fontSize = 20;
    Color4B _fontColor = Color4B::WHITE;
    std::string _placeholderFontName = "Arial";
    int _placeholderFontSize = 20;
    Color4B _placeholderFontColor = Color4B::GRAY;
    InputMode _inputMode = InputMode::SINGLE_LINE;
    InputFlag _inputFlag = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType _returnType = KeyboardReturnType::DEFAULT;
    Scale9Sprite* _backgroundSprites[3] = {};  // retained: normal, pressed, disabled
    ClippingRectangleNode* _labelClip = nullptr;  // retained; holds the two labels
    Label* _textLabel = nullptr;                  // retained
    Label* _placeholderLabel = nullptr;           // retained
};

} // namespace ui
} // namespace tavik2d
