// The "ui" fixture: runs the widget module's set-up on the runner's state, as the player's
// module set-ups do, and gives tests luarun.ui: make(name) makes a widget of a class whose table
// another part of the module holds, fire(widget, ...) makes it report an event, click(widget)
// touches it at its centre, select(list, item, phase) hands a list a touch phase of an item,
// listen(listener) adds a listener to the director's dispatcher, setSize(node, w, h) sizes a
// node, handlerCount(object) counts the handler pairs kept under an object, editBoxHandler(box)
// reads the box's handler id, setupGrowth is how much the set-up left on the stack, and
// generated["Class.method"] is a generated binding that the hand-written ones replace.
#include "tests/luarun/Fixtures.h"

#include "bindings/ui/GeneratedBindings.h"
#include "bindings/ui/UIManual.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/ui/UI.h"

#include <cstring>

namespace luarun {

namespace {

using namespace tavik2d;
using namespace tavik2d::ui;

// The protected event reports of the widget classes, reached as members of a derived class.
struct CheckBoxReport : CheckBox { static constexpr auto report = &CheckBoxReport::dispatchSelectChangedEvent; };
struct RadioButtonReport : RadioButton { static constexpr auto report = &RadioButtonReport::dispatchSelectChangedEvent; };
struct RadioGroupReport : RadioButtonGroup { static constexpr auto report = &RadioGroupReport::dispatchSelectChangedEvent; };
struct SliderReport : Slider { static constexpr auto report = &SliderReport::dispatchSliderEvent; };
struct TextFieldReport : TextField { static constexpr auto report = &TextFieldReport::dispatchTextFieldEvent; };

template <class T>
int push(lua_State* L, T* object, const char* luaType) {
    if (!object) return 0;
    toluafix_push_object(L, object->_objectId, &object->_luaId, object, luaType);
    return 1;
}

int make(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    const std::string luaType = "tvui." + name;
    if (name == "CheckBox") return push(L, CheckBox::create(), luaType.c_str());
    if (name == "RadioButton") return push(L, RadioButton::create(), luaType.c_str());
    if (name == "RadioButtonGroup") return push(L, RadioButtonGroup::create(), luaType.c_str());
    if (name == "Slider") return push(L, Slider::create(), luaType.c_str());
    if (name == "TextField") return push(L, TextField::create(), luaType.c_str());
    if (name == "EditBox") return push(L, EditBox::create(), luaType.c_str());
    return luaL_error(L, "luarun.ui.make: no widget class '%s'", name.c_str());
}

Ref* objectAt(lua_State* L, int index) {
    return static_cast<Ref*>(tolua_tousertype(L, index, nullptr));
}

// fire(check box or radio button, selected) | fire(radio group, button, index) |
// fire(slider or text field, event number)
int fire(lua_State* L) {
    Ref* object = objectAt(L, 1);
    if (auto* group = dynamic_cast<RadioButtonGroup*>(object)) {
        (group->*RadioGroupReport::report)(dynamic_cast<RadioButton*>(objectAt(L, 2)), static_cast<int>(luaL_checkinteger(L, 3)));
    } else if (auto* box = dynamic_cast<CheckBox*>(object)) {
        (box->*CheckBoxReport::report)(lua_toboolean(L, 2) != 0);
    } else if (auto* button = dynamic_cast<RadioButton*>(object)) {
        (button->*RadioButtonReport::report)(lua_toboolean(L, 2) != 0);
    } else if (auto* slider = dynamic_cast<Slider*>(object)) {
        (slider->*SliderReport::report)(static_cast<Slider::EventType>(luaL_checkinteger(L, 2)));
    } else if (auto* field = dynamic_cast<TextField*>(object)) {
        (field->*TextFieldReport::report)(static_cast<TextField::EventType>(luaL_checkinteger(L, 2)));
    } else {
        return luaL_error(L, "luarun.ui.fire: not a widget that reports events");
    }
    return 0;
}

// A touch at a world (GL) point: the view's y runs down from the window's top.
Touch* touchAt(const Vec2& world) {
    Touch* touch = Touch::create();
    const float height = Director::getInstance()->getWinSize().height;
    touch->setTouchInfo(1, world.x, height - world.y);
    return touch;
}

// click(widget) -> whether the widget took the touch: began and ended at its centre.
int click(lua_State* L) {
    auto* widget = dynamic_cast<Widget*>(objectAt(L, 1));
    if (!widget) return luaL_error(L, "luarun.ui.click: not a widget");
    const Size& size = widget->getContentSize();
    Touch* touch = touchAt(widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
    const bool taken = widget->onTouchBegan(touch, nullptr);
    if (taken) widget->onTouchEnded(touch, nullptr);
    lua_pushboolean(L, taken);
    return 1;
}

// select(list, item, phase): the list hears the item's touch phase (0 began ... 3 cancelled).
int select(lua_State* L) {
    auto* list = dynamic_cast<ListView*>(objectAt(L, 1));
    auto* item = dynamic_cast<Widget*>(objectAt(L, 2));
    if (!list || !item) return luaL_error(L, "luarun.ui.select: needs a list and a widget");
    const auto phase = static_cast<Widget::TouchEventType>(luaL_checkinteger(L, 3));
    list->interceptTouchEvent(phase, item, touchAt(Vec2()));
    return 0;
}

int handlerCount(lua_State* L) {
    const auto* pairs = ScriptHandlerMgr::getInstance()->handlersOf(static_cast<void*>(objectAt(L, 1)));
    lua_pushinteger(L, pairs ? static_cast<lua_Integer>(pairs->size()) : 0);
    return 1;
}

// listen(listener): adds the listener to the director's dispatcher with fixed priority 1.
int listen(lua_State* L) {
    auto* listener = dynamic_cast<EventListener*>(objectAt(L, 1));
    if (!listener) return luaL_error(L, "luarun.ui.listen: not a listener");
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    return 0;
}

// setSize(node, width, height): the node's content size (no core binding sets it yet).
int setSize(lua_State* L) {
    auto* node = dynamic_cast<Node*>(objectAt(L, 1));
    if (!node) return luaL_error(L, "luarun.ui.setSize: not a node");
    node->setContentSize(Size(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3))));
    return 0;
}

int editBoxHandler(lua_State* L) {
    auto* box = dynamic_cast<EditBox*>(objectAt(L, 1));
    lua_pushinteger(L, box ? box->getScriptEditBoxHandler() : 0);
    return 1;
}

} // namespace

void installUiFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_ui_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    static const luaL_Reg functions[] = {
        {"make", make},
        {"fire", fire},
        {"click", click},
        {"select", select},
        {"handlerCount", handlerCount},
        {"editBoxHandler", editBoxHandler},
        {"listen", listen},
        {"setSize", setSize},
        {nullptr, nullptr},
    };
    lua_newtable(L);             // [-1] luarun.ui
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    static const luaL_Reg replaced[] = {
        {"CheckBox.addEventListener", lua_tavik_ui_CheckBox_addEventListener},
        {"RadioButton.addEventListener", lua_tavik_ui_RadioButton_addEventListener},
        {"RadioButtonGroup.addEventListener", lua_tavik_ui_RadioButtonGroup_addEventListener},
        {"TextField.addEventListener", lua_tavik_ui_TextField_addEventListener},
        {"Slider.addEventListener", lua_tavik_ui_Slider_addEventListener},
        {"EditBox.registerScriptEditBoxHandler", lua_tavik_ui_EditBox_registerScriptEditBoxHandler},
        {"EditBox.unregisterScriptEditBoxHandler", lua_tavik_ui_EditBox_unregisterScriptEditBoxHandler},
        {nullptr, nullptr},
    };
    lua_newtable(L);             // [-1] luarun.ui.generated
    for (const luaL_Reg* f = replaced; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_setfield(L, -2, "generated");
    lua_setfield(L, -2, "ui");
    lua_pop(L, 1);
}

void closeUiFixture() {}

} // namespace luarun
