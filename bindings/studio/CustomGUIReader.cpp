// tvs.CustomGUIReader: widget classes that scripts define for the GUI reader.
#include "bindings/studio/CustomGUIReader.h"
#include "bridge/StackCheck.h"

#include "bindings/studio/StudioSetup.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Node.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/ObjectFactory.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <lua.hpp>

#include <new>
#include <typeinfo>

using namespace tavik2d;

namespace tavikstudio {

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createFunc, int setPropsFunc) {
    auto* reader = new (std::nothrow) CustomGUIReader();
    if (!reader) return nullptr;
    reader->init(className, createFunc, setPropsFunc);
    // The GUI reader holds it from now on: it lives while its class is registered.
    reader->autorelease();
    return reader;
}

CustomGUIReader::~CustomGUIReader() {
    // The object factory must not call a reader that is gone. A reader dies when a later one of
    // its class replaces it in the GUI reader (whose factory entry then stays) or with the GUI
    // reader itself (together with every other reader it holds).
    if (!GUIReader::hasInstance() || GUIReader::getInstance()->getParseObject(_className) == this) {
        ObjectFactory::getInstance()->unregisterType(_className);
    }
    // Late in shutdown the script engine may be gone, and with it the functions.
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!engine) return;
    if (_createFunc) {
        engine->releaseHandler(_createFunc);
        _createFunc = 0;
    }
    if (_setPropsFunc) {
        engine->releaseHandler(_setPropsFunc);
        _setPropsFunc = 0;
    }
}

void CustomGUIReader::init(const std::string& className, int createFunc, int setPropsFunc) {
    _className = className;
    _createFunc = createFunc;
    _setPropsFunc = setPropsFunc;
    ObjectFactory::getInstance()->registerType(
        ObjectFactory::TInfo(className, [this]() { return createObject(); }));
    GUIReader::getInstance()->registerTypeAndCallBack(
        className, this, static_cast<SEL_ParseEvent>(&CustomGUIReader::applyCustomProperties));
}

namespace {

// The registry table, weak in its keys, of the objects that script-defined readers made: the
// object's userdata -> the class name it was made under.
const char* const kMadeObjects = "tavikstudio.scriptMadeObjects";

// [+1] the table of made objects, created on first use.
void pushMadeObjects(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kMadeObjects);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);                     // [-1] table
    lua_newtable(L);                     // [-1] metatable
    lua_pushstring(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kMadeObjects);
}

// [1] object, [2] name -> [1] object[name], through its class and peer.
int fieldOf(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// A callback's function called as a method: upvalue 1 the function, upvalue 2 the object.
int callAsMethod(lua_State* L) {
    const int args = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(2));
    for (int i = 1; i <= args; ++i) lua_pushvalue(L, i);
    lua_call(L, args + 1, 0);
    return 0;
}

} // namespace

Ref* CustomGUIReader::createObject() {
    Ref* object = nullptr;
    LuaStack* stack = currentLuaStack();
    if (!stack) return nullptr;
    LuaStack::EventScope scope(stack);
    stack->callHandlerWithResults(_createFunc, 0, 1, [&object](lua_State* L, int) {
        // [-1] the function's result: an engine object, or nothing made (a box of another kind
        // holds no Ref)
        tolua_Error err;
        if (tolua_isusertype(L, -1, "tv.Ref", 0, &err))
            object = static_cast<Ref*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
    });
    if (object) {
        // Remembered as made by this class, so the reader finds its callbacks' functions later.
        lua_State* L = stack->getState();
        const int top = lua_gettop(L);
        pushMadeObjects(L);                                  // [-1] made objects
        pushEngineObject<Ref>(L, "tv.Ref", object);          // [-1] object
        if (lua_isuserdata(L, -1)) {
            lua_pushstring(L, _className.c_str());
            lua_rawset(L, -3);
        }
        lua_settop(L, top);
    }
    return object;
}

