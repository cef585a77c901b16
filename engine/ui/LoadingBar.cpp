// Loading bars: the image, the direction and the filled part.
#include "engine/ui/LoadingBar.h"

#include "engine/ui/SingleImageWidget.h"

#include <cmath>

namespace tavik2d {
namespace ui {

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage) {
    return createWith<LoadingBar>([&](LoadingBar* bar) {
        if (!bar->init()) return false;
        bar->loadTexture(textureName, texType);
        bar->setPercent(percentage);
        return true;
    });
}

Ref* LoadingBar::createInstance() {
    return create();
}

void LoadingBar::initRenderer() {
    SingleImageWidget::initRenderer();
    setDirection(_direction);
}

void LoadingBar::setDirection(Direction direction) {
    _direction = direction;
    // The bar grows away from the end it is fixed to.
    if (_imageRenderer) _imageRenderer->setAnchorPoint(Vec2(_direction == Direction::LEFT ? 0.0f : 1.0f, 0.5f));
    adaptRenderers();
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
    if (!loadImage(texture, texType)) return;
    setCapInsets(_capInsets);
    setContentSize(_customSize);
}

void LoadingBar::setPercent(float percent) {
    if (std::isnan(percent)) percent = 0.0f;
    percent = percent < 0.0f ? 0.0f : (percent > 100.0f ? 100.0f : percent);
    if (percent == _percent) return;
    _percent = percent;
    adaptRenderers();
}

void LoadingBar::adaptRenderers() {
    if (!_imageRenderer) return;
    // The renderer is the filled part: the percentage of the bar's full length. Sliced, the whole
    // image shrinks to it; otherwise that share of the image shows, from the bar's fixed end.
    const Size full = _scale9Enabled ? _contentSize : _imageTextureSize;
    const float share = _percent / 100.0f;
    _imageRenderer->setScale9Enabled(_scale9Enabled);
    const float partWidth = _imageTextureSize.width * share;
    _imageRenderer->setStretchedPart(Rect(_direction == Direction::LEFT ? 0.0f : _imageTextureSize.width - partWidth,
                                          0.0f, partWidth, _imageTextureSize.height));
    _imageRenderer->setContentSize(Size(full.width * share, full.height));
    _imageRenderer->setPosition(_direction == Direction::LEFT ? 0.0f : _contentSize.width, _contentSize.height / 2);
}

Widget* LoadingBar::createCloneInstance() {
    return create();
}

void LoadingBar::copySpecialProperties(Widget* model) {
    auto* bar = dynamic_cast<LoadingBar*>(model);
    if (!bar) return;
    copyScale9(bar);
    loadTexture(bar->_textureFile, bar->_imageTexType);
    _capInsets = bar->_capInsets;
    setDirection(bar->_direction);
    setPercent(bar->_percent);
}

} // namespace ui
} // namespace tavik2d
