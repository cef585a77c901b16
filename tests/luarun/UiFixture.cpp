// The "ui" fixture: runs the widget module's set-up on the runner's state, as the player's
// module set-ups do, and gives tests luarun.ui: make(name) makes a widget of a class whose table
// another part of the module holds; stage() is the running scene that input reaches (on the
// director's GL view, a headless frame of 480x320 unless one is there; the first call runs a
// frame, which empties the autorelease pool, so make it before any widget); the input goes through
// that view as the window's would: click(widget) taps the widget's centre, drag(widget, from, to)
// presses at the share `from` of its width, moves to `to` and releases, type(text) and
// key("BackSpace" | "Return") type for the text field that holds the keyboard; frame() is one
// director frame. listen(listener) adds a listener to the director's dispatcher,
// setSize(node, w, h) sizes a node, handlerCount(object) counts the handler pairs kept under an
// object, editBoxHandler(box) reads the box's handler id, setupGrowth is how much the set-up left
// on the stack, and generated["Class.method"] is a generated binding that the hand-written ones
// replace.
// The input helpers stay for what a binding hands a script's handler (its arguments and their Lua
// types, handlers replaced or let go of inside the call, the stack around it), which no window
// shows; what a person's clicks, drags and typing do to widgets is tested in the player
// (widget_touch, widgets_pressed, text_widgets, classes_2d, studio_callbacks).
#include "tests/luarun/Fixtures.h"

#include "bindings/ui/GeneratedBindings.h"
#include "bindings/ui/UIManual.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/ui/UI.h"

#include <QtCore/qnamespace.h>

#include <cstring>
#include <string>

namespace luarun {

namespace {

using namespace tavik2d;
using namespace tavik2d::ui;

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

Scene* stageScene = nullptr;  // retained

// The director's view; a headless one of 480x320 when it has none.
GLViewImpl* view() {
    Director* director = Director::getInstance();
    if (auto* existing = dynamic_cast<GLViewImpl*>(director->getOpenGLView())) return existing;
    GLViewImpl* made = GLViewImpl::createWithRect("luarun", Rect(0, 0, 480, 320));
    director->setOpenGLView(made);
    return made;
}

int stage(lua_State* L) {
    view();
    Director* director = Director::getInstance();
    if (!stageScene || director->getRunningScene() != stageScene) {
        safeRelease(stageScene);
        stageScene = Scene::create();
        stageScene->retain();
        if (director->getRunningScene())
            director->replaceScene(stageScene);
        else
            director->runWithScene(stageScene);
        director->stepFrame(1.0f / 60);
    }
    toluafix_push_object(L, stageScene->_objectId, &stageScene->_luaId, stageScene, "tv.Scene");
    return 1;
}

// A world (GL) point in the view's frame pixels (y down), where the window's mouse would be.
void framePoint(const Vec2& world, float* x, float* y) {
    GLView* glView = view();
    const Vec2 ui = Director::getInstance()->convertToUI(world);
    const Rect& port = glView->getViewPortRect();
    *x = (port.origin.x + ui.x * glView->getScaleX()) * glView->getFrameZoomFactor();
    *y = (port.origin.y + ui.y * glView->getScaleY()) * glView->getFrameZoomFactor();
}

Widget* widgetAt(lua_State* L, int index, const char* helper) {
    auto* widget = dynamic_cast<Widget*>(objectAt(L, index));
    if (!widget) luaL_error(L, "luarun.ui.%s: not a widget", helper);
    return widget;
}

Vec2 worldPointOf(Widget* widget, float share) {
    const Size& size = widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width * share, size.height / 2));
}

// The left button through the view, as GLViewImpl's window reports it: 0 down, 1 up, 2 move.
void mouse(int kind, const Vec2& world) {
    float x = 0, y = 0;
    framePoint(world, &x, &y);
    view()->onMouse(kind, 0 /* left */, x, y, 0, 0);
}

enum { kDown = 0, kUp = 1, kMove = 2 };

// click(widget): a tap at the widget's centre.
int click(lua_State* L) {
    const Vec2 at = worldPointOf(widgetAt(L, 1, "click"), 0.5f);
    mouse(kDown, at);
    mouse(kUp, at);
    return 0;
}

// drag(widget, from, to): pressed at the share `from` of the widget's width (at half its
// height), moved to `to` in four steps, released there.
int drag(lua_State* L) {
    Widget* widget = widgetAt(L, 1, "drag");
    const float from = static_cast<float>(luaL_checknumber(L, 2));
    const float to = static_cast<float>(luaL_checknumber(L, 3));
    widget->retain();
    mouse(kDown, worldPointOf(widget, from));
    for (int step = 1; step <= 4; ++step) mouse(kMove, worldPointOf(widget, from + (to - from) * step / 4));
    mouse(kUp, worldPointOf(widget, to));
    widget->release();
    return 0;
}

int type(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    // One key a character, as the keyboard types them.
    for (size_t i = 0; i < length; ++i) view()->onTypedKey(0, std::string(1, text[i]));
    return 0;
}

int key(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    if (name == "BackSpace") {
        view()->onTypedKey(Qt::Key_Backspace, "\b");
    } else if (name == "Return") {
        view()->onTypedKey(Qt::Key_Return, "\r");
    } else {
        return luaL_error(L, "luarun.ui.key: no key '%s'", name.c_str());
    }
    return 0;
}

int frame(lua_State* L) {
    stepFrames(L, 1, 1.0f / 60);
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
        {"stage", stage},
        {"click", click},
        {"drag", drag},
        {"type", type},
        {"key", key},
        {"frame", frame},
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

void closeUiFixture() { safeRelease(stageScene); }

} // namespace luarun
