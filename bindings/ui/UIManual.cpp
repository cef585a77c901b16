// The widget module's set-up and its hand-written bindings: widget listeners that call Lua
// functions, layout-parameter margins, the edit box's script handler and the focus listener.
#include "bindings/ui/UIManual.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/BindingForm.h"
#include "bindings/ui/GeneratedBindings.h"
#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "engine/events/EventListener.h"
#include "engine/ui/UI.h"

#include <lua.hpp>

using namespace tavik2d;
using namespace tavik2d::ui;

namespace {

// ---------------------------------------------------------------------------------------------
// Calling a Lua function back by its handler id

// Keeps the handler under the widget so it is released when the widget dies.
void keepWithObject(Ref* object, int handler) {
    // The parameter is already a Ref pointer, so the address used as the key is that of the
    // object's Ref part, whatever widget class was passed in. Code that looks an entry up or drops
    // it by address has to start from the same Ref pointer.
    ScriptHandlerMgr::getInstance()->registerCustomScriptHandler(static_cast<void*>(object), handler);
}

// The receiver of a hand-written member: checked like the generated bindings check theirs.
template <class T>
T* receiver(lua_State* L, const char* luaType, const char* binding) {
    // Nothing in the compiler ties T to luaType, so each caller must name the same class in both;
    // a mismatch would check for one class and hand back a pointer to another.
    return bindform::self<T>(L, luaType, binding);
}

// Raises `text` (one %d for the count given, one for the count expected) unless exactly
// `expected` arguments follow self.
void checkCount(lua_State* L, const char* text, int expected) {
    // The stack top counts self too, so it is taken off: widget:addEventListener(f) leaves a top
    // of 2 and gives argc 1.
    const int argc = lua_gettop(L) - 1;
    // luaL_error does not return, so callers carry on without testing a result. The text may hold
    // only the two %d, in this order; the edit box and focus listener texts begin with %s and are
    // therefore raised by their own functions.
    if (argc != expected) luaL_error(L, text, argc, expected);
}

// ---------------------------------------------------------------------------------------------
// Widget listeners. Each takes self and one function, stores it as a handler id that the callback
// holds, keeps the id under the widget, and returns no value.

// [1] widget, [2] function -> the handler id (0 for a value that is not a function).
template <class T>
int storeListener(lua_State* L, T* widget, const char* countText) {
    // The count is settled before the function is stored, so a call with the wrong number of
    // arguments raises its error without leaving a stored handler id behind.
    checkCount(L, countText, 1);
    const int handler = toluafix_store_function(L, 2);
    // The id is filed under the widget before the caller installs the callback that uses it. The
    // two Widget listeners do not go through this helper and file theirs after installing.
    keepWithObject(widget, handler);
    return handler;
}

// A callback of (sender, event type): the sender under its own Lua type, the type as an integer.
template <class EventType>
std::function<void(Ref*, EventType)> senderAndType(int handler) {
    // Only the integer id is captured, not the Lua state or a stack position, because the callback
    // runs long after the binding call and its stack frame are gone.
    return [handler](Ref* sender, EventType type) {
        // The 2 is the number of arguments the Lua function gets and must match the number of
        // values the inner lambda puts. That lambda borrows sender and type by reference, so it is
        // valid only while this callback is running.
        callScriptHandler(handler, 2, [&](LuaStack& stack) {
            stack.putObject(sender, "tv.Ref");
            // Scripts see the bare enum value as an integer, so renumbering an event type in the
            // engine changes what Lua functions receive.
            stack.putInt(static_cast<int>(type));
        });
    };
}

// The listener taken here reports touches with their phase: the Lua function is called with the
// sender and the TouchEventType value. The receiver is checked first, then the count, and the
// function is stored only after both.
int lua_tavik_ui_manual_Widget_addTouchEventListener(lua_State* L) {
    auto* self = receiver<Widget>(L, "tvui.Widget", "lua_tavik_ui_manual_Widget_addTouchEventListener");
    checkCount(L, "'addTouchEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n", 1);
    const int handler = toluafix_store_function(L, 2);
    self->addTouchEventListener(senderAndType<Widget::TouchEventType>(handler));
    keepWithObject(self, handler);
    return 0;
}

// A click has no event type to report, so the callback is written out here instead of using
// senderAndType, and the Lua function gets the sender as its single argument.
int lua_tavik_ui_manual_Widget_addClickEventListener(lua_State* L) {
    auto* self = receiver<Widget>(L, "tvui.Widget", "lua_tavik_ui_manual_Widget_addClickEventListener");
    checkCount(L, "'addClickEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n", 1);
    const int handler = toluafix_store_function(L, 2);
    self->addClickEventListener([handler](Ref* sender) {
        callScriptHandler(handler, 1, [&](LuaStack& stack) { stack.putObject(sender, "tv.Ref"); });
    });
    keepWithObject(self, handler);
    return 0;
}

// Self is handed to storeListener, which checks the count, stores the function at index 2 and
// files the id; what is left here is to build a callback of the check box's own event type around
// that id.
int lua_tavik_ui_manual_CheckBox_addEventListener(lua_State* L) {
    auto* self = receiver<CheckBox>(L, "tvui.CheckBox", "lua_tavik_ui_manual_CheckBox_addEventListener");
    const int handler = storeListener(L, self, "'addEventListener' function of CheckBox has wrong number of arguments: %d, was expecting %d\n");
    self->addEventListener(senderAndType<CheckBox::EventType>(handler));
    return 0;
}

int lua_tavik_ui_manual_RadioButton_addEventListener(lua_State* L) {
    auto* self = receiver<RadioButton>(L, "tvui.RadioButton", "lua_tavik_ui_manual_RadioButton_addEventListener");
    const int handler = storeListener(L, self, "'addEventListener' function of RadioButton has wrong number of arguments: %d, was expecting %d\n");
    // The button's callback takes a RadioButton pointer where senderAndType yields one taking a
    // Ref pointer, so the lambda is spelled out and can push the sender under the more exact type
    // tvui.RadioButton.
    self->addEventListener([handler](RadioButton* button, RadioButton::EventType type) {
        callScriptHandler(handler, 2, [&](LuaStack& stack) {
            stack.putObject(button, "tvui.RadioButton");
            stack.putInt(static_cast<int>(type));
        });
    });
    return 0;
}

int lua_tavik_ui_manual_RadioButtonGroup_addEventListener(lua_State* L) {
    auto* self = receiver<RadioButtonGroup>(L, "tvui.RadioButtonGroup", "lua_tavik_ui_manual_RadioButtonGroup_addEventListener");
    const int handler = storeListener(L, self, "'addEventListener' function of RadioButtonGroup has wrong number of arguments: %d, was expecting %d\n");
    // The group reports which button, its index and the event type, in that order, as three Lua
    // arguments.
    self->addEventListener([handler](RadioButton* button, int index, RadioButtonGroup::EventType type) {
        callScriptHandler(handler, 3, [&](LuaStack& stack) {
            stack.putObject(button, "tvui.RadioButton");
            // The index goes over unchanged, with no shift to Lua's habit of counting from 1: an
            // index of 0 in the engine arrives as 0 in the script.
            stack.putInt(index);
            stack.putInt(static_cast<int>(type));
        });
    });
    return 0;
}

int lua_tavik_ui_manual_Slider_addEventListener(lua_State* L) {
    auto* self = receiver<Slider>(L, "tvui.Slider", "lua_tavik_ui_manual_Slider_addEventListener");
    const int handler = storeListener(L, self, "'addEventListener' function of Slider has wrong number of arguments: %d, was expecting %d\n");
    // The template argument has to be the slider's own event type, because it fixes the signature
    // of the callback. The script gets just a number, which has a meaning only against this
    // class's enum.
    self->addEventListener(senderAndType<Slider::EventType>(handler));
    return 0;
}

int lua_tavik_ui_manual_TextField_addEventListener(lua_State* L) {
    auto* self = receiver<TextField>(L, "tvui.TextField", "lua_tavik_ui_manual_TextField_addEventListener");
    const int handler = storeListener(L, self, "'addEventListener' function of TextField has wrong number of arguments: %d, was expecting %d\n");
    // As with the slider, the number passed to Lua belongs to TextField::EventType and is not
    // comparable with another widget's event numbers.
    self->addEventListener(senderAndType<TextField::EventType>(handler));
    return 0;
}

int lua_tavik_ui_manual_PageView_addEventListener(lua_State* L) {
    auto* self = receiver<PageView>(L, "tvui.PageView", "lua_tavik_ui_manual_PageView_addEventListener");
    const int handler = storeListener(L, self, "'addEventListener' function of PageView has wrong number of arguments: %d, was expecting %d\n");
    self->addEventListener(senderAndType<PageView::EventType>(handler));
    return 0;
}

int lua_tavik_ui_manual_ScrollView_addEventListener(lua_State* L) {
    auto* self = receiver<ScrollView>(L, "tvui.ScrollView", "lua_tavik_ui_manual_ScrollView_addEventListener");
    const int handler = storeListener(L, self, "'addEventListener' function of ScrollView has wrong number of arguments: %d, was expecting %d\n");
    self->addEventListener(senderAndType<ScrollView::EventType>(handler));  // virtual: a list's scroll events too
    return 0;
}

int lua_tavik_ui_manual_ListView_addEventListener(lua_State* L) {
    auto* self = receiver<ListView>(L, "tvui.ListView", "lua_tavik_ui_manual_ListView_addEventListener");
    const int handler = storeListener(L, self, "'addEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n");
    // Naming the callback type states outright that the list's own item events are meant, as
    // opposed to the scroll events that addScrollViewEventListener below subscribes to.
    self->addEventListener(ListView::ccListViewCallback(senderAndType<ListView::EventType>(handler)));
    return 0;
}

// A list has two kinds of events, so the scroll events get a Lua name of their own. A script may
// use both methods on one list; each call stores its function under a separate id, filed under
// that same list.
int lua_tavik_ui_manual_ListView_addScrollViewEventListener(lua_State* L) {
    auto* self = receiver<ListView>(L, "tvui.ListView", "lua_tavik_ui_manual_ListView_addScrollViewEventListener");
    const int handler = storeListener(L, self, "'addScrollViewEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n");
    // The call goes through the base class because a lookup on ListView finds that class's own
    // addEventListener first. The cast and the explicit callback type together select the scroll
    // view's version, with ScrollView's event numbers.
    static_cast<ScrollView*>(self)->addEventListener(
        ScrollView::ccScrollViewCallback(senderAndType<ScrollView::EventType>(handler)));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Layout-parameter margins: a table {left, top, right, bottom}

int lua_tavik_ui_manual_LayoutParameter_getMargin(lua_State* L) {
    auto* self = receiver<LayoutParameter>(L, "tvui.LayoutParameter", "lua_tavik_ui_manual_LayoutParameter_getMargin");
    checkCount(L, "'getMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n", 0);
    const Margin& margin = self->getMargin();
    // The script gets a fresh table of copied numbers on each call. Changing a field in it does
    // not move anything until the table is passed back to setMargin.
    lua_newtable(L);  // [-1] margin
    lua_pushnumber(L, margin.left);
    // lua_setfield pops the value it stores, so the table is back on top after each side and -2 is
    // right for all four.
    lua_setfield(L, -2, "left");
    lua_pushnumber(L, margin.top);
    lua_setfield(L, -2, "top");
    lua_pushnumber(L, margin.right);
    lua_setfield(L, -2, "right");
    lua_pushnumber(L, margin.bottom);
    lua_setfield(L, -2, "bottom");
    return 1;
}

// Each side is indexed on argument 2 (anything indexable): nil gives 0, a value that is not
// numeric gives 0.
int lua_tavik_ui_manual_LayoutParameter_setMargin(lua_State* L) {
    auto* self = receiver<LayoutParameter>(L, "tvui.LayoutParameter", "lua_tavik_ui_manual_LayoutParameter_setMargin");
    checkCount(L, "'setMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n", 1);
    // Sides the table leaves out end up as 0, not as their current margin: setMargin({left = 5})
    // sets 5, 0, 0, 0. A script that wants to change one side has to read the margin first and
    // pass all four back.
    float sides[4] = {0, 0, 0, 0};
    // The order must stay that of the arguments given to Margin below, since the loop links a key
    // to its slot by position alone.
    const char* const keys[4] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, keys[i]);
        // This lookup honours an __index metamethod, which a raw get would not, and raises a Lua
        // error for a value that cannot be indexed. Index 2 counts from the bottom, so the key
        // just pushed does not shift it.
        lua_gettable(L, 2);  // [-1] the side, or nil
        // lua_tonumber also converts numeric strings, so left = "12" gives 12. The result is
        // narrowed from Lua's number type to float.
        if (!lua_isnil(L, -1)) sides[i] = static_cast<float>(lua_tonumber(L, -1));
        // The lookup replaced the key with its value, so one pop per round brings the stack back
        // to where it was.
        lua_pop(L, 1);
    }
    self->setMargin(Margin(sides[0], sides[1], sides[2], sides[3]));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Edit box: the handler id goes to the box, which owns it from then on

const char* const kEditBoxCountText = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n";

// Unlike the widget listeners, nothing is filed with ScriptHandlerMgr here, since the box itself
// looks after the id. Filing it as well would give the id two owners.
int lua_tavik_ui_manual_EditBox_registerScriptEditBoxHandler(lua_State* L) {
    auto* self = receiver<EditBox>(L, "tvui.EditBox", "lua_tavik_ui_manual_EditBox_registerScriptEditBoxHandler");
    const int argc = lua_gettop(L) - 1;
    // The return is only for form: luaL_error unwinds, so the function at index 2 is not stored
    // when the count is wrong.
    if (argc != 1) return luaL_error(L, kEditBoxCountText, "tvui.EditBox:registerScriptEditBoxHandler", argc, 1);
    self->registerScriptEditBoxHandler(toluafix_store_function(L, 2));
    return 0;
}

// The script passes no function or id, because the box already holds the one it was given.
int lua_tavik_ui_manual_EditBox_unregisterScriptEditBoxHandler(lua_State* L) {
    auto* self = receiver<EditBox>(L, "tvui.EditBox", "lua_tavik_ui_manual_EditBox_unregisterScriptEditBoxHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kEditBoxCountText, "tvui.EditBox:unregisterScriptEditBoxHandler", argc, 0);
    self->unregisterScriptEditBoxHandler();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Focus listener

const char* const kCountText = "%s has wrong number of arguments: %d, was expecting %d\n";

// Gives the listener a focus callback that calls the handler with (lost, gained) as tvui.Widget.
void setFocusCallback(EventListenerFocus* listener, int handler) {
    // The assignment replaces whatever callback the listener had, so after a second registration
    // only the newer handler is called on a focus change.
    listener->onFocusChanged = [handler](Widget* lost, Widget* gained) {
        callScriptHandler(handler, 2, [&](LuaStack& stack) {
            stack.putObject(lost, "tvui.Widget");
            stack.putObject(gained, "tvui.Widget");
        });
    };
}

// With no listener it reports zero results, so the script's variable becomes nil. Otherwise the
// userdata is left on the stack as the one result, for create and clone alike.
int pushFocusListener(lua_State* L, EventListenerFocus* listener) {
    if (!listener) return 0;
    // The listener's Lua id is passed by address, so that the push can record on the listener the
    // id it is known by in Lua.
    toluafix_push_object(L, listener->_objectId, &listener->_luaId, listener, "tv.EventListenerFocus");
    return 1;
}

// Meant to be called on the class table with a colon, so argument 1 is that table; it is not read,
// just left out of the count.
int lua_tavik_ui_manual_EventListenerFocus_create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kCountText, "tv.EventListenerFocus:create", argc, 0);
    return pushFocusListener(L, EventListenerFocus::create());
}

int lua_tavik_ui_manual_EventListenerFocus_registerScriptHandler(lua_State* L) {
    auto* self = receiver<EventListenerFocus>(L, "tv.EventListenerFocus", "lua_tavik_ui_manual_EventListenerFocus_registerScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luaL_error(L, kCountText, "tv.EventListenerFocus:registerScriptHandler", argc, 1);
    const int handler = toluafix_store_function(L, 2);
    // Two separate things are needed: this entry, filed under the listener and the focus kind,
    // lets clone find the handler later, while the callback set on the next line is what makes
    // focus changes reach Lua. Clone must look up with the same pointer type and kind.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<Ref*>(self), handler, ScriptHandlerKind::FocusListener);
    setFocusCallback(self, handler);
    return 0;
}

int lua_tavik_ui_manual_EventListenerFocus_clone(lua_State* L) {
    auto* self = receiver<EventListenerFocus>(L, "tv.EventListenerFocus", "lua_tavik_ui_manual_EventListenerFocus_clone");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kCountText, "tv.EventListenerFocus:clone", argc, 0);
    // The copy starts as a new listener, and the script handler is the one thing carried over to
    // it.
    EventListenerFocus* copy = EventListenerFocus::create();
    // Leaving before the handler is copied means a failed creation has no new id to give back.
    if (!copy) return 0;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // An id of 0 is taken as no handler registered; the clone is then returned without a focus
    // callback.
    const int handler = handlers->findScriptHandler(static_cast<Ref*>(self), ScriptHandlerKind::FocusListener);
    if (handler) {
        // The clone gets its own id for the same function, so either may die first.
        const int copied = LuaEngine::getInstance()->copyHandler(handler);
        // Only a positive id counts as a successful copy. Say the original holds id 7 and the copy
        // gets 12: 12 is filed under the clone and called by it, so releasing 7 along with the
        // original leaves the clone working. If copying fails, the script still gets a clone,
        // without a handler.
        if (copied > 0) {
            handlers->registerScriptHandler(static_cast<Ref*>(copy), copied, ScriptHandlerKind::FocusListener);
            setFocusCallback(copy, copied);
        }
    }
    return pushFocusListener(L, copy);
}

// ---------------------------------------------------------------------------------------------
// Registration

} // namespace

