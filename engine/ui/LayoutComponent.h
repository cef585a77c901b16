// The layout component: keeps a node's position and size in step with its parent's size.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/Geometry.h"
#include "engine/base/Vec.h"

namespace tavik2d {

class Node;

namespace ui {

// Bound to a node (its owner) under the name "__ui_layout". The owner's horizontal placement is
// fixed by one edge: Left keeps the left margin, Right the right margin, Center (and None) the
// position percentage when it is enabled; its width may be a percentage of the parent's width
// or, when stretching, the parent's width less both margins. The vertical placement works the
// same with Bottom, Top and Center. Every setter updates the values that depend on it (margins
// from positions and sizes, percentages from sizes) and then refreshes the owner's layout,
// which also refreshes the layout components of the owner's children.
class LayoutComponent : public Component {
public:
    enum class HorizontalEdge { None, Left, Right, Center };
    enum class VerticalEdge { None, Bottom, Top, Center };

    static const char* const COMPONENT_NAME;

    TV_CREATE_FUNC(LayoutComponent)
    // The node's layout component, made and added when it has none; null for a null node.
    static LayoutComponent* bindLayoutComponent(Node* node);

    LayoutComponent();
    bool init() override;

    void setActiveEnabled(bool enable) { _actived = enable; }
    bool isActiveEnabled() const { return _actived; }

    // --- Position -------------------------------------------------------------------------------
    Vec2 getAnchorPosition() const;
    void setAnchorPosition(const Vec2& point);
    Vec2 getPosition() const;
    void setPosition(const Vec2& position);
    bool isPositionPercentXEnabled() const { return _positionPercentXEnabled; }
    void setPositionPercentXEnabled(bool enable);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percentMargin);
    bool isPositionPercentYEnabled() const { return _positionPercentYEnabled; }
    void setPositionPercentYEnabled(bool enable);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percentMargin);

    // --- Edges and margins ------------------------------------------------------------------------
    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setHorizontalEdge(HorizontalEdge edge);
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }
    void setVerticalEdge(VerticalEdge edge);
    float getLeftMargin() const { return _leftMargin; }
    void setLeftMargin(float margin);
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin);
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin);
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin);

    // --- Size -------------------------------------------------------------------------------------
    Size getSize() const;
    void setSize(const Size& size);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getSizeHeight() const;
    void setSizeHeight(float height);
    bool getUsingPercentContentSize() const { return _percentWidthEnabled && _percentHeightEnabled; }
    void setUsingPercentContentSize(bool enable);
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    void setPercentContentSize(const Vec2& percent);
    bool isPercentWidthEnabled() const { return _percentWidthEnabled; }
    void setPercentWidthEnabled(bool enable);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percentWidth);
    bool isPercentHeightEnabled() const { return _percentHeightEnabled; }
    void setPercentHeightEnabled(bool enable);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percentHeight);
    bool isStretchWidthEnabled() const { return _stretchWidthEnabled; }
    void setStretchWidthEnabled(bool enable);
    bool isStretchHeightEnabled() const { return _stretchHeightEnabled; }
    void setStretchHeightEnabled(bool enable);
    // Percent-only: stretching and margins no longer size the owner, only its percentages.
    void setPercentOnlyEnabled(bool enable) { _percentOnly = enable; }
    bool isPercentOnlyEnabled() const { return _percentOnly; }

    // Places and sizes the owner against its parent (nothing without an owner or parent).
    void refreshLayout();

protected:
    Node* ownerParent() const;
    Size parentSize() const;
    // Margins and percentages from the owner's current position and size.
    void refreshMarginsAndPercents();

    bool _actived = true;
    HorizontalEdge _horizontalEdge = HorizontalEdge::None;
    VerticalEdge _verticalEdge = VerticalEdge::None;
    float _leftMargin = 0;
    float _rightMargin = 0;
    float _topMargin = 0;
    float _bottomMargin = 0;
    bool _positionPercentXEnabled = false;
    bool _positionPercentYEnabled = false;
    float _positionPercentX = 0;
    float _positionPercentY = 0;
    bool _percentWidthEnabled = false;
    bool _percentHeightEnabled = false;
    float _percentWidth = 0;
    float _percentHeight = 0;
    bool _stretchWidthEnabled = false;
    bool _stretchHeightEnabled = false;
    bool _percentOnly = false;
};

} // namespace ui
} // namespace tavik2d
