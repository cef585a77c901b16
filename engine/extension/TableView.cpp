// Table views: cells from the data source laid out in the container, and the reuse of table cells.
#include "engine/extension/TableView.h"

#include "engine/base/Log.h"
#include "engine/events/InputSpace.h"
#include "engine/events/Touch.h"
#include "engine/extension/ScrollView.h"
#include "engine/extension/TableViewCell.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tavik2d {
namespace extension {

// Keeps the cells that touch the view in the container and parks the others for reuse.
// updateCellPositions sums the data source's sizes into _cellsPositions, where entry i is the
// start of cell i and the last entry is the total extent; layout, search and hit test read it.
// Scrolling arrives in scrollViewDidScroll, which parks cells that left the visible range and has
// updateCellAtIndex ask for the missing ones. _cellsUsed and _indices have to change together,
// since _indices answers whether an index is shown.
TableView* TableView::create(TableViewDataSource* dataSource, Size size) {
    return create(dataSource, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
    return createWith<TableView>([&](TableView* t) {
        if (!t->initWithViewSize(size, container)) return false;
        t->setDataSource(dataSource);
        t->_updateContentSize();
        return true;
    });
}

TableView::TableView() = default;

TableView::~TableView() {
    // The scroll view's delegate may be this view itself, which is going away.
    if (_delegate == static_cast<ScrollViewDelegate*>(this)) _delegate = nullptr;
    setDataSource(nullptr);
    setDelegate(nullptr);
}

void TableView::setDataSource(TableViewDataSource* source) {
    swapServing(_dataSource, source);
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    swapServing(_tableViewDelegate, delegate);
}

bool TableView::initWithViewSize(Size size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) return false;
    _cellsUsed.clear();
    _cellsFreed.clear();
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    _direction = Direction::VERTICAL;
    // Qualified because TableView::setDelegate hides the base one and takes a TableViewDelegate.
    // The table thus hears its own scrolling and passes it on to the outside delegate.
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (_vordering == order) return;
    _vordering = order;
    if (!_cellsUsed.empty()) reloadData();
}

ssize_t TableView::cellCount() {
    if (!_dataSource) return 0;
    // A negative answer would become a huge size in updateCellPositions, so it counts as no cells.
    return std::max<ssize_t>(0, _dataSource->numberOfCells(this));
}

void TableView::updateCellPositions() {
    const ssize_t count = cellCount();
    try {
        // One entry more than there are cells, so that cell i is the span from entry i to entry i
        // + 1. Extents of 30, -5 and 20 give 0, 30, 30, 50.
        _cellsPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    } catch (const std::bad_alloc&) {
        // A data source that answers an absurd count shows nothing rather than ending the program.
        log("TableView: no room for %lld cells", static_cast<long long>(count));
        _cellsPositions.assign(1, 0.0f);
        return;
    }
    float position = 0;
    for (ssize_t i = 0; i < count; ++i) {
        _cellsPositions[static_cast<size_t>(i)] = position;
        const Size size = _dataSource->sizeForCellAtIndex(this, i);
        const float extent = _direction == Direction::HORIZONTAL ? size.width : size.height;
        // Positions only grow, so the visible cells can be searched for: a size that is negative
        // or not a number takes no room.
        if (extent > 0 && std::isfinite(extent)) position += extent;
    }
    _cellsPositions[static_cast<size_t>(count)] = position;
}

void TableView::_updateContentSize() {
    if (!_container) return;
    // Before the first measuring the vector is empty and this is -1, which the test below turns
    // into an extent of 0.
    const ssize_t count = static_cast<ssize_t>(_cellsPositions.size()) - 1;
    const float extent = count > 0 ? _cellsPositions[static_cast<size_t>(count)] : 0;
    Size size = _direction == Direction::HORIZONTAL ? Size(extent, _viewSize.height) : Size(_viewSize.width, extent);
    ScrollView::setContentSize(size);
    if (_direction == Direction::HORIZONTAL) {
        setContentOffset(Vec2::ZERO);
    } else {
        setContentOffset(Vec2(0, minContainerOffset().y));
    }
}

// Gives the lower left corner of the slot, as placeCell anchors cells at zero. A top-down column
// is flipped: with a content height of 200 and a cell from 50 to 100, y is 200 - 50 - 50 = 100. An
// index without a measured slot gets the origin.
Vec2 TableView::offsetFromIndex(ssize_t index) {
    if (index < 0 || static_cast<size_t>(index) + 1 >= _cellsPositions.size()) return Vec2::ZERO;
    const float at = _cellsPositions[static_cast<size_t>(index)];
    if (_direction == Direction::HORIZONTAL) return Vec2(at, 0);
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        const float height = _cellsPositions[static_cast<size_t>(index) + 1] - at;
        return Vec2(0, getContentSize().height - at - height);
    }
    return Vec2(0, at);
}

