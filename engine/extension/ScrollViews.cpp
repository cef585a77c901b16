// The scroll view and the table view: offsets, zoom, drags and glides, and the reuse of table cells.
#include "engine/extension/ScrollViews.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/events/Touch.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tavik2d {
namespace extension {

namespace {

// The duration is in seconds and serves every move or zoom asked for with animated set. The scroll
// and zoom keys each name one scheduled callback, so the code can tell whether it runs and stop it
// by name.
constexpr float kAnimatedScrollDuration = 0.15f;
constexpr const char* kScrollKey = "scrollview.scroll";
constexpr const char* kZoomKey = "scrollview.zoom";
constexpr const char* kZoomTweenKey = "zoomScale";

} // namespace

// ---------------------------------------------------------------------------------------------
// Scroll view

ScrollView* ScrollView::create(Size size, Node* container) {
    return createWith<ScrollView>([&](ScrollView* v) { return v->initWithViewSize(size, container); });
}

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() {
    // Clearing the delegate gives back the reference that setDelegate took, if the delegate was a
    // Ref.
    setDelegate(nullptr);
    safeRelease(_container);
}

// A delegate that is not a Ref is held as a plain pointer and must be cleared before it dies. The
// new delegate is retained and stored before the old one is released, so code run by that release
// finds the new one in place.
void ScrollView::setDelegate(ScrollViewDelegate* delegate) {
    if (_delegate == delegate) return;
    // A view that is its own delegate (the table view) does not retain itself.
    ScrollViewDelegate* self = dynamic_cast<ScrollViewDelegate*>(this);
    Ref* next = delegate == self ? nullptr : dynamic_cast<Ref*>(delegate);
    Ref* old = _delegate == self ? nullptr : dynamic_cast<Ref*>(_delegate);
    if (next) next->retain();
    _delegate = delegate;
    if (old) old->release();
}

bool ScrollView::init() {
    return initWithViewSize(Size(200, 200), nullptr);
}

// The container becomes a child and answers the view's content size: the view itself, an
// ancestor, or a scroll view whose containers lead back here would loop for ever.
bool ScrollView::acceptsContainer(Node* container) const {
    // The walk starts at the view itself, so passing the view as its own container is caught as
    // well as passing an ancestor.
    for (const Node* above = this; above; above = above->getParent()) {
        if (above == container) {
            log("ScrollView: the view or one of its ancestors cannot be its container");
            return false;
        }
    }
    // Follows container to container for as long as each one is a scroll view. If A contains B and
    // B contains this view, A is refused. The walk ends at the first node that is not a scroll
    // view, or at a null container, because the cast then gives null.
    for (Node* inner = container; auto* view = dynamic_cast<ScrollView*>(inner); inner = view->_container) {
        if (view == this) {
            log("ScrollView: the container's own containers lead back to this view");
            return false;
        }
    }
    return true;
}

bool ScrollView::initWithViewSize(Size size, Node* container) {
    // A refused container is turned away before anything is initialised.
    if (container && !acceptsContainer(container)) return false;
    if (!Layer::init()) return false;
    if (!container) container = Layer::create();
    if (!container) return false;
    if (_container && _container->getParent() == this) removeChild(_container, true);
    // The container is retained before it leaves its previous parent, since that parent may hold
    // the last reference to it.
    setRetained(_container, container);
    if (Node* parent = container->getParent()) parent->removeChild(container, false);
    _container->ignoreAnchorPointForPosition(false);
    // With the anchor at zero, the container's position is its lower left corner and scaling grows
    // from there. The offset range and the zoom arithmetic both depend on this.
    _container->setAnchorPoint(Vec2::ZERO);
    _container->setPosition(Vec2::ZERO);
    addChild(_container);
    setViewSize(size);
    // Equal limits pin the zoom at 1 until setMinScale or setMaxScale widens them, because
    // setZoomScale clamps to this range.
    _minScale = _maxScale = 1.0f;
    _direction = Direction::BOTH;
    _bounceable = true;
    _clippingToBounds = true;
    setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    setTouchEnabled(true);
    return true;
}

Node* ScrollView::getContainer() {
    return _container;
}

// Unlike initWithViewSize, this keeps direction, bounce, clipping and scale limits as they were.
// The order is the same: drop the old container, retain the new one, then detach it from its
// former parent.
void ScrollView::setContainer(Node* container) {
    if (!container || container == _container) return;
    if (!acceptsContainer(container)) return;
    if (_container && _container->getParent() == this) removeChild(_container, true);
    setRetained(_container, container);
    if (Node* parent = container->getParent()) parent->removeChild(container, false);
    container->ignoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2::ZERO);
    container->setPosition(Vec2::ZERO);
    addChild(container);
    setViewSize(_viewSize);
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_clippingToBounds || !_visible) {
        Layer::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // This comes before the transform is taken, so the clip box is built from the position the
    // view is drawn at.
    applyNormalizedPosition();
    const Mat4 transform = parentTransform * getNodeToParentTransform();
    // The view is an upright box on the screen: the scissor cuts to it.
    _clipping.visit(renderer, _globalZOrder, ui::LayoutClipping::Kind::SCISSOR, transform, _viewSize,
                    [&] { Layer::visit(renderer, parentTransform, parentFlags); });
}

