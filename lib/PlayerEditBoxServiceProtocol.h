// The edit box service: a single-line and a multi-line text field shown over the game view.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "lib/PlayerProtocol.h"

#include <cmath>
#include <functional>
#include <string>

namespace player {

class PlayerEditBoxServiceProtocol : public PlayerServiceProtocol {
public:
    // Each change the user makes to the shown field's text, with the whole text.
    using TextChangedHandler = std::function<void(const std::string& text)>;
    // The end of editing (Return, Escape, the field losing the keyboard, or hide): the text, and
    // whether the user confirmed it with Return. The field is hidden by then.
    using EditingEndedHandler = std::function<void(const std::string& text, bool returned)>;

    ~PlayerEditBoxServiceProtocol() override = default;

    // Who hears the shown field; empty handlers hear nothing.
    virtual void setEditHandlers(TextChangedHandler changed, EditingEndedHandler ended) {
        (void)changed;
        (void)ended;
    }

    // Moves the field to the rectangle (view pixels from the top-left corner, truncated to
    // integers), shows it and gives it the keyboard focus.
    virtual void showSingleLineEditBox(const tavik2d::Rect& rect) = 0;
    virtual void showMultiLineEditBox(const tavik2d::Rect& rect) = 0;
    virtual void hide() = 0;
    virtual void setText(const std::string& text) = 0;
    // The face name and the size in points, for both fields.
    virtual void setFont(const std::string& name, int size) = 0;
    // The face name and the height of its em in view pixels (the units of the fields'
    // rectangles), for both fields: the size the game draws its text at. By default the points
    // at 96 pixels an inch.
    virtual void setFontPixelSize(const std::string& name, float pixels) {
        setFont(name, static_cast<int>(std::lround(pixels * 72 / 96)));
    }
    // Where the game draws the text of the field shown next: its first line's baseline starts
    // `left` view pixels right of the field's left edge and `baseline` below its top. The field
    // draws its text there, so that it stays put when editing starts.
    virtual void setTextPlace(float left, float baseline) {
        (void)left;
        (void)baseline;
    }
    // The text colour; the field's background is chosen to stand apart from it.
    virtual void setFontColor(const tavik2d::Color3B& color) = 0;
    virtual void setInputFormat(int format) = 0;
    // Whether the single-line field hides what is typed (a password).
    virtual void setPasswordInput(bool password) { (void)password; }
};

} // namespace player
