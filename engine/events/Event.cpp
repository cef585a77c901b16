// Events: the holds of the events that name other objects.
#include "engine/events/Event.h"

#include "engine/events/Touch.h"

namespace tavik2d {

void EventTouch::setTouches(const std::vector<Touch*>& touches) {
    // The new touches are retained before the old ones are released, so a touch in both lists,
    // held by this event alone, does not die in between.
    for (Touch* touch : touches) safeRetain(touch);
    std::vector<Touch*> old;
    old.swap(_touches);
    _touches = touches;
    for (Touch* touch : old) safeRelease(touch);
}

EventTouch::~EventTouch() {
    for (Touch* touch : _touches) safeRelease(touch);
}

namespace {

Ref* heldWidget(ui::Widget* widget) {
    // Without a widget or an installed countedWidget nothing is held; the null kept then makes the
    // destructor's release do nothing.
    Ref* counted = widget && EventFocus::countedWidget ? EventFocus::countedWidget(widget) : nullptr;
    safeRetain(counted);
    return counted;
}

} // namespace

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus),
      _heldGet(heldWidget(widgetGetFocus)), _heldLose(heldWidget(widgetLoseFocus)) {}

EventFocus::~EventFocus() {
    safeRelease(_heldGet);
    safeRelease(_heldLose);
}

} // namespace tavik2d