void TableView::placeCell(TableViewCell* cell, ssize_t index) {
    cell->retain();
    // A cell the data source hands out twice leaves its earlier index.
    if (_cellsUsed.contains(cell) && cell->getIdx() != index) _indices.erase(cell->getIdx());
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
    if (cell->getParent() != _container) {
        if (Node* parent = cell->getParent()) parent->removeChild(cell, false);
        // The table asks for its cells when it shows them: they are parts of its look.
        _container->addChild(asPart(cell));
    }
    // A cell is either used or free: left in _cellsFreed, it could be dequeued while it is on
    // screen.
    _cellsFreed.eraseObject(cell);
    if (!_cellsUsed.contains(cell)) _cellsUsed.pushBack(cell);
    _indices.insert(index);
    cell->release();
}

// Moves a shown cell from the used list to the free list. The delegate hears of it first, while
// the cell still has its index and its place in the container. The index must leave _indices
// before reset() wipes it.
void TableView::moveCellOutOfSight(TableViewCell* cell) {
    if (!cell) return;
    cell->retain();
    // A parked cell may soon stand for another index, so the rest of the touch must not reach it.
    if (cell == _touchedCell) _touchedCell = nullptr;
    if (_tableViewDelegate) _tableViewDelegate->cellCallback4(this, cell);
    if (_cellsUsed.contains(cell)) {
        _cellsUsed.eraseObject(cell);
        _indices.erase(cell->getIdx());
        if (!_cellsFreed.contains(cell)) _cellsFreed.pushBack(cell);
        cell->reset();
        if (_container && cell->getParent() == _container) _container->removeChild(cell, true);
    }
    cell->release();
}

// Parks the shown cells, measures again and lays out. The order counts: the content size comes
// from the new positions, and the visible range needs both. _reloading turns away a nested call,
// for instance one made by the data source while it is being asked.
void TableView::reloadData() {
    if (!_container || _reloading) return;
    _reloading = true;
    retain();
    const Vector<TableViewCell*> used = _cellsUsed;
    for (TableViewCell* cell : used) moveCellOutOfSight(cell);
    _indices.clear();
    updateCellPositions();
    _updateContentSize();
    if (cellCount() > 0) scrollViewDidScroll(this);
    _reloading = false;
    release();
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) {
    if (_indices.find(idx) == _indices.end()) return nullptr;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == idx) return cell;
    }
    return nullptr;
}

TableViewCell* TableView::dequeueCell() {
    if (_cellsFreed.empty()) return nullptr;
    TableViewCell* cell = _cellsFreed.front();
    // The caller gets it autoreleased: it stays alive until it is placed again.
    cell->retain();
    cell->autorelease();
    // Taken off the free list at once, so that two requests in a row cannot get the same cell.
    _cellsFreed.erase(_cellsFreed.begin());
    return cell;
}

