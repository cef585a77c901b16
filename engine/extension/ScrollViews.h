// The scrolling views of the extension library: a scroll view over a container node, and the table
// view that fills it with cells from a data source.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/ui/LayoutClipping.h"
#include "engine/ui/ScrollMotion.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Vector.h"

#include <set>
#include <utility>
#include <string>
#include <vector>

namespace tavik2d {
namespace extension {

class ScrollView;
class TableView;
class TableViewCell;

// Retains the Ref part of `next` (when it has one) and releases that of `*slot`, then stores it.
template <class T>
void swapServing(T*& slot, T* next) {
    if (slot == next) return;
    if (Ref* ref = dynamic_cast<Ref*>(next)) ref->retain();
    T* old = slot;
    slot = next;
    if (Ref* ref = dynamic_cast<Ref*>(old)) ref->release();
}

// Told when a scroll view's content moves or zooms.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

// Shows the part of its container that lies inside its view size; touches drag the container.
// The offset is the container's position; the minimum offset shows the container's far end.
// Drags, glides and bounces move as every scrolling view's do (see ui::ScrollMotion): a bounceable
// view lets a drag pull the container out past its range against a growing resistance and
// springs it back on release; a flick leaves it gliding until it slows to a stop. The delegate
// hears every step.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    enum class Direction : int {
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    TV_CREATE_FUNC(ScrollView)
    // A null container gets an empty layer.
    static ScrollView* create(Size size, Node* container = nullptr);
    ScrollView();
    ~ScrollView() override;

    bool init() override;
    virtual bool initWithViewSize(Size size, Node* container = nullptr);

    // Animated moves take a short fixed time; the delegate hears each step.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float dt);
    // Clamped to the minimum and maximum scale; zooms around the view's centre.
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float dt);
    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();
    // Whether any part of the node, in the container, shows in the view.
    bool isNodeVisible(Node* node);
    // Pause and resume the container and everything under it.
    using Layer::pause;
    using Layer::resume;
    void pause(Ref* sender);
    void resume(Ref* sender);
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);
    Node* getContainer();
    // Replaces the container (a null one is refused); the offset starts at zero. The view itself,
    // an ancestor or a scroll view whose containers lead back to this view is refused (logged).
    void setContainer(Node* container);
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() { return _delegate; }
    // A delegate that is also a Ref is retained while it serves, so replacing the object that
    // owns it (a view's user object, say) cannot leave the view pointing at freed memory.
    void setDelegate(ScrollViewDelegate* delegate);
    // Brings the offset back inside the container's range after its size changed.
    void updateInset();
    // While clipping, only what lies inside the view's rectangle draws.
    bool isClippingToBounds() { return _clippingToBounds; }
    void setClippingToBounds(bool clippingToBounds) { _clippingToBounds = clippingToBounds; }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Layer::visit;
    // Whether every ancestor is visible.
    bool hasVisibleParents() const;

    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The zoom tween: key "zoomScale".
    void updateTweenAction(float value, const std::string& key) override;

private:
    bool acceptsContainer(Node* container) const;

protected:
    void relocateContainer(bool animated);
    void notifyScroll();
    void syncMotion();
    // Steps the motion every frame while it moves.
    void keepMoving();
    void stopMotion();
    void stepMotion(float dt);
    void applyMotion(const ui::ScrollMotion::Step& step);

    Node* _container = nullptr;  // a child, retained
    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    Size _viewSize;
    float _minScale = 1;
    float _maxScale = 1;
    bool _dragging = false;
    bool _touchMoved = false;
    bool _touchCaughtMotion = false;  // the touch under way stopped a moving container
    bool _bounceable = true;
    bool _clippingToBounds = true;
    Vec2 _touchPoint;
    ui::ScrollMotion _motion;
    ui::LayoutClipping _clipping;
};

// A node that a table view shows at one index.
class TableViewCell : public Node {
public:
    TV_CREATE_FUNC(TableViewCell)
    TableViewCell() = default;

    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }
    // Back to no index.
    void reset() { _idx = INVALID_INDEX; }

    static constexpr ssize_t INVALID_INDEX = -1;

private:
    ssize_t _idx = INVALID_INDEX;
};

// Says how many cells a table view has, how large each is and which node shows each.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // The cell size; by default the table's one size.
    virtual Size sizeForCellAtIndex(TableView* table, ssize_t /*idx*/) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
    // The cell for the index, a dequeued one or a new one; null shows nothing there.
    virtual TableViewCell* cellForIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCells(TableView* table) = 0;
};

// Told about a table view's scrolling and its cells: touched, highlighted, unhighlighted and
// about to be recycled, in this order.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void cellCallback1(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void cellCallback2(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void cellCallback3(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void cellCallback4(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

// A scroll view that shows the cells of its data source in a column or a row, keeping only the
// visible ones in its container and reusing the others. A data source or delegate that is also
// a Ref is retained while it serves.
class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder : int {
        TOP_DOWN = 0,
        BOTTOM_UP = 1,
    };

    TV_CREATE_FUNC(TableView)
    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);
    TableView();
    ~TableView() override;

    bool initWithViewSize(Size size, Node* container = nullptr) override;

    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source);
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate);
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() { return _vordering; }

    // Asks the data source for everything again.
    void reloadData();
    void updateCellAtIndex(ssize_t idx);
    void insertCellAtIndex(ssize_t idx);
    void removeCellAtIndex(ssize_t idx);
    // A cell waiting for reuse, or null.
    TableViewCell* dequeueCell();
    // The visible cell at the index, or null.
    TableViewCell* cellAtIndex(ssize_t idx);
    void _updateContentSize();

    // The table view hears its own scrolling: it lays out the visible cells, then tells its
    // delegate.
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The visible cells, for inspection.
    const Vector<TableViewCell*>& getVisibleCells() const { return _cellsUsed; }

protected:
    ssize_t cellCount();
    void updateCellPositions();
    Vec2 offsetFromIndex(ssize_t index);
    ssize_t indexFromOffset(Vec2 offset);
    // The cells [first, last) that touch the view, of the first count.
    std::pair<ssize_t, ssize_t> visibleCells(ssize_t count);
    void moveCellOutOfSight(TableViewCell* cell);
    void placeCell(TableViewCell* cell, ssize_t index);
    TableViewCell* cellAt(const Vec2& point);

    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    std::vector<float> _cellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    std::set<ssize_t> _indices;
    TableViewCell* _touchedCell = nullptr;  // one of the used cells while touched
    bool _reloading = false;
};

} // namespace extension
} // namespace tavik2d
