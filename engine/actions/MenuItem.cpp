// Menu items: selection, activation and what each kind of item shows.
#include "engine/actions/MenuItem.h"

#include "engine/2d/Label.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "engine/base/ScriptSupport.h"
#include "engine/renderer/FontFreeType.h"

#include <string>

namespace tavik2d {

namespace {

// The tag of a label item's press zoom, so that a script's own actions on the item stay.
constexpr int kZoomActionTag = 0x0c0c5002;

// Implements the items a menu presses and activates: a base that keeps the callback and the
// enabled and selected flags, and kinds that show a label, one of up to three images, or one of
// several sub-items. The kinds extend selected, unselected, setEnabled and activate as they need
// and call the base versions, which own the flags and run the callback. When a touch ends, Menu
// calls unselected before activate, and both the label zoom and the toggle's stepping fit that
// order. Labels and images are retained by their item besides being its children. The default font
// name and size are shared state, copied into a font item when it is initialised.
std::string defaultFontName = "Arial";
int defaultFontSize = 32;

} // namespace

MenuItem::MenuItem() = default;

MenuItem* MenuItem::create(const MenuCallback& callback) {
    return createWith<MenuItem>([&](MenuItem* item) { return item->initWithCallback(callback); });
}

bool MenuItem::init() {
    return initWithCallback(nullptr);
}

bool MenuItem::initWithCallback(const MenuCallback& callback) {
    // The layout methods of Menu pass centre points to setPosition, which suits items anchored in
    // their middle.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    // An item's colour and opacity reach what it shows (its label, its images, a toggle's
    // sub-item), however it was made.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

std::string MenuItem::getDescription() const {
    return Node::getDescription();
}

// The item's box in its parent's space, without its scale. At position (100, 50) with size 80 by
// 20 and a centred anchor, the box starts at (60, 40).
Rect MenuItem::rect() const {
    return Rect(_position.x - _contentSize.width * _anchorPoint.x,
                _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width, _contentSize.height);
}

// Runs the callback first and then tells the script engine, if there is one. A disabled item does
// neither. The item need not be selected, so code can call this directly.
void MenuItem::activate() {
    if (!_enabled) return;
    retain();  // the callback or a script may drop the item
    // Items made without a callback hold a null one, hence the test.
    if (_callback) _callback(this);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine()) {
        // The record points at the payload and both live on this stack frame, so they are valid
        // only until the delivery returns.
        ObjectEventPayload payload{this, nullptr};
        ScriptEventRecord record{ScriptEventKind::MenuItemActivated, &payload};
        engine->deliverScriptEvent(&record);
    }
    release();
}

void MenuItem::selected() {
    _selected = true;
}

void MenuItem::unselected() {
    _selected = false;
}

// Leaves the selected flag alone: an item disabled while pressed still counts as selected until
// unselected is called.
void MenuItem::setEnabled(bool value) {
    _enabled = value;
}

// ---------------------------------------------------------------------------------------------
// MenuItemLabel

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuCallback& callback) {
    return createWith<MenuItemLabel>([&](MenuItemLabel* item) { return item->initWithLabel(label, callback); });
}

MenuItemLabel* MenuItemLabel::create(Node* label) {
    return create(label, nullptr);
}

bool MenuItemLabel::initWithLabel(Node* label, const MenuCallback& callback) {
    initWithCallback(callback);
    // The resting scale that zoomTo multiplies; selected takes it afresh when no zoom is running.
    _originalScale = Vec2(getScaleX(), getScaleY());
    _colorBackup = Color3B::WHITE;
    setLabel(label);
    return true;
}

MenuItemLabel::~MenuItemLabel() {
    // Gives back the reference taken in setLabel.
    safeRelease(_label);
}

void MenuItemLabel::setLabel(Node* label) {
    // Without this, setting the same label again would add it and then take it off as the old one.
    if (label == _label) return;
    // The label is held: a script may take it off the item and let go of it, and the item's
    // states still reach it. One the script put somewhere else stays where it was put.
    if (label) {
        label->retain();
        label->setAnchorPoint(Vec2(0, 0));
        // The item takes the label's size, which is also the area Menu tests touches against.
        // Setting a null label skips this and keeps the last size.
        setContentSize(label->getContentSize());
        addChild(asPart(label));
    }
    if (_label) {
        // A label that now has another parent is only released, not removed from there.
        if (_label->getParent() == this) removeChild(_label, true);
        _label->release();
    }
    _label = label;
}