// Asks the data source for the cell again and puts it in its slot; a null answer leaves the slot
// empty. The old cell is parked first, so it is among those dequeueCell can hand back. A known
// slot keeps its measured extent: a changed size needs reloadData.
void TableView::updateCellAtIndex(ssize_t idx) {
    if (!_dataSource || !_container || idx < 0) return;
    if (idx >= cellCount()) return;
    if (static_cast<size_t>(idx) + 1 >= _cellsPositions.size()) updateCellPositions();
    if (TableViewCell* old = cellAtIndex(idx)) moveCellOutOfSight(old);
    TableViewCell* cell = _dataSource->cellForIndex(this, idx);
    if (cell) placeCell(cell, idx);
}

// Call it once the data source counts the new cell. Shown cells from idx on move up by one: with
// 3, 4 and 5 shown, an insert at 4 leaves 3, 5 and 6, and the last step fills 4.
void TableView::insertCellAtIndex(ssize_t idx) {
    if (!_dataSource || !_container || idx < 0 || idx >= cellCount()) return;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() >= idx) cell->setIdx(cell->getIdx() + 1);
    }
    updateCellPositions();
    _indices.clear();
    for (TableViewCell* cell : _cellsUsed) {
        _indices.insert(cell->getIdx());
        cell->setPosition(offsetFromIndex(cell->getIdx()));
    }
    updateCellAtIndex(idx);
}

// Call it once the data source has dropped the cell, as the positions are measured by its new
// count. Cells behind move down even when the removed one is not shown: with 3, 4 and 5 shown,
// removing 1 leaves 2, 3 and 4.
void TableView::removeCellAtIndex(ssize_t idx) {
    if (!_dataSource || !_container || idx < 0) return;
    TableViewCell* cell = cellAtIndex(idx);
    if (cell) moveCellOutOfSight(cell);
    for (TableViewCell* used : _cellsUsed) {
        if (used->getIdx() > idx) used->setIdx(used->getIdx() - 1);
    }
    updateCellPositions();
    _indices.clear();
    for (TableViewCell* used : _cellsUsed) {
        _indices.insert(used->getIdx());
        used->setPosition(offsetFromIndex(used->getIdx()));
    }
}

void TableView::scrollViewDidScroll(ScrollView*) {
    retain();
    const ssize_t asked = cellCount();
    if (_container && asked > 0 && _cellsPositions.size() != static_cast<size_t>(asked) + 1) updateCellPositions();
    // The positions known are what can be laid out.
    const ssize_t count = std::min(asked, static_cast<ssize_t>(_cellsPositions.size()) - 1);
    if (_container && count > 0) {
        const auto [first, last] = visibleCells(count);
        std::vector<ssize_t> visible;
        for (ssize_t i = first; i < last; ++i) {
            // Cells without extent have nothing to show, so none is asked for. The list is
            // ascending, as the binary search below requires.
            if (_cellsPositions[static_cast<size_t>(i) + 1] > _cellsPositions[static_cast<size_t>(i)]) visible.push_back(i);
        }
        const Vector<TableViewCell*> used = _cellsUsed;
        for (TableViewCell* cell : used) {
            if (!std::binary_search(visible.begin(), visible.end(), cell->getIdx())) moveCellOutOfSight(cell);
        }
        for (ssize_t i : visible) {
            if (_indices.find(i) == _indices.end()) updateCellAtIndex(i);
        }
    }
    if (_tableViewDelegate) _tableViewDelegate->scrollViewDidScroll(this);
    release();
}

