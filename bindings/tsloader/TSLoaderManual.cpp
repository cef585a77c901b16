// tv.TSLoader's hand-written methods: createNode, which can hand every node it makes to a Lua
// function, and createTimeline.
#include "bindings/studio/StudioSetup.h"
#include "bridge/StackCheck.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Node.h"
#include "engine/studio/TSLoader.h"
#include "engine/studio/timeline/ActionTimeline.h"

#include <lua.hpp>

#include <string>

using namespace tavik2d;

namespace {

[[noreturn]] void createNodeCountError(lua_State* L, int argc) {
    luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "tv.TSLoader:createNode", argc, 1);
    throw 0;  // not reached: luaL_error unwinds
}

// [1] class table or loader (not read), [2] file path, [3] function (optional)
int lua_tavik_tsloader_TSLoader_createNode(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2) createNodeCountError(L, argc);
    std::string path;
    if (!lua_read_std_string(L, 2, &path, "tv.TSLoader:createNode")) createNodeCountError(L, argc);
    Node* node = nullptr;
    if (argc == 2) {
        const int handler = toluafix_store_function(L, 3);
        // Called through the main state: the script may have asked from inside a coroutine.
        TSLoader::NodeCallback callback = [handler](Ref* object) {
            if (!object || handler == 0) return;
            callScriptHandler(handler, 1, [&](LuaStack& stack) { stack.putObject(object, "tv.Ref"); });
        };
        node = TSLoader::createNode(path, callback);
        if (node) {
            // The function lives as long as the node.
            ScriptHandlerMgr::getInstance()->registerCustomScriptHandler(static_cast<void*>(node), handler);
        } else if (handler) {
            LuaEngine::getInstance()->releaseHandler(handler);
        }
    } else {
        node = TSLoader::createNode(path);
    }
    pushEngineObject<Node>(L, "tv.Node", node);
    return 1;
}

// [1] class table or loader (not read), [2] file path
int lua_tavik_tsloader_TSLoader_createTimeline(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", "tv.TSLoader:createTimeline",
                   argc, 1);
    }
    std::string path;
    if (!lua_read_std_string(L, 2, &path, "tv.TSLoader:createTimeline")) return 0;
    pushEngineObject<tavikstudio::timeline::ActionTimeline>(L, "tvs.ActionTimeline", TSLoader::createTimeline(path));
    return 1;
}

} // namespace

int lua_tavik_tsloader_manual_register(lua_State* L) {
    lua_pushstring(L, "tv.TSLoader");
    lua_rawget(L, LUA_REGISTRYINDEX);  // [-1] class metatable or nil
    if (lua_istable(L, -1)) {
        tolua_function(L, "createTimeline", LUA_CHECKED(lua_tavik_tsloader_TSLoader_createTimeline));
        tolua_function(L, "createNode", LUA_CHECKED(lua_tavik_tsloader_TSLoader_createNode));
    }
    lua_pop(L, 1);
    return 0;
}
