// The builder proxy and the builder module's hand-written bindings and set-up.
#include "bindings/tavikbuilder/TVBProxy.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/tavikbuilder/GeneratedBindings.h"
#include "bridge/ClassExtension.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Label.h"
#include "engine/2d/Particles.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/Menu.h"
#include "engine/actions/MenuItem.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/RefBoxes.h"
#include "engine/builder/TVBAnimationManager.h"
#include "engine/ui/Scale9Sprite.h"

#include <lua.hpp>

#include <cstring>

using namespace tavik2d;
using tavikbuilder::TVBAnimationManager;
using tavikbuilder::TVBReader;

// ---------------------------------------------------------------------------------------------
// The proxy

TVBProxy* TVBProxy::create() { return createInitialized<TVBProxy>(); }

TVBProxy::~TVBProxy() = default;

// The readers made here share the one NodeLoaderLibrary instance. The result is autoreleased, so a
// caller that wants to keep it must retain it. It is not null, because a failing plain new throws.
TVBReader* TVBProxy::createTVBReader() {
    auto* reader = new TVBReader(tavikbuilder::NodeLoaderLibrary::getInstance(), nullptr, nullptr, nullptr);
    reader->autorelease();
    return reader;
}

// A missing reader or an empty name gives null before the reader is touched, and the Lua function
// turns that into nil. With setOwner the proxy itself becomes the owner of the loaded graph;
// without it there is no owner.
Node* TVBProxy::readTVBFromFile(const char* fileName, TVBReader* reader, bool setOwner) {
    if (!reader || !fileName || !*fileName) return nullptr;
    return reader->readNodeGraphFromFile(fileName, setOwner ? this : nullptr);
}

// The first match wins, so a class must be tested before the classes it derives from. The MenuItem
// variants come before MenuItem, and LayerGradient and LayerColor before Layer; moved below, they
// would be reported under the base name. A null node gives null, while a node of no listed class
// gives the text "No Support".
const char* TVBProxy::getNodeTypeName(Node* node) {
    if (!node) return nullptr;
    if (dynamic_cast<Label*>(node)) return "tv.Label";
    if (dynamic_cast<Sprite*>(node)) return "tv.Sprite";
    // The push button belongs to the extension module: known by its registered Lua type.
    if (const char* name = luaTypeNameOf(node, nullptr); name && std::strcmp(name, "tv.ControlButton") == 0)
        return "tv.ControlButton";
    if (dynamic_cast<LayerGradient*>(node)) return "tv.LayerGradient";
    if (dynamic_cast<LayerColor*>(node)) return "tv.LayerColor";
    if (dynamic_cast<ui::Scale9Sprite*>(node)) return "tvui.Scale9Sprite";
    if (dynamic_cast<Menu*>(node)) return "tv.Menu";
    if (dynamic_cast<MenuItemAtlasFont*>(node)) return "tv.MenuItemAtlasFont";
    if (dynamic_cast<MenuItemFont*>(node)) return "tv.MenuItemFont";
    if (dynamic_cast<MenuItemLabel*>(node)) return "tv.MenuItemLabel";
    if (dynamic_cast<MenuItemImage*>(node)) return "tv.MenuItemImage";
    if (dynamic_cast<MenuItemToggle*>(node)) return "tv.MenuItemToggle";
    if (dynamic_cast<MenuItemSprite*>(node)) return "tv.MenuItemSprite";
    if (dynamic_cast<MenuItem*>(node)) return "tv.MenuItem";
    if (dynamic_cast<Layer*>(node)) return "tv.Layer";
    if (dynamic_cast<String*>(static_cast<Ref*>(node))) return "tv.String";
    if (dynamic_cast<ParticleSystemQuad*>(node)) return "tv.ParticleSystemQuad";
    return "No Support";
}