// The table ends with an empty entry because extendClass walks it until it meets a null name; new
// functions go above that entry. Returning 0 says that no Lua results are left on the stack.
int lua_tavik_ui_Widget_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addTouchEventListener", LUA_CHECKED(lua_tavik_ui_manual_Widget_addTouchEventListener)},
        {"addClickEventListener", LUA_CHECKED(lua_tavik_ui_manual_Widget_addClickEventListener)},
        {nullptr, nullptr},
    };
    // The class must already be registered under this exact name, as extendClass silently does
    // nothing for an unknown type; a misspelt name would show up only as methods missing in
    // scripts.
    extendClass(L, "tvui.Widget", functions);
    return 0;
}

int lua_tavik_ui_CheckBox_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addEventListener", LUA_CHECKED(lua_tavik_ui_manual_CheckBox_addEventListener)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.CheckBox", functions);
    return 0;
}

int lua_tavik_ui_RadioButton_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addEventListener", LUA_CHECKED(lua_tavik_ui_manual_RadioButton_addEventListener)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.RadioButton", functions);
    return 0;
}

int lua_tavik_ui_RadioButtonGroup_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addEventListener", LUA_CHECKED(lua_tavik_ui_manual_RadioButtonGroup_addEventListener)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.RadioButtonGroup", functions);
    return 0;
}

