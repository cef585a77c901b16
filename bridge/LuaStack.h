// The one Lua state of the player: creation, script execution, typed pushes, handler calls and
// the chunk cipher.
#pragma once

#include "bridge/LuaVariant.h"
#include "engine/base/Ref.h"

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavik2d {

class Array;
class LuaMemory;

class LuaStack : public Ref {
public:
    // A new stack with an initialised state (init), autoreleased.
    static LuaStack* create();
    // A new stack over an existing state, without libraries or registrations; the stack closes
    // the state when it is destroyed. Autoreleased.
    static LuaStack* createOnState(lua_State* L);
    // The stack that owns a state, or null.
    static LuaStack* fromState(lua_State* L);

    LuaStack() = default;
    ~LuaStack() override;

    // Builds the state: standard libraries, reference-id tables, print and release_print, the
    // registrations of LuaRegistrations.h, the module loader. Leaves the globals table on top.
    bool init();
    bool initOnState(lua_State* L);
    lua_State* getState() const { return _state; }

    virtual void addPackagePath(const char* directory);
    virtual void insertPackageLoader(lua_CFunction loader);
    virtual int reloadModule(const char* moduleName);
    virtual int releaseObjectBinding(Ref* object);
    virtual void releaseHandler(int handlerId);
    virtual int copyHandler(int handlerId);
    virtual int runString(const char* code);
    virtual int runScriptFile(const char* fileName);
    virtual int callGlobalFunction(const char* functionName);
    virtual void clearStack();
    virtual void putInt(int value);
    virtual void putFloat(float value);
    virtual void putLong(long value);
    virtual void putBool(bool value);
    virtual void putString(const char* text, int length);
    virtual void putString(const char* text);
    virtual void putNil();
    virtual void putObject(Ref* object, const char* typeName);
    virtual void putVariant(const LuaVariant& value);
    virtual void putVariantDict(const LuaVariantDict& dict);
    virtual void putVariantArray(const LuaVariantArray& array);
    virtual bool putHandlerFunction(int handlerId);
    // Calls a handler with numArgs arguments on top; the reader gets the state and numResults
    // with the results on top of the stack, which is then left to the caller to empty.
    virtual int callHandlerWithResults(int handlerId, int numArgs, int numResults,
                                       const std::function<void(lua_State*, int)>& reader);
    // Calls the function lying below numArgs arguments; returns its result as an int.
    virtual int callFunction(int numArgs);
    // Calls a handler with numArgs arguments on top, then empties the stack.
    virtual int callHandler(int handlerId, int numArgs);
    virtual int callHandlerIntoArray(int handlerId, int numArgs, int numResults, Array* results);
    // callHandler with one number argument, which is pushed after the function and so needs no
    // moving: the engine's update ticks.
    int callHandlerWithNumber(int handlerId, lua_Number argument);
    // During a script call raises "ASSERT FAILED ON LUA EXECUTE: ..." into Lua (no return);
    // otherwise returns false.
    virtual bool onAssertFailed(const char* message);
    virtual void setChunkCipher(const unsigned char* key, int keyLength, const unsigned char* sign,
                                int signLength);
    virtual void clearChunkCipher();

    // Compiles a chunk, decrypting it first when it starts with the sign. 0 with the chunk on
    // the stack, else a Lua error code with the message on the stack.
    int loadBuffer(lua_State* L, const char* chunk, int length, const char* chunkName);
    // Compiles every entry of a zip archive into package.preload; false when the archive cannot
    // be read or opened.
    bool loadChunksFromZip(const char* zipFilePath);

    // Whether a chunk starts with the sign while the cipher is on.
    bool isEncryptedChunk(const char* chunk, int length) const;
    // Decrypts the bytes after the sign; a new buffer (free it with free) or null.
    unsigned char* decryptChunk(const char* chunk, int length, uint32_t* outLength) const;

    // While on, an error raised in a call from the engine that the scripts' "__G__TRACKBACK__"
    // takes is logged too, as "[LUA ERROR] <message>", the way an error no handler takes always
    // is: the test runners count every such error, whatever handler a script installed (a game's
    // main.lua installs one that may say nothing). Off by default.
    static void logHandledErrors(bool on);

    bool isCipherEnabled() const { return _cipherEnabled; }
    int callDepth() const { return _callDepth; }

    // Boxes of values that live inside an object (a sprite's bounding box): a box tied to its
    // owner is emptied when the owner is destroyed, so a script that kept it is refused as it is
    // for a destroyed object instead of reaching freed memory. typeName is the box's Lua type and
    // must outlive the state (a literal).
    void tieInnerBox(const Ref* owner, void* inner, const char* typeName);
    // Empties the boxes tied to owner; the engine calls it as the object ends.
    void emptyInnerBoxes(const Ref* owner);

    // An engine event raised from inside a running binding (a script calls addChild, the engine
    // sends the node's enter event) shares the Lua stack frame of that binding. While a floor is
    // set, emptying the stack (clearStack, the end of callHandler) stops at it, so the binding's
    // arguments survive the handler call. The floor is the stack top when the scope starts, or 0
    // when no function is running (the engine's own frame loop), which empties the stack as a
    // whole. Scopes nest.
    class EventScope {
    public:
        explicit EventScope(LuaStack* stack)
            : _stack(stack), _previousFloor(stack ? stack->_floor : 0) {
            if (!_stack || !_stack->_state) return;
            // An empty stack gives the floor 0 either way: the engine's frame loop asks no more.
            const int top = lua_gettop(_stack->_state);
            lua_Debug running;
            _stack->_floor = top != 0 && lua_getstack(_stack->_state, 0, &running) ? top : 0;
        }
        ~EventScope() {
            if (_stack) _stack->_floor = _previousFloor;
        }
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

    private:
        LuaStack* _stack;
        int _previousFloor;
    };

    // The protected call of callFunction and the handler calls, for any function lying below
    // numArgs arguments: inserts "__G__TRACKBACK__" below the function when the scripts define it,
    // counts the call depth, and on error pops the error (logging it when no handler took it), so
    // a script's error is never silent. On success leaves numResults results on top.
    int protectedCall(int numArgs, int numResults);

private:
    lua_State* _state = nullptr;
    LuaMemory* _memory = nullptr;  // the memory of a state that init made; freed after the close
    int _tracebackName = LUA_NOREF;  // registry reference of the error handler of every call
    int _callDepth = 0;
    int _floor = 0;  // see EventScope
    std::unordered_map<const Ref*, std::vector<std::pair<void*, const char*>>> _innerBoxes;
    bool _cipherEnabled = false;
    unsigned char* _key = nullptr;
    int _keyLength = 0;
    unsigned char* _sign = nullptr;
    int _signLength = 0;
};

} // namespace tavik2d