std::pair<ssize_t, ssize_t> TableView::visibleCells(ssize_t count) {
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    // The container is shifted and scaled under the view, so in its units the view starts at the
    // negated offset divided by the scale: an offset of -60 at scale 2 gives 30.
    const Rect view(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    const bool horizontal = _direction == Direction::HORIZONTAL;
    // Every cell spans the view across the table.
    const Rect across = horizontal ? Rect(view.getMinX(), 0, view.size.width, _viewSize.height)
                                   : Rect(0, view.getMinY(), _viewSize.width, view.size.height);
    if (!view.intersectsRect(across)) return {0, 0};
    // The view along the table, as cell positions (which run from the top in a top-down table).
    float from = horizontal ? view.getMinX() : view.getMinY();
    float to = horizontal ? view.getMaxX() : view.getMaxY();
    if (!horizontal && _vordering == VerticalFillOrder::TOP_DOWN) {
        const float height = getContentSize().height;
        const float top = height - to;
        to = height - from;
        from = top;
    }
    // Written this way round so that a bound that is not a number also ends here.
    if (!(from <= to)) return {0, 0};
    // Cell i spans [positions[i], positions[i + 1]]; touching the view counts as showing.
    const auto begin = _cellsPositions.begin();
    const auto end = begin + count;
    // Both searches rest on positions that never decrease. With positions 0, 50, 100, 150, 200 and
    // a view from 60 to 140, the first end at or past 60 is that of cell 1 and the first start
    // past 140 is that of cell 3, so {1, 3} means cells 1 and 2.
    const ssize_t first = std::lower_bound(begin + 1, end + 1, from) - (begin + 1);
    const ssize_t last = std::upper_bound(begin, end, to) - begin;
    return {first, std::max(first, last)};
}

void TableView::scrollViewDidZoom(ScrollView*) {
    if (_tableViewDelegate) _tableViewDelegate->scrollViewDidZoom(this);
}

TableViewCell* TableView::cellAt(const Vec2& point) {
    if (!_container) return nullptr;
    const Vec2 inContainer = input::toNodeSpace(_container, point);
    // Cells need no size of their own: the slot the data source gave the index is what counts.
    for (TableViewCell* cell : _cellsUsed) {
        const ssize_t index = cell->getIdx();
        if (index < 0 || static_cast<size_t>(index) + 1 >= _cellsPositions.size()) continue;
        const Vec2 at = offsetFromIndex(index);
        const float extent = _cellsPositions[static_cast<size_t>(index) + 1] - _cellsPositions[static_cast<size_t>(index)];
        const Rect slot = _direction == Direction::HORIZONTAL ? Rect(at.x, at.y, extent, _viewSize.height)
                                                              : Rect(at.x, at.y, _viewSize.width, extent);
        if (slot.containsPoint(inContainer)) return cell;
    }
    return nullptr;
}

// The delegate may let go of the view in any of these: it keeps itself until they return.
bool TableView::onTouchBegan(Touch* touch, Event* event) {
    if (!ScrollView::onTouchBegan(touch, event)) return false;
    // A touch that stops the gliding table touches no cell.
    _touchedCell = _touchCaughtMotion ? nullptr : cellAt(touch->getLocation());
    retain();
    if (_touchedCell && _tableViewDelegate) _tableViewDelegate->cellCallback2(this, _touchedCell);
    release();
    return true;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    retain();
    ScrollView::onTouchMoved(touch, event);
    // Once the touch has become a drag the cell is let go, so onTouchEnded finds none to report as
    // touched.
    if (_touchedCell && _touchMoved) {
        TableViewCell* cell = _touchedCell;
        _touchedCell = nullptr;
        if (_tableViewDelegate) _tableViewDelegate->cellCallback3(this, cell);
    }
    release();
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    retain();
    if (TableViewCell* cell = _touchedCell) {
        _touchedCell = nullptr;
        // The first callback may lead to this cell being recycled, and the second still gets it.
        cell->retain();
        if (_tableViewDelegate) {
            _tableViewDelegate->cellCallback3(this, cell);
            _tableViewDelegate->cellCallback1(this, cell);
        }
        cell->release();
    }
    ScrollView::onTouchEnded(touch, event);
    release();
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    retain();
    if (TableViewCell* cell = _touchedCell) {
        _touchedCell = nullptr;
        if (_tableViewDelegate) _tableViewDelegate->cellCallback3(this, cell);
    }
    ScrollView::onTouchCancelled(touch, event);
    release();
}

} // namespace extension
} // namespace tavik2d