int lua_tavik_ui_Slider_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addEventListener", LUA_CHECKED(lua_tavik_ui_manual_Slider_addEventListener)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.Slider", functions);
    return 0;
}

int lua_tavik_ui_TextField_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addEventListener", LUA_CHECKED(lua_tavik_ui_manual_TextField_addEventListener)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.TextField", functions);
    return 0;
}

int lua_tavik_ui_PageView_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addEventListener", LUA_CHECKED(lua_tavik_ui_manual_PageView_addEventListener)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.PageView", functions);
    return 0;
}

int lua_tavik_ui_ScrollView_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addEventListener", LUA_CHECKED(lua_tavik_ui_manual_ScrollView_addEventListener)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.ScrollView", functions);
    return 0;
}

// Both entries are needed for a list: the first serves its item events, the second its scroll
// events.
int lua_tavik_ui_ListView_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"addEventListener", LUA_CHECKED(lua_tavik_ui_manual_ListView_addEventListener)},
        {"addScrollViewEventListener", LUA_CHECKED(lua_tavik_ui_manual_ListView_addScrollViewEventListener)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.ListView", functions);
    return 0;
}

int lua_tavik_ui_LayoutParameter_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"setMargin", LUA_CHECKED(lua_tavik_ui_manual_LayoutParameter_setMargin)},
        {"getMargin", LUA_CHECKED(lua_tavik_ui_manual_LayoutParameter_getMargin)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.LayoutParameter", functions);
    return 0;
}

