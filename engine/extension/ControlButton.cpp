// The push button: per-state titles and backgrounds, layout and the touch phases of a press.
#include "engine/extension/ControlButton.h"

#include "engine/2d/Label.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>

namespace tavik2d {
namespace extension {

namespace {

// Keeps a title, title colour, font, label and background for each control state and shows the set
// that fits the current one. The setters store values, and needsLayout turns them into what is on
// screen: it picks the label and background, writes font, title and colour into the label, then
// sizes the button and centres both parts. State changes reach it through the setters of Control,
// which update _state first. The touch handlers turn a press into highlight changes and control
// events, with _isPushed marking that a press is under way.
constexpr const char* kDefaultFont = "Helvetica";
constexpr float kDefaultFontSize = 12;

int key(Control::State state) { return static_cast<int>(state); }

// Replaces the retained node under the key (null removes it).
template <class T>
void storeRetained(std::map<int, T*>& nodes, int key, T* node) {
    auto it = nodes.find(key);
    if (it != nodes.end()) {
        // Storing the node already held must change nothing: releasing it first could destroy it
        // just before it is retained again.
        if (it->second == node) return;
        it->second->release();
        nodes.erase(it);
    }
    if (node) {
        node->retain();
        nodes[key] = node;
    }
}

template <class T>
T* lookup(const std::map<int, T*>& nodes, Control::State state) {
    // A state without an entry of its own borrows the normal state's; null comes back only when
    // neither has one.
    auto it = nodes.find(key(state));
    if (it == nodes.end()) it = nodes.find(key(Control::State::NORMAL));
    return it == nodes.end() ? nullptr : it->second;
}

} // namespace

ControlButton* ControlButton::create(ui::Scale9Sprite* backgroundSprite) {
    return createWith<ControlButton>([&](ControlButton* b) { return b->initWithBackgroundSprite(backgroundSprite); });
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite) {
    return createWith<ControlButton>(
        [&](ControlButton* b) { return b->initWithLabelAndBackgroundSprite(label, backgroundSprite); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    return createWith<ControlButton>(
        [&](ControlButton* b) { return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize); });
}

ControlButton::ControlButton() = default;

ControlButton::~ControlButton() {
    // One release for each hold. A label that is both the title label and the one shown was
    // retained by setTitleLabel and again by show, so it is released twice here.
    for (auto& entry : _titleLabels) entry.second->release();
    for (auto& entry : _backgroundSprites) entry.second->release();
    safeRelease(_titleLabel);
    safeRelease(_backgroundSprite);
    safeRelease(_shownLabel);
    safeRelease(_shownBackground);
}

bool ControlButton::init() {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", kDefaultFont, kDefaultFontSize),
                                            ui::Scale9Sprite::create());
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* backgroundSprite) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", kDefaultFont, 30), backgroundSprite);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                         float fontSize) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                            ui::Scale9Sprite::create());
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite) {
    if (!Control::init()) return false;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _isPushed = false;
    // Read the label before it is shown: laying the button out writes the state's title into it.
    auto* text = dynamic_cast<Label*>(label);
    _titles[key(State::NORMAL)] = text ? text->getString() : "";
    // The label's own colour becomes the normal state's colour, because each layout writes the
    // state's colour back into the label.
    _titleColors[key(State::NORMAL)] = label ? label->getColor() : Color3B::WHITE;
    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);
    // The two setters return before their layout when given what is already set, such as null on a
    // new button, so the layout is asked for here in any case.
    needsLayout();
    return true;
}

void ControlButton::show(Node*& shown, Node* node) {
    // Layouts also run when nothing about this part has changed; leaving early keeps the node from
    // being taken out and added again each time.
    if (shown == node) return;
    // What is shown is held: a script may take it off the button and drop the state's hold on it
    // (a new title label, a button made over), and the next layout still reaches it. One it has
    // put somewhere else stays where it was put.
    if (shown) {
        if (shown->getParent() == this) shown->removeFromParentAndCleanup(true);
        shown->release();
    }
    shown = node;
    if (!node) return;
    // Retained before it leaves its old parent, whose hold on it may be the last.
    node->retain();
    if (Node* parent = node->getParent()) parent->removeChild(node, false);
    addChild(asPart(node), 1);
}

