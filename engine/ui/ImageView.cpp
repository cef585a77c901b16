// Image views: the image, the part of it that shows and its sizing.
#include "engine/ui/ImageView.h"

namespace tavik2d {
namespace ui {

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    return createWith<ImageView>([&](ImageView* view) { return view->init(imageFileName, texType); });
}

Ref* ImageView::createInstance() {
    return create();
}

bool ImageView::init() {
    return Scale9Widget::init();
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
    // Only a failing base init fails the view; an empty image name still gives a view, without an
    // image.
    if (!Scale9Widget::init()) return false;
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    if (!loadImage(fileName, texType)) return;
    // A new image shows whole: the old texture rectangle is dropped, the insets are fitted to the
    // new size, and setting the custom size again lets a view that ignores it take the image's
    // size.
    _textureRect = Rect(Vec2(), _imageTextureSize);
    setCapInsets(_capInsets);
    setContentSize(_customSize);
}

void ImageView::setTextureRect(const Rect& rect) {
    _textureRect = rect;
    adaptRenderers();
}

void ImageView::adaptRenderers() {
    if (!_imageRenderer) return;
    _imageRenderer->setScale9Enabled(_scale9Enabled);
    // Unless scale-9, the part of the image the texture rectangle names, scaled to fill the view.
    _imageRenderer->setStretchedPart(_textureRect);
    if (_scale9Enabled) {
        _imageRenderer->setContentSize(_contentSize);
        _imageRenderer->setScale(1.0f);
    } else {
        _imageRenderer->setContentSize(_textureRect.size);
        const Size& image = _textureRect.size;
        // A 50x20 part in a 100x40 view is scaled by 2 both ways. An empty part keeps scale 1,
        // which avoids dividing by zero.
        _imageRenderer->setScale(image.width > 0 ? _contentSize.width / image.width : 1.0f,
                                 image.height > 0 ? _contentSize.height / image.height : 1.0f);
    }
    _imageRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

Widget* ImageView::createCloneInstance() {
    return create();
}

void ImageView::copySpecialProperties(Widget* model) {
    auto* view = dynamic_cast<ImageView*>(model);
    if (!view) return;
    copyScale9(view);
    // Must come before the texture rectangle is copied, since loading resets that to the whole
    // image.
    loadTexture(view->_textureFile, view->_imageTexType);
    _capInsets = view->_capInsets;
    setTextureRect(view->_textureRect);
}

} // namespace ui
} // namespace tavik2d
