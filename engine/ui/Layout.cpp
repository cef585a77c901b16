// Layouts: placing widget children by layout type, background state, clipping and focus moves.
#include "engine/ui/Layout.h"

#include "engine/2d/Layer.h"
#include "engine/base/RetainedSlot.h"
#include "engine/ui/RendererImages.h"
#include "engine/ui/Scale9Sprite.h"

namespace tavik2d {
namespace ui {

namespace {

// A child's size as its parent sees it.
Size scaledSize(const Widget* child) {
    const Size& size = child->getContentSize();
    // Rotation is left out: a 100x40 child at scale 0.5 takes 50x20 in the layout passes.
    return Size(size.width * child->getScaleX(), size.height * child->getScaleY());
}

} // namespace

Ref* Layout::createInstance() {
    return create();
}

Layout::Layout() = default;

Layout::~Layout() {
    safeRelease(_backGroundImage);
    safeRelease(_colorRender);
    safeRelease(_gradientRender);
}

bool Layout::init() {
    if (!Widget::init()) return false;
    // From here on the layout uses the size it is given, starting empty. Its anchor is the bottom
    // left corner, so its position names that corner.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size());
    setAnchorPoint(Vec2(0.0f, 0.0f));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Children

void Layout::addChild(Node* child, int localZOrder, int tag) {
    const KeepAlive self(this);  // the child's enter handlers may drop this layout's last other reference
    // The parameter is there before the child is attached, so a layout pass set off by the child's
    // handlers already finds it.
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    Widget::addChild(child, localZOrder, tag);
    // Marked after the base call: a pass that runs while the child enters clears the flag, and an
    // earlier mark would be lost with it.
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    const KeepAlive self(this);
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    const KeepAlive self(this);  // the child's handlers may drop this layout's last other reference
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    const KeepAlive self(this);
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Children added under another type may lack the parameter that the new type's pass looks up;
    // one they already have is kept.
    for (Widget* child : layoutChildren()) supplyTheLayoutParameterLackToChild(child);
    _doLayoutDirty = true;
}

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    if (!child) return;
    // Only a missing parameter is filled in, so margins and gravity set by the caller survive.
    // Types without a pass of their own need none.
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (!child->getLayoutParameter(static_cast<int>(LayoutParameter::Type::LINEAR)))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!child->getLayoutParameter(static_cast<int>(LayoutParameter::Type::RELATIVE)))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    default:
        break;
    }
}

// Plain nodes among the children are left out: the passes do not move them and focus does not
// reach them.
Vector<Widget*> Layout::layoutChildren() {
    Vector<Widget*> widgets;
    for (Node* child : _children)
        if (auto* widget = dynamic_cast<Widget*>(child)) widgets.pushBack(widget);
    return widgets;
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // The passes measure from _contentSize, so a new size calls for a new pass. The backgrounds
    // are resized at once, the children at the next visit or doLayout.
    _doLayoutDirty = true;
    updateBackGroundColor();
    updateBackGroundImage();
}

void Layout::forceDoLayout() {
    _doLayoutDirty = true;
    doLayout();
}

void Layout::doLayout() {
    if (!_doLayoutDirty) return;
    // The linear passes place children in list order, so the list has to be sorted first.
    sortAllChildren();
    switch (_layoutType) {
    case Type::VERTICAL:
        doVerticalLayout();
        break;
    case Type::HORIZONTAL:
        doHorizontalLayout();
        break;
    case Type::RELATIVE:
        doRelativeLayout();
        break;
    default:
        break;
    }
    _doLayoutDirty = false;
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Positions are brought up to date before anything is drawn, so several changes between two
    // visits cost one pass.
    doLayout();
    if (!_clippingEnabled || !_visible) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The clip transform is computed before Widget::visit runs, so a normalized position has to be
    // applied by now, or the region would lie where the layout was.
    applyNormalizedPosition();
    const Mat4 transform = parentTransform * getNodeToParentTransform();
    // The region is the layout's content box under its own transform. The callback draws the
    // layout inside it and passes on the parent's transform, as in the unclipped call above.
    _clipping.visit(renderer, _globalZOrder,
                    _clippingType == ClippingType::STENCIL ? LayoutClipping::Kind::STENCIL
                                                           : LayoutClipping::Kind::SCISSOR,
                    transform, _contentSize, [&] { Widget::visit(renderer, parentTransform, parentFlags); });
}

