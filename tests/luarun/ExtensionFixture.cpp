// The "extension" fixture: runs the extension module's set-up on the runner's state (after the
// widget module's, as the player's set-up list does), and gives tests luarun.extension:
//   delegateOf(view)          the delegate a scroll view, table view or assets manager serves,
//                             as "tv.Ref" (nil for none); dataSourceOf(table) likewise
//   alive(object)             whether the object behind a userdata still exists
//   handlers(object)          {[kind] = handler id} of the handler pairs kept for the object
//   touch(layer, phase, x, y) hands the layer a touch phase (0 began ... 3 cancelled) at a world
//                             point; returns what onTouchBegan answered for phase 0
//   report(manager, what, n)  the assets manager reports "error" n, "progress" n or "success"
//   setupGrowth               how much the set-up left on the stack
// touch stays for what the controls' and views' bindings hand their script handlers (arguments,
// kinds, replaced handlers), which no window shows; what a real press and drag do to a control or
// a scroll view is tested in the player (extension_controls, scroll_feel).
#include "tests/luarun/Fixtures.h"

#include "bindings/extension/ExtensionManual.h"
#include "bindings/ui/UIManual.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/app/Director.h"
#include "engine/events/Touch.h"
#include "engine/extension/ScrollView.h"
#include "engine/extension/TableView.h"
#include "engine/extension/assets/AssetsManager.h"

#include <cstring>

namespace luarun {

namespace {

using namespace tavik2d;
using namespace tavik2d::extension;

Ref* objectAt(lua_State* L, int index) {
    return lua_isuserdata(L, index) ? static_cast<Ref*>(tolua_tousertype(L, index, nullptr)) : nullptr;
}

int pushRef(lua_State* L, Ref* object) {
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    toluafix_push_object(L, object->_objectId, &object->_luaId, object, "tv.Ref");
    return 1;
}

int delegateOf(lua_State* L) {
    Ref* object = objectAt(L, 1);
    if (auto* table = dynamic_cast<TableView*>(object)) return pushRef(L, dynamic_cast<Ref*>(table->getDelegate()));
    if (auto* view = dynamic_cast<ScrollView*>(object)) return pushRef(L, dynamic_cast<Ref*>(view->getDelegate()));
    if (auto* manager = dynamic_cast<AssetsManager*>(object)) return pushRef(L, dynamic_cast<Ref*>(manager->getDelegate()));
    return luaL_error(L, "luarun.extension.delegateOf: not a view or an assets manager");
}

int dataSourceOf(lua_State* L) {
    auto* table = dynamic_cast<TableView*>(objectAt(L, 1));
    if (!table) return luaL_error(L, "luarun.extension.dataSourceOf: not a table view");
    return pushRef(L, dynamic_cast<Ref*>(table->getDataSource()));
}

int alive(lua_State* L) {
    lua_pushboolean(L, objectAt(L, 1) != nullptr);
    return 1;
}

int handlers(lua_State* L) {
    lua_newtable(L);  // [-1] kind -> handler id
    const auto* pairs = ScriptHandlerMgr::getInstance()->handlersOf(static_cast<void*>(objectAt(L, 1)));
    if (!pairs) return 1;
    for (const auto& pair : *pairs) {
        lua_pushinteger(L, pair.second);
        lua_rawseti(L, -2, static_cast<int>(pair.first));
    }
    return 1;
}

int touch(lua_State* L) {
    auto* layer = dynamic_cast<Layer*>(objectAt(L, 1));
    if (!layer) return luaL_error(L, "luarun.extension.touch: not a layer");
    const int phase = static_cast<int>(luaL_checkinteger(L, 2));
    const float height = Director::getInstance()->getWinSize().height;
    Touch* touch = Touch::create();
    touch->setTouchInfo(1, static_cast<float>(luaL_checknumber(L, 3)), height - static_cast<float>(luaL_checknumber(L, 4)));
    switch (phase) {
    case 0: lua_pushboolean(L, layer->onTouchBegan(touch, nullptr)); return 1;
    case 1: layer->onTouchMoved(touch, nullptr); return 0;
    case 2: layer->onTouchEnded(touch, nullptr); return 0;
    default: layer->onTouchCancelled(touch, nullptr); return 0;
    }
}

int report(lua_State* L) {
    auto* manager = dynamic_cast<AssetsManager*>(objectAt(L, 1));
    if (!manager) return luaL_error(L, "luarun.extension.report: not an assets manager");
    const char* what = luaL_checkstring(L, 2);
    if (std::strcmp(what, "error") == 0) {
        manager->reportError(static_cast<AssetsManager::ErrorCode>(luaL_checkinteger(L, 3)));
    } else if (std::strcmp(what, "progress") == 0) {
        manager->reportProgress(static_cast<int>(luaL_checkinteger(L, 3)));
    } else {
        manager->reportSuccess();
    }
    return 0;
}

} // namespace

void installExtensionFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_ui_setup(L);
    lua_settop(L, top);
    lua_tavik_extension_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    static const luaL_Reg functions[] = {
        {"delegateOf", delegateOf},
        {"dataSourceOf", dataSourceOf},
        {"alive", alive},
        {"handlers", handlers},
        {"touch", touch},
        {"report", report},
        {nullptr, nullptr},
    };
    lua_newtable(L);             // [-1] luarun.extension
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "extension");
    lua_pop(L, 1);
}

void closeExtensionFixture() {}

} // namespace luarun
