// The page view: a layout that shows one of its pages at a time and turns between them.
#pragma once

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollMotion.h"

#include <functional>

namespace tavik2d {
namespace ui {

// Pages are layouts of the view's size, side by side along the direction: page i lies i page
// widths to the right of the current one (or i page heights below it). Turning moves every page
// over a short time while the view runs, slowing down onto the page; setCurPageIndex turns at
// once. Dragging a touch moves the pages (against a growing resistance past the first and the
// last page, and past one page either way); on release the view turns to the neighbouring page
// when the drag went past the threshold (half a page unless a custom threshold is used) or was
// flicked towards it, else back. TURNING is sent when a turn comes to rest on another page than
// the one shown before, and at the end of every scrollToPage.
class PageView : public Layout {
public:
    enum class Direction { HORIZONTAL, VERTICAL };
    enum class EventType { TURNING };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(PageView)
    static Ref* createInstance();

    PageView();
    ~PageView() override;
    bool init() override;

    void addEventListener(const ccPageViewCallback& callback) { _eventCallback = callback; }

    // Adds the widget to the page; past the last page, a new page when forceCreate is set.
    void addWidgetToPage(Widget* widget, ssize_t pageIdx, bool forceCreate);
    void addPage(Layout* page);
    // Past the end, the page is added last; a negative index does nothing.
    void insertPage(Layout* page, int idx);
    void removePage(Layout* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    // Null for an index out of range.
    Layout* getPage(ssize_t index) const;
    Vector<Layout*>& getPages() { return _pages; }

    // Both clamp the index to the pages there are.
    void scrollToPage(ssize_t idx);
    void setCurPageIndex(ssize_t index);
    ssize_t getCurPageIndex() const { return _curPageIdx; }

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setCustomScrollThreshold(float threshold) { _customScrollThreshold = threshold; }
    float getCustomScrollThreshold() const { return _customScrollThreshold; }
    void setUsingCustomScrollThreshold(bool flag) { _usingCustomScrollThreshold = flag; }
    bool isUsingCustomScrollThreshold() const { return _usingCustomScrollThreshold; }

    // A page removed as a child is no longer a page.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    bool isTurning() const { return _motion.isTimedMove(); }
    // The offset of the current page from its resting place while dragging or turning.
    float getScrollOffset() const { return _offset; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    void update(float dt) override;
    void doLayout() override;
    Widget* createCloneInstance() override;

protected:
    void onSizeChanged() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    // Places every page by the current index and offset.
    void updatePagePositions();
    float pageExtent() const;
    // Makes target the current page and moves the pages onto it, leaving at `speed`; a turn
    // asked for by a script reports TURNING whatever page it ends on.
    void startTurning(ssize_t target, float speed, bool asked);
    void finishTurning();
    // The offsets a drag may take without resistance: up to one page towards each neighbour.
    void syncMotion();
    void touchPressed(Touch* touch);
    void touchMoved(Touch* touch, bool fromChild);
    void touchReleased(Touch* touch, bool cancelled);

    Vector<Layout*> _pages;
    ssize_t _curPageIdx = 0;
    Direction _direction = Direction::HORIZONTAL;
    float _customScrollThreshold = 0;
    bool _usingCustomScrollThreshold = false;
    float _offset = 0;  // positive: the pages moved right (up for vertical pages)
    ScrollMotion _motion;  // the offset is its x
    bool _dragging = false;
    bool _touchScrolled = false;
    bool _turnToReport = false;
    ccPageViewCallback _eventCallback;
};

} // namespace ui
} // namespace tavik2d