void ScrollView::setViewSize(Size size) {
    _viewSize = size;
    // The call goes straight to Node because the view's own setContentSize would resize the
    // container instead. The node's own size is thus the view size, while getContentSize answers
    // the container's.
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    if (!_container) {
        Node::setContentSize(size);
        return;
    }
    _container->setContentSize(size);
    // A smaller container may leave the current offset out of range, so the offset is corrected at
    // once and without animation.
    updateInset();
}

const Size& ScrollView::getContentSize() const {
    return _container ? _container->getContentSize() : Node::getContentSize();
}

void ScrollView::updateInset() {
    // The range follows from the container and view sizes; the offset is kept inside it.
    if (_container) relocateContainer(false);
}

Vec2 ScrollView::getContentOffset() {
    return _container ? _container->getPosition() : Vec2::ZERO;
}

void ScrollView::notifyScroll() {
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

// An unanimated move ends a running glide and tells the delegate even when the offset is
// unchanged. Only a view that does not bounce clamps here: with a view 100 wide and a container
// 300 wide the range is -200 to 0, so -250 becomes -200. A bounceable view takes the offset as
// given.
void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (!_container) return;
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedScrollDuration);
        return;
    }
    stopMotion();
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    notifyScroll();
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float dt) {
    if (!_container) return;
    // Written as a negation so that a duration that is not a number also takes the immediate path.
    if (!(dt > 0)) {
        setContentOffset(offset, false);
        return;
    }
    // The motion needs the current range and axes before it plans the move. After that, stepMotion
    // carries the container along frame by frame.
    syncMotion();
    _motion.moveTo(_container->getPosition(), offset, dt, false);
    keepMoving();
}

// Copies the view's present settings into the motion. The setters for direction, bounce and scale
// only write fields, so every use of the motion that depends on them calls this first.
void ScrollView::syncMotion() {
    _motion.setRange(minContainerOffset(), maxContainerOffset());
    _motion.setAxes(_direction == Direction::HORIZONTAL || _direction == Direction::BOTH,
                    _direction == Direction::VERTICAL || _direction == Direction::BOTH);
    _motion.setBounceEnabled(_bounceable);
    _motion.setStretch(Vec2(_viewSize.width, _viewSize.height));
}

// A step of the view itself, not an action on the container: it ends with the view.
void ScrollView::keepMoving() {
    // The check keeps a callback that is already running instead of scheduling it again on every
    // touch or move.
    if (!isScheduled(kScrollKey)) schedule([this](float dt) { stepMotion(dt); }, kScrollKey);
}

void ScrollView::stopMotion() {
    _motion.stop();
    // A drag under way still counts its frames.
    if (!_motion.isDragging()) unschedule(kScrollKey);
}

