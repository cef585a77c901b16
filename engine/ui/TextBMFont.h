// The bitmap-font text: text in a bitmap font file.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/ui/LabelStringWidget.h"
#include "engine/ui/Widget.h"

#include <string>

namespace tavik2d {
namespace ui {

// Text in a bitmap font (.fnt) file.
class TextBMFont : public LabelStringWidget {
public:
    TV_CREATE_FUNC(TextBMFont)
    static TextBMFont* create(const std::string& text, const std::string& filename);
    static Ref* createInstance();

    // The text takes the font's glyphs; a file that cannot be read changes nothing.
    void setFntFile(const std::string& fileName);
    const std::string& getFntFile() const { return _fntFileName; }

    Size getVirtualRendererSize() const override;
    Widget* createCloneInstance() override;

protected:
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    std::string _fntFileName;
};

} // namespace ui
} // namespace tavik2d
