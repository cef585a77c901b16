// Layouts: the widget container that places its children, and its fixed-type boxes.
#pragma once

#include "engine/base/Color.h"
#include "engine/ui/LayoutClipping.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/Widget.h"

#include <string>

namespace tavik2d {

class LayerColor;
class LayerGradient;

namespace ui {

class Scale9Sprite;

// A container widget. Its layout type decides how doLayout places the widget children:
// ABSOLUTE leaves them where they are, VERTICAL stacks them from the top and HORIZONTAL from the
// left (each by its linear parameter's gravity and margins), RELATIVE aligns each to the layout
// or to a named sibling. Adding a child or changing the type or size asks for a new layout,
// which runs at the next visit or at once through forceDoLayout. Behind the children it shows
// its background: a solid colour or a gradient over its size, and over that an image (centred
// at its own size, or sliced to the layout's size when scale-9). A clipping layout draws its
// subtree only inside its rectangle.
class Layout : public Widget {
public:
    enum class Type { ABSOLUTE, VERTICAL, HORIZONTAL, RELATIVE };
    enum class ClippingType { STENCIL, SCISSOR };
    enum class BackGroundColorType { NONE, SOLID, GRADIENT };

    TV_CREATE_FUNC(Layout)
    static Ref* createInstance();

    Layout();
    ~Layout() override;
    bool init() override;

    // --- Children and layout ------------------------------------------------------------------
    using Widget::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void requestDoLayout() { _doLayoutDirty = true; }
    bool isLayoutDirty() const { return _doLayoutDirty; }
    // Places the children now, whether or not a layout was asked for.
    void forceDoLayout();
    // Places the children when a layout was asked for.
    virtual void doLayout();
    const Size& getLayoutSize() override { return _contentSize; }

    // --- Clipping -----------------------------------------------------------------------------
    // A clipping layout draws its subtree only inside its rectangle (the stencil type follows it
    // when turned, the scissor type cuts to its box on the screen) and limits where its
    // descendants can be touched.
    virtual void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type) { _clippingType = type; }
    ClippingType getClippingType() const { return _clippingType; }

    // --- Background -----------------------------------------------------------------------------
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _cColor; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    // The gradient runs from the start colour to the end colour along the vector.
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // A file for LOCAL, a frame of a loaded sprite sheet for PLIST; an image that cannot be
    // found is logged and shows nothing. The texture size is the image's size.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void removeBackGroundImage();
    const std::string& getBackGroundImageFile() const { return _backGroundImageFileName; }
    Scale9Sprite* getBackGroundImageRenderer() const { return _backGroundImage; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }

    // --- Focus ----------------------------------------------------------------------------------
    // When looping, moving the focus past the last child comes back to the first.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    // When passing, a layout that gets the focus hands it to its first focusable child.
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Widget* createCloneInstance() override;

protected:
    void onSizeChanged() override;
    void copySpecialProperties(Widget* model) override;
    // Gives a widget child the parameter that the layout type reads, when it has none.
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void doVerticalLayout();
    void doHorizontalLayout();
    void doRelativeLayout();
    // The background renderers follow the background state and the layout's size.
    void updateBackGroundColor();
    void updateBackGroundImage();
    // The widget children in their current order.
    Vector<Widget*> layoutChildren();

    Type _layoutType = Type::ABSOLUTE;
    bool _doLayoutDirty = true;
    bool _clippingEnabled = false;
    ClippingType _clippingType = ClippingType::STENCIL;
    bool _loopFocus = false;
    bool _passFocusToChild = true;

    BackGroundColorType _colorType = BackGroundColorType::NONE;
    Color3B _cColor = Color3B::WHITE;
    Color3B _gStartColor = Color3B::WHITE;
    Color3B _gEndColor = Color3B::WHITE;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    uint8_t _cOpacity = 255;

    std::string _backGroundImageFileName;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Scale9Sprite* _backGroundImage = nullptr;  // retained, a protected child while shown
    Size _backGroundImageTextureSize;
    bool _backGroundScale9Enabled = false;
    Rect _backGroundImageCapInsets;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;        // retained, a protected child while shown
    LayerGradient* _gradientRender = nullptr;  // retained, a protected child while shown

    LayoutClipping _clipping;
};

// A layout that stacks its children from the left.
class HBox : public Layout {
public:
    TV_CREATE_FUNC(HBox)
    static HBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);
    Widget* createCloneInstance() override { return create(); }
};

// A layout that stacks its children from the top.
class VBox : public Layout {
public:
    TV_CREATE_FUNC(VBox)
    static VBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);
    Widget* createCloneInstance() override { return create(); }
};

// A layout that aligns its children relative to itself or to each other.
class RelativeBox : public Layout {
public:
    TV_CREATE_FUNC(RelativeBox)
    static RelativeBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);
    Widget* createCloneInstance() override { return create(); }
};

} // namespace ui
} // namespace tavik2d
