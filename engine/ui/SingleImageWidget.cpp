// Single-image widgets: loading the image, its size and cap insets.
#include "engine/ui/SingleImageWidget.h"

#include "engine/base/RetainedSlot.h"
#include "engine/ui/Helper.h"
#include "engine/ui/RendererImages.h"

namespace tavik2d {
namespace ui {

// Keeps one retained nine-slice sprite and the cap insets that go with it. loadImage records the
// image's size but refits nothing; setCapInsets fits the insets to that size, and onScale9Changed
// repeats this before laying out again.
SingleImageWidget::~SingleImageWidget() {
    safeRelease(_imageRenderer);
}

void SingleImageWidget::initRenderer() {
    setRetained(_imageRenderer, Scale9Sprite::create());
    if (_imageRenderer) addProtectedChild(_imageRenderer, -1);
}

bool SingleImageWidget::loadImage(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) return false;
    _textureFile = fileName;
    _imageTexType = texType;
    _imageTextureSize = loadRendererImage(_imageRenderer, fileName, texType);
    return true;
}

void SingleImageWidget::onScale9Changed() {
    setCapInsets(_capInsets);
    adaptRenderers();
}

void SingleImageWidget::setCapInsets(const Rect& capInsets) {
    // The fitted rectangle replaces the requested one, so whatever the fitting changed does not
    // come back with a larger image.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_imageRenderer) _imageRenderer->setCapInsets(_capInsets);
}

Node* SingleImageWidget::getVirtualRenderer() {
    return _imageRenderer;
}

} // namespace ui
} // namespace tavik2d