void TVBProxy::setCallback(Node* node, int handler, int controlEvents, bool isControl) {
    if (!node) return;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // A menu item has a single activation handler, so the control events and isControl are ignored
    // for it.
    if (dynamic_cast<MenuItem*>(node)) {
        handlers->registerScriptHandler(static_cast<void*>(node), handler, ScriptHandlerKind::MenuItemActivated);
    } else if (isControl) {
        // Bits 0 to 8 each have a handler kind of their own, counted up from ControlEventBit0. A
        // mask of 5 (binary 101) registers the same function under bit 0 and bit 2. Higher bits
        // are ignored, and a mask of 0 registers nothing.
        for (int bit = 0; bit <= 8; ++bit) {
            if (controlEvents & (1 << bit)) {
                handlers->registerScriptHandler(static_cast<void*>(node), handler, ScriptHandlerKind::ControlEventBit0 + bit);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lua functions. Objects come through objectAt, which takes engine objects alone, and each
// function takes the class it needs of them by dynamic_cast; texts come through tolua_tostring.

namespace {

// The proxy's three count-error texts.
const char* const kCreateCount = "%s function of TVBProxy has wrong number of arguments: %d, was expecting %d\n";
// The count texts take the function's name, the count found and the count expected, in that order.
// They differ in wording and spacing, so they are separate strings.
const char* const kProxyCount = "%s function of TVBProxy  has wrong number of arguments: %d, was expecting %d\n";
const char* const kShortCount = " %s has wrong number of arguments: %d, was expecting %d\n";
// Used by the functions added to the reader and the animation manager, not by the proxy's.
const char* const kLoadCount = "%s has wrong number of arguments: %d, was expecting %d\n";

// Leaves out the object or class table at index 1. An empty stack gives -1, which fails the count
// tests below as well.
int argumentsAfterSelf(lua_State* L) { return lua_gettop(L) - 1; }

// The engine object at index; null for any other value. A box of another kind (a Lua file, a
// bounding box the bindings own) holds no Ref to cast: it would be read as one.
template <class T>
T* objectAt(lua_State* L, int index) {
    tolua_Error err;
    if (!tolua_isusertype(L, index, "tv.Ref", 0, &err)) return nullptr;
    // A cast from void* neither checks nor adjusts anything, so T has to fit what the tv.Ref test
    // above proved. The callers ask for Ref and then narrow with dynamic_cast, which gives null
    // for an object of another class.
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

// Pushes a node with its reference id under its own Lua type (tv.Node when unregistered).
int pushNode(lua_State* L, Node* node) {
    // A null node becomes an explicit nil and still counts as one result, so a failed load can be
    // tested in the script.
    if (!node) {
        lua_pushnil(L);
        return 1;
    }
    toluafix_push_object(L, node->_objectId, &node->_luaId, static_cast<void*>(node), luaTypeNameOf(node, "tv.Node"));
    return 1;
}

// A proxy method on something that is no proxy is refused before it reaches the engine.
TVBProxy* proxyAt(lua_State* L, const char* name) {
    // A value that is no engine object and an object of another class both end as null here and
    // raise the same error. As luaL_error does not return, callers use the result without testing
    // it.
    auto* proxy = dynamic_cast<TVBProxy*>(objectAt<Ref>(L, 1));
    if (!proxy) luaL_error(L, "invalid 'self' in function '%s'", name);
    return proxy;
}

int create(lua_State* L) {
    const int argc = argumentsAfterSelf(L);
    if (argc != 0) return luaL_error(L, kCreateCount, "tv.TVBProxy:create", argc, 0);
    TVBProxy* proxy = TVBProxy::create();
    if (!proxy) {
        lua_pushnil(L);
        return 1;
    }
    toluafix_push_object(L, proxy->_objectId, &proxy->_luaId, static_cast<void*>(proxy), "tv.TVBProxy");
    return 1;
}

int createTVBReader(lua_State* L) {
    const int argc = argumentsAfterSelf(L);
    if (argc != 0) return luaL_error(L, kProxyCount, "tv.TVBProxy:createTVBReader", argc, 0);
    TVBReader* reader = proxyAt(L, "tv.TVBProxy:createTVBReader")->createTVBReader();
    toluafix_push_object(L, reader->_objectId, &reader->_luaId, static_cast<void*>(reader), "tv.TVBReader");
    return 1;
}

// [1] proxy, [2] file name, [3] reader [, [4] set owner] -> node or nil.
int readTVBFromFile(lua_State* L) {
    // A third argument that is no reader does not raise an error: it becomes null, and the proxy's
    // method answers with null, so the script gets nil.
    const int argc = argumentsAfterSelf(L);
    if (argc != 2 && argc != 3) return luaL_error(L, kProxyCount, "tv.TVBReader:readTVBFromFile", argc, 2);
    TVBProxy* proxy = proxyAt(L, "tv.TVBProxy:readTVBFromFile");
    const char* fileName = tolua_tostring(L, 2, "");
    auto* reader = dynamic_cast<TVBReader*>(objectAt<Ref>(L, 3));
    // The default of 1 makes the proxy the owner when the script leaves the argument out; passing
    // false loads without an owner.
    const bool setOwner = tolua_toboolean(L, 4, 1) != 0;
    return pushNode(L, proxy->readTVBFromFile(fileName, reader, setOwner));
}

int getNodeTypeName(lua_State* L) {
    const int argc = argumentsAfterSelf(L);
    if (argc != 1) return luaL_error(L, kShortCount, "tv.TVBProxy:getNodeTypeName", argc, 1);
    TVBProxy* proxy = proxyAt(L, "tv.TVBProxy:getNodeTypeName");
    tolua_pushstring(L, proxy->getNodeTypeName(dynamic_cast<Node*>(objectAt<Ref>(L, 2))));
    return 1;
}

// [1] proxy, [2] node, [3] function [, [4] control events] -> nothing.
int setCallback(lua_State* L) {
    const int argc = argumentsAfterSelf(L);
    if (argc != 2 && argc != 3) return luaL_error(L, kShortCount, "tv.TVBProxy:setCallback", argc, 2);
    TVBProxy* proxy = proxyAt(L, "tv.TVBProxy:setCallback");
    auto* node = dynamic_cast<Node*>(objectAt<Ref>(L, 2));
    tolua_Error err;
    // As with the push button in getNodeTypeName, controls are recognised by their Lua type,
    // because no C++ control class is used here.
    const bool isControl = node && tolua_isusertype(L, 2, "tv.Control", 0, &err);
    // This mirrors the two branches of TVBProxy::setCallback. A kind of node added there must be
    // added here too, or its function is dropped below before it is registered.
    const bool taken = node && (dynamic_cast<MenuItem*>(node) || isControl);
    const int handler = toluafix_store_function(L, 3);
    const double events = tolua_tonumber(L, 4, 1);
    // Converting a double outside the range of int is undefined, so the range is tested first. 5.9
    // becomes 5; 3000000000 becomes 0, and so does NaN, since it fails both comparisons. A missing
    // argument has already become 1, which is bit 0 alone.
    const int controlEvents = events >= -2147483648.0 && events <= 2147483647.0 ? static_cast<int>(events) : 0;
    if (!taken) {
        // Nothing would ever call or release it.
        if (handler != 0) toluafix_drop_function(L, handler);
        return 0;
    }
    proxy->setCallback(node, handler, controlEvents, isControl);
    return 0;
}

// [1] reader, [2] file name [, [3] owner [, [4] parent size]] -> node or nothing.
int load(lua_State* L) {
    const int argc = argumentsAfterSelf(L);
    if (argc < 1 || argc > 3) return luaL_error(L, kLoadCount, "tv.TVBReader:load", argc, 1);
    auto* reader = dynamic_cast<TVBReader*>(objectAt<Ref>(L, 1));
    if (!reader) return luaL_error(L, "invalid 'self' in function 'tv.TVBReader:load'");
    std::string fileName;
    // An unreadable file name ends the call with no result at all, unlike a load that yields no
    // node, which returns nil through pushNode.
    if (!lua_read_std_string(L, 2, &fileName, "tv.TVBReader:load")) return 0;
    // Anything but an engine object counts as no owner, so a script can pass nil here to reach the
    // parent size in the next argument.
    Ref* owner = argc >= 2 ? objectAt<Ref>(L, 3) : nullptr;
    Node* node = nullptr;
    if (argc == 3) {
        Size parentSize;
        if (!lua_read_size(L, 4, &parentSize, "tv.TVBReader:load")) return 0;
        node = reader->readNodeGraphFromFile(fileName.c_str(), owner, parentSize);
    } else {
        // Without a size argument the shorter call is used, which leaves the parent size to the
        // reader.
        node = reader->readNodeGraphFromFile(fileName.c_str(), owner);
    }
    return pushNode(L, node);
}

// [1] manager, [2] call-func action, [3] name -> nothing.
int setCallFuncForLuaCallbackNamed(lua_State* L) {
    const int argc = argumentsAfterSelf(L);
    if (argc != 2) return luaL_error(L, kLoadCount, "tv.TVBAnimationManager:setCallFuncForLuaCallbackNamed", argc, 2);
    auto* manager = dynamic_cast<TVBAnimationManager*>(objectAt<Ref>(L, 1));
    if (!manager) return luaL_error(L, "invalid 'self' in function 'tv.TVBAnimationManager:setCallFuncForLuaCallbackNamed'");
    // Only the manager is enforced with an error; an argument that is no CallFunc is handed on as
    // null.
    auto* action = dynamic_cast<CallFunc*>(objectAt<Ref>(L, 2));
    const char* name = tolua_tostring(L, 3, "");
    manager->setCallFunc(action, name ? name : "");
    return 0;
}

} // namespace

// Expects the table that receives the modules on top of the stack. Each beginmodule pushes a table
// that its endmodule pops, so the pairs must stay balanced or later registrations would land in
// the wrong table.
int lua_tavik_tavikbuilder_TVBProxy_register(lua_State* L) {
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");          // [-1] tv
    tolua_usertype(L, "tv.TVBProxy");
    // The null last argument means that no collector is set, so Lua's garbage collection does not
    // delete the proxy.
    tolua_cclass(L, "TVBProxy", "tv.TVBProxy", "tv.Layer", nullptr);
    tolua_beginmodule(L, "TVBProxy");    // [-1] class metatable
    tolua_function(L, "create", LUA_CHECKED(create));
    tolua_function(L, "createTVBReader", LUA_CHECKED(createTVBReader));
    tolua_function(L, "readTVBFromFile", LUA_CHECKED(readTVBFromFile));
    tolua_function(L, "getNodeTypeName", LUA_CHECKED(getNodeTypeName));
    tolua_function(L, "setCallback", LUA_CHECKED(setCallback));
    tolua_endmodule(L);
    tolua_endmodule(L);
    // No short-name entry: the proxy only has to reach Lua under its own type.
    luaTypeByTypeid[luaTypeKey(typeid(TVBProxy))] = "tv.TVBProxy";
    return 1;
}

// The proxy class is created here from scratch, while the reader and the manager are only extended
// and must already be registered.
int lua_tavik_tavikbuilder_manual_register(lua_State* L) {
    lua_tavik_tavikbuilder_TVBProxy_register(L);
    extendClass(L, "tv.TVBReader", {{"load", load}});
    extendClass(L, "tv.TVBAnimationManager", {{"setCallFuncForLuaCallbackNamed", setCallFuncForLuaCallbackNamed}});
    return 0;
}

// The order matters: the generated registration creates the classes that the manual one then
// extends.
int lua_tavik_tavikbuilder_setup(lua_State* L) {
    return setUpModule(L, {lua_tavik_tavikbuilder_register, lua_tavik_tavikbuilder_manual_register});
}
