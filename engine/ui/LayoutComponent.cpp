// The layout component: edges, margins, percentages and stretching against the parent's size.
#include "engine/ui/LayoutComponent.h"

#include "engine/2d/Node.h"

#include <algorithm>

namespace tavik2d {
namespace ui {

// Keeps a node placed and sized against its parent's content size. Setters that move or resize the
// owner, or pick an edge, first measure the margins and percentages again from where the owner now
// stands; the other setters store a rule or a value. Both then go through refreshLayout, which
// solves each axis separately, writes size and position back to the owner and passes the refresh
// down to children that carry the same component. The margins and percentages are therefore shared
// state: a later measurement overwrites values set by hand.
const char* const LayoutComponent::COMPONENT_NAME = "__ui_layout";

namespace {

// A parent with zero or negative length gives 0 instead of a division by zero, so percentages
// measured against an empty parent are lost as 0.
float ratio(float part, float whole) {
    return whole > 0 ? part / whole : 0.0f;
}

} // namespace

LayoutComponent::LayoutComponent() {
    _name = COMPONENT_NAME;
}

bool LayoutComponent::init() {
    if (!Component::init()) return false;
    _name = COMPONENT_NAME;
    return true;
}

// Reuses the component already registered under the name, so repeated calls for one node return
// the same object. Returns null for a null node, or when creating or adding the component fails.
LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (!node) return nullptr;
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(COMPONENT_NAME))) return existing;
    LayoutComponent* component = create();
    if (!component || !node->addComponent(component)) return nullptr;
    return component;
}

Node* LayoutComponent::ownerParent() const {
    return _owner ? _owner->getParent() : nullptr;
}

Size LayoutComponent::parentSize() const {
    Node* parent = ownerParent();
    return parent ? parent->getContentSize() : Size();
}

// Measures the owner's box as it stands, from anchor and content size only, without scale or
// rotation. For a parent 200 wide and an owner 50 wide at x 100 with anchor 0.5, the left edge is
// at 75, the right margin is 200 - 125 = 75, the position percentage 0.5 and the width percentage
// 0.25. Without a parent the earlier values stay.
void LayoutComponent::refreshMarginsAndPercents() {
    if (!_owner || !ownerParent()) return;
    const Size ps = parentSize();
    const Size& size = _owner->getContentSize();
    const Vec2& anchor = _owner->getAnchorPoint();
    const Vec2& position = _owner->getPosition();
    _leftMargin = position.x - anchor.x * size.width;
    _rightMargin = ps.width - (_leftMargin + size.width);
    _bottomMargin = position.y - anchor.y * size.height;
    _topMargin = ps.height - (_bottomMargin + size.height);
    _positionPercentX = ratio(position.x, ps.width);
    _positionPercentY = ratio(position.y, ps.height);
    _percentWidth = ratio(size.width, ps.width);
    _percentHeight = ratio(size.height, ps.height);
}

// ---------------------------------------------------------------------------------------------
// Position

Vec2 LayoutComponent::getAnchorPosition() const {
    return _owner ? _owner->getAnchorPoint() : Vec2();
}

void LayoutComponent::setAnchorPosition(const Vec2& point) {
    if (!_owner) return;
    _owner->setAnchorPoint(point);
    refreshMarginsAndPercents();
    refreshLayout();
}

Vec2 LayoutComponent::getPosition() const {
    return _owner ? _owner->getPosition() : Vec2();
}

// Measuring before the layout is what makes the move last: refreshLayout would otherwise put the
// owner back by the old margins or percentage.
void LayoutComponent::setPosition(const Vec2& position) {
    if (!_owner) return;
    _owner->setPosition(position);
    refreshMarginsAndPercents();
    refreshLayout();
}

void LayoutComponent::setPositionPercentXEnabled(bool enable) {
    _positionPercentXEnabled = enable;
    refreshLayout();
}

// The value is a fraction of the parent's width, 0.5 for the middle. It takes effect only while it
// is enabled, no left or right edge is kept and the width isn't stretching.
void LayoutComponent::setPositionPercentX(float percentMargin) {
    _positionPercentX = percentMargin;
    refreshLayout();
}

void LayoutComponent::setPositionPercentYEnabled(bool enable) {
    _positionPercentYEnabled = enable;
    refreshLayout();
}

void LayoutComponent::setPositionPercentY(float percentMargin) {
    _positionPercentY = percentMargin;
    refreshLayout();
}

// ---------------------------------------------------------------------------------------------
// Edges and margins

void LayoutComponent::setHorizontalEdge(HorizontalEdge edge) {
    _horizontalEdge = edge;
    refreshMarginsAndPercents();
    refreshLayout();
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge) {
    _verticalEdge = edge;
    refreshMarginsAndPercents();
    refreshLayout();
}

void LayoutComponent::setLeftMargin(float margin) {
    _leftMargin = margin;
    refreshLayout();
}

void LayoutComponent::setRightMargin(float margin) {
    _rightMargin = margin;
    refreshLayout();
}

void LayoutComponent::setTopMargin(float margin) {
    _topMargin = margin;
    refreshLayout();
}

void LayoutComponent::setBottomMargin(float margin) {
    _bottomMargin = margin;
    refreshLayout();
}

// ---------------------------------------------------------------------------------------------
// Size

Size LayoutComponent::getSize() const {
    return _owner ? _owner->getContentSize() : Size();
}