WidgetCallbackLocator::Callback CustomGUIReader::locateCallback(Node* handler, const std::string& name, Ref* sender) {
    LuaStack* stack = currentLuaStack();
    if (!stack || !handler || !sender) return nullptr;
    lua_State* L = stack->getState();
    const int top = lua_gettop(L);
    pushMadeObjects(L);                                      // [top+1] made objects
    pushEngineObject<Ref>(L, "tv.Ref", handler);             // [top+2] handler
    lua_pushvalue(L, -1);
    lua_rawget(L, top + 1);                                  // [-1] the class it was made under
    const bool mine = lua_isstring(L, -1) && _className == lua_tostring(L, -1);
    lua_pop(L, 1);
    int handlerId = 0;
    if (mine) {
        // The lookup may run script code (an __index of the script's class): protected, its
        // error reported as any script error is.
        lua_pushcfunction(L, fieldOf);
        lua_pushvalue(L, top + 2);
        lua_pushlstring(L, name.data(), name.size());
        if (stack->protectedCall(2, 1) == 0 && lua_isfunction(L, -1)) {
            lua_pushvalue(L, top + 2);                       // [-1] handler, [-2] function
            lua_pushcclosure(L, callAsMethod, 2);            // [-1] the method bound to the handler
            handlerId = toluafix_store_function(L, lua_gettop(L));
        }
    }
    lua_settop(L, top);
    if (!handlerId) return nullptr;
    // The function lives as long as the widget whose events it hears.
    ScriptHandlerMgr::getInstance()->registerCustomScriptHandler(sender, handlerId);
    return [handlerId](Ref* widget, const int* eventType) {
        callScriptHandler(handlerId, eventType ? 2 : 1, [&](LuaStack& s) {
            s.putObject(widget, "tv.Ref");
            if (eventType) s.putInt(*eventType);
        });
    };
}

void CustomGUIReader::applyCustomProperties(const std::string& classType, Ref* widget,
                                            const rapidjson::Value& customOptions) {
    if (!_setPropsFunc) return;
    rapidjson::StringBuffer buffer(nullptr, 256);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer, nullptr, 256);
    customOptions.Accept(writer);
    callScriptHandler(_setPropsFunc, 3, [&](LuaStack& stack) {
        stack.putString(classType.c_str(), static_cast<int>(classType.size()));
        stack.putObject(widget, "tv.Ref");
        stack.putString(buffer.GetString(), static_cast<int>(buffer.GetSize()));
    });
}

} // namespace tavikstudio

namespace {

// [1] class table, [2] class name, [3] create function, [4] set-properties function
int lua_tavik_studio_CustomGUIReader_create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 3) {
        luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "tvs.CustomGUIReader:create",
                   argc, 3);
    }
    std::string className;
    if (!lua_read_std_string(L, 2, &className, "tvs.CustomGUIReader:create")) {
        luaL_error(L, "invalid arguments in function 'lua_tavik_studio_CustomGUIReader_create'");
    }
    const int createFunc = toluafix_store_function(L, 3);
    const int setPropsFunc = toluafix_store_function(L, 4);
    tavikstudio::CustomGUIReader* reader = tavikstudio::CustomGUIReader::create(className, createFunc, setPropsFunc);
    pushEngineObject<tavikstudio::CustomGUIReader>(L, "tvs.CustomGUIReader", reader);
    return 1;
}

} // namespace

int lua_tavik_studio_CustomGUIReader_register(lua_State* L) {
    tolua_module(L, "tvs", 0);
    tolua_beginmodule(L, "tvs");       // [-1] tvs
    tolua_usertype(L, "tvs.CustomGUIReader");
    tolua_cclass(L, "CustomGUIReader", "tvs.CustomGUIReader", "tv.Ref", nullptr);
    tolua_beginmodule(L, "CustomGUIReader");  // [-1] class table
    tolua_function(L, "create", LUA_CHECKED(lua_tavik_studio_CustomGUIReader_create));
    tolua_endmodule(L);                // [-1] tvs
    registerLuaTypeName(typeid(tavikstudio::CustomGUIReader), "CustomGUIReader", "tvs.CustomGUIReader");
    tolua_endmodule(L);
    return 1;
}
