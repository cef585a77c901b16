// Label-string widgets: the label and the string it shows.
#include "engine/ui/LabelStringWidget.h"

#include "engine/base/RetainedSlot.h"
#include "engine/ui/TextRenderers.h"
#include "engine/ui/Utf8.h"

namespace tavik2d {
namespace ui {

LabelStringWidget::~LabelStringWidget() {
    safeRelease(_stringRenderer);
}

void LabelStringWidget::initRenderer() {
    setRetained(_stringRenderer, makeRenderer(this));
}

void LabelStringWidget::setString(const std::string& value) {
    if (value == _stringValue) return;
    _stringValue = value;
    if (_stringRenderer) _stringRenderer->setString(value);
    // Setting the custom size again lets the widget refit to the new string; an equal string
    // returned above and costs no refit.
    setContentSize(_customSize);
}

ssize_t LabelStringWidget::getStringLength() const {
    // Counts UTF-8 characters, not bytes: "é" counts as 1.
    return static_cast<ssize_t>(utf8::length(_stringValue));
}

Node* LabelStringWidget::getVirtualRenderer() {
    return _stringRenderer;
}

void LabelStringWidget::onSizeChanged() {
    // The base handles the change first; the label is then fitted to the new size.
    Widget::onSizeChanged();
    adaptRenderers();
}

} // namespace ui
} // namespace tavik2d
