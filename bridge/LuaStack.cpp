// The Lua state of the player and everything that runs code in it.
#include "bridge/LuaStack.h"

#include "bridge/LuaMemory.h"
#include "bridge/LuaRegistrations.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/RegistrySlots.h"
#include "bridge/tolua/Tolua.h"
#include "bridge/loader/ScriptLoader.h"
#include "bridge/cipher/ChunkCipher.h"
#include "engine/base/Data.h"
#include "engine/base/Log.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"
#include "engine/platform/FileUtils.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace tavik2d {

namespace {

// Registry key of the light userdata that leads from a state back to its stack.
char stackRegistryKey;

constexpr const char* kTraceback = "__G__TRACKBACK__";

// Whether the error of the innermost protected call under way reached the scripts' handler.
bool s_errorHandled = false;

// Whether an error that the scripts' handler takes is logged as well (see logHandledErrors).
bool s_logHandledErrors = false;

// The calls under way when the error under way was raised, for an error that no script handler
// takes: logged after it by the protected call that caught it.
std::string s_traceback;

// An error that no script handler saw is logged, so a broken script is never silent (and one
// that a handler saw, while logHandledErrors is on).
void logScriptError(lua_State* L, int index) {
    const char* message = lua_tostring(L, index);
    log("[LUA ERROR] %s", message ? message : "(error object is not a string)");
}

// "stack traceback:" and a line for each call from `level` down, as Lua's own traceback writes
// them; of a deeper stack, the first 12 calls and the last 10 (a stack overflow runs to tens of
// thousands).
std::string traceback(lua_State* L, int level) {
    constexpr int kFirst = 12, kLast = 10;
    lua_Debug ar;
    // The depth, found in a logarithmic number of probes (each probe walks the stack).
    int past = level + 1;
    while (lua_getstack(L, past, &ar)) past *= 2;
    int known = level;  // a level that exists (or the start, when none does)
    while (past - known > 1) {
        const int middle = known + (past - known) / 2;
        if (lua_getstack(L, middle, &ar)) known = middle;
        else past = middle;
    }
    const int depth = past;  // one past the deepest level
    std::string text = "stack traceback:";
    for (int at = level; at < depth; ++at) {
        if (at == level + kFirst && depth - at > kLast + 1) {
            text += "\n\t...";
            at = depth - kLast - 1;
            continue;
        }
        if (!lua_getstack(L, at, &ar) || !lua_getinfo(L, "Snl", &ar)) break;
        text += "\n\t";
        text += ar.short_src;
        text += ':';
        if (ar.currentline > 0) text += std::to_string(ar.currentline) + ':';
        if (*ar.namewhat != '\0') text += std::string(" in function '") + (ar.name ? ar.name : "?") + "'";
        else if (*ar.what == 'm') text += " in main chunk";
        else if (*ar.what == 'C' || *ar.what == 't') text += " ?";
        else text += std::string(" in function <") + ar.short_src + ":" + std::to_string(ar.linedefined) + ">";
    }
    return text;
}

// The error handler of every protected call: the scripts' "__G__TRACKBACK__", looked up (through
// the global table's metatable too) when an error happens rather than before every call, so that
// a call that succeeds pays for no lookup. [1] error -> [-1] what the handler made of it.
int errorHandler(lua_State* L) {
    lua_settop(L, 1);
    lua_getglobal(L, kTraceback);                  // [-1] handler or other
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        s_traceback = traceback(L, 1);             // from the function that raised it
        return 1;                                  // the error as it is, to be logged
    }
    s_errorHandled = true;
    if (s_logHandledErrors) {
        lua_pushvalue(L, 1);                       // a copy: logging turns a number into text
        logScriptError(L, -1);
        lua_pop(L, 1);
    }
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

void setStackOfState(lua_State* L, LuaStack* stack) {
    lua_pushlightuserdata(L, &stackRegistryKey);  // [-1] key
    lua_pushlightuserdata(L, stack);              // [-1] stack, [-2] key
    lua_rawset(L, LUA_REGISTRYINDEX);             // (balanced)
}

// lua_pcall with errorHandler at `handler`, counted in the call depth; logs an error that no
// script handler saw.
inline int pcallWithHandler(lua_State* L, int numArgs, int numResults, int handler,
                            int& callDepth) {
    const bool outerHandled = s_errorHandled;
    s_errorHandled = false;
    s_traceback.clear();
    ++callDepth;
    const int status = lua_pcall(L, numArgs, numResults, handler);
    --callDepth;
    if (status != 0 && !s_errorHandled) {
        logScriptError(L, -1);                     // [-1] the error
        if (!s_traceback.empty()) log("%s", s_traceback.c_str());
    }
    s_traceback.clear();
    s_errorHandled = outerHandled;
    return status;
}

// print: scripts may call it freely; the player writes nothing for it.
int luaPrintNothing(lua_State*) { return 0; }

int luaReleasePrint(lua_State* L) {
    const int count = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) line += '\t';
        switch (lua_type(L, i)) {
        case LUA_TTABLE: line += "table"; break;
        case LUA_TNIL: line += "nil"; break;
        case LUA_TBOOLEAN: line += lua_toboolean(L, i) ? "true" : "false"; break;
        case LUA_TFUNCTION: line += "function"; break;
        case LUA_TLIGHTUSERDATA: line += "lightuserdata"; break;
        case LUA_TTHREAD: line += "thread"; break;
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, i, &length);
            line.append(text, length);
            break;
        }
        default: line += lua_typename(L, lua_type(L, i)); break;
        }
    }
    log("[LUA-print] %s", line.c_str());
    return 0;
}

