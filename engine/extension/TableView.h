// The table view: a scroll view that shows the cells of a data source in a column or a row.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Vector.h"
#include "engine/extension/ScrollView.h"
#include "engine/extension/TableViewCell.h"

#include <set>
#include <utility>
#include <vector>

namespace tavik2d {
namespace extension {

class TableView;

// Retains the Ref part of `next` (when it has one) and releases that of `*slot`, then stores it.
template <class T>
void swapServing(T*& slot, T* next) {
    if (slot == next) return;
    if (Ref* ref = dynamic_cast<Ref*>(next)) ref->retain();
    T* old = slot;
    slot = next;
    if (Ref* ref = dynamic_cast<Ref*>(old)) ref->release();
}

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