void ScrollView::stepMotion(float dt) {
    // The callback removes itself once there is neither a glide nor a drag, so callers need not
    // stop it when a touch ends without a glide.
    if (!_container || !(_motion.isMoving() || _motion.isDragging())) {
        unschedule(kScrollKey);
        return;
    }
    syncMotion();
    // The delegate may let go of the view.
    retain();
    const ui::ScrollMotion::Step step = _motion.step(_container->getPosition(), dt);
    applyMotion(step);
    if (step.stopped) unschedule(kScrollKey);
    release();
}

void ScrollView::applyMotion(const ui::ScrollMotion::Step& step) {
    // A step that moved nothing is not reported, so the delegate hears only actual movement from
    // drags and glides.
    if (!step.moved || !_container) return;
    _container->setPosition(step.position);
    notifyScroll();
}

// The scale is clamped first, and an unchanged scale returns without telling the delegate.
// Otherwise the delegate hears the zoom first and then a scroll.
void ScrollView::setZoomScale(float scale) {
    if (!_container) return;
    scale = std::max(_minScale, std::min(scale, _maxScale));
    if (_container->getScale() == scale) return;
    // Zoom around the view's centre: the point under it stays under it.
    const Vec2 center(_viewSize.width / 2, _viewSize.height / 2);
    // The container point under the centre is found with the old scale, so this must come before
    // setScale. In a view 200 wide with the container at x = -100 and scale 1, that point is (100
    // + 100) / 1 = 200. At scale 2 the container moves to 100 - 200 * 2 = -300, which puts the
    // point back at 100.
    const Vec2 inContainer = (center - _container->getPosition()) * (1.0f / _container->getScale());
    _container->setScale(scale);
    _container->setPosition(center - inContainer * scale);
    if (_delegate) _delegate->scrollViewDidZoom(this);
    // Passing the position through setContentOffset stops any glide, clamps a view that does not
    // bounce and sends the scroll notice.
    setContentOffset(_container->getPosition(), false);
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kAnimatedScrollDuration);
    } else {
        setZoomScale(scale);
    }
}

float ScrollView::getZoomScale() {
    return _container ? _container->getScale() : 1.0f;
}

void ScrollView::setZoomScaleInDuration(float s, float dt) {
    if (!_container) return;
    if (dt <= 0) {
        // An immediate zoom also cancels a running one, whose next step would otherwise overwrite
        // it.
        unschedule(kZoomKey);
        setZoomScale(s);
        return;
    }
    const float from = getZoomScale();
    float elapsed = 0;
    // The callback keeps its own elapsed time, hence mutable. Going from 1 to 2 in 0.15 seconds,
    // it stands at about 1.33 after 0.05. Capping elapsed at the duration makes the last step land
    // on the target instead of overshooting. Each step is still clamped by setZoomScale.
    schedule([this, from, s, dt, elapsed](float delta) mutable {
        elapsed = std::min(elapsed + delta, dt);
        updateTweenAction(from + (s - from) * (elapsed / dt), kZoomTweenKey);
        if (elapsed >= dt) unschedule(kZoomKey);
    }, kZoomKey);
}

void ScrollView::updateTweenAction(float value, const std::string& key) {
    // Values for other keys are ignored.
    if (key == kZoomTweenKey) setZoomScale(value);
}

// At the largest offset the container's lower left corner sits on the view's.
Vec2 ScrollView::maxContainerOffset() {
    return Vec2::ZERO;
}

Vec2 ScrollView::minContainerOffset() {
    if (!_container) return Vec2::ZERO;
    const Size& size = _container->getContentSize();
    const float scaleX = _container->getScaleX(), scaleY = _container->getScaleY();
    // This offset brings the container's far edges to the view's far edges, counting scale. A view
    // 200 high over content 500 high gives -300, or -800 at scale 2. Content 100 high would give
    // 100, which the cap below turns into 0.
    Vec2 offset(_viewSize.width - size.width * scaleX, _viewSize.height - size.height * scaleY);
    // A container smaller than the view stays where the maximum puts it.
    offset.x = std::min(offset.x, 0.0f);
    offset.y = std::min(offset.y, 0.0f);
    return offset;
}

