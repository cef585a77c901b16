// The images of widget renderers.
#include "engine/ui/RendererImages.h"

#include "engine/2d/Sprite.h"

namespace tavik2d {
namespace ui {

Size loadRendererImage(Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    if (!renderer) return Size();
    Size size;
    // The sprite family keeps no frame cache, so a frame name has no image to show.
    if (!name.empty() && type == Widget::TextureResType::LOCAL) {
        if (Sprite* image = Sprite::create(name)) size = image->getContentSize();
    }
    renderer->setContentSize(size);
    return size;
}

} // namespace ui
} // namespace tavik2d