// From the top down: each child's top edge sits below the previous child's bottom edge and
// margins.
void Layout::doVerticalLayout() {
    const Size layoutSize = _contentSize;
    // The upper edge of the free space. In a 200 high layout a 20 high child with anchor 0.5 and
    // margins of 10 above and 5 below gets y = 200 - 10 - 10 = 180 and leaves top at 180 - 10 - 5
    // = 165.
    float top = layoutSize.height;
    for (Widget* child : layoutChildren()) {
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(
            child->getLayoutParameter(static_cast<int>(LayoutParameter::Type::LINEAR)));
        // A child without a linear parameter keeps its position and takes up no room.
        if (!parameter) continue;
        const Size size = scaledSize(child);
        const Vec2 anchor = child->getAnchorPoint();
        const Margin& margin = parameter->getMargin();
        // Gravities not handled below, the vertical ones included, leave the child at the left
        // margin.
        float x = anchor.x * size.width + margin.left;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = layoutSize.width - (1.0f - anchor.x) * size.width - margin.right;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            // Both margins shift the centre, so equal ones cancel: in a 100 wide layout, margins
            // of 20 left and 10 right centre the child at 60.
            x = layoutSize.width / 2.0f - (0.5f - anchor.x) * size.width + margin.left - margin.right;
            break;
        default:
            break;
        }
        const float y = top - margin.top - (1.0f - anchor.y) * size.height;
        child->setPosition(x, y);
        top = y - anchor.y * size.height - margin.bottom;
    }
}

// From the left: each child's left edge sits right of the previous child's right edge and
// margins.
void Layout::doHorizontalLayout() {
    const Size layoutSize = _contentSize;
    // The left edge of the free space. A first child 40 wide with anchor 0.5 and margins of 10
    // left and 5 right gets x = 0 + 10 + 20 = 30 and moves left on to 30 + 20 + 5 = 55.
    float left = 0.0f;
    for (Widget* child : layoutChildren()) {
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(
            child->getLayoutParameter(static_cast<int>(LayoutParameter::Type::LINEAR)));
        if (!parameter) continue;
        const Size size = scaledSize(child);
        const Vec2 anchor = child->getAnchorPoint();
        const Margin& margin = parameter->getMargin();
        float y = layoutSize.height - (1.0f - anchor.y) * size.height - margin.top;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = anchor.y * size.height + margin.bottom;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            // Y grows upwards, so the bottom margin lifts the child from the middle and the top
            // margin lowers it.
            y = layoutSize.height / 2.0f - (0.5f - anchor.y) * size.height + margin.bottom - margin.top;
            break;
        default:
            break;
        }
        const float x = left + margin.left + anchor.x * size.width;
        child->setPosition(x, y);
        left = x + (1.0f - anchor.x) * size.width + margin.right;
    }
}