void ScrollView::relocateContainer(bool animated) {
    if (!_container) return;
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 old = _container->getPosition();
    Vec2 offset(std::max(minOffset.x, std::min(maxOffset.x, old.x)),
                std::max(minOffset.y, std::min(maxOffset.y, old.y)));
    // Nothing is called when the offset is already in range, so the delegate gets no notice for a
    // correction that was not needed.
    if (offset != old) setContentOffset(offset, animated);
}

bool ScrollView::isNodeVisible(Node* node) {
    if (!node || !_container) return false;
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    // The view's rectangle is expressed in container coordinates by undoing offset and scale. With
    // offset -100, scale 2 and a view 200 wide, it starts at 50 and is 100 wide.
    const Rect view(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    return view.intersectsRect(node->getBoundingBox());
}

// The sender is ignored. The container is paused before its children, and resume works in the
// opposite order.
void ScrollView::pause(Ref*) {
    if (!_container) return;
    _container->pause();
    for (Node* child : _container->getChildren()) child->pause();
}

void ScrollView::resume(Ref*) {
    if (!_container) return;
    for (Node* child : _container->getChildren()) child->resume();
    _container->resume();
}

// The view's own visibility is not part of the answer, so onTouchBegan tests it separately.
bool ScrollView::hasVisibleParents() const {
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    // A touch is refused while another one is dragging, so one finger at a time moves the content.
    if (!touch || !_container || !isVisible() || !hasVisibleParents() || _dragging) return false;
    const Vec2 location = convertToNodeSpace(touch->getLocation());
    // The test uses the view size because getContentSize would answer the container's size.
    if (!Rect(0, 0, _viewSize.width, _viewSize.height).containsPoint(location)) return false;
    _touchPoint = location;
    _dragging = true;
    _touchMoved = false;
    // This is read before beginDrag takes over the motion. The table view uses it to tell a touch
    // that stops a glide from a touch on a cell.
    _touchCaughtMotion = _motion.isMoving();
    syncMotion();
    _motion.beginDrag(touch->getTime());
    // Stepping also runs while the finger rests, because the motion counts the frames of a drag.
    keepMoving();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (!touch || !_dragging || !_container) return;
    // The point is taken in the view's space, which stays still while the container moves under
    // the finger.
    const Vec2 location = convertToNodeSpace(touch->getLocation());
    const Vec2 delta = location - _touchPoint;
    // Until the finger is 7 units from where it began, nothing moves and the start point is kept,
    // so small moves add up. Two moves of 4 in one direction make 8, and the full 8 is then
    // applied. Once past the threshold, every later move counts.
    if (!_touchMoved && delta.length() < 7.0f) return;
    _touchMoved = true;
    _touchPoint = location;
    syncMotion();
    retain();
    applyMotion(_motion.dragBy(_container->getPosition(), delta, touch->getTime()));
    release();
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    if (!_dragging) return;
    // The flag is cleared before the container is checked, so that the next touch can begin
    // whatever happens here.
    _dragging = false;
    if (!_container) return;
    syncMotion();
    retain();
    applyMotion(_motion.endDrag(_container->getPosition(), touch ? touch->getTime() : 0));
    // Releasing may start a glide or a spring back, which needs the frame callback.
    if (_motion.isMoving()) keepMoving();
    release();
}

void ScrollView::onTouchCancelled(Touch*, Event*) {
    if (!_dragging) return;
    _dragging = false;
    _touchMoved = false;
    if (!_container) return;
    syncMotion();
    retain();
    applyMotion(_motion.cancelDrag(_container->getPosition()));
    if (_motion.isMoving()) keepMoving();
    release();
}

// ---------------------------------------------------------------------------------------------
// Table view

TableView* TableView::create(TableViewDataSource* dataSource, Size size) {
    return create(dataSource, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
    return createWith<TableView>([&](TableView* t) {
        // Initialising comes first because it empties the cell lists and sets the direction that
        // the content size is computed from.
        if (!t->initWithViewSize(size, container)) return false;
        t->setDataSource(dataSource);
        t->_updateContentSize();
        return true;
    });
}

TableView::TableView() = default;

// The base destructor runs when the object is no longer a table view, so the check for a
// self-delegate in ScrollView::setDelegate could not recognise it there. Clearing the pointer here
// keeps the base from treating it as a separate object to release.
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
    // The base has just set both directions, so the table narrows it to vertical afterwards.
    _direction = Direction::VERTICAL;
    // The table listens to its own scrolling: each offset change reaches scrollViewDidScroll,
    // which recycles and places cells. The call is qualified because the table's own setDelegate
    // takes the table's delegate.
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (_vordering == order) return;
    _vordering = order;
    // Cells already placed stand where the old order put them. With none in use there is nothing
    // to redo.
    if (!_cellsUsed.empty()) reloadData();
}

ssize_t TableView::cellCount() {
    if (!_dataSource) return 0;
    // A negative answer counts as an empty table.
    return std::max<ssize_t>(0, _dataSource->numberOfCells(this));
}

// Builds running totals with one entry more than there are cells. Heights 40, 60 and 50 give 0,
// 40, 100, 150, so cell i runs from entry i to entry i + 1 and the last entry is the whole length.
void TableView::updateCellPositions() {
    const ssize_t count = cellCount();
    try {
        _cellsPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    } catch (const std::bad_alloc&) {
        // A data source that answers an absurd count shows nothing rather than ending the program.
        log("TableView: no room for %lld cells", static_cast<long long>(count));
        // A single entry stands for zero known cells, which scrollViewDidScroll takes as its
        // limit.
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
    // An empty table of positions gives -1 here, which the next line treats as no length.
    const ssize_t count = static_cast<ssize_t>(_cellsPositions.size()) - 1;
    const float extent = count > 0 ? _cellsPositions[static_cast<size_t>(count)] : 0;
    Size size = _direction == Direction::HORIZONTAL ? Size(extent, _viewSize.height) : Size(_viewSize.width, extent);
    ScrollView::setContentSize(size);
    if (_direction == Direction::HORIZONTAL) {
        setContentOffset(Vec2::ZERO);
    } else {
        // A vertical table opens at the upper end of its content: with a view 200 high and content
        // 500 high the offset is -300. Setting the offset also notifies the table, so cells can be
        // laid out from here.
        setContentOffset(Vec2(0, minContainerOffset().y));
    }
}

Vec2 TableView::offsetFromIndex(ssize_t index) {
    // Entry index + 1 must exist as well, since it marks where the cell ends.
    if (index < 0 || static_cast<size_t>(index) + 1 >= _cellsPositions.size()) return Vec2::ZERO;
    const float at = _cellsPositions[static_cast<size_t>(index)];
    if (_direction == Direction::HORIZONTAL) return Vec2(at, 0);
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        const float height = _cellsPositions[static_cast<size_t>(index) + 1] - at;
        // Positions count from the top in this order while y grows upwards. With heights 40, 60
        // and 50, cell 1 goes to 150 - 40 - 60 = 50; filled from the bottom it would go to 40.
        return Vec2(0, getContentSize().height - at - height);
    }
    return Vec2(0, at);
}

void TableView::placeCell(TableViewCell* cell, ssize_t index) {
    // Leaving an old parent or the free list may drop the last other reference, so the cell is
    // held until it is placed.
    cell->retain();
    // A cell the data source hands out twice leaves its earlier index.
    if (_cellsUsed.contains(cell) && cell->getIdx() != index) _indices.erase(cell->getIdx());
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
    if (cell->getParent() != _container) {
        if (Node* parent = cell->getParent()) parent->removeChild(cell, false);
        _container->addChild(cell);
    }
    // A cell is either in use or free, never both, so a cell handed out while still in the free
    // list is taken off it.
    _cellsFreed.eraseObject(cell);
    if (!_cellsUsed.contains(cell)) _cellsUsed.pushBack(cell);
    _indices.insert(index);
    cell->release();
}

void TableView::moveCellOutOfSight(TableViewCell* cell) {
    if (!cell) return;
    cell->retain();
    if (cell == _touchedCell) _touchedCell = nullptr;
    // The delegate is told while the cell still has its index and its place in the table.
    if (_tableViewDelegate) _tableViewDelegate->cellCallback4(this, cell);
    if (_cellsUsed.contains(cell)) {
        _cellsUsed.eraseObject(cell);
        // The index is read before reset gets to change the cell.
        _indices.erase(cell->getIdx());
        if (!_cellsFreed.contains(cell)) _cellsFreed.pushBack(cell);
        cell->reset();
        if (_container && cell->getParent() == _container) _container->removeChild(cell, true);
    }
    cell->release();
}

void TableView::reloadData() {
    // A reload asked for by a callback during a reload is ignored.
    if (!_container || _reloading) return;
    _reloading = true;
    retain();
    // The loop runs over a copy because moveCellOutOfSight removes cells from the list in use.
    const Vector<TableViewCell*> used = _cellsUsed;
    for (TableViewCell* cell : used) moveCellOutOfSight(cell);
    _indices.clear();
    // Positions come before the content size, which is read from their last entry.
    updateCellPositions();
    _updateContentSize();
    // The direct call lays out the cells even if another object has been set as the scroll view's
    // delegate.
    if (cellCount() > 0) scrollViewDidScroll(this);
    _reloading = false;
    release();
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) {
    // The index set answers quickly for a cell that is not shown, without walking the list.
    if (_indices.find(idx) == _indices.end()) return nullptr;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == idx) return cell;
    }
    return nullptr;
}

