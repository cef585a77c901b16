// The editor of the game's edit boxes on the player's edit-box service.
#pragma once

#include "engine/ui/EditBox.h"
#include "lib/PlayerEditBoxServiceProtocol.h"

#include <string>

namespace player {

// Opens the service's field over an edit box whose editing begins, and hands the field's
// changes and its end back to that box. One box is edited at a time; the box is kept alive
// (retained) while it is.
class PlayerEditBoxEditor : public tavik2d::ui::EditBoxEditor {
public:
    // The service must outlive the editor.
    explicit PlayerEditBoxEditor(PlayerEditBoxServiceProtocol* service);
    // Lets go of the box being edited without reports.
    ~PlayerEditBoxEditor() override;

    void openEditor(tavik2d::ui::EditBox* box, const tavik2d::Rect& viewRect) override;
    void closeEditor(tavik2d::ui::EditBox* box) override;
    void updateEditor(tavik2d::ui::EditBox* box) override;

    tavik2d::ui::EditBox* getEditedBox() const { return _box; }

private:
    void changed(const std::string& text);
    void ended(const std::string& text, bool returned);

    PlayerEditBoxServiceProtocol* _service;
    tavik2d::ui::EditBox* _box = nullptr;  // retained while edited
};

} // namespace player