void MenuItemLabel::setString(const std::string& text) {
    // Only a Label can take text; with another kind of node the call changes nothing.
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setString(text);
        // New text changes the label's extent, so the touch area has to follow.
        setContentSize(label->getContentSize());
    }
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Only a real change counts. Disabling twice would otherwise store the disabled colour as the
    // backup, and enabling could no longer bring back the label's own colour.
    if (_enabled != enabled && _label) {
        if (!enabled) {
            _colorBackup = _label->getColor();
            _label->setColor(_disabledColor);
        } else {
            _label->setColor(_colorBackup);
        }
    }
    // Comes last because the comparison above needs the old flag.
    MenuItem::setEnabled(enabled);
}

// Animates to a multiple of the resting scale, not of the current one, so repeated presses do not
// add up. A resting scale of 0.5 with factor 1.2 leads to 0.6, and factor 1 leads back to 0.5.
void MenuItemLabel::zoomTo(float factor) {
    // Ends the previous zoom first, so that a grow and a shrink do not both drive the scale.
    stopActionByTag(kZoomActionTag);
    if (ActionInterval* zoom = ScaleTo::create(0.1f, _originalScale.x * factor, _originalScale.y * factor)) {
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

void MenuItemLabel::selected() {
    // A disabled item never gets the selected flag here, so the unselected call that follows has
    // no zoom to undo.
    if (!_enabled) return;
    MenuItem::selected();
    // While the item still shrinks back from the last press, its scale is not the one to return to.
    if (!getActionByTag(kZoomActionTag)) _originalScale = Vec2(getScaleX(), getScaleY());
    zoomTo(1.2f);
}

void MenuItemLabel::unselected() {
    // Also when the item was disabled while pressed: it must not stay large.
    const bool wasSelected = _selected;
    MenuItem::unselected();
    // An item that was not pressed keeps its scale: shrinking it would overwrite one set from
    // outside with an old resting scale.
    if (wasSelected) zoomTo(1.f);
}

void MenuItemLabel::activate() {
    // Only a pressed item is zoomed: a scale a script set on an item activated by hand stays.
    if (_enabled && (_selected || getActionByTag(kZoomActionTag))) {
        // After a touch, unselected has just started the shrink. It is cut short and the resting
        // scale set at once, so the callback finds the item at its normal size.
        stopActionByTag(kZoomActionTag);
        setScale(_originalScale.x, _originalScale.y);
    }
    MenuItem::activate();
}

bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const MenuCallback& callback) {
    // The first character code is a byte: the letters map from it onwards.
    Label* label = Label::createWithCharMap(charMapFile, itemWidth, itemHeight, static_cast<unsigned char>(startCharMap));
    if (!label) {
        log("MenuItemAtlasFont: the character map \"%s\" cannot be used", charMapFile.c_str());
        return false;
    }
    // The text goes in first because initWithLabel copies the label's size to the item.
    label->setString(value);
    return initWithLabel(label, callback);
}

// ---------------------------------------------------------------------------------------------
// MenuItemFont

MenuItemFont* MenuItemFont::create(const std::string& value) {
    return create(value, nullptr);
}

MenuItemFont* MenuItemFont::create(const std::string& value, const MenuCallback& callback) {
    return createWith<MenuItemFont>([&](MenuItemFont* item) { return item->initWithString(value, callback); });
}

void MenuItemFont::setFontSize(int size) {
    // Every item made afterwards would have no label: no font has such a size.
    if (size <= 0 || size > FontFreeType::kMaxPixelSize) {
        log("MenuItemFont: the default font size %d is refused (above 0, at most %d)", size, FontFreeType::kMaxPixelSize);
        return;
    }
    // Affects items made from now on; existing ones keep the size they copied.
    defaultFontSize = size;
}

int MenuItemFont::getFontSize() {
    return defaultFontSize;
}

void MenuItemFont::setFontName(const std::string& name) {
    defaultFontName = name;
}

const std::string& MenuItemFont::getFontName() {
    return defaultFontName;
}

bool MenuItemFont::initWithString(const std::string& value, const MenuCallback& callback) {
    // The item keeps its own copies, so later changes to the defaults do not reach it.
    _fontName = defaultFontName;
    _fontSize = defaultFontSize;
    _text = value;
    Label* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize));
    // Without a label, initialisation fails.
    if (!label) return false;
    return initWithLabel(label, callback);
}

