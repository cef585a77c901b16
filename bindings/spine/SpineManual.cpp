// The skeletal animation module's set-up and its hand-written bindings: creating animation
// nodes, their tracks, the two-number blend function, and event handlers that hand Lua one table
// per start, end, completion or key event.
#include "bindings/spine/SpineModule.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/spine/GeneratedBindings.h"
#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/LuaStack.h"
#include "bridge/LuaVariant.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/ScriptSupport.h"

#include <lua.hpp>

#include <string>
#include <typeinfo>

using tavik2d::LuaEngine;
using tavik2d::LuaStack;
using tavik2d::callScriptHandler;
using tavik2d::currentLuaStack;
using tavik2d::ScriptHandlerKind;
using tavik2d::ScriptHandlerMgr;

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                           const std::string& atlasFile, float scale) {
    auto* node = new LuaSkeletonAnimation(skeletonDataFile, atlasFile, scale);
    node->autorelease();
    return node;
}

LuaSkeletonAnimation::LuaSkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile,
                                           float scale)
    : spine::SkeletonAnimation(skeletonDataFile, atlasFile, scale) {}

LuaSkeletonAnimation::~LuaSkeletonAnimation() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<void*>(this));
}

namespace {

const char* const kClass = "sp.SkeletonAnimation";

// ---------------------------------------------------------------------------------------------
// Delivering events

const char* const kEventNames[] = {"start", "end", "complete", "event"};

// Calls the handler with the event table of the Data model; a released handler calls nothing.
int deliver(spine::SkeletonAnimation* node, int handler, int type, int trackIndex, int loopCount,
            const spine::Event* event) {
    if (!node || handler == 0) return 0;
    if (!currentLuaStack()) return 0;
    std::string animation;
    // The entry the event is about: an entry that ended is named though it is no longer current.
    if (const spine::TrackEntry* entry = node->getReportedEntry(trackIndex)) {
        if (entry->animation) animation = entry->animation->name;
    }
    LuaVariantDict table;
    table["type"] = LuaVariant::fromString(type >= 0 && type <= 3 ? kEventNames[type] : "");
    table["trackIndex"] = LuaVariant::fromInt(trackIndex);
    table["animation"] = LuaVariant::fromString(animation.c_str());
    table["loopCount"] = LuaVariant::fromInt(loopCount);
    if (event) {
        LuaVariantDict data;
        data["name"] = LuaVariant::fromString(event->data ? event->data->name.c_str() : "");
        data["intValue"] = LuaVariant::fromInt(event->intValue);
        data["floatValue"] = LuaVariant::fromFloat(event->floatValue);
        data["stringValue"] = LuaVariant::fromString(event->stringValue ? event->stringValue : "");
        table["eventData"] = LuaVariant::fromDict(data);
    }
    // The runtime reports from inside update, which a script may be running.
    return callScriptHandler(handler, 1, [&](LuaStack& s) { s.putVariantDict(table); });
}

// Installs the node's listener of one type, calling the handler it captures.
bool installListener(spine::SkeletonAnimation* node, int type, int handler) {
    switch (type) {
    case 0:
        node->setStartListener([node, handler](int track) { deliver(node, handler, 0, track, 0, nullptr); });
        return true;
    case 1:
        node->setEndListener([node, handler](int track) { deliver(node, handler, 1, track, 0, nullptr); });
        return true;
    case 2:
        node->setCompleteListener(
            [node, handler](int track, int loops) { deliver(node, handler, 2, track, loops, nullptr); });
        return true;
    case 3:
        node->setEventListener(
            [node, handler](int track, spine::Event* event) { deliver(node, handler, 3, track, 0, event); });
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Bindings

// [1] class table, [2] skeleton file, [3] atlas file [, [4] scale] -> sp.SkeletonAnimation.
int create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3) {
        return luaL_error(L, "'createWithFile' function of SkeletonAnimation has wrong number of arguments: %d, "
                             "was expecting %d\n", argc, 2);
    }
    const char* skeleton = tolua_tostring(L, 2, "");
    const char* atlas = tolua_tostring(L, 3, "");
    // A file name without a text form never reaches the runtime.
    if (!skeleton || !atlas) return luaL_error(L, "invalid arguments in function 'lua_tavik_spine_SkeletonAnimation_create'");
    const float scale = argc == 3 ? static_cast<float>(tolua_tonumber(L, 4, 1.0)) : 1.0f;
    LuaSkeletonAnimation* node = LuaSkeletonAnimation::createWithFile(skeleton, atlas, scale);
    toluafix_push_object(L, node->_objectId, &node->_luaId, static_cast<void*>(node), kClass);
    return 1;
}

// [1] node, [2] function, [3] event type -> nothing.
int registerSpineEventHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kClass, 0, &err) || !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerSpineEventHandler'.", &err);
    }
    auto* node = static_cast<spine::SkeletonAnimation*>(tolua_tousertype(L, 1, nullptr));
    if (!node) return 0;
    int32_t type = -1;
    // A number that is no type at all (not finite, or beyond any type) is one of no listener.
    if (!luaconv::readSmallInt(tolua_tonumber(L, 3, 0), &type)) type = -1;
    const int handler = toluafix_store_function(L, 2);
    if (!installListener(node, type, handler)) {
        // No listener will ever call it.
        toluafix_drop_function(L, handler);
        return 0;
    }
    ScriptHandlerMgr::getInstance()->registerScriptHandler(
        static_cast<void*>(node), handler, static_cast<ScriptHandlerKind>(static_cast<int>(ScriptHandlerKind::SpineStart) + type));
    return 0;
}

