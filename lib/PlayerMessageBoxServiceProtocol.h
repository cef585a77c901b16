// The message box service: a modal notice or question with a small set of answers.
#pragma once

#include "lib/PlayerProtocol.h"

#include <string>

namespace player {

class PlayerMessageBoxServiceProtocol : public PlayerServiceProtocol {
public:
    // Button sets; any other value shows OK alone.
    static constexpr int kButtonsOk = 0;
    static constexpr int kButtonsOkCancel = 1;
    static constexpr int kButtonsYesNo = 2;
    static constexpr int kButtonsYesNoCancel = 3;

    // Answers.
    static constexpr int kResultOk = 0;
    static constexpr int kResultCancel = 1;
    static constexpr int kResultYes = 2;
    static constexpr int kResultNo = 3;

    ~PlayerMessageBoxServiceProtocol() override = default;

    // Shows the box modally and returns the answer.
    virtual int showMessageBox(const std::string& title, const std::string& message,
                               int buttons = kButtonsOk) = 0;
};

} // namespace player