void ControlButton::needsLayout() {
    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);

    Node* label = getTitleLabelForState(_state);
    if (!label) label = _titleLabel;
    // A node that is not a Label still gets the colour and anchor below, but no title or font.
    if (auto* text = dynamic_cast<Label*>(label)) {
        applyTitleFont(text);
        if (text->getString() != _currentTitle) text->setString(_currentTitle);
    }
    if (label) {
        label->setColor(_currentTitleColor);
        label->setAnchorPoint(_labelAnchorPoint);
    }
    show(_shownLabel, label);

    Node* background = getBackgroundSpriteForState(_state);
    if (!background) background = _backgroundSprite;
    show(_shownBackground, background);
    // show adds each part at order 1; the background is lowered to 0 so that the label is drawn
    // over it.
    if (background) background->setLocalZOrder(0);

    // Measured only now, because the font and title written above decide the label's size.
    Size labelSize = label ? label->getContentSize() : Size::ZERO;
    // The larger of the padded label and the preferred size wins in each direction. A label of 80
    // by 20 with margins 10 and 5 needs 100 by 30; with a preferred size of 120 by 25 the button
    // becomes 120 by 30.
    Size size(std::max(labelSize.width + 2.f * _marginH, _preferredSize.width),
              std::max(labelSize.height + 2.f * _marginV, _preferredSize.height));
    // With adjusting off, the background keeps its own size and the button takes that size,
    // whatever the label and margins ask for.
    if (!_doesAdjustBackgroundImage && background) size = background->getContentSize();
    setContentSize(size);
    const Vec2 center(size.width / 2, size.height / 2);
    if (label) label->setPosition(center);
    if (background) {
        if (_doesAdjustBackgroundImage) background->setContentSize(size);
        background->setPosition(center);
    }
}

// Brings the label to the current state's font. A bitmap font comes first; system font name and
// size are looked at only when the state has none. Each value is written only if it differs from
// what the label has.
void ControlButton::applyTitleFont(Label* text) {
    const std::string bmFont = getTitleBMFontForState(_state);
    if (!bmFont.empty()) {
        if (text->getLabelType() != Label::LabelType::BMFONT || text->getBMFontFilePath() != bmFont)
            text->setBMFontFilePath(bmFont);
        return;
    }
    // A label keeps the font it was made with unless a state asks for another: a system font
    // set for this state or the normal one, or a system font again after a state's bitmap font.
    bool bitmapFontOfOurs = false;
    if (text->getLabelType() == Label::LabelType::BMFONT) {
        // Tells a bitmap font set through this button from one the label was made with. If only
        // the highlighted state has a bitmap font, the label still carries it on return to normal;
        // finding it in _bmFonts lets the code below go back to a system font.
        for (const auto& entry : _bmFonts) bitmapFontOfOurs = bitmapFontOfOurs || entry.second == text->getBMFontFilePath();
    }
    const auto setFor = [this](const auto& fonts) {
        return fonts.count(key(_state)) > 0 || fonts.count(key(State::NORMAL)) > 0;
    };
    if (!bitmapFontOfOurs && !setFor(_ttfFonts) && !setFor(_ttfSizes)) return;
    const std::string font = getTitleTTFForState(_state);
    // The label type has to be tested too: with no name stored for the state, getTitleTTFForState
    // returns the label's own name, so comparing names alone would never leave a bitmap font.
    if (!font.empty() && (text->getLabelType() != Label::LabelType::STRING_TEXTURE || font != text->getSystemFontName()))
        text->setSystemFontName(font);
    const float size = getTitleTTFSizeForState(_state);
    if (size > 0 && size != text->getSystemFontSize()) text->setSystemFontSize(size);
}

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
}

void ControlButton::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    // The zoom applies only to a highlight that comes from a press, so the touch handlers must set
    // or clear _isPushed before they call this.
    if (_zoomOnTouchDown) setScale(highlighted && _isPushed ? _scaleRatio : 1.f);
}

// A title stored as empty counts as set and is shown empty; only a state with no entry falls back
// to the normal one.
std::string ControlButton::getTitleForState(State state) {
    auto it = _titles.find(key(state));
    if (it == _titles.end()) it = _titles.find(key(State::NORMAL));
    return it == _titles.end() ? std::string() : it->second;
}