// [1] node, [2] event type -> nothing. The runtime's listener stays; it finds no function.
int unregisterSpineEventHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kClass, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'unregisterSpineEventHandler'.", &err);
    }
    auto* node = static_cast<spine::SkeletonAnimation*>(tolua_tousertype(L, 1, nullptr));
    if (!node) return 0;
    const int type = luaconv::toSmallInt(tolua_tonumber(L, 2, 0));
    const int kind = static_cast<int>(ScriptHandlerKind::SpineStart) + (type >= 1 && type <= 3 ? type : 0);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<void*>(node), static_cast<ScriptHandlerKind>(kind));
    return 0;
}

// The receiver of a hand-written member: refused unless it is a live animation node.
spine::SkeletonAnimation* receiver(lua_State* L, const char* binding) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kClass, 0, &err)) {
        const std::string message = std::string("#ferror in function '") + binding + "'.";
        tolua_error(L, message.c_str(), &err);
    }
    auto* node = static_cast<spine::SkeletonAnimation*>(tolua_tousertype(L, 1, nullptr));
    if (!node) {
        const std::string message = std::string("invalid 'cobj' in function '") + binding + "'";
        tolua_error(L, message.c_str(), nullptr);
    }
    return node;
}

// [1] node, [2] src, [3] dst -> nothing; any other count: the renderer's one-table form.
int setBlendFunc(lua_State* L) {
    if (lua_gettop(L) - 1 != 2) return lua_tavik_spine_SkeletonRenderer_setBlendFunc(L);
    spine::SkeletonAnimation* node = receiver(L, "lua_tavik_spine_SkeletonAnimation_setBlendFunc");
    int src = 0, dst = 0;
    if (lua_read_int32(L, 2, &src, "sp.SkeletonAnimation:setBlendFunc") &&
        lua_read_int32(L, 3, &dst, "sp.SkeletonAnimation:setBlendFunc")) {
        node->setBlendFunc(tavik2d::BlendFunc{static_cast<unsigned int>(src), static_cast<unsigned int>(dst)});
    }
    return 0;
}

// [1] node, [2] track, [3] name, [4] loop [, [5] delay] -> node; nothing when a value fails.
int trackAnimation(lua_State* L, bool add) {
    const char* name = add ? "addAnimation" : "setAnimation";
    spine::SkeletonAnimation* node = receiver(L, add ? "lua_tavik_spine_SkeletonAnimation_addAnimation"
                                                     : "lua_tavik_spine_SkeletonAnimation_setAnimation");
    const int argc = lua_gettop(L) - 1;
    if (argc != 3 && !(add && argc == 4)) {
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", name, argc, 3);
    }
    int track = 0;
    std::string animation;
    bool loop = false;
    double delay = 0;
    if (!lua_read_int32(L, 2, &track, name) || !lua_read_std_string(L, 3, &animation, name) ||
        !lua_read_boolean(L, 4, &loop, name) || (argc == 4 && !lua_read_number(L, 5, &delay, name))) {
        return 0;
    }
    if (add) {
        node->addAnimation(track, animation, loop, static_cast<float>(delay));
    } else {
        node->setAnimation(track, animation, loop);
    }
    lua_settop(L, 1);  // [-1] the node
    return 1;
}

int addAnimation(lua_State* L) { return trackAnimation(L, true); }
int setAnimation(lua_State* L) { return trackAnimation(L, false); }

} // namespace

int lua_tavik_spine_manual_register(lua_State* L) {
    if (!L) return 0;
    tavik2d::extendClass(L, kClass,
                         {{"create", LUA_CHECKED(create)},
                          {"registerSpineEventHandler", LUA_CHECKED(registerSpineEventHandler)},
                          {"unregisterSpineEventHandler", LUA_CHECKED(unregisterSpineEventHandler)},
                          {"setBlendFunc", LUA_CHECKED(setBlendFunc)},
                          {"addAnimation", LUA_CHECKED(addAnimation)},
                          {"setAnimation", LUA_CHECKED(setAnimation)}});
    registerLuaTypeName(typeid(LuaSkeletonAnimation), "SkeletonAnimation", kClass);
    return 0;
}

int lua_tavik_spine_setup(lua_State* L) {
    return setUpModule(L, {lua_tavik_spine_register, lua_tavik_spine_manual_register});
}
