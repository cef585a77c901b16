// The edit box service: a single-line and a multi-line text field shown over the game view.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "lib/PlayerProtocol.h"

#include <string>

namespace player {

class PlayerEditBoxServiceProtocol : public PlayerServiceProtocol {
public:
    ~PlayerEditBoxServiceProtocol() override = default;

    // Moves the field to the rectangle (view pixels from the top-left corner, truncated to
    // integers), shows it and gives it the keyboard focus.
    virtual void showSingleLineEditBox(const tavik2d::Rect& rect) = 0;
    virtual void showMultiLineEditBox(const tavik2d::Rect& rect) = 0;
    virtual void hide() = 0;
    virtual void setText(const std::string& text) = 0;
    // The face name and the size in points, for both fields.
    virtual void setFont(const std::string& name, int size) = 0;
    virtual void setFontColor(const tavik2d::Color3B& color) = 0;
    virtual void setInputFormat(int format) = 0;
};

} // namespace player