void ControlButton::setTitleForState(const std::string& title, State state) {
    _titles[key(state)] = title;
    // A value for another state is only stored; it shows once the button enters that state and is
    // laid out again.
    if (state == _state) needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const {
    auto it = _titleColors.find(key(state));
    if (it == _titleColors.end()) it = _titleColors.find(key(State::NORMAL));
    return it == _titleColors.end() ? Color3B::WHITE : it->second;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    _titleColors[key(state)] = color;
    if (state == _state) needsLayout();
}

// Tries the state's label, then the normal state's, then _titleLabel, so a label set for the
// normal state takes the title label's place in every state without its own.
Node* ControlButton::getTitleLabelForState(State state) {
    Node* label = lookup(_titleLabels, state);
    return label ? label : _titleLabel;
}

void ControlButton::setTitleLabelForState(Node* label, State state) {
    storeRetained(_titleLabels, key(state), label);
    if (state == _state) needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
    _ttfFonts[key(state)] = fontName;
    // A state has either a system font or a bitmap font; setting one drops the other, so the last
    // one set counts.
    _bmFonts.erase(key(state));
    if (state == _state) needsLayout();
}

std::string ControlButton::getTitleTTFForState(State state) {
    auto it = _ttfFonts.find(key(state));
    if (it != _ttfFonts.end()) return it->second;
    auto* text = dynamic_cast<Label*>(getTitleLabelForState(state));
    return text ? text->getSystemFontName() : std::string();
}

void ControlButton::setTitleTTFSizeForState(float size, State state) {
    _ttfSizes[key(state)] = size;
    if (state == _state) needsLayout();
}

float ControlButton::getTitleTTFSizeForState(State state) {
    auto it = _ttfSizes.find(key(state));
    if (it != _ttfSizes.end()) return it->second;
    auto* text = dynamic_cast<Label*>(getTitleLabelForState(state));
    return text ? text->getSystemFontSize() : 0.f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state) {
    _bmFonts[key(state)] = fntFile;
    _ttfFonts.erase(key(state));
    needsLayout();
}

std::string ControlButton::getTitleBMFontForState(State state) {
    // The state's own font, bitmap or system, whichever was set last; else the normal state's.
    auto it = _bmFonts.find(key(state));
    // If the normal state has a bitmap font and the highlighted state a system font, the count is
    // 1, no fallback happens and the empty result sends applyTitleFont on to the system font.
    if (it == _bmFonts.end() && _ttfFonts.count(key(state)) == 0) it = _bmFonts.find(key(State::NORMAL));
    return it == _bmFonts.end() ? std::string() : it->second;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) {
    ui::Scale9Sprite* sprite = lookup(_backgroundSprites, state);
    return sprite ? sprite : _backgroundSprite;
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state) {
    storeRetained(_backgroundSprites, key(state), sprite);
    // A sprite that arrives after setPreferredSize is given the size that the sprites already
    // stored got there.
    if (sprite && _preferredSize.width > 0 && _preferredSize.height > 0) sprite->setContentSize(_preferredSize);
    if (state == _state) needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state) {
    if (!spriteFrame) return;
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::create();
    if (!sprite) return;
    // The frame's original size is the background's natural size.
    sprite->setContentSize(spriteFrame->getOriginalSize());
    setBackgroundSpriteForState(sprite, state);
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setTitleLabel(Node* label) {
    if (label == _titleLabel) return;
    // The new label is retained before the old one is released, since the old one may hold the
    // last reference to it, as a parent does. The old label stays on the button, held by
    // _shownLabel, until the layout below swaps it.
    safeRetain(label);
    safeRelease(_titleLabel);
    _titleLabel = label;
    needsLayout();
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) {
    if (sprite == _backgroundSprite) return;
    safeRetain(sprite);
    safeRelease(_backgroundSprite);
    _backgroundSprite = sprite;
    needsLayout();
}

void ControlButton::setPreferredSize(const Size& size) {
    _preferredSize = size;
    // Any size other than 0 by 0 turns adjusting on, 120 by 0 included; 0 by 0 leaves the setting
    // as it was and does not turn it off.
    _doesAdjustBackgroundImage = !(size.width == 0 && size.height == 0) || _doesAdjustBackgroundImage;
    for (auto& entry : _backgroundSprites) entry.second->setContentSize(size);
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& anchorPoint) {
    _labelAnchorPoint = anchorPoint;
    needsLayout();
}

void ControlButton::setMargins(int marginH, int marginV) {
    _marginH = marginH;
    _marginV = marginV;
    needsLayout();
}

bool ControlButton::onTouchBegan(Touch* touch, Event*) {
    if (!acceptsTouches() || !isTouchInside(touch)) return false;
    // Set before the highlight, because setHighlighted reads it to decide on the zoom.
    _isPushed = true;
    setHighlighted(true);
    // Sent last: an action may drop the last reference to the button, which is held only until the
    // send returns, so no member may be used after it.
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

// _highlighted remembers whether the touch was inside at the last move. After a press, moving
// within sends DRAG_INSIDE, leaving sends DRAG_EXIT, moving on outside sends DRAG_OUTSIDE and
// coming back sends DRAG_ENTER.
void ControlButton::onTouchMoved(Touch* touch, Event*) {
    // A button that is disabled or selected during the press loses its highlight and sends no drag
    // events.
    if (!_enabled || !_isPushed || _selected) {
        if (_highlighted) setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    if (inside && !_highlighted) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (_highlighted) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event*) {
    // Cleared before the event is sent, so actions find the press over and the button no longer
    // highlighted.
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

// Ends the press as onTouchEnded does, but sends the one cancel event wherever the touch was.
void ControlButton::onTouchCancelled(Touch*, Event*) {
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

} // namespace extension
} // namespace tavik2d
