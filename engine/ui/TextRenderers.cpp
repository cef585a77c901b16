// The text widgets' label renderers: their boxes, sizes, places and colours.
#include "engine/ui/TextRenderers.h"

#include "engine/2d/Label.h"
#include "engine/2d/ProtectedNode.h"
#include "engine/base/Log.h"

#include <cmath>

namespace tavik2d {
namespace ui {

// Prepares and measures the labels that draw the widgets' text. A text area is checked by
// acceptTextArea, and fitLabelBox then cleans each extent, so an infinite one is accepted but
// reaches the label as 0.
bool isEmpty(const Size& size) {
    return size.width == 0 && size.height == 0;
}

// NaN fails both comparisons, so it is refused without a test of its own.
bool isUsableSize(const Size& size) {
    return size.width >= 0 && size.height >= 0;
}

float usableExtent(float value) {
    return value > 0 && std::isfinite(value) ? value : 0.0f;
}

void fitLabelBox(Label* label, const Size& box) {
    if (label) label->setDimensions(usableExtent(box.width), usableExtent(box.height));
}

Size neededSize(Label* label) {
    if (!label) return Size();
    const Size box = label->getDimensions();
    if (isEmpty(box)) return label->getContentSize();
    // A label boxed at 100x40 reports 100x40 whatever its text, so the box is lifted to measure
    // and then put back to keep the wrapping.
    label->setDimensions(0, 0);
    const Size needed = label->getContentSize();
    label->setDimensions(box.width, box.height);
    return needed;
}

bool acceptTextArea(const char* widget, const Size& size) {
    if (isUsableSize(size)) return true;
    log("%s: the text area %gx%g is refused (sizes are numbers from 0)", widget, static_cast<double>(size.width),
        static_cast<double>(size.height));
    return false;
}

Label* makeRenderer(ProtectedNode* owner) {
    Label* label = Label::create();
    if (!label) return nullptr;
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The negative order keeps the label beneath protected children at 0, such as a text field's
    // cursor.
    owner->addProtectedChild(label, -1);
    return label;
}

void centre(Node* renderer, const Size& in) {
    if (renderer) renderer->setPosition(in.width / 2, in.height / 2);
}

void paint(Label* renderer, const Color4B& color) {
    if (!renderer) return;
    renderer->setColor(Color3B(color.r, color.g, color.b));
    renderer->setOpacity(color.a);
}

} // namespace ui
} // namespace tavik2d
