// One-shot and command callbacks: asynchronous texture loading, the screen capture, a node's
// child enumeration with a Lua predicate, and the console commands run by a Lua function.
#include "manual/tavik2d/CallbackBindings.h"

#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/conversions/ValueConversions.h"
#include "engine/2d/Node.h"
#include "engine/app/Director.h"
#include "engine/app/Utils.h"
#include "engine/base/Console.h"
#include "engine/base/Scheduler.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "manual/tavik2d/ManualSupport.h"
#include "manual/tavik2d/MathBindings.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace tavik2d::manual {

void releaseHandler(int handler) {
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine()) engine->releaseHandler(handler);
}

namespace {

// A handler id that only a one-shot callback holds: given back after the call, or when the
// engine drops the callback without calling it (the last copy of the callback goes).
class OneShotHandler {
public:
    OneShotHandler(lua_State* L, int handler) : _L(L), _handler(handler) {}
    ~OneShotHandler() { release(); }
    OneShotHandler(const OneShotHandler&) = delete;
    OneShotHandler& operator=(const OneShotHandler&) = delete;

    lua_State* state() const { return _L; }
    int handler() const { return _handler; }
    void release() {
        if (_handler && liveStack(_L)) releaseHandler(_handler);
        _handler = 0;
    }

private:
    lua_State* _L;
    int _handler;
};

// Stores the function at index of L for a one-shot callback, under the state handlers run on.
std::shared_ptr<OneShotHandler> storeOneShot(lua_State* L, int index) {
    return std::make_shared<OneShotHandler>(handlerState(L), toluafix_store_function(L, index));
}

// ---------------------------------------------------------------------------------------------
// texture_cache:addImageAsync(path, f)

// A texture cache without asynchronous loading takes the call and loads nothing.
template <class Cache, class = void>
struct LoadsAsynchronously : std::false_type {};
template <class Cache>
struct LoadsAsynchronously<Cache, std::void_t<decltype(std::declval<Cache&>().addImageAsync(
                                      std::string(), std::function<void(Texture2D*)>()))>> : std::true_type {};

template <class Cache>
int addImageAsync(lua_State* L) {
    Cache* cache = self<Cache>(L, "tv.TextureCache", "lua_tavik_TextureCache_addImageAsync");
    const int argc = argumentCount(L);
    if (argc != 2)
        return countError(L, "tv.TextureCache:addImageAsync", argc, 2,
                          "%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n");
    if constexpr (LoadsAsynchronously<Cache>::value) {
        const char* path = tolua_tostring(L, 2, "");
        auto once = storeOneShot(L, 3);
        cache->addImageAsync(path ? path : "", [once](Texture2D* texture) {
            if (!liveStack(once->state()) || !once->handler()) return;
            callScriptHandler(once->handler(), 1, [&](LuaStack& stack) {
                stack.putObject(texture, "tv.Texture2D");  // [-1] texture or nil
            });
            once->release();
        });
    }
    return 0;
}

} // namespace

int lua_tavik_TextureCache_addImageAsync(lua_State* L) { return addImageAsync<TextureCache>(L); }

// ---------------------------------------------------------------------------------------------
// node:enumerateChildren(name, f) -> node. The handler lives for the enumeration only.
int lua_tavik_Node_enumerateChildren(lua_State* L) {
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_enumerateChildren");
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, "enumerateChildren", argc, 2, "%s has wrong number of arguments: %d, was expecting %d \n");
    const char* name = tolua_tostring(L, 2, "");
    const int handler = toluafix_store_function(L, 3);
    lua_State* main = handlerState(L);
    node->enumerateChildren(name ? name : "", [main, handler](Node* child) {
        return callScriptHandler(handler, 1, [&](LuaStack& stack) {
            stack.putObject(child, "tv.Node");  // [-1] child
        }, main) != 0;
    });
    releaseHandler(handler);
    lua_settop(L, 1);  // [-1] self
    return 1;
}

namespace {

// The connection each descriptor was last handed to a script command with: a script answers
// with the bare descriptor, which a later connection may have taken over since.
std::map<int, unsigned long long>& commandConnections() {
    static std::map<int, unsigned long long> connections;
    return connections;
}

} // namespace

unsigned long long commandConnection(int fd) {
    const auto found = commandConnections().find(fd);
    return found == commandConnections().end() ? 0 : found->second;
}

// console:addCommand({name = ..., help = ...}, f) -> console. The handler lives with the console.
int lua_tavik_Console_addCommand(lua_State* L) {
    Console* console = self<Console>(L, "tv.Console", "lua_tavik_Console_addCommand");
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, "tv.Console:addCommand", argc, 2, "%s has wrong number of arguments: %d, was expecting %d");
    ValueMap info;
    if (lua_read_value_map(L, 2, &info, "tv.Console:addCommand")) {
        const int handler = toluafix_store_function(L, 3);
        ScriptHandlerMgr::getInstance()->registerCustomScriptHandler(handlerKey(console), handler);
        Console::Command command;
        command.name = info["name"].asString();
        command.help = info["help"].asString();
        // The console runs commands on its own thread; Lua runs on the main thread only. The
        // connection is held until the function has run, so a client that ended its input after
        // asking still gets what the function sends. A function that sent nothing answers later
        // (with the descriptor it kept): the connection then stays open for that answer.
        lua_State* main = handlerState(L);
        command.callback = [main, handler, console](int fd, const std::string& args) {
            const unsigned long long connection = console->holdConnection(fd);
            Director::getInstance()->getScheduler()->performFunctionInTavikThread([main, handler, fd, args, connection] {
                Console* console = Director::getInstance()->getConsole();
                if (connection != 0) commandConnections()[fd] = connection;
                const unsigned long long sent = console->answersSent(fd, connection);
                callScriptHandler(handler, 2, [&](LuaStack& stack) {
                    stack.putInt(fd);
                    stack.putString(args.c_str(), static_cast<int>(args.size()));
                }, main);
                if (connection != 0)
                    console->releaseConnection(fd, connection, console->answersSent(fd, connection) == sent);
            });
        };
        console->addCommand(command);
    }
    lua_settop(L, 1);  // [-1] self
    return 1;
}

} // namespace tavik2d::manual

// tv.utils:captureScreen(f, fileName): argument 1 (the table of a ':' call) is not read.
int lua_tavik_utils_captureScreen(lua_State* L) {
    using namespace tavik2d;
    using namespace tavik2d::manual;
    const int type = lua_type(L, 3);
    const char* name = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, 3) : "";
    auto once = storeOneShot(L, 2);
    utils::captureScreen(
        [once](bool succeeded, const std::string& file) {
            if (!liveStack(once->state()) || !once->handler()) return;
            callScriptHandler(once->handler(), 2, [&](LuaStack& stack) {
                stack.putBool(succeeded);
                stack.putString(file.c_str(), static_cast<int>(file.size()));
            });
            once->release();
        },
        name ? name : "");
    return 0;
}
