// The images of widget renderers.
#include "engine/ui/RendererImages.h"

#include "engine/2d/Sprite.h"

namespace tavik2d {
namespace ui {

Size loadRendererImage(Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    if (!renderer) return Size();
    SpriteFrame* frame = nullptr;
    if (type == Widget::TextureResType::PLIST && !name.empty())
        frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame) {
        renderer->setSpriteFrame(frame);
    } else if (type == Widget::TextureResType::LOCAL && !name.empty()) {
        renderer->setTexture(name);  // a file that cannot be read leaves no texture and no size
    } else {
        renderer->setTexture(static_cast<Texture2D*>(nullptr));
        renderer->setTextureRect(Rect());
    }
    return renderer->getContentSize();
}

} // namespace ui
} // namespace tavik2d
