// The edit boxes' editor on the player's edit-box service.
#include "lib/PlayerEditBoxEditor.h"

#include <cmath>

namespace player {

using tavik2d::ui::EditBox;

PlayerEditBoxEditor::PlayerEditBoxEditor(PlayerEditBoxServiceProtocol* service) : _service(service) {
    if (!_service) return;
    _service->setEditHandlers([this](const std::string& text) { changed(text); },
                              [this](const std::string& text, bool returned) { ended(text, returned); });
}

PlayerEditBoxEditor::~PlayerEditBoxEditor() {
    if (_service) _service->setEditHandlers(nullptr, nullptr);
    EditBox* box = _box;
    _box = nullptr;
    if (box) {
        if (_service) _service->hide();
        box->release();
    }
}

void PlayerEditBoxEditor::openEditor(EditBox* box, const tavik2d::Rect& viewRect) {
    if (!box || !_service) return;
    // The box edited so far ends first (hiding reports its end).
    if (_box && _box != box) _service->hide();
    if (_box != box) {
        box->retain();
        if (_box) _box->release();
        _box = box;
    }
    // The field's text as large as the box draws its own: its font size in the box's points,
    // times the view pixels a point of the box covers where the field opens (its parents' scale,
    // the camera's zoom and the window's zoom).
    const tavik2d::Size& size = box->getContentSize();
    float perPoint = 1;
    if (size.height > 0 && viewRect.size.height > 0) perPoint = viewRect.size.height / size.height;
    else if (size.width > 0 && viewRect.size.width > 0) perPoint = viewRect.size.width / size.width;
    if (!std::isfinite(perPoint)) perPoint = 1;
    _service->setFontPixelSize(box->getFontName(), static_cast<float>(box->getFontSize()) * perPoint);
    // The field's text where the box draws its own.
    const tavik2d::Vec2 origin = box->getTextOrigin();
    _service->setTextPlace(origin.x * perPoint, (size.height - origin.y) * perPoint);
    const tavik2d::Color4B& colour = box->getFontColor();
    _service->setFontColor(tavik2d::Color3B(colour.r, colour.g, colour.b));
    const char* text = box->getText();
    _service->setText(text ? text : "");
    // A password is typed on one line, masked.
    const bool password = box->getInputFlag() == EditBox::InputFlag::PASSWORD;
    _service->setPasswordInput(password);
    if (box->getInputMode() == EditBox::InputMode::ANY && !password)
        _service->showMultiLineEditBox(viewRect);
    else
        _service->showSingleLineEditBox(viewRect);
}

void PlayerEditBoxEditor::closeEditor(EditBox* box) {
    if (box && box == _box && _service) _service->hide();
}

void PlayerEditBoxEditor::updateEditor(EditBox* box) {
    if (!box || box != _box || !_service) return;
    const char* text = box->getText();
    _service->setText(text ? text : "");
}

void PlayerEditBoxEditor::changed(const std::string& text) {
    if (_box) _box->changeText(text);
}

void PlayerEditBoxEditor::ended(const std::string& text, bool returned) {
    EditBox* box = _box;
    _box = nullptr;
    if (!box) return;
    box->endEditing(text, returned);
    box->release();
}

} // namespace player