const luaL_Reg globalFunctions[] = {
    {"print", luaPrintNothing},
    {"release_print", luaReleasePrint},
    {nullptr, nullptr},
};

// The converted result of a script call: numbers (and numeric strings) as integers, booleans as
// 1 or 0, anything else 0.
inline int resultAsInt(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNUMBER: return static_cast<int>(lua_tointeger(L, index));
    case LUA_TSTRING: return lua_isnumber(L, index) ? static_cast<int>(lua_tointeger(L, index)) : 0;
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? 1 : 0;
    default: return 0;
    }
}

// Cuts ".luac" (at its last occurrence) or a trailing ".lua" from a script name.
std::string withoutScriptExtension(std::string name) {
    const size_t compiled = name.rfind(".luac");
    if (compiled != std::string::npos) {
        name.resize(compiled);
    } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
        name.resize(name.size() - 4);
    }
    return name;
}

} // namespace

void LuaStack::logHandledErrors(bool on) { s_logHandledErrors = on; }

// ---------------------------------------------------------------------------------------------
// Creation

LuaStack* LuaStack::create() {
    auto* stack = new LuaStack();
    stack->init();
    stack->autorelease();
    return stack;
}

LuaStack* LuaStack::createOnState(lua_State* L) {
    auto* stack = new LuaStack();
    stack->initOnState(L);
    stack->autorelease();
    return stack;
}

LuaStack* LuaStack::fromState(lua_State* L) {
    if (!L) return nullptr;
    lua_pushlightuserdata(L, &stackRegistryKey);  // [-1] key
    lua_rawget(L, LUA_REGISTRYINDEX);             // [-1] stack or nil
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stack;
}

LuaStack::~LuaStack() {
    clearChunkCipher();
    if (_state && _memory) {
        _memory->close(_state);
    } else if (_state) {
        lua_close(_state);
    }
    delete _memory;
}

bool LuaStack::init() {
    if (!_memory) _memory = new LuaMemory();
    initOnState(_memory->newState());
    // Everything made until the registrations are done lives as long as the state: a collection
    // meanwhile would only walk it.
    lua_gc(_state, LUA_GCSTOP, 0);
    luaL_openlibs(_state);
    toluafix_create_tables(_state);

    // Leaves the globals table on top: the registrations below create their modules in it.
    luaL_register(_state, "_G", globalFunctions);  // [-1] _G

    luaTypeByTypeid.clear();
    runLuaRegistrations(_state);
    lua_gc(_state, LUA_GCRESTART, 0);

    insertPackageLoader(luaModuleLoader);
    return true;
}

