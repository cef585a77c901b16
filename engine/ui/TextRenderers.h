// The label renderers of the text widgets: making, placing and colouring them, and the text
// areas they wrap their text in.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace tavik2d {

class Label;
class Node;
class ProtectedNode;

namespace ui {

bool isEmpty(const Size& size);
// A size a text area may take: both extents numbers from 0 (huge ones included).
bool isUsableSize(const Size& size);
// An extent for a label's box: not a number, or below zero, is none.
float usableExtent(float value);
// The box a text widget's label wraps and cuts its text in.
void fitLabelBox(Label* label, const Size& box);
// The size the label's text needs, measured without its box (while one is set, the label's
// own size is the box).
Size neededSize(Label* label);
// Whether a text area may be taken; logs a refusal.
bool acceptTextArea(const char* widget, const Size& size);
// A label centred on its point, shown as the widget's protected child.
Label* makeRenderer(ProtectedNode* owner);
void centre(Node* renderer, const Size& in);
void paint(Label* renderer, const Color4B& color);

} // namespace ui
} // namespace tavik2d