void MenuItemFont::setString(const std::string& text) {
    // Recorded here because the base method changes only the label.
    _text = text;
    MenuItemLabel::setString(text);
}

void MenuItemFont::setFontSizeObj(int size) {
    // A refused size leaves both the stored size and the label as they were.
    if (size <= 0 || size > FontFreeType::kMaxPixelSize) {
        log("MenuItemFont: the font size %d is refused (above 0, at most %d)", size, FontFreeType::kMaxPixelSize);
        return;
    }
    _fontSize = size;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(static_cast<float>(size));
        // The text's extent changes with the font size, and the item's touch area with it.
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name) {
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontName(name);
        // Another font can give the same text a different extent, so the size is copied again.
        setContentSize(label->getContentSize());
    }
}

// ---------------------------------------------------------------------------------------------
// MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite) {
    return create(normalSprite, selectedSprite, disabledSprite, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const MenuCallback& callback) {
    return createWith<MenuItemSprite>([&](MenuItemSprite* item) {
        return item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
    });
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const MenuCallback& callback) {
    // Comes before the images: each setter picks the visible one from the enabled and selected
    // flags set here.
    initWithCallback(callback);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (_normalImage) setContentSize(_normalImage->getContentSize());
    return true;
}

MenuItemSprite::~MenuItemSprite() {
    // These balance the references that replaceImage took for the three slots.
    safeRelease(_normalImage);
    safeRelease(_selectedImage);
    safeRelease(_disabledImage);
}

