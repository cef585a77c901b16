// The images of widget renderers: shown through the engine's sprite API, sized by the image.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/ui/Widget.h"

#include <string>

namespace tavik2d {

class Sprite;

namespace ui {

class Scale9Sprite;

// A widget keeps its renderers (the sprites and labels that show it) as its protected children:
// they move and draw with it, and they are not among the children that scripts see and lay out.
//
// Shows the image `name` on `renderer`: a file for LOCAL, a frame of a loaded sprite sheet for
// PLIST. The renderer takes the image's size, which is returned; a name that shows nothing (the
// empty name included) leaves the renderer empty, of size zero.
Size loadRendererImage(Sprite* renderer, const std::string& name, Widget::TextureResType type);
// The same for the nine-slice renderers of scale-9 widgets: the renderer keeps its size and gets
// cap insets of the middle third (the widget sets its own after), the image's size is returned.
// An image that cannot be found is logged.
Size loadRendererImage(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type);

} // namespace ui
} // namespace tavik2d
