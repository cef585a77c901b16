// The images of widget renderers.
#include "engine/ui/RendererImages.h"

#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/ui/Scale9Sprite.h"

namespace tavik2d {
namespace ui {

// Puts a named image on a widget's renderer and returns the image's size, with one overload for
// plain sprites and one for nine-slice renderers. A PLIST name is looked up in the shared sprite
// frame cache, a LOCAL name is read as a file. A lookup that finds no frame falls through to a
// branch that clears the renderer, so no earlier image stays visible.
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

Size loadRendererImage(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    if (!renderer) return Size();
    bool shown = false;
    if (!name.empty()) {
        if (type == Widget::TextureResType::PLIST) {
            SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
            if (frame) {
                renderer->setSpriteFrame(frame);
                shown = true;
            }
        } else {
            Sprite* sprite = Sprite::create(name);
            // A null sprite stops the expression early, so a file that yields no sprite counts as
            // not shown.
            shown = sprite && renderer->updateWithSprite(sprite, Rect(Vec2(), sprite->getContentSize()), false, Rect());
        }
        if (!shown) log("widget: no image '%s' to show", name.c_str());
    }
    // What cannot be shown leaves the renderer an empty image.
    if (!shown) renderer->updateWithSprite(Sprite::create(), Rect(), false, Rect());
    // The original size is returned because updateWithSprite keeps a content size the renderer
    // already has.
    return renderer->getOriginalSize();
}

} // namespace ui
} // namespace tavik2d