bool LuaStack::initOnState(lua_State* L) {
    _state = L;
    if (_state) {
        setStackOfState(_state, this);
        lua_pushcfunction(_state, errorHandler);
        _tracebackName = luaL_ref(_state, LUA_REGISTRYINDEX);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Package path, loaders, modules

void LuaStack::addPackagePath(const char* directory) {
    lua_getglobal(_state, "package");       // [-1] package
    lua_getfield(_state, -1, "path");       // [-1] path, [-2] package
    const char* current = lua_tostring(_state, -1);
    lua_pushfstring(_state, "%s;%s/?.lua", current ? current : "", directory ? directory : "");
    lua_setfield(_state, -3, "path");       // [-1] old path, [-2] package
    lua_pop(_state, 2);
}

void LuaStack::insertPackageLoader(lua_CFunction loader) {
    if (!loader) return;
    lua_getglobal(_state, "package");       // [-1] package
    lua_getfield(_state, -1, "loaders");    // [-1] loaders, [-2] package
    if (lua_istable(_state, -1)) {
        for (int i = static_cast<int>(lua_objlen(_state, -1)); i >= 2; --i) {
            lua_rawgeti(_state, -1, i);      // [-1] loaders[i]
            lua_rawseti(_state, -2, i + 1);
        }
        lua_pushcfunction(_state, loader);
        lua_rawseti(_state, -2, 2);
    }
    lua_pop(_state, 2);
}

int LuaStack::reloadModule(const char* moduleName) {
    if (!moduleName || !*moduleName) return 1;
    const int top = lua_gettop(_state);
    lua_getglobal(_state, "package");       // [-1] package
    lua_getfield(_state, -1, "loaded");     // [-1] loaded, [-2] package
    lua_getfield(_state, -1, moduleName);   // [-1] loaded[name]
    if (!lua_isnil(_state, -1)) {
        lua_pushnil(_state);
        lua_setfield(_state, -3, moduleName);
    }
    lua_settop(_state, top);
    lua_getglobal(_state, "require");       // [-1] require
    lua_pushstring(_state, moduleName);     // [-1] name, [-2] require
    if (protectedCall(1, 1) == 0) lua_pop(_state, 1);
    lua_settop(_state, top);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Object bindings and handler ids

void LuaStack::tieInnerBox(const Ref* owner, void* inner, const char* typeName) {
    if (!owner || !inner || !typeName) return;
    auto& boxes = _innerBoxes[owner];
    for (const auto& box : boxes)
        if (box.first == inner && box.second == typeName) return;
    boxes.emplace_back(inner, typeName);
}

void LuaStack::emptyInnerBoxes(const Ref* owner) {
    if (_innerBoxes.empty() || !_state) return;  // every object's end passes here
    auto it = _innerBoxes.find(owner);
    if (it == _innerBoxes.end()) return;
    const auto boxes = std::move(it->second);
    _innerBoxes.erase(it);
    for (const auto& box : boxes) tolua_empty_box(_state, box.first, box.second);
}

int LuaStack::releaseObjectBinding(Ref* object) {
    if (!object) return -1;
    return toluafix_release_object(_state, object->_luaId, object);
}

void LuaStack::releaseHandler(int handlerId) { toluafix_drop_function(_state, handlerId); }

bool LuaStack::putHandlerFunction(int handlerId) {
    toluafix_push_function(_state, handlerId);  // [-1] function or other
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

int LuaStack::copyHandler(int handlerId) {
    if (!putHandlerFunction(handlerId)) return -1;
    // [-1] function: stays for the caller, which empties the stack.
    return toluafix_store_function(_state, lua_gettop(_state));
}

// ---------------------------------------------------------------------------------------------
// Running code

int LuaStack::runString(const char* code) {
    if (!code) return 0;
    if (luaL_loadstring(_state, code) != 0) {  // [-1] error message
        logScriptError(_state, -1);
        lua_pop(_state, 1);
        return 0;
    }
    return callFunction(0);
}

int LuaStack::runScriptFile(const char* fileName) {
    if (!fileName) return 0;
    FileUtils* files = FileUtils::getInstance();
    const std::string base = withoutScriptExtension(fileName);
    std::string name = base;
    if (files->isFileExist(base + ".lua")) {
        name = base + ".lua";
    } else if (files->isFileExist(base + ".luac")) {
        name = base + ".luac";
    }
    const std::string fullPath = files->fullPathForFilename(name);
    Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        log("[LUA ERROR] cannot read script file '%s'", name.c_str());
        return 0;
    }
    // "@" names a file: errors and tracebacks show its path (the end of a long one) and line.
    if (loadBuffer(_state, reinterpret_cast<const char*>(data.getBytes()),
                   static_cast<int>(data.getSize()), ("@" + fullPath).c_str()) != 0) {
        logScriptError(_state, -1);  // [-1] error message
        lua_pop(_state, 1);
        return 0;
    }
    return callFunction(0);
}

int LuaStack::callGlobalFunction(const char* functionName) {
    lua_getglobal(_state, functionName);  // [-1] the global
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return callFunction(0);
}

int LuaStack::protectedCall(int numArgs, int numResults) {
    const int functionIndex = -(numArgs + 1);
    lua_rawgeti(_state, LUA_REGISTRYINDEX, _tracebackName);  // [-1] errorHandler
    lua_insert(_state, functionIndex - 1);                   // below the function
    const int status = pcallWithHandler(_state, numArgs, numResults, lua_gettop(_state) - numArgs - 1, _callDepth);
    if (status != 0) {
        lua_pop(_state, 2);                                  // the error and errorHandler
        return status;
    }
    lua_remove(_state, -(numResults + 1));                   // results stay on top
    return 0;
}

int LuaStack::callFunction(int numArgs) {
    const int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(_state, functionIndex)) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    if (protectedCall(numArgs, 1) != 0) return 0;
    const int result = resultAsInt(_state, -1);
    lua_pop(_state, 1);
    return result;
}

int LuaStack::callHandler(int handlerId, int numArgs) {
    // Every engine event comes here: the function is pushed with errorHandler below the
    // arguments in place, and the result is left for the emptying below.
    lua_State* L = _state;
    const int base = lua_gettop(L) - numArgs + 1;            // the first argument
    int result = 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, _tracebackName);       // [-1] errorHandler
    toluafix_push_function(L, handlerId);                    // [-1] function or other
    if (lua_type(L, -1) == LUA_TFUNCTION) {
        lua_insert(L, base);                                 // function, arguments, errorHandler
        lua_insert(L, base);                                 // errorHandler, function, arguments
        if (pcallWithHandler(L, numArgs, 1, base, _callDepth) == 0) result = resultAsInt(L, -1);
    }
    lua_settop(L, _floor);
    return result;
}

int LuaStack::callHandlerWithNumber(int handlerId, lua_Number argument) {
    // The update tick of every scheduled handler comes here each frame: errorHandler and the
    // function go first, the function mapping staying between them until the stack is emptied.
    lua_State* L = _state;
    int result = 0;
    const tolua_slots::Record* record = tolua_slots::recordOf(L);
    const int mapping = record ? record->refs[tolua_slots::kFunctionMapping] : LUA_NOREF;
    if (mapping != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, _tracebackName);   // [-1] errorHandler
        const int handler = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, mapping);          // [-1] function mapping: a table
        lua_rawgeti(L, -1, handlerId);                       // [-1] function or other
        if (lua_type(L, -1) == LUA_TFUNCTION) {
            lua_pushnumber(L, argument);
            if (pcallWithHandler(L, 1, 1, handler, _callDepth) == 0) result = resultAsInt(L, -1);
        }
    }
    lua_settop(L, _floor);
    return result;
}