int lua_tavik_ui_EditBox_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"registerScriptEditBoxHandler", LUA_CHECKED(lua_tavik_ui_manual_EditBox_registerScriptEditBoxHandler)},
        {"unregisterScriptEditBoxHandler", LUA_CHECKED(lua_tavik_ui_manual_EditBox_unregisterScriptEditBoxHandler)},
        {nullptr, nullptr},
    };
    extendClass(L, "tvui.EditBox", functions);
    return 0;
}

// The class name starts with tv and not tvui, and create goes into the same metatable as the
// instance methods, which is where a call on the class finds it.
int lua_tavik_ui_EventListenerFocus_extend(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"create", LUA_CHECKED(lua_tavik_ui_manual_EventListenerFocus_create)},
        {"registerScriptHandler", LUA_CHECKED(lua_tavik_ui_manual_EventListenerFocus_registerScriptHandler)},
        {"clone", LUA_CHECKED(lua_tavik_ui_manual_EventListenerFocus_clone)},
        {nullptr, nullptr},
    };
    extendClass(L, "tv.EventListenerFocus", functions);
    return 0;
}

// Each extension writes to the metatable of a different class. A new extension has to be added
// here to take effect, and the focus listener's is absent because the set-up below runs it as a
// step of its own.
int lua_tavik_ui_manual_register(lua_State* L) {
    if (!L) return 0;
    lua_tavik_ui_Widget_extend(L);
    lua_tavik_ui_CheckBox_extend(L);
    lua_tavik_ui_RadioButton_extend(L);
    lua_tavik_ui_RadioButtonGroup_extend(L);
    lua_tavik_ui_Slider_extend(L);
    lua_tavik_ui_TextField_extend(L);
    lua_tavik_ui_PageView_extend(L);
    lua_tavik_ui_ScrollView_extend(L);
    lua_tavik_ui_ListView_extend(L);
    lua_tavik_ui_LayoutParameter_extend(L);
    lua_tavik_ui_EditBox_extend(L);
    return 0;
}

// The generated registration has to come first: the extensions find their classes in the registry
// and skip those not there yet, and a generated function registered later would overwrite the
// hand-written one of the same name.
int lua_tavik_ui_setup(lua_State* L) {
    return setUpModule(L, {lua_tavik_ui_register,
                           lua_tavik_ui_manual_register,
                           lua_tavik_ui_EventListenerFocus_extend});
}