// The percentages are measured again from the new size, so a percentage-sized owner keeps this
// size now and scales from it when the parent changes.
void LayoutComponent::setSize(const Size& size) {
    if (!_owner) return;
    _owner->setContentSize(size);
    refreshMarginsAndPercents();
    refreshLayout();
}

float LayoutComponent::getSizeWidth() const {
    return getSize().width;
}

// Goes through setSize, so the margins and percentages of both axes are measured again, not just
// the width's.
void LayoutComponent::setSizeWidth(float width) {
    setSize(Size(width, getSize().height));
}

float LayoutComponent::getSizeHeight() const {
    return getSize().height;
}

void LayoutComponent::setSizeHeight(float height) {
    setSize(Size(getSize().width, height));
}

void LayoutComponent::setUsingPercentContentSize(bool enable) {
    _percentWidthEnabled = enable;
    _percentHeightEnabled = enable;
    refreshLayout();
}

// Fractions of the parent's size, not clamped: 0.25 of a parent 200 wide gives 50. They are stored
// even while percentage sizing is off and apply once it is enabled.
void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    _percentWidth = percent.x;
    _percentHeight = percent.y;
    refreshLayout();
}

void LayoutComponent::setPercentWidthEnabled(bool enable) {
    _percentWidthEnabled = enable;
    refreshLayout();
}

void LayoutComponent::setPercentWidth(float percentWidth) {
    _percentWidth = percentWidth;
    refreshLayout();
}

void LayoutComponent::setPercentHeightEnabled(bool enable) {
    _percentHeightEnabled = enable;
    refreshLayout();
}

void LayoutComponent::setPercentHeight(float percentHeight) {
    _percentHeight = percentHeight;
    refreshLayout();
}

// Stretching works from the stored margins, which are not measured again here.
void LayoutComponent::setStretchWidthEnabled(bool enable) {
    _stretchWidthEnabled = enable;
    refreshLayout();
}

void LayoutComponent::setStretchHeightEnabled(bool enable) {
    _stretchHeightEnabled = enable;
    refreshLayout();
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

// One axis: the owner's length and anchor position within the parent's length.
struct Axis {
    float parent;
    float anchor;
    float length;
    float position;
};

// lowEdge/highEdge: the edge kept (left or bottom / right or top); neither for centre and none.
void layoutAxis(Axis& axis, bool lowEdge, bool highEdge, float lowMargin, float highMargin, bool stretch,
                bool percentLength, float percentOfLength, bool percentPosition, float percentOfPosition,
                bool percentOnly) {
    // Percent-only mode switches off stretching alone; kept edges still decide the position.
    const bool stretching = stretch && !percentOnly;
    if (stretching) {
        // Stretching wins over a percentage length. With a parent of 200 and margins 20 and 30 the
        // length is 150; margins that exceed the parent give 0, never a negative length.
        axis.length = std::max(0.0f, axis.parent - lowMargin - highMargin);
    } else if (percentLength) {
        axis.length = axis.parent * percentOfLength;
    }
    // The position is that of the anchor point, so it needs the length settled above. A kept edge
    // comes before stretching, and stretching before a percentage position; with none of them the
    // position stays as it was.
    if (lowEdge) {
        axis.position = lowMargin + axis.anchor * axis.length;
    } else if (highEdge) {
        // Measured back from the far edge: parent 200, margin 30, length 50 and anchor 0.5 give
        // 200 - 30 - 25 = 145.
        axis.position = axis.parent - highMargin - (1.0f - axis.anchor) * axis.length;
    } else if (stretching) {
        axis.position = lowMargin + axis.anchor * axis.length;
    } else if (percentPosition) {
        axis.position = axis.parent * percentOfPosition;
    }
}

} // namespace

// Does nothing while the component is inactive or has no owner or parent, and then the children
// are not refreshed either.
void LayoutComponent::refreshLayout() {
    Node* parent = ownerParent();
    if (!_actived || !_owner || !parent) return;
    const Size ps = parent->getContentSize();
    const Vec2 anchor = _owner->getAnchorPoint();
    const Size size = _owner->getContentSize();
    const Vec2 position = _owner->getPosition();

    Axis x{ps.width, anchor.x, size.width, position.x};
    layoutAxis(x, _horizontalEdge == HorizontalEdge::Left, _horizontalEdge == HorizontalEdge::Right, _leftMargin,
               _rightMargin, _stretchWidthEnabled, _percentWidthEnabled, _percentWidth, _positionPercentXEnabled,
               _positionPercentX, _percentOnly);
    // Bottom is the low edge because y grows upwards, so the bottom margin takes the place that
    // the left one has on the x axis.
    Axis y{ps.height, anchor.y, size.height, position.y};
    layoutAxis(y, _verticalEdge == VerticalEdge::Bottom, _verticalEdge == VerticalEdge::Top, _bottomMargin,
               _topMargin, _stretchHeightEnabled, _percentHeightEnabled, _percentHeight, _positionPercentYEnabled,
               _positionPercentY, _percentOnly);

    // The size must be written before the children are refreshed, as they read it as their
    // parent's size.
    _owner->setContentSize(Size(x.length, y.length));
    _owner->setPosition(x.position, y.position);
    // The owner's children whose layout depends on its size follow it.
    Vector<Node*> children = _owner->getChildren();
    // Walks a copy of the list, so a change to the owner's children during a refresh doesn't
    // disturb the loop. Each refreshed child repeats this for its own children; the walk stops at
    // a child without the component.
    for (Node* child : children)
        if (auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(COMPONENT_NAME)))
            component->refreshLayout();
}

} // namespace ui
} // namespace tavik2d
