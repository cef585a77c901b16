// The slider: its images, its percentage and the touches that move its ball.
#include "engine/ui/Slider.h"

#include "engine/2d/Sprite.h"
#include "engine/base/RetainedSlot.h"
#include "engine/events/Touch.h"
#include "engine/ui/Helper.h"
#include "engine/ui/RendererImages.h"

#include <cmath>

namespace tavik2d {
namespace ui {

namespace {

// Turns touches into a whole-number percentage and draws it as a progress bar and a ball over a
// background bar. A touch that begins on the slider or moves passes through Widget's handler
// first, then its point becomes a percentage in getPercentWithBallPos, setPercent clamps and
// stores it and adaptRenderers moves the progress and the ball, all before the callback is told.
// The three balls share one position; the press-state handlers choose which is visible. This enum
// indexes the arrays of ball sprites, file names and texture types, so its order must match
// theirs.
enum Ball { kNormal, kPressed, kDisabled };

} // namespace

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType) {
    return createWith<Slider>([&](Slider* slider) {
        if (!slider->init()) return false;
        slider->loadBarTexture(barTextureName, resType);
        slider->loadSlidBallTextureNormal(normalBallTextureName, resType);
        return true;
    });
}

Ref* Slider::createInstance() {
    return create();
}

bool Slider::init() {
    if (!Scale9Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

Slider::~Slider() {
    safeRelease(_barRenderer);
    safeRelease(_progressBarRenderer);
    for (Sprite*& ball : _ballRenderers) safeRelease(ball);
}

void Slider::initRenderer() {
    setRetained(_barRenderer, Scale9Sprite::create());
    setRetained(_progressBarRenderer, Scale9Sprite::create());
    // Anchored at its left middle and placed at x 0 by adaptRenderers, so a change of width moves
    // only its right end.
    if (_progressBarRenderer) _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    for (Sprite*& ball : _ballRenderers) setRetained(ball, Sprite::create());
    // In this order: the bar, its progress over it, the ball on top.
    for (Node* renderer : {static_cast<Node*>(_barRenderer), static_cast<Node*>(_progressBarRenderer),
                           static_cast<Node*>(_ballRenderers[0]), static_cast<Node*>(_ballRenderers[1]),
                           static_cast<Node*>(_ballRenderers[2])})
        if (renderer) addProtectedChild(renderer, -1);
    // The pressed and disabled balls show only in their states.
    if (_ballRenderers[kPressed]) _ballRenderers[kPressed]->setVisible(false);
    if (_ballRenderers[kDisabled]) _ballRenderers[kDisabled]->setVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Images

void Slider::loadBarTexture(const std::string& fileName, TextureResType resType) {
    if (fileName.empty()) return;
    _barFile = fileName;
    _barTexType = resType;
    _barTextureSize = loadRendererImage(_barRenderer, fileName, resType);
    // The stored insets were fitted to the previous image, so they are fitted again to the new
    // one.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setContentSize(_customSize);
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType resType) {
    if (fileName.empty()) return;
    _progressBarFile = fileName;
    _progressBarTexType = resType;
    _progressBarTextureSize = loadRendererImage(_progressBarRenderer, fileName, resType);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
    // The progress image plays no part in getVirtualRendererSize, so laying out again is enough;
    // that recomputes the shown part from the new image size.
    adaptRenderers();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType) {
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType resType) {
    if (normal.empty()) return;
    _ballFiles[kNormal] = normal;
    _ballTexTypes[kNormal] = resType;
    loadRendererImage(_ballRenderers[kNormal], normal, resType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType) {
    if (pressed.empty()) return;
    // onPressStateChangedToPressed tests this name, not the result of the load, to choose between
    // a pressed image and a zoom.
    _ballFiles[kPressed] = pressed;
    _ballTexTypes[kPressed] = resType;
    loadRendererImage(_ballRenderers[kPressed], pressed, resType);
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType) {
    if (disabled.empty()) return;
    _ballFiles[kDisabled] = disabled;
    _ballTexTypes[kDisabled] = resType;
    loadRendererImage(_ballRenderers[kDisabled], disabled, resType);
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barTextureSize);
    if (_barRenderer) _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer = Helper::restrictCapInsetRect(capInsets, _progressBarTextureSize);
    if (_progressBarRenderer) _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

Node* Slider::getVirtualRenderer() {
    return _barRenderer;
}

// ---------------------------------------------------------------------------------------------
// Percentage

void Slider::setPercent(int percent) {
    const int limit = _maxPercent;
    percent = percent < 0 ? 0 : (percent > limit ? limit : percent);
    if (percent == _percent) return;
    _percent = percent;
    adaptRenderers();
}

void Slider::setMaxPercent(int percent) {
    _maxPercent = percent < 0 ? 0 : percent;
    if (_percent > _maxPercent) _percent = _maxPercent;
    // Laid out even when the percentage stays, because its share changes: 50 of 100 puts the ball
    // halfway, 50 of 200 at a quarter.
    adaptRenderers();
}

int Slider::getPercentWithBallPos(const Vec2& worldPoint) const {
    const float length = _contentSize.width;
    if (length <= 0.0f || _maxPercent == 0) return 0;
    // If the point is not a number, neither is the share; it then fails any ordered comparison,
    // which is why the next test is written as a negation.
    const float share = pointUnderTap(worldPoint).x / length;
    // Before the start (or nowhere at all) is 0, past the end the maximum.
    if (!(share > 0.0f)) return 0;
    if (share >= 1.0f) return _maxPercent;
    // Halves round up here: with a width of 200 and a maximum of 10, x 50 is a share of 0.25,
    // which gives 2.5 and so 3. The product is taken in double because float cannot hold every int
    // above 16777216.
    return static_cast<int>(std::lround(static_cast<double>(share) * _maxPercent));
}

Vec2 Slider::getBallPosition() const {
    // A maximum of 0 leaves the ball at the start instead of dividing by zero. On a width of 200,
    // 30 of 120 is a share of 0.25 and x 50.
    const float share = _maxPercent > 0 ? static_cast<float>(_percent) / static_cast<float>(_maxPercent) : 0.0f;
    return Vec2(_contentSize.width * share, _contentSize.height / 2);
}

void Slider::adaptRenderers() {
    const Vec2 middle(_contentSize.width / 2, _contentSize.height / 2);
    // The bar fills the slider (sliced when scale-9, else stretched); its progress covers it up to
    // the ball: sliced, the whole progress image shrinks to that length, otherwise the same share of
    // the image shows.
    if (_barRenderer) {
        _barRenderer->setScale9Enabled(_scale9Enabled);
        _barRenderer->setContentSize(_contentSize);
        _barRenderer->setPosition(middle);
    }
    const Vec2 ball = getBallPosition();
    if (_progressBarRenderer) {
        const float share = _contentSize.width > 0 ? ball.x / _contentSize.width : 0.0f;
        _progressBarRenderer->setScale9Enabled(_scale9Enabled);
        // Source and target shrink by the same share: at 25 of 100, a slider 200 wide with a
        // progress image 80 wide takes the first 20 of the image and draws it 50 wide.
        _progressBarRenderer->setStretchedPart(
            Rect(0.0f, 0.0f, _progressBarTextureSize.width * share, _progressBarTextureSize.height));
        _progressBarRenderer->setContentSize(Size(ball.x, _contentSize.height));
        _progressBarRenderer->setPosition(0.0f, middle.y);
    }
    for (Sprite* renderer : _ballRenderers)
        if (renderer) renderer->setPosition(ball);
}

// ---------------------------------------------------------------------------------------------
// Touches

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    // The callback may drop the last outside reference to this slider; holding one for the whole
    // handler keeps the members usable between and after the two dispatches.
    retain();
    const bool hit = Widget::onTouchBegan(touch, event);
    if (hit) {
        setPercent(getPercentWithBallPos(_touchBeganPosition));
        // Both events follow setPercent, so a listener to either sees the new value through
        // getPercent, and both are sent even when the touch leaves the percentage unchanged.
        dispatchSliderEvent(EventType::ON_SLIDEBALL_DOWN);
        dispatchSliderEvent(EventType::ON_PERCENTAGE_CHANGED);
    }
    release();
    // A local, so it can be returned after a release that may have destroyed the slider.
    return hit;
}

void Slider::onTouchMoved(Touch* touch, Event* event) {
    if (!touch) return;
    retain();
    Widget::onTouchMoved(touch, event);
    setPercent(getPercentWithBallPos(_touchMovePosition));
    // Sent for each move, even if rounding gives the same percentage as before; a listener that
    // wants only changes has to compare.
    dispatchSliderEvent(EventType::ON_PERCENTAGE_CHANGED);
    release();
}

void Slider::onTouchEnded(Touch* touch, Event* event) {
    if (!touch) return;
    retain();
    Widget::onTouchEnded(touch, event);
    dispatchSliderEvent(EventType::ON_SLIDEBALL_UP);
    release();
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
    retain();
    Widget::onTouchCancelled(touch, event);
    // The percentage from before the touch is not restored here.
    dispatchSliderEvent(EventType::ON_SLIDEBALL_CANCEL);
    release();
}

void Slider::onPressStateChangedToNormal() {
    for (int ball = kNormal; ball <= kDisabled; ++ball)
        if (Sprite* renderer = _ballRenderers[ball]) {
            renderer->setVisible(ball == kNormal);
            // Undoes the zoom that a press without its own image leaves on the normal ball.
            renderer->setScale(1.0f);
        }
}

void Slider::onPressStateChangedToPressed() {
    // Without a pressed image the normal ball zooms by the zoom scale.
    const bool hasPressed = !_ballFiles[kPressed].empty();
    if (Sprite* normal = _ballRenderers[kNormal]) {
        normal->setVisible(!hasPressed);
        // With the default zoom scale of 0.1 the normal ball grows to 1.1; with a pressed image it
        // is hidden and kept at 1.
        normal->setScale(hasPressed ? 1.0f : 1.0f + _zoomScale);
    }
    if (Sprite* pressed = _ballRenderers[kPressed]) pressed->setVisible(hasPressed);
    if (Sprite* disabled = _ballRenderers[kDisabled]) disabled->setVisible(false);
}

void Slider::onPressStateChangedToDisabled() {
    const bool hasDisabled = !_ballFiles[kDisabled].empty();
    if (Sprite* normal = _ballRenderers[kNormal]) {
        normal->setVisible(!hasDisabled);
        normal->setScale(1.0f);
    }
    if (Sprite* pressed = _ballRenderers[kPressed]) pressed->setVisible(false);
    if (Sprite* disabled = _ballRenderers[kDisabled]) disabled->setVisible(hasDisabled);
}

// ---------------------------------------------------------------------------------------------
// Copies

Widget* Slider::createCloneInstance() {
    return create();
}

void Slider::copySpecialProperties(Widget* model) {
    auto* slider = dynamic_cast<Slider*>(model);
    if (!slider) return;
    copyScale9(slider);
    loadBarTexture(slider->_barFile, slider->_barTexType);
    loadProgressBarTexture(slider->_progressBarFile, slider->_progressBarTexType);
    loadSlidBallTextureNormal(slider->_ballFiles[kNormal], slider->_ballTexTypes[kNormal]);
    loadSlidBallTexturePressed(slider->_ballFiles[kPressed], slider->_ballTexTypes[kPressed]);
    loadSlidBallTextureDisabled(slider->_ballFiles[kDisabled], slider->_ballTexTypes[kDisabled]);
    // Set after the images, because insets are fitted to the sizes of the images this slider
    // holds.
    setCapInsetsBarRenderer(slider->_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(slider->_capInsetsProgressBarRenderer);
    // The maximum goes first: a percentage of 150 out of 200 would otherwise be cut to 100 by a
    // new slider's default maximum.
    setMaxPercent(slider->_maxPercent);
    setPercent(slider->_percent);
    _zoomScale = slider->_zoomScale;
    // The copy shares whatever the callback captured by reference, but passes itself as the
    // sender.
    _eventCallback = slider->_eventCallback;
}

} // namespace ui
} // namespace tavik2d
