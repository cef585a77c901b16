// The slider: a bar with a ball that sets a percentage.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Scale9Widget.h"

#include <functional>
#include <string>

namespace tavik2d {
namespace ui {

// The bar runs along the slider's width. A touch that begins on the slider puts the ball under
// it (the percentage is the touch's share of the width times the maximum, rounded to the
// nearest whole) and reports the ball down and the percentage; moving the touch moves the ball
// and reports the percentage again; ending or cancelling the touch reports the ball up or
// cancelled. setPercent from code reports nothing.
class Slider : public Scale9Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED, ON_SLIDEBALL_DOWN, ON_SLIDEBALL_UP, ON_SLIDEBALL_CANCEL };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(Slider)
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType resType = TextureResType::LOCAL);
    static Ref* createInstance();

    ~Slider() override;
    // A slider hears touches from the start.
    bool init() override;

    // Replaces the slider-event callback.
    void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

    // An empty name changes nothing.
    void loadBarTexture(const std::string& fileName, TextureResType resType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType = TextureResType::LOCAL);
    const std::string& getBarFile() const { return _barFile; }
    const std::string& getProgressBarFile() const { return _progressBarFile; }
    const std::string& getBallNormalFile() const { return _ballFiles[0]; }
    const std::string& getBallPressedFile() const { return _ballFiles[1]; }
    const std::string& getBallDisabledFile() const { return _ballFiles[2]; }

    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    // The engine's own spelling.
    void setCapInsetProgressBarRebderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRebderer() const { return _capInsetsProgressBarRenderer; }

    // Kept within 0 and the maximum.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // Not below 0; the percentage follows a lower maximum.
    void setMaxPercent(int percent);
    int getMaxPercent() const { return _maxPercent; }
    // The percentage under a world point.
    int getPercentWithBallPos(const Vec2& worldPoint) const;
    // Where the ball's centre is, in the slider's space.
    Vec2 getBallPosition() const;

    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    Size getVirtualRendererSize() const override { return _barTextureSize; }
    Node* getVirtualRenderer() override;
    Widget* createCloneInstance() override;

protected:
    void initRenderer() override;
    void adaptRenderers() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSliderEvent(EventType event) {
        if (!_eventCallback) return;
        retain();
        _eventCallback(this, event);
        release();
    }

    Scale9Sprite* _barRenderer = nullptr;          // retained
    Scale9Sprite* _progressBarRenderer = nullptr;  // retained
    Sprite* _ballRenderers[3] = {};          // retained: normal, pressed, disabled
    std::string _barFile;
    std::string _progressBarFile;
    std::string _ballFiles[3];
    TextureResType _barTexType = TextureResType::LOCAL;
    TextureResType _progressBarTexType = TextureResType::LOCAL;
    TextureResType _ballTexTypes[3] = {};
    Size _barTextureSize;
    Size _progressBarTextureSize;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    int _percent = 0;
    int _maxPercent = 100;
    float _zoomScale = 0.1f;

    ccSliderCallback _eventCallback;
};

} // namespace ui
} // namespace tavik2d
