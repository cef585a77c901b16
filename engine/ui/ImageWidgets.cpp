// Image widgets: the image view and the loading bar.
#include "engine/ui/ImageWidgets.h"

#include "engine/base/RetainedSlot.h"
#include "engine/ui/Helper.h"
#include "engine/ui/RendererImages.h"

#include <cmath>

namespace tavik2d {
namespace ui {

// ---------------------------------------------------------------------------------------------
// SingleImageWidget

SingleImageWidget::~SingleImageWidget() {
    // Drops the reference that initRenderer took; the slot holds it apart from the protected
    // child.
    safeRelease(_imageRenderer);
}

void SingleImageWidget::initRenderer() {
    setRetained(_imageRenderer, Scale9Sprite::create());
    if (_imageRenderer) addProtectedChild(_imageRenderer, -1);
}

bool SingleImageWidget::loadImage(const std::string& fileName, TextureResType texType) {
    // The callers stop on false, so with an empty name the old image, its size and the insets all
    // stay.
    if (fileName.empty()) return false;
    _textureFile = fileName;
    _imageTexType = texType;
    // The size is kept because setCapInsets fits against it; callers therefore refit the insets
    // after each load.
    _imageTextureSize = loadRendererImage(_imageRenderer, fileName, texType);
    return true;
}

void SingleImageWidget::onScale9Changed() {
    // Passing the member itself works: the fitted rectangle is made as a new value before
    // _capInsets is overwritten.
    setCapInsets(_capInsets);
    adaptRenderers();
}

void SingleImageWidget::setCapInsets(const Rect& capInsets) {
    // The fitted insets replace the ones asked for. Insets cut down for a small image stay cut
    // down when a larger one is loaded.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_imageRenderer) _imageRenderer->setCapInsets(_capInsets);
}

Node* SingleImageWidget::getVirtualRenderer() {
    return _imageRenderer;
}

// ---------------------------------------------------------------------------------------------
// ImageView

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
    if (!Scale9Widget::init()) return false;
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    if (!loadImage(fileName, texType)) return;
    // The rectangle goes back to the whole image first, as one chosen for the old image may not
    // lie within the new one. Setting the custom size again then makes a view that ignores it take
    // up the new image's size.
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
        // The part fills the view even out of proportion: 50x20 in a 100x100 view is scaled by 2
        // across and 5 up. A side of zero length keeps scale 1 instead of dividing by zero.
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
    loadTexture(view->_textureFile, view->_imageTexType);
    _capInsets = view->_capInsets;
    // Last, because loadTexture above set the rectangle to the whole image; it also runs
    // adaptRenderers with the copied state.
    setTextureRect(view->_textureRect);
}

// ---------------------------------------------------------------------------------------------
// LoadingBar

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage) {
    return createWith<LoadingBar>([&](LoadingBar* bar) {
        if (!bar->init()) return false;
        bar->loadTexture(textureName, texType);
        // A bar starts at 100 percent, so this recomputes the filled part only for another
        // percentage.
        bar->setPercent(percentage);
        return true;
    });
}

Ref* LoadingBar::createInstance() {
    return create();
}

void LoadingBar::initRenderer() {
    // The base makes the renderer; only then can setDirection give it the anchor of the bar's
    // starting direction.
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
    // Comparisons with NaN are false, so it would pass through the clamp below and reach the
    // renderer's size.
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
    // For a 200 wide image at 25 percent the part is 50 wide: it starts at x = 0 when fixed on the
    // left and at 200 - 50 = 150 when fixed on the right.
    const float partWidth = _imageTextureSize.width * share;
    _imageRenderer->setStretchedPart(Rect(_direction == Direction::LEFT ? 0.0f : _imageTextureSize.width - partWidth,
                                          0.0f, partWidth, _imageTextureSize.height));
    _imageRenderer->setContentSize(Size(full.width * share, full.height));
    // The anchor set in setDirection lies on the same end, so the filled part keeps touching it as
    // the percentage changes.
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
