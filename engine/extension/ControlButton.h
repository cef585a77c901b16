// The push button control: a title and a nine-slice background per state, pushed by touches.
#pragma once

#include "engine/extension/Control.h"

#include <map>
#include <string>

namespace tavik2d {

class Label;
class SpriteFrame;

namespace ui {
class Scale9Sprite;
}

namespace extension {

// A state without a title, colour, label or background of its own shows the normal state's.
// The button sizes itself to its label plus the margins, or to the preferred size when that is
// larger, and stretches its background to match when adjusting is on.
class ControlButton : public Control {
public:
    TV_CREATE_FUNC(ControlButton)
    static ControlButton* create(ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    ControlButton();
    ~ControlButton() override;

    // An empty title in the default font over an empty background.
    bool init() override;
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);

    void needsLayout() override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

    virtual std::string getTitleForState(State state);
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    // Retained per state.
    virtual Node* getTitleLabelForState(State state);
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    virtual std::string getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual std::string getTitleBMFontForState(State state);
    // Retained per state.
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    // A new background of the frame for the state; a null frame changes nothing.
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);

    const std::string& getCurrentTitle() const { return _currentTitle; }
    const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    void setAdjustBackgroundImage(bool adjust);
    Node* getTitleLabel() const { return _titleLabel; }
    // Retained; shown as the title of every state without a label of its own.
    void setTitleLabel(Node* label);
    ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    // Retained; the background of every state without one of its own.
    void setBackgroundSprite(ui::Scale9Sprite* sprite);
    const Size& getPreferredSize() const { return _preferredSize; }
    void setPreferredSize(const Size& size);
    bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    void setLabelAnchorPoint(const Vec2& anchorPoint);
    bool isPushed() const { return _isPushed; }
    int getHorizontalOrigin() const { return _marginH; }
    int getVerticalMargin() const { return _marginV; }
    void setMargins(int marginH, int marginV);
    float getScaleRatio() const { return _scaleRatio; }
    void setScaleRatio(float ratio) { _scaleRatio = ratio; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    // Shows `node` as a child of the button (and hides the one shown before).
    void show(Node*& shown, Node* node);
    // Gives the title label the font the current state asks for.
    void applyTitleFont(Label* text);

    std::map<int, std::string> _titles;
    std::map<int, Color3B> _titleColors;
    std::map<int, Node*> _titleLabels;                  // retained
    std::map<int, ui::Scale9Sprite*> _backgroundSprites;  // retained
    std::map<int, std::string> _ttfFonts;
    std::map<int, float> _ttfSizes;
    std::map<int, std::string> _bmFonts;

    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B::WHITE;
    Node* _titleLabel = nullptr;                  // retained
    ui::Scale9Sprite* _backgroundSprite = nullptr;  // retained
    Node* _shownLabel = nullptr;                  // retained; a child while shown
    Node* _shownBackground = nullptr;             // retained; a child while shown
    bool _doesAdjustBackgroundImage = true;
    bool _zoomOnTouchDown = true;
    bool _isPushed = false;
    Size _preferredSize;
    Vec2 _labelAnchorPoint = Vec2(0.5f, 0.5f);
    int _marginH = 24;
    int _marginV = 12;
    float _scaleRatio = 1.1f;
};

} // namespace extension
} // namespace tavik2d
