// The list view: a scroll view whose items stack one after another along its direction.
#pragma once

#include "engine/ui/ScrollView.h"

#include <functional>

namespace tavik2d {
namespace ui {

// Items stack from the top (vertical lists) or from the left (horizontal lists), separated by
// the items margin and aligned across the list by its gravity; the inner container grows to
// hold them. A touch on an item (or inside it) selects it: ON_SELECTED_ITEM_START once it has
// held the item a moment without moving (or lets go sooner), ON_SELECTED_ITEM_END when it lets go.
// A touch that becomes a scroll before that selects nothing, one that becomes a scroll after
// sends no END, and one that only stops the gliding list selects nothing at all.
class ListView : public ScrollView {
public:
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(ListView)
    static Ref* createInstance();

    ListView();
    ~ListView() override;
    bool init() override;

    // Replaces the item-event callback (the scroll events keep their own callback).
    void addEventListener(const ccListViewCallback& callback) { _listViewEventCallback = callback; }
    using ScrollView::addEventListener;

    // The widget that the default items copy (retained).
    // Retained; a model that holds the list (see Node::isSelfOrAncestorOf) is refused (logged).
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _model; }
    void pushBackDefaultItem();
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeLastItem();
    void removeItem(ssize_t index);
    void removeAllItems();
    // Null for an index out of range.
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    // -1 for a widget that is not an item.
    ssize_t getIndex(Widget* item) const;

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setDirection(Direction direction) override;

    // The index of the item the last touch selected, -1 before any.
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }

    // Restacks the items at the next layout, or now.
    void requestRefreshView() { _refreshViewDirty = true; requestDoLayout(); }
    void refreshView();
    void doLayout() override;

    using ScrollView::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void update(float dt) override;
    Widget* createCloneInstance() override;

protected:
    void onSizeChanged() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    // Sets the item's linear parameter from the list's gravity and margin.
    void remedyLayoutParameter(Widget* item);
    // A copy of the model (autoreleased), with the list's camera mask; null without a model.
    Widget* defaultItem() const;
    void updateInnerContainerSize();
    void selectedItemEvent(TouchEventType event);
    void startSelection();
    // The items in view, found by halving: the list stacks them in order along its direction.
    void innerChildrenInView(size_t count, size_t* first, size_t* last) const override;

    Widget* _model = nullptr;  // retained
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0;
    ssize_t _curSelectedIndex = -1;
    ssize_t _pressedIndex = -1;     // the item the touch under way holds before it selects it
    float _pressHeld = 0;           // how long it has held it
    bool _selectingTouch = false;   // the touch under way selected an item and is no scroll yet
    bool _refreshViewDirty = true;
    ccListViewCallback _listViewEventCallback;
};

} // namespace ui
} // namespace tavik2d