// Hands out the cell that has been free longest, or null when there is none and the data source
// has to make one.
TableViewCell* TableView::dequeueCell() {
    if (_cellsFreed.empty()) return nullptr;
    TableViewCell* cell = _cellsFreed.front();
    // The caller gets it autoreleased: it stays alive until it is placed again.
    cell->retain();
    cell->autorelease();
    _cellsFreed.erase(_cellsFreed.begin());
    return cell;
}

void TableView::updateCellAtIndex(ssize_t idx) {
    if (!_dataSource || !_container || idx < 0) return;
    if (idx >= cellCount()) return;
    if (static_cast<size_t>(idx) + 1 >= _cellsPositions.size()) updateCellPositions();
    // The old cell is freed before the data source is asked, so the source can dequeue and refill
    // that same cell.
    if (TableViewCell* old = cellAtIndex(idx)) moveCellOutOfSight(old);
    TableViewCell* cell = _dataSource->cellForIndex(this, idx);
    // A null answer leaves the index unfilled, and the next scroll asks for it again if it is
    // visible.
    if (cell) placeCell(cell, idx);
}

void TableView::insertCellAtIndex(ssize_t idx) {
    // The data source must already count the new cell, otherwise inserting at the end fails this
    // check.
    if (!_dataSource || !_container || idx < 0 || idx >= cellCount()) return;
    for (TableViewCell* cell : _cellsUsed) {
        // Cells from idx on move up by one to leave a gap: inserting at 1 turns indices 0, 1, 2
        // into 0, 2, 3. The last call then fills index 1.
        if (cell->getIdx() >= idx) cell->setIdx(cell->getIdx() + 1);
    }
    updateCellPositions();
    // The set is rebuilt rather than edited, since shifted indices overlap the old ones.
    _indices.clear();
    for (TableViewCell* cell : _cellsUsed) {
        _indices.insert(cell->getIdx());
        cell->setPosition(offsetFromIndex(cell->getIdx()));
    }
    updateCellAtIndex(idx);
}

