// Image widgets: the image view and the loading bar.
#pragma once

#include "engine/ui/Widget.h"

namespace tavik2d {
namespace ui {

class ImageView : public Widget {
public:
    TV_CREATE_FUNC(ImageView)
};

class LoadingBar : public Widget {
public:
    TV_CREATE_FUNC(LoadingBar)
};

} // namespace ui
} // namespace tavik2d
