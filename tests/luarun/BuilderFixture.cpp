// The "tavikbuilder" fixture: runs the builder module's set-up on the runner's state, as the
// player's module set-ups do, and gives tests luarun.builder:
//   make(class name) -> a new node of that engine class (LayerGradient, MenuItemImage, ...)
//   handler(object, kind) -> the handler id the registry keeps for the object under a kind, or 0
//   callFunc(function) -> a call-func action that runs the Lua function
//   frames(n, dt)  steps the director n frames of dt seconds
//   setupGrowth    how much the set-up left on the stack
#include "tests/luarun/Fixtures.h"

#include "bindings/tavikbuilder/TVBProxy.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Label.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Particles.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/Menu.h"
#include "engine/actions/MenuItem.h"
#include "engine/app/Director.h"
#include "engine/ui/Scale9Sprite.h"

#include <functional>
#include <map>
#include <string>

namespace luarun {

namespace {

using namespace tavik2d;

int make(lua_State* L) {
    static const std::map<std::string, std::function<Node*()>> makers = {
        {"Node", [] { return static_cast<Node*>(Node::create()); }},
        {"Layer", [] { return static_cast<Node*>(Layer::create()); }},
        {"LayerColor", [] { return static_cast<Node*>(LayerColor::create()); }},
        {"LayerGradient", [] { return static_cast<Node*>(LayerGradient::create()); }},
        {"Sprite", [] { return static_cast<Node*>(Sprite::create()); }},
        {"Label", [] { return static_cast<Node*>(Label::create()); }},
        {"Menu", [] { return static_cast<Node*>(Menu::create()); }},
        {"MenuItem", [] { return static_cast<Node*>(MenuItem::create()); }},
        {"MenuItemImage", [] { return static_cast<Node*>(MenuItemImage::create()); }},
        {"MenuItemFont", [] { return static_cast<Node*>(MenuItemFont::create()); }},
        {"MenuItemAtlasFont", [] { return static_cast<Node*>(MenuItemAtlasFont::create()); }},
        {"MenuItemToggle", [] { return static_cast<Node*>(MenuItemToggle::create()); }},
        {"Scale9Sprite", [] { return static_cast<Node*>(ui::Scale9Sprite::create()); }},
        {"ParticleSystemQuad", [] { return static_cast<Node*>(ParticleSystemQuad::create()); }},
    };
    auto it = makers.find(luaL_checkstring(L, 1));
    if (it == makers.end()) return luaL_error(L, "luarun.builder.make: no class '%s'", lua_tostring(L, 1));
    Node* node = it->second();
    toluafix_push_object(L, node->_objectId, &node->_luaId, static_cast<void*>(node), luaTypeNameOf(node, "tv.Node"));
    return 1;
}

int handler(lua_State* L) {
    const auto kind = static_cast<ScriptHandlerKind>(luaL_checkinteger(L, 2));
    lua_pushinteger(L, ScriptHandlerMgr::getInstance()->findScriptHandler(tolua_tousertype(L, 1, nullptr), kind));
    return 1;
}

int callFunc(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushvalue(L, 1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    CallFunc* action = CallFunc::create([L, ref] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_call(L, 0, 0);
    });
    toluafix_push_object(L, action->_objectId, &action->_luaId, static_cast<void*>(action), "tv.CallFunc");
    return 1;
}

int frames(lua_State* L) {
    const int count = static_cast<int>(luaL_checkinteger(L, 1));
    stepFrames(L, count, static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

} // namespace

void installBuilderFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_tavikbuilder_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    static const luaL_Reg functions[] = {
        {"make", make}, {"handler", handler}, {"callFunc", callFunc}, {"frames", frames}, {nullptr, nullptr},
    };
    lua_newtable(L);             // [-1] luarun.builder
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "builder");
    lua_pop(L, 1);
}

void closeBuilderFixture() { tavikbuilder::NodeLoaderLibrary::destroyInstance(); }

} // namespace luarun