void TableView::removeCellAtIndex(ssize_t idx) {
    // The index is not compared with the count, because after the last cell is removed from the
    // data source its index equals the new count.
    if (!_dataSource || !_container || idx < 0) return;
    TableViewCell* cell = cellAtIndex(idx);
    if (cell) moveCellOutOfSight(cell);
    for (TableViewCell* used : _cellsUsed) {
        // Removing 1 from 0, 1, 2, 3 leaves 0, 2, 3, which become 0, 1, 2. The shift also happens
        // when the removed cell was not on show.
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
    // A changed cell count makes the stored positions out of date, so they are rebuilt before any
    // search.
    if (_container && asked > 0 && _cellsPositions.size() != static_cast<size_t>(asked) + 1) updateCellPositions();
    // The positions known are what can be laid out.
    const ssize_t count = std::min(asked, static_cast<ssize_t>(_cellsPositions.size()) - 1);
    if (_container && count > 0) {
        const auto [first, last] = visibleCells(count);
        std::vector<ssize_t> visible;
        for (ssize_t i = first; i < last; ++i) {
            // Cells that take no room are left out. The list is built in rising order, which the
            // binary search below needs.
            if (_cellsPositions[static_cast<size_t>(i) + 1] > _cellsPositions[static_cast<size_t>(i)]) visible.push_back(i);
        }
        const Vector<TableViewCell*> used = _cellsUsed;
        for (TableViewCell* cell : used) {
            // Cells that left the view are freed before new ones are requested, so the data source
            // can reuse them in the same pass.
            if (!std::binary_search(visible.begin(), visible.end(), cell->getIdx())) moveCellOutOfSight(cell);
        }
        for (ssize_t i : visible) {
            if (_indices.find(i) == _indices.end()) updateCellAtIndex(i);
        }
    }
    // The table's delegate hears of the scroll after the cells are in place.
    if (_tableViewDelegate) _tableViewDelegate->scrollViewDidScroll(this);
    release();
}

// Answers a half-open range, first included and last not. The view is turned into container
// coordinates first, since the stored positions are unscaled.
std::pair<ssize_t, ssize_t> TableView::visibleCells(ssize_t count) {
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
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
        // The range is mirrored for a table filled from the top: with content 150 high, a view
        // from 50 to 150 becomes 0 to 100.
        const float top = height - to;
        to = height - from;
        from = top;
    }
    // The negated test also catches values that are not numbers, which a zero scale can produce.
    if (!(from <= to)) return {0, 0};
    // Cell i spans [positions[i], positions[i + 1]]; touching the view counts as showing.
    const auto begin = _cellsPositions.begin();
    const auto end = begin + count;
    // Finds the first cell whose end reaches the view, then the first cell that starts beyond it.
    // With positions 0, 40, 100, 150 and a view from 50 to 120, the results are 1 and 3, so cells
    // 1 and 2 show.
    const ssize_t first = std::lower_bound(begin + 1, end + 1, from) - (begin + 1);
    const ssize_t last = std::upper_bound(begin, end, to) - begin;
    return {first, std::max(first, last)};
}

