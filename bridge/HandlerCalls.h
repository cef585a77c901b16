// Calling a script's function back by its handler id from engine code (listeners, delegates and
// one-shot callbacks of the binding modules), the way LuaEngine delivers its own events.
#pragma once

#include "bridge/LuaStack.h"

#include <lua.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace tavik2d {

// The Lua stack of the current script engine when that engine is the Lua one and its state is
// open (and, when L is given, is L); null otherwise, so callbacks that run late (after the
// engine or its state went away) never touch a closed state.
LuaStack* currentLuaStack(lua_State* L = nullptr);

// The state a handler kept past its binding's call belongs to: the script engine's main thread
// when L is one of that engine's threads, else L. A binding may be called from a coroutine, but
// handlers run on the main thread only (the engine's frames, actions and events run there), and
// the coroutine may be dead by the time the handler runs.
lua_State* handlerState(lua_State* L);

// Calls the handler with the numArgs values that push(stack) leaves on the Lua stack, with
// "__G__TRACKBACK__" as error handler, then empties the stack down to where it stood before the
// pushes. An engine callback raised inside a running binding (a script scrolls a list and the
// list reports it) shares that binding's stack frame; its arguments and result stay in place, so
// the binding still returns its object. Returns the handler's result as an int: 0 when no Lua
// engine is installed (for L, when given) or the id holds no function.
template <class Push>
int callScriptHandler(int handler, int numArgs, Push&& push, lua_State* L = nullptr) {
    LuaStack* stack = currentLuaStack(L);
    if (!stack) return 0;
    LuaStack::EventScope scope(stack);
    std::forward<Push>(push)(*stack);
    const int result = stack->callHandler(handler, numArgs);
    stack->clearStack();
    return result;
}

// A script function an engine callback keeps (the engine copies its callbacks as it likes): the
// function stays stored while any copy of the callback holds this and is dropped with the last
// one, so a game that sets a callback again and again holds one function.
class KeptScriptFunction {
public:
    // Null for a value that is not a function.
    static std::shared_ptr<KeptScriptFunction> store(lua_State* L, int index);
    ~KeptScriptFunction();

    template <class Push>
    void call(int numArgs, Push&& push) const {
        callScriptHandler(handler_, numArgs, std::forward<Push>(push), state_);
    }

private:
    lua_State* state_ = nullptr;
    int handler_ = 0;
};

// The function at index as an engine callback of no arguments (a node's enter callback, a
// timeline's last frame); null for a value that is not a function.
std::function<void()> keptScriptCallback(lua_State* L, int index);

} // namespace tavik2d
