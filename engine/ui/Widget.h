// The widget: the base of every control of the widget library (touch, states, sizes, focus).
#pragma once

#include "engine/2d/CompositeNodes.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Vec.h"

#include <functional>
#include <map>
#include <string>

namespace tavik2d {

class Camera;
class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

class LayoutParameter;

// A widget hears touches once touch-enabled: a touch that begins inside it (and inside every
// clipping ancestor) highlights it, and ending it while still inside is a click. Sizes and
// positions are either absolute or percentages of the parent widget's size; the percentages
// follow the parent whenever its size changes. Its colour and opacity cascade: setColor tints
// and setOpacity fades what it draws and the children it holds.
class Widget : public ProtectedNode {
public:
    enum class FocusDirection { LEFT, RIGHT, UP, DOWN };
    enum class PositionType { ABSOLUTE, PERCENT };
    enum class SizeType { ABSOLUTE, PERCENT };
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    enum class BrightStyle { NONE = -1, NORMAL, HIGHLIGHT };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    TV_CREATE_FUNC(Widget)
    // The factory that readers of layout files call: a new widget of the class, as a Ref.
    static Ref* createInstance();

    Widget();
    ~Widget() override;
    bool init() override;

    // --- States -------------------------------------------------------------------------------
    // A disabled widget hears no touches.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // A widget that is not bright shows its disabled look.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }

    // --- Touches ------------------------------------------------------------------------------
    // Adds (or removes) the widget's one-by-one touch listener on its event dispatcher.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    // Touch phases also go to the parent widget's interceptTouchEvent.
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    // Whether the widget is under the GL point pt in the picture of camera (false when camera
    // does not draw it); a null camera is the plain 2D view. p, when given, receives the point
    // in the widget's space.
    virtual bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const;
    // Whether every clipping ancestor widget contains the GL point, as a camera drawing the
    // widget shows them.
    bool isClippingParentContainsPoint(const Vec2& pt);

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // A descendant's touch phase, handed up when that descendant propagates its touches.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    // Whether a tap at the GL point meets the widget (and its clipping ancestors let it through)
    // in the picture of a camera that draws it, the camera drawn last first.
    bool hitTestUnderTap(const Vec2& pt) const;
    // The point of the widget's space under the GL point, as the first camera a tap meets that
    // draws the widget shows it; the plain 2D view's point when none does.
    Vec2 pointUnderTap(const Vec2& pt) const;

    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // Each replaces the previous callback of its kind.
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }
    void addCCSEventListener(const ccWidgetEventCallback& callback) { _ccEventCallback = callback; }

    // --- Geometry -----------------------------------------------------------------------------
    using ProtectedNode::setPosition;
    void setPosition(float x, float y) override;
    void setContentSize(const Size& contentSize) override;
    // A widget with a percent size or position takes it from its new parent at once.
    void setParent(Node* parent) override;

    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }
    void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent();
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    // The size the widget was given (the content size may follow the renderer instead).
    const Size& getCustomSize() const { return _customSize; }
    virtual const Size& getLayoutSize() { return _contentSize; }
    // The size of what shows the widget; a plain widget shows nothing but its given size.
    virtual Size getVirtualRendererSize() const { return _customSize; }
    // The node that shows the widget (the widget itself unless a subclass has a renderer).
    virtual Node* getVirtualRenderer() { return this; }
    // When ignoring, the content size follows the renderer's size instead of the custom size.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    // Re-applies the size and position types against the parent widget's size (or the given one).
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    Vec2 getWorldPosition() const;

    // A renderer added later is mirrored too.
    using ProtectedNode::addProtectedChild;
    void addProtectedChild(Node* child, int localZOrder, int tag) override;
    virtual void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    // While a layout component positions the widget, its own percentages stay as they are.
    void setLayoutComponentEnabled(bool enable) { _usingLayoutComponent = enable; }
    bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }

    // --- Layout parameters ----------------------------------------------------------------------
    // Kept one per parameter type (retained); the last one set is the current one.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const;
    LayoutParameter* getLayoutParameter(int type) const;

    // --- Copies ---------------------------------------------------------------------------------
    // A new widget of the same class with this one's properties and cloned widget children.
    Widget* clone();
    virtual Widget* createCloneInstance();
    void copyProperties(Widget* model);

    // --- Tags and names for editors ---------------------------------------------------------------
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }

    // --- Focus ----------------------------------------------------------------------------------
    // At most one widget has the focus; a destroyed widget gives it up.
    void setFocused(bool focus);
    bool isFocused() const { return _focused; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    bool isFocusEnabled() const { return _focusEnabled; }
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // Moves the focus here (telling the focus listeners).
    void requestFocus();
    Widget* getCurrentFocusedWidget() const;
    static void enableDpadNavigation(bool enable);
    static bool isDpadNavigationEnabled() { return _dpadNavigationEnabled; }
    // The focus leaves one widget and reaches another: both are told, then the focus listeners.
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    virtual void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    void onEnter() override;

protected:
    Widget* getWidgetParent() const;
    bool clippingParentsContain(const Vec2& pt, const Camera* camera) const;
    virtual void initRenderer() {}
    virtual void onSizeChanged();
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void adaptRenderers() {}
    // What a subclass copies beyond the common widget properties.
    virtual void copySpecialProperties(Widget* model) { (void)model; }
    virtual void copyClonedWidgetChildren(Widget* model);
    virtual void pushDownEvent();
    virtual void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    // Whether the widget and its ancestor widgets are all enabled and visible.
    bool isAncestorsEnabled() const;
    bool isAncestorsVisible() const;
    // Mirrors the widget's pictures (its sprite and nine-slice renderers) as the flip flags say.
    virtual void updateFlippedState();

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    bool _swallowTouches = true;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _unifySize = false;
    bool _usingLayoutComponent = false;
    bool _focused = false;
    bool _focusEnabled = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    int _actionTag = 0;
    std::string _callbackName;
    std::string _callbackType;

    EventListenerTouchOneByOne* _touchListener = nullptr;  // retained
    std::map<int, LayoutParameter*> _layoutParameters;    // retained, by parameter type
    int _layoutParameterType = 0;

    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    ccWidgetEventCallback _ccEventCallback;

    static Widget* _focusedWidget;
    static bool _dpadNavigationEnabled;
};

} // namespace ui
} // namespace tavik2d