int LuaStack::callHandlerWithResults(int handlerId, int numArgs, int numResults,
                                     const std::function<void(lua_State*, int)>& reader) {
    if (!putHandlerFunction(handlerId)) return 1;
    if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
    if (!lua_isfunction(_state, -(numArgs + 1))) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    if (protectedCall(numArgs, numResults) != 0) return 0;
    if (numResults > 0 && reader) reader(_state, numResults);
    return 1;
}

int LuaStack::callHandlerIntoArray(int handlerId, int numArgs, int numResults, Array* results) {
    const int top = lua_gettop(_state);
    if (!putHandlerFunction(handlerId)) {
        lua_settop(_state, top);
        return 1;
    }
    if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
    if (!lua_isfunction(_state, -(numArgs + 1)) || protectedCall(numArgs, numResults) != 0 ||
        numResults <= 0) {
        lua_settop(_state, top);
        return 0;
    }
    // The results go in from the last to the first.
    for (int i = 0; i < numResults; ++i) {
        Ref* object = nullptr;
        if (lua_isboolean(_state, -1)) {
            object = Bool::create(lua_toboolean(_state, -1) != 0);
        } else if (lua_type(_state, -1) == LUA_TNUMBER) {
            object = Double::create(lua_tonumber(_state, -1));
        } else if (lua_type(_state, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(_state, -1, &length);
            object = String::create(std::string(text, length));
        } else {
            object = static_cast<Ref*>(tolua_tousertype(_state, -1, nullptr));
        }
        lua_pop(_state, 1);
        if (results) results->addObject(object);
    }
    lua_settop(_state, top);
    return 1;
}

void LuaStack::clearStack() { lua_settop(_state, _floor); }

// ---------------------------------------------------------------------------------------------
// Pushes

void LuaStack::putInt(int value) { lua_pushinteger(_state, value); }
void LuaStack::putFloat(float value) { lua_pushnumber(_state, value); }
void LuaStack::putLong(long value) { lua_pushnumber(_state, static_cast<lua_Number>(value)); }
void LuaStack::putBool(bool value) { lua_pushboolean(_state, value); }
void LuaStack::putString(const char* text, int length) { lua_pushlstring(_state, text, static_cast<size_t>(length)); }
void LuaStack::putString(const char* text) { lua_pushstring(_state, text); }
void LuaStack::putNil() { lua_pushnil(_state); }

void LuaStack::putObject(Ref* object, const char* typeName) {
    if (!object) {
        lua_pushnil(_state);
        return;
    }
    toluafix_push_object(_state, static_cast<int>(object->_objectId), &object->_luaId, object, typeName);
}

void LuaStack::putVariant(const LuaVariant& value) { pushLuaVariant(_state, value); }
void LuaStack::putVariantDict(const LuaVariantDict& dict) { pushLuaVariantDict(_state, dict); }
void LuaStack::putVariantArray(const LuaVariantArray& array) { pushLuaVariantArray(_state, array); }

// ---------------------------------------------------------------------------------------------
// Assertions

bool LuaStack::onAssertFailed(const char* message) {
    if (_callDepth == 0) return false;
    lua_pushfstring(_state, "ASSERT FAILED ON LUA EXECUTE: %s", message ? message : "unknown");
    lua_error(_state);
    return true;  // not reached: the error unwinds to the innermost protected call
}

// ---------------------------------------------------------------------------------------------
// Chunk cipher and loading

void LuaStack::setChunkCipher(const unsigned char* key, int keyLength, const unsigned char* sign,
                              int signLength) {
    clearChunkCipher();
    if (!key || !sign || keyLength <= 0 || signLength <= 0) {
        _cipherEnabled = false;
        return;
    }
    _key = static_cast<unsigned char*>(std::malloc(size_t(keyLength)));
    _sign = static_cast<unsigned char*>(std::malloc(size_t(signLength)));
    std::memcpy(_key, key, size_t(keyLength));
    std::memcpy(_sign, sign, size_t(signLength));
    _keyLength = keyLength;
    _signLength = signLength;
    _cipherEnabled = true;
}

void LuaStack::clearChunkCipher() {
    if (_key) {
        std::free(_key);
        _key = nullptr;
        _keyLength = 0;
    }
    if (_sign) {
        std::free(_sign);
        _sign = nullptr;
        _signLength = 0;
    }
}

bool LuaStack::isEncryptedChunk(const char* chunk, int length) const {
    return _cipherEnabled && _sign && chunk && length >= _signLength &&
           std::memcmp(chunk, _sign, size_t(_signLength)) == 0;
}

unsigned char* LuaStack::decryptChunk(const char* chunk, int length, uint32_t* outLength) const {
    return xxteaDecrypt(reinterpret_cast<const unsigned char*>(chunk) + _signLength,
                        uint32_t(length - _signLength), _key, uint32_t(_keyLength), outLength);
}

int LuaStack::loadBuffer(lua_State* L, const char* chunk, int length, const char* chunkName) {
    if (!isEncryptedChunk(chunk, length)) return luaL_loadbuffer(L, chunk, size_t(length), chunkName);
    uint32_t plainLength = 0;
    unsigned char* plain = decryptChunk(chunk, length, &plainLength);
    if (!plain) {
        // A chunk that carries the sign but does not decrypt is a load error, not an empty chunk.
        const char* name = chunkName ? chunkName : "?";
        if (*name == '@' || *name == '=') ++name;  // a file's name, or a name as it stands
        lua_pushfstring(L, "%s: encrypted chunk cannot be decrypted", name);
        return LUA_ERRSYNTAX;
    }
    const int status = luaL_loadbuffer(L, reinterpret_cast<const char*>(plain), plainLength, chunkName);
    std::free(plain);
    return status;
}

bool LuaStack::loadChunksFromZip(const char* zipFilePath) {
    lua_pushstring(_state, zipFilePath);   // [-1] path
    loadChunksFromZipWorker(_state);       // [-1] boolean
    const bool loaded = lua_toboolean(_state, -1) != 0;
    lua_pop(_state, 1);
    return loaded;
}

} // namespace tavik2d

void luaconv::tieToOwner(lua_State* L, const tavik2d::Ref* owner, void* inner, const char* typeName) {
    if (tavik2d::LuaStack* stack = tavik2d::LuaStack::fromState(L)) stack->tieInnerBox(owner, inner, typeName);
}
