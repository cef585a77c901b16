// Layout parameters: copies and the properties each kind passes on.
#include "engine/ui/LayoutParameter.h"

namespace tavik2d {
namespace ui {

const Margin Margin::ZERO = Margin(0, 0, 0, 0);

// The virtual createCloneInstance picks the class and the virtual copyProperties fills it, so a
// subclass with its own fields overrides both.
LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    if (copy) copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() {
    return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model) {
    // The type tag is left alone because constructors set it: a linear model gives a relative
    // parameter its margin, not its kind.
    if (model) _margin = model->_margin;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() {
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // The cast yields null for a null model or another kind, and the gravity then stays as it was.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) setGravity(linear->_linearGravity);
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() {
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        setAlign(relative->_relativeAlign);
        // The copy takes the model's own name too, so both then carry the same one.
        setRelativeName(relative->_relativeLayoutName);
        setRelativeToWidgetName(relative->_relativeWidgetName);
    }
}

} // namespace ui
} // namespace tavik2d
