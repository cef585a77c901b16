// The label-string widget base: one label showing a string, shared by atlas and bitmap-font texts.
#pragma once

#include "engine/2d/Label.h"
#include "engine/ui/Widget.h"

#include <string>

namespace tavik2d {
namespace ui {

// A widget whose one label shows its string: the atlas and bitmap-font texts. Setting another
// string refits the widget to it.
class LabelStringWidget : public Widget {
public:
    ~LabelStringWidget() override;

    void setString(const std::string& value);
    const std::string& getString() const { return _stringValue; }
    // In characters.
    ssize_t getStringLength() const;

    Node* getVirtualRenderer() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;

    Label* _stringRenderer = nullptr;  // retained
    std::string _stringValue;
};

} // namespace ui
} // namespace tavik2d