// Each child aligns to the layout or to the sibling whose relative name its parameter names; a
// child waits for that sibling to be placed first (a missing sibling or a cycle leaves it where
// it is).
void Layout::doRelativeLayout() {
    using Align = RelativeLayoutParameter::RelativeAlign;
    const Size layoutSize = _contentSize;
    Vector<Widget*> children = layoutChildren();
    auto parameterOf = [](Widget* child) {
        return dynamic_cast<RelativeLayoutParameter*>(
            child->getLayoutParameter(static_cast<int>(LayoutParameter::Type::RELATIVE)));
    };
    auto named = [&](const std::string& name) -> Widget* {
        // An empty name stands for no target; without this check it would match the first child
        // whose relative name is empty.
        if (name.empty()) return nullptr;
        for (Widget* child : children) {
            RelativeLayoutParameter* p = parameterOf(child);
            if (p && p->getRelativeName() == name) return child;
        }
        return nullptr;
    };

    std::vector<Widget*> pending(children.begin(), children.end());
    std::vector<Widget*> placed;
    // If A names B and B aligns to the layout, round one skips A and places B, and round two
    // places A. A round without progress means that the rest wait for each other in a cycle, and
    // the loop ends.
    bool progress = true;
    while (!pending.empty() && progress) {
        progress = false;
        for (auto it = pending.begin(); it != pending.end();) {
            Widget* child = *it;
            RelativeLayoutParameter* p = parameterOf(child);
            if (!p) {
                // Leaves the pass unplaced: a child without a relative parameter keeps its
                // position.
                it = pending.erase(it);
                progress = true;
                continue;
            }
            const Align align = p->getAlign();
            // Depends on the order of RelativeAlign: the values that align to a sibling must come
            // from LOCATION_ABOVE_LEFTALIGN on, and those that align to the layout before it.
            const bool toSibling = align >= Align::LOCATION_ABOVE_LEFTALIGN;
            Widget* sibling = toSibling ? named(p->getRelativeToWidgetName()) : nullptr;
            // Waits only while the sibling is still pending, since its edges are not final before
            // it is placed. A name that finds nobody gives null and does not wait.
            if (toSibling && sibling && sibling != child &&
                std::find(placed.begin(), placed.end(), sibling) == placed.end() &&
                std::find(pending.begin(), pending.end(), sibling) != pending.end()) {
                ++it;  // its sibling first
                continue;
            }
            const Size size = scaledSize(child);
            const Vec2 a = child->getAnchorPoint();
            const Margin& m = p->getMargin();
            // Anchor positions of a box whose left, right, bottom or top edge is at v.
            auto fromLeft = [&](float v) { return v + a.x * size.width; };
            // For a 40 wide child with anchor 0.5, a left edge at 10 gives x = 10 + 20 = 30 and a
            // right edge at 100 gives x = 100 - 20 = 80.
            auto fromRight = [&](float v) { return v - (1.0f - a.x) * size.width; };
            auto fromBottom = [&](float v) { return v + a.y * size.height; };
            auto fromTop = [&](float v) { return v - (1.0f - a.y) * size.height; };
            // Here v is the middle of the child, not an edge; with anchor 0.5 the result is v
            // itself.
            auto centreX = [&](float v) { return v - (0.5f - a.x) * size.width; };
            auto centreY = [&](float v) { return v - (0.5f - a.y) * size.height; };
            // Stays as it is when the alignment matches no case or its sibling is missing.
            Vec2 position = child->getPosition();
            const float W = layoutSize.width, H = layoutSize.height;
            float l = 0, r = 0, b = 0, t = 0;
            if (sibling) {
                l = sibling->getLeftBoundary();
                r = sibling->getRightBoundary();
                b = sibling->getBottomBoundary();
                t = sibling->getTopBoundary();
            }
            // Margins push inwards from the layout edges the child touches; on an axis where it is
            // centred they do not count. With W = 200 and a right margin of 10, a 40 wide child
            // with anchor 0.5 aligned right gets x = 190 - 20 = 170.
            switch (align) {
            case Align::PARENT_TOP_LEFT: position = Vec2(fromLeft(m.left), fromTop(H - m.top)); break;
            case Align::PARENT_TOP_CENTER_HORIZONTAL: position = Vec2(centreX(W / 2), fromTop(H - m.top)); break;
            case Align::PARENT_TOP_RIGHT: position = Vec2(fromRight(W - m.right), fromTop(H - m.top)); break;
            case Align::PARENT_LEFT_CENTER_VERTICAL: position = Vec2(fromLeft(m.left), centreY(H / 2)); break;
            case Align::CENTER_IN_PARENT: position = Vec2(centreX(W / 2), centreY(H / 2)); break;
            case Align::PARENT_RIGHT_CENTER_VERTICAL: position = Vec2(fromRight(W - m.right), centreY(H / 2)); break;
            case Align::PARENT_LEFT_BOTTOM: position = Vec2(fromLeft(m.left), fromBottom(m.bottom)); break;
            case Align::PARENT_BOTTOM_CENTER_HORIZONTAL: position = Vec2(centreX(W / 2), fromBottom(m.bottom)); break;
            case Align::PARENT_RIGHT_BOTTOM: position = Vec2(fromRight(W - m.right), fromBottom(m.bottom)); break;
            default:
                if (!sibling) break;
                // Only the child's own margins count: the one facing the sibling keeps the
                // distance, and one on an aligned side moves the child inwards. Above a sibling
                // whose top is at 60, a bottom margin of 5 puts the child's bottom edge at 65.
                switch (align) {
                case Align::LOCATION_ABOVE_LEFTALIGN: position = Vec2(fromLeft(l + m.left), fromBottom(t + m.bottom)); break;
                case Align::LOCATION_ABOVE_CENTER: position = Vec2(centreX((l + r) / 2), fromBottom(t + m.bottom)); break;
                case Align::LOCATION_ABOVE_RIGHTALIGN: position = Vec2(fromRight(r - m.right), fromBottom(t + m.bottom)); break;
                case Align::LOCATION_LEFT_OF_TOPALIGN: position = Vec2(fromRight(l - m.right), fromTop(t - m.top)); break;
                case Align::LOCATION_LEFT_OF_CENTER: position = Vec2(fromRight(l - m.right), centreY((b + t) / 2)); break;
                case Align::LOCATION_LEFT_OF_BOTTOMALIGN: position = Vec2(fromRight(l - m.right), fromBottom(b + m.bottom)); break;
                case Align::LOCATION_RIGHT_OF_TOPALIGN: position = Vec2(fromLeft(r + m.left), fromTop(t - m.top)); break;
                case Align::LOCATION_RIGHT_OF_CENTER: position = Vec2(fromLeft(r + m.left), centreY((b + t) / 2)); break;
                case Align::LOCATION_RIGHT_OF_BOTTOMALIGN: position = Vec2(fromLeft(r + m.left), fromBottom(b + m.bottom)); break;
                case Align::LOCATION_BELOW_LEFTALIGN: position = Vec2(fromLeft(l + m.left), fromTop(b - m.top)); break;
                case Align::LOCATION_BELOW_CENTER: position = Vec2(centreX((l + r) / 2), fromTop(b - m.top)); break;
                case Align::LOCATION_BELOW_RIGHTALIGN: position = Vec2(fromRight(r - m.right), fromTop(b - m.top)); break;
                default: break;
                }
                break;
            }
            child->setPosition(position);
            placed.push_back(child);
            it = pending.erase(it);
            progress = true;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Background

void Layout::setBackGroundColorType(BackGroundColorType type) {
    _colorType = type;
    updateBackGroundColor();
}

void Layout::setBackGroundColor(const Color3B& color) {
    _cColor = color;
    updateBackGroundColor();
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _gStartColor = startColor;
    _gEndColor = endColor;
    updateBackGroundColor();
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _cOpacity = opacity;
    updateBackGroundColor();
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    updateBackGroundColor();
}

void Layout::updateBackGroundColor() {
    // Each renderer is made when first needed, and stays a protected child only while it shows.
    auto show = [this](Node* renderer, bool shown) {
        if (!renderer) return;
        // The parent tells whether the renderer already shows, so repeated updates neither add it
        // twice nor remove it twice.
        const bool child = renderer->getParent() == this;
        // Below the background image, which is added at -1.
        if (shown && !child) addProtectedChild(renderer, -2);
        // The retained slot keeps the renderer for the next time it shows.
        if (!shown && child) removeProtectedChild(renderer, true);
    };
    const bool solid = _colorType == BackGroundColorType::SOLID;
    const bool gradient = _colorType == BackGroundColorType::GRADIENT;
    if (solid && !_colorRender) setRetained(_colorRender, LayerColor::create());
    if (gradient && !_gradientRender) setRetained(_gradientRender, LayerGradient::create());
    if (_colorRender) {
        _colorRender->setContentSize(_contentSize);
        _colorRender->setColor(_cColor);
        _colorRender->setOpacity(_cOpacity);
    }
    if (_gradientRender) {
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setStartColor(_gStartColor);
        _gradientRender->setEndColor(_gEndColor);
        _gradientRender->setVector(_alongVector);
        _gradientRender->setOpacity(_cOpacity);
    }
    show(_colorRender, solid);
    show(_gradientRender, gradient);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) return;
    if (!_backGroundImage) {
        setRetained(_backGroundImage, Scale9Sprite::create());
        if (!_backGroundImage) return;
        addProtectedChild(_backGroundImage, -1);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    _backGroundImageTextureSize = loadRendererImage(_backGroundImage, fileName, texType);
    updateBackGroundImage();
}

void Layout::removeBackGroundImage() {
    // Taken out of the layout while the slot still holds it. Scale-9 state, insets, colour and
    // opacity stay and apply to the next image.
    if (_backGroundImage) removeProtectedChild(_backGroundImage, true);
    setRetained(_backGroundImage, static_cast<Scale9Sprite*>(nullptr));
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size();
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    _backGroundScale9Enabled = enabled;
    updateBackGroundImage();
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    // Kept even without an image: updateBackGroundImage hands it over once one is set. The other
    // image setters work the same way.
    _backGroundImageCapInsets = capInsets;
    updateBackGroundImage();
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    updateBackGroundImage();
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    updateBackGroundImage();
}

void Layout::updateBackGroundImage() {
    if (!_backGroundImage) return;
    // Sliced, the image fills the layout; otherwise it keeps its own size in the middle.
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    _backGroundImage->setCapInsets(_backGroundImageCapInsets);
    _backGroundImage->setContentSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
    _backGroundImage->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

// ---------------------------------------------------------------------------------------------
// Focus

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    std::vector<Widget*> focusable;
    for (Widget* child : layoutChildren())
        if (child->isVisible() && child->isFocusEnabled()) focusable.push_back(child);

    auto enter = [&](Widget* target) -> Widget* {
        auto* layout = dynamic_cast<Layout*>(target);
        // The layout is passed as its own current widget: it is not among its children, so the
        // call lands in the entering branch and picks its first focusable child.
        if (layout && layout != this && layout->isPassFocusToChild()) return layout->findNextFocusedWidget(direction, layout);
        return target;
    };

    auto at = std::find(focusable.begin(), focusable.end(), current);
    if (at == focusable.end()) {
        // Entering this layout: the first focusable child takes the focus when passing.
        if (_passFocusToChild && !focusable.empty()) return enter(focusable.front());
        // The focus stays with the given widget when this layout does not pass it on or has
        // nothing to focus.
        return current;
    }
    int step = 0;
    if (_layoutType == Type::VERTICAL) {
        // Only the layout's own axis moves the focus among its children: DOWN in a vertical layout
        // is the next child, while LEFT or RIGHT gives step 0. Layout types without an axis keep
        // step 0 whatever the direction.
        step = direction == FocusDirection::DOWN ? 1 : direction == FocusDirection::UP ? -1 : 0;
    } else if (_layoutType == Type::HORIZONTAL) {
        step = direction == FocusDirection::RIGHT ? 1 : direction == FocusDirection::LEFT ? -1 : 0;
    }
    auto* parentLayout = dynamic_cast<Layout*>(_parent);
    // A move across the axis is handed to the parent layout, which goes on with this layout as the
    // current one. Without a parent layout the focus stays.
    if (step == 0) return parentLayout ? parentLayout->findNextFocusedWidget(direction, this) : current;
    // Signed, so one step back from the first child gives -1 rather than a huge index.
    long index = static_cast<long>(at - focusable.begin()) + step;
    const long count = static_cast<long>(focusable.size());
    if (index < 0 || index >= count) {
        if (_loopFocus) {
            // Wraps at both ends: with 3 children, -1 becomes 2 and 3 becomes 0.
            index = (index + count) % count;
        } else {
            return parentLayout ? parentLayout->findNextFocusedWidget(direction, this) : current;
        }
    }
    return enter(focusable[static_cast<size_t>(index)]);
}

// ---------------------------------------------------------------------------------------------
// Copies

Widget* Layout::createCloneInstance() {
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout) return;
    // Copied through the setters where renderers depend on the value, so the copy builds its own
    // image and colour renderers.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    // The two overloads fill different members, the solid colour and the gradient's ends, so both
    // are copied.
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    setBackGroundImageColor(layout->_backGroundImageColor);
    setBackGroundImageOpacity(layout->_backGroundImageOpacity);
    setLayoutType(layout->getLayoutType());
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
}

// ---------------------------------------------------------------------------------------------
// Boxes

namespace {

template <class Box>
Box* createBox(const Size& size) {
    return createWith<Box>([&size](Box* box) { return box->initWithSize(size); });
}

template <class Box>
bool initBox(Box* box, const Size& size) {
    if (!box->init()) return false;
    // Has to follow init, because Layout::init sets the size to empty.
    box->setContentSize(size);
    return true;
}

} // namespace

HBox* HBox::create(const Size& size) { return createBox<HBox>(size); }
bool HBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::HORIZONTAL);
    return true;
}
bool HBox::initWithSize(const Size& size) { return initBox(this, size); }

VBox* VBox::create(const Size& size) { return createBox<VBox>(size); }
bool VBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(Type::VERTICAL);
    return true;
}
bool VBox::initWithSize(const Size& size) { return initBox(this, size); }

RelativeBox* RelativeBox::create(const Size& size) { return createBox<RelativeBox>(size); }
bool RelativeBox::init() {
    if (!Layout::init()) return false;
    // Children added from now on receive relative parameters if they have none; their alignment is
    // the caller's to set.
    setLayoutType(Type::RELATIVE);
    return true;
}
bool RelativeBox::initWithSize(const Size& size) { return initBox(this, size); }

} // namespace ui
} // namespace tavik2d