void TableView::scrollViewDidZoom(ScrollView*) {
    if (_tableViewDelegate) _tableViewDelegate->scrollViewDidZoom(this);
}

TableViewCell* TableView::cellAt(const Vec2& point) {
    if (!_container) return nullptr;
    // Converting through the container accounts for both offset and zoom, so the slots can be
    // compared unscaled.
    const Vec2 inContainer = _container->convertToNodeSpace(point);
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
    // The base decides whether the touch is taken and records whether it caught a glide, so it
    // runs before a cell is looked up.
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
    // The base goes first because it sets the moved flag. It may also scroll the touched cell out
    // of sight, which clears _touchedCell.
    ScrollView::onTouchMoved(touch, event);
    if (_touchedCell && _touchMoved) {
        TableViewCell* cell = _touchedCell;
        // Once the touch has become a drag the cell is forgotten, so onTouchEnded will not report
        // it.
        _touchedCell = nullptr;
        if (_tableViewDelegate) _tableViewDelegate->cellCallback3(this, cell);
    }
    release();
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    retain();
    // A cell still remembered here was neither dragged away from nor recycled. It gets
    // cellCallback3 and then cellCallback1, and is held throughout because the delegate may reload
    // the table.
    if (TableViewCell* cell = _touchedCell) {
        _touchedCell = nullptr;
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
        // A cancelled touch sends cellCallback3 but not cellCallback1, which is kept for a touch
        // that ends on its cell.
        if (_tableViewDelegate) _tableViewDelegate->cellCallback3(this, cell);
    }
    ScrollView::onTouchCancelled(touch, event);
    release();
}

} // namespace extension
} // namespace tavik2d