// Swaps the image in one of the three member slots; the slot is passed by reference so that one
// method serves them all. A null image empties the slot.
void MenuItemSprite::replaceImage(Node*& slot, Node* image, int zOrder) {
    // Going on with the same image would add it and then remove it as the old one.
    if (image == slot) return;
    // Held as the label of a label item is.
    if (image) {
        image->retain();
        addChild(asPart(image), zOrder);
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (slot) {
        // An image that has since been given another parent stays there and only loses this item's
        // reference.
        if (slot->getParent() == this) removeChild(slot, true);
        slot->release();
    }
    slot = image;
    // Must follow the assignment, since the choice of the visible image reads the slots
    // themselves.
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(_normalImage, image, 0);
    // Only the normal image sets the item's size; a larger selected or disabled image does not
    // widen the touch area. Clearing the normal image keeps the last size.
    if (_normalImage) setContentSize(_normalImage->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(_selectedImage, image, 1);
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(_disabledImage, image, 2);
}

void MenuItemSprite::updateImagesVisibility() {
    // The image of the item's state shows; the normal image stands in for a missing one.
    Node* shown = _normalImage;
    // Being disabled outranks being selected: an item disabled while pressed shows its disabled
    // image, or the normal one if it has none, but not the selected image.
    if (!_enabled && _disabledImage) shown = _disabledImage;
    else if (_enabled && _selected && _selectedImage) shown = _selectedImage;
    for (Node* image : {_normalImage, _selectedImage, _disabledImage})
        if (image) image->setVisible(image == shown);
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    // The base call has to come first, because the choice of image reads the flag it sets.
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// ---------------------------------------------------------------------------------------------
// MenuItemImage

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage) {
    return create(normalImage, selectedImage, std::string());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage) {
    return createWith<MenuItemImage>([&](MenuItemImage* item) {
        return item->initWithNormalImage(normalImage, selectedImage, disabledImage, nullptr);
    });
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    // A null frame leaves the current image in place; to take the image away, setNormalImage is
    // called with null.
    if (frame) setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    if (frame) setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    if (frame) setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

bool MenuItemImage::init() {
    // Empty names create no sprites, so this gives an item without images, to be filled through
    // the setters.
    return initWithNormalImage("", "", "", nullptr);
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const MenuCallback& callback) {
    _normalFile = normalImage;
    _selectedFile = selectedImage;
    _disabledFile = disabledImage;
    // An empty file name means no image for that state, and updateImagesVisibility falls back to
    // the normal one.
    Node* normal = normalImage.empty() ? nullptr : Sprite::create(normalImage);
    Node* selected = selectedImage.empty() ? nullptr : Sprite::create(selectedImage);
    Node* disabled = disabledImage.empty() ? nullptr : Sprite::create(disabledImage);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

// ---------------------------------------------------------------------------------------------
// MenuItemToggle

MenuItemToggle* MenuItemToggle::createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& menuItems) {
    return createWith<MenuItemToggle>(
        [&](MenuItemToggle* item) { return item->initWithCallback(callback, menuItems); });
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item) {
    return createWith<MenuItemToggle>([&](MenuItemToggle* toggle) { return toggle->initWithItem(item); });
}

bool MenuItemToggle::initWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& menuItems) {
    MenuItem::initWithCallback(callback);
    _subItems = menuItems;
    // Stands for no selection, so that the first sub-item is really installed below. An empty list
    // is accepted and leaves the index at this value.
    _selectedIndex = UINT_MAX;
    if (!_subItems.empty()) setSelectedIndex(0);
    return true;
}

bool MenuItemToggle::initWithItem(MenuItem* item) {
    Vector<MenuItem*> items;
    items.pushBack(item);
    return initWithCallback(nullptr, items);
}

// Only extends the list: the index and the sub-item on show stay as they are.
void MenuItemToggle::addSubItem(MenuItem* item) {
    _subItems.pushBack(item);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    return _subItems.at(static_cast<ssize_t>(_selectedIndex));
}

void MenuItemToggle::setSelectedIndex(unsigned int index) {
    if (index >= static_cast<unsigned int>(_subItems.size())) {
        log("MenuItemToggle::setSelectedIndex: no sub-item %u", index);
        return;
    }
    // The test of _shown lets the same index through when no sub-item is on show.
    if (index == _selectedIndex && _shown) return;
    _selectedIndex = index;
    if (_shown) {
        // Removed without cleanup, since the sub-item stays in the list and can come back on a
        // later turn.
        removeChild(_shown, false);
        _shown = nullptr;
    }
    MenuItem* item = _subItems.at(static_cast<ssize_t>(index));
    // The sub-item may still hang under another node, and is detached before it is added here.
    if (item->getParent()) item->removeFromParentAndCleanup(false);
    addChild(asPart(item), 0);
    const Size& size = item->getContentSize();
    // The toggle takes the size of the sub-item on show, so its touch area can change with each
    // step.
    setContentSize(size);
    // The middle of the toggle, which suits sub-items anchored at their centre.
    item->setPosition(size.width / 2, size.height / 2);
    _shown = item;
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items) {
    // The sub-item on show belongs to the old list, so it is taken off before the list is
    // replaced.
    if (_shown) {
        removeChild(_shown, false);
        _shown = nullptr;
    }
    _subItems = items;
    _selectedIndex = UINT_MAX;
    if (!_subItems.empty()) setSelectedIndex(0);
}

void MenuItemToggle::activate() {
    if (_enabled && !_subItems.empty()) {
        // Wraps round: with three sub-items, index 2 leads to 3 % 3 = 0. With nothing selected,
        // UINT_MAX + 1 overflows to 0 in unsigned arithmetic, so the first sub-item is chosen.
        unsigned int next = (_selectedIndex + 1) % static_cast<unsigned int>(_subItems.size());
        setSelectedIndex(next);
    }
    // Called after the step, so the callback sees the new sub-item as the selected one.
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    // The press is passed on, so that the sub-item shows its own pressed look.
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    // Menu calls this before activate moves the index, so it reaches the same sub-item that was
    // pressed.
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    MenuItem::setEnabled(enabled);
    // Reaches the hidden sub-items too, so that one shown later matches the toggle's state.
    for (MenuItem* item : _subItems) item->setEnabled(enabled);
}

} // namespace tavik2d
