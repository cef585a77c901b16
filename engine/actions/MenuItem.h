// The menu item family: the plain item and the label, atlas-font, font, sprite, image and toggle
// items a menu selects and activates.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"

#include <climits>
#include <functional>
#include <string>

namespace tavik2d {

class SpriteFrame;

using MenuCallback = std::function<void(Ref*)>;

// A menu item: a node that can be selected and activated. Activating an enabled item calls its
// callback and hands the menu-item script event to the script engine.
class MenuItem : public Node {
public:
    TV_CREATE_FUNC(MenuItem)
    static MenuItem* create(const MenuCallback& callback);
    MenuItem();

    bool init() override;
    bool initWithCallback(const MenuCallback& callback);
    std::string getDescription() const override;

    // The item's rectangle in its parent's coordinates.
    Rect rect() const;
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isSelected() const { return _selected; }
    virtual void setEnabled(bool value);
    virtual bool isEnabled() const { return _enabled; }
    void setCallback(const MenuCallback& callback) { _callback = callback; }

protected:
    bool _selected = false;
    bool _enabled = true;
    MenuCallback _callback;
};

// An item showing a label node (any node; the stand-in draws nothing).
class MenuItemLabel : public MenuItem {
public:
    TV_CREATE_FUNC(MenuItemLabel)
    ~MenuItemLabel() override;
    static MenuItemLabel* create(Node* label, const MenuCallback& callback);
    static MenuItemLabel* create(Node* label);

    bool initWithLabel(Node* label, const MenuCallback& callback);
    Node* getLabel() const { return _label; }
    // Replaces the label child and takes its content size.
    void setLabel(Node* label);
    // Sets the text of a text label; other nodes are left alone.
    virtual void setString(const std::string& label);
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }
    void setEnabled(bool enabled) override;
    // Pressed, the item grows to 1.2 times the scale it had before the press (a 0.1 s zoom) and
    // shrinks back when the press leaves it or ends; activating it puts that scale back at once.
    void activate() override;
    void selected() override;
    void unselected() override;

protected:
    // Runs a 0.1 s zoom to factor times the scale from before the press, replacing the one running.
    void zoomTo(float factor);

    Node* _label = nullptr;  // retained; a child while the script leaves it there
    Color3B _colorBackup = Color3B::WHITE;
    Color3B _disabledColor = Color3B(126, 126, 126);
    // The scale (x, y) from before the press the item is zoomed from and back to.
    Vec2 _originalScale{1, 1};
};

class MenuItemAtlasFont : public MenuItemLabel {
public:
    TV_CREATE_FUNC(MenuItemAtlasFont)
    bool initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                        int itemHeight, char startCharMap, const MenuCallback& callback);
};

// An item showing a text in a font; new items take the class's default font name and size.
class MenuItemFont : public MenuItemLabel {
public:
    TV_CREATE_FUNC(MenuItemFont)
    static MenuItemFont* create(const std::string& value);
    static MenuItemFont* create(const std::string& value, const MenuCallback& callback);

    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    bool initWithString(const std::string& value, const MenuCallback& callback);
    // Each redraws the item's label and takes its new size.
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }
    const std::string& getString() const { return _text; }
    void setString(const std::string& label) override;

protected:
    std::string _text;
    std::string _fontName;
    int _fontSize = 0;
};

// An item showing one of three nodes: normal, selected, disabled.
class MenuItemSprite : public MenuItem {
public:
    TV_CREATE_FUNC(MenuItemSprite)
    ~MenuItemSprite() override;
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite = nullptr);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const MenuCallback& callback);

    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const MenuCallback& callback);
    Node* getNormalImage() const { return _normalImage; }
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage; }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    void updateImagesVisibility();
    void replaceImage(Node*& slot, Node* image, int zOrder);

    // Retained; children while the script leaves them there.
    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

// An item built from image files; the stand-in keeps the names (sprites come from the sprite
// family).
class MenuItemImage : public MenuItemSprite {
public:
    TV_CREATE_FUNC(MenuItemImage)
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);

    bool init() override;
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const MenuCallback& callback);
    // Each shows a new sprite of the frame in that state; null is ignored.
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
    const std::string& getNormalImageFile() const { return _normalFile; }
    const std::string& getSelectedImageFile() const { return _selectedFile; }
    const std::string& getDisabledImageFile() const { return _disabledFile; }

protected:
    std::string _normalFile;
    std::string _selectedFile;
    std::string _disabledFile;
};

// An item cycling through sub-items: activating it selects the next one first.
class MenuItemToggle : public MenuItem {
public:
    TV_CREATE_FUNC(MenuItemToggle)
    static MenuItemToggle* createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& menuItems);
    static MenuItemToggle* create(MenuItem* item);

    bool initWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& menuItems);
    bool initWithItem(MenuItem* item);
    void addSubItem(MenuItem* item);
    MenuItem* getSelectedItem() const;
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // An index outside the sub-items is refused (logged).
    void setSelectedIndex(unsigned int index);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    void setSubItems(const Vector<MenuItem*>& items);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    unsigned int _selectedIndex = UINT_MAX;
    Vector<MenuItem*> _subItems;
    Node* _shown = nullptr;
};

} // namespace tavik2d
