// The extension module's set-up and its hand-written bindings: script delegates and data sources
// of the scroll and table views, control-event handlers, the assets manager's delegate, the
// assets listener's creator and the particle pool accessor.
#include "bindings/extension/ExtensionManual.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/extension/GeneratedBindings.h"
#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/LuaStack.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Log.h"
#include "engine/base/RefContainers.h"
#include "engine/extension/Control.h"
#include "engine/extension/ScrollView.h"
#include "engine/extension/TableView.h"
#include "engine/extension/TableViewCell.h"
#include "engine/extension/assets/AssetsManager.h"
#include "engine/extension/assets/AssetsManagerEx.h"
#include "engine/extension/assets/EventAssetsManagerEx.h"
#include "engine/extension/assets/EventListenerAssetsManagerEx.h"
#include "engine/particle3d/ParticleSystem3D.h"

#include <lua.hpp>

#include <memory>
#include <new>

using namespace tavik2d;
using namespace tavik2d::extension;

namespace {

// ---------------------------------------------------------------------------------------------
// Shared helpers

constexpr int kScrollKindBase = static_cast<int>(ScriptHandlerKind::ScrollCallback1);       // 21
// Scripts name a kind by its offset within a group, and these bases turn the offset into the
// engine's own kind. With the assets base 31, a script's 0 means kind 31.
constexpr int kAssetsKindBase = static_cast<int>(ScriptHandlerKind::AssetsProgressed);      // 31
constexpr int kControlKindBase = static_cast<int>(ScriptHandlerKind::ControlEventBit0);     // 7
// Each of the nine control events has one bit in a script's mask and one kind counted from the
// control base, so bits 0 to 8 stand for kinds 7 to 15.
constexpr int kControlEventBits = 9;

// The object in argument 1 when it is a live object of the Lua type (or one derived from it);
// null for nil, destroyed objects, class tables and objects of other classes.
template <class T>
T* selfOf(lua_State* L, const char* luaType) {
    // This test comes before the type check, so nil and class tables are turned away without being
    // looked at as objects.
    if (!lua_isuserdata(L, 1)) return nullptr;
    tolua_Error err;
    if (!tolua_isusertype(L, 1, luaType, 0, &err)) return nullptr;
    // A static_cast from void* checks nothing; the type test above is what makes this pointer
    // usable as T.
    return static_cast<T*>(tolua_tousertype(L, 1, nullptr));
}

// Raises the text (with the Lua name, if the text names one, then the counts) unless exactly
// `expected` arguments follow the first.
void checkCount(lua_State* L, int expected, const char* text) {
    // The first argument is the object or the class table, so it does not count. luaL_error does
    // not return, so code after a call to this function runs only with the right count. The
    // callers here check the count before they allocate anything or store a function, so an error
    // leaves nothing half done.
    const int argc = lua_gettop(L) - 1;
    if (argc != expected) luaL_error(L, text, argc, expected);
}

// For texts that begin with a %s for the Lua name: the name goes in before the two counts, so a
// text without that %s must use the other overload.
void checkCount(lua_State* L, int expected, const char* text, const char* luaName) {
    const int argc = lua_gettop(L) - 1;
    if (argc != expected) luaL_error(L, text, luaName, argc, expected);
}

// The kind a script names by its number at index, counted from base; false for a number that is
// no kind at all (not finite, or beyond any kind), which registers or removes nothing.
bool kindFrom(lua_State* L, int index, int base, ScriptHandlerKind* kind) {
    // An argument that is not a number reads as 0 and so names the first kind of the group. With
    // base 21, a script's 2 gives kind 23.
    int32_t offset = 0;
    if (!luaconv::readSmallInt(tolua_tonumber(L, index, 0), &offset)) return false;
    *kind = static_cast<ScriptHandlerKind>(offset + base);
    return true;
}

// Handlers are kept under the object's Ref address: the one the bridge looks them up by.
void* keyOf(Ref* object) {
    return static_cast<void*>(object);
}

// Returns 0 when nothing is registered. A handler stored from an argument that was not a function
// is 0 as well, so both cases look the same to the callers, which then do nothing.
int findHandler(Ref* object, ScriptHandlerKind kind) {
    return ScriptHandlerMgr::getInstance()->findScriptHandler(keyOf(object), kind);
}

ScriptEngineProtocol* scriptEngine() {
    return ScriptEngineManager::currentScriptEngine();
}

// Runs handler `kind` of `object` with the data pointer; nothing without a handler.
void dispatchKind(Ref* object, ScriptHandlerKind kind, void* data) {
    // The payload lives on this function's stack, and the callers mostly pass the address of a
    // local as data. Both are valid only while the dispatch runs, so neither pointer may be kept.
    // What data must point to depends on the kind.
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine || !findHandler(object, kind)) return;
    ObjectEventPayload payload{keyOf(object), data};
    engine->dispatchHandlerKind(static_cast<int>(kind), &payload);
}

// Registers the function at argument 2 (0 when it is not a function) under the kind that
// argument 3 names, counted from base; nothing when it names none.
void registerHandler(lua_State* L, Ref* object, int base) {
    // The kind is read before the function is stored, so a call that names no kind takes no
    // reference to the Lua function.
    ScriptHandlerKind kind;
    if (!kindFrom(L, 3, base, &kind)) return;
    const int handler = toluafix_store_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(keyOf(object), handler, kind);
}

// Removes the handler of the kind that argument 2 names, counted from base; nothing when it names
// none.
void unregisterHandler(lua_State* L, Ref* object, int base) {
    // Must be given the same object and base as registerHandler was, since the address and the
    // kind together find the entry.
    ScriptHandlerKind kind;
    if (kindFrom(L, 2, base, &kind)) ScriptHandlerMgr::getInstance()->unregisterScriptHandler(keyOf(object), kind);
}

// The dictionary in the view's user object slot that keeps its script delegates. A user object
// of another kind (one a script set) is replaced: the delegates need a home that lives with the
// view.
Dictionary* delegateDictionary(Node* view) {
    // The cast gives null both for an empty slot and for an object of another class; only the
    // second case is worth a log line.
    if (auto* dictionary = dynamic_cast<Dictionary*>(view->getUserObject())) return dictionary;
    if (view->getUserObject()) log("TableView: replacing a user object that is not its delegate dictionary");
    auto* dictionary = new (std::nothrow) Dictionary();
    if (!dictionary) return nullptr;
    view->setUserObject(dictionary);
    // The new dictionary starts with one reference, held here. It is given up only after the view
    // has taken the dictionary into its slot, so the pointer returned below stays valid as long as
    // the view keeps it there.
    dictionary->release();
    return dictionary;
}

// ---------------------------------------------------------------------------------------------
// tv.Control

int lua_tavik_extension_Control_registerControlEventHandler(lua_State* L) {
    // Takes the function as argument 2 and a mask of event bits as argument 3. A call on something
    // that is not a live control returns quietly, before the argument count is checked.
    auto* self = selfOf<Control>(L, "tv.Control");
    if (!self) return 0;
    checkCount(L, 2, "%s function of Control has wrong number of arguments: %d, was expecting %d\n",
               "tv.Control:registerControlEventHandler");
    // The function is stored once, and the same id is registered for each bit set in the mask.
    // Mask 5 has bits 0 and 2, so the id goes under kinds 7 and 9.
    const int handler = toluafix_store_function(L, 2);
    const int mask = luaconv::toSmallInt(tolua_tonumber(L, 3, 0));
    // Bits above the ninth are ignored: they would run past the control kinds into those of other
    // groups.
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if (mask & (1 << bit)) {
            ScriptHandlerMgr::getInstance()->registerScriptHandler(
                keyOf(self), handler, static_cast<ScriptHandlerKind>(kControlKindBase + bit));
        }
    }
    return 0;
}

int lua_tavik_extension_Control_unregisterControlEventHandler(lua_State* L) {
    auto* self = selfOf<Control>(L, "tv.Control");
    if (!self) return 0;
    checkCount(L, 1, "%s function of Control  has wrong number of arguments: %d, was expecting %d\n",
               "tv.Control:unregisterControlEventHandler");
    // Mask 6 has bits 1 and 2: the loop removes kind 8 and stops, and kind 9 keeps its handler. A
    // script that wants both gone calls once for each bit.
    const int mask = luaconv::toSmallInt(tolua_tonumber(L, 2, 0));
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if (mask & (1 << bit)) {
            ScriptHandlerMgr::getInstance()->unregisterScriptHandler(
                keyOf(self), static_cast<ScriptHandlerKind>(kControlKindBase + bit));
            break;  // only the lowest bit: the others stay registered
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// tv.ScrollView

int lua_tavik_extension_ScrollView_setDelegate(lua_State* L) {
    // The script passes no delegate; one is created here that forwards scroll and zoom to the
    // functions set with registerScriptHandler. Those are looked up by the view at each event, so
    // the delegate and the handlers may be set in either order.
    auto* self = selfOf<ScrollView>(L, "tv.ScrollView");
    if (!self) return 0;
    checkCount(L, 0, "'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n");
    // A table view keeps its data source and delegate in its user object and is its own scroll
    // delegate; the scroll view's delegate would take both away from it.
    if (dynamic_cast<TableView*>(self)) return 0;
    auto* delegate = new (std::nothrow) LuaScrollViewDelegate();
    if (!delegate) return 0;
    // The user object slot is what keeps the delegate alive, so it is filled before the creation
    // reference is released below. A script that puts its own user object on this view takes that
    // slot away from the delegate.
    self->setUserObject(delegate);
    self->setDelegate(delegate);
    delegate->release();
    return 0;
}

int lua_tavik_extension_ScrollView_registerScriptHandler(lua_State* L) {
    auto* self = selfOf<ScrollView>(L, "tv.ScrollView");
    if (!self) return 0;
    checkCount(L, 2, "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
               "tv.ScrollView:registerScriptHandler");
    // Argument 2 is the function and argument 3 the offset of its kind: 0 is the scroll callback,
    // the first kind of the group.
    registerHandler(L, self, kScrollKindBase);
    return 0;
}

int lua_tavik_extension_ScrollView_unregisterScriptHandler(lua_State* L) {
    auto* self = selfOf<ScrollView>(L, "tv.ScrollView");
    if (!self) return 0;
    checkCount(L, 1, "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n",
               "tv.ScrollView:unregisterScriptHandler");
    unregisterHandler(L, self, kScrollKindBase);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// tv.TableView

int lua_tavik_extension_TableView_create(lua_State* L) {
    // Arguments are the class table, the size as a table and, optionally, a container node. Wrong
    // counts raise an error; a failed allocation or creation returns no value at all.
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2) {
        return luaL_error(L, "'create' function of TableView wrong number of arguments: %d, was expecting %d\n",
                          argc, 1);
    }
    Size size;
    lua_read_size(L, 2, &size, "tv.TableView:create");  // not a table: 0 by 0
    Node* container = nullptr;
    // A third argument that is not a userdata is passed over without an error, and the view is
    // then created with a null container.
    if (argc == 2 && lua_isuserdata(L, 3)) {
        tolua_Error err;
        // Anything but a node gives no container.
        if (tolua_isusertype(L, 3, "tv.Node", 0, &err)) container = static_cast<Node*>(tolua_tousertype(L, 3, nullptr));
    }
    auto* source = new (std::nothrow) LUA_TableViewDataSource();
    if (!source) return 0;
    TableView* view = argc == 2 ? TableView::create(source, size, container) : TableView::create(source, size);
    if (!view) {
        // No view took the data source, so dropping the creation reference here destroys it.
        source->release();
        return 0;
    }
    // The script receives the view only at the end of this function, so this first load runs
    // before it can register any cell handlers on it.
    view->reloadData();
    auto* dictionary = new (std::nothrow) Dictionary();
    if (dictionary) {
        // The same key as in setDataSource, so the data source has one place in the dictionary
        // whether it was set here or later.
        dictionary->setObject(source, "TableViewDataSource");
        view->setUserObject(dictionary);
        dictionary->release();
    }
    // From here on the dictionary in the view's user object slot is what keeps the source alive.
    source->release();
    // The cast to Ref comes before the one to void*, because a base class can lie at another
    // address than the whole object. Lua thus holds the address that keyOf uses for the handlers.
    toluafix_push_object(L, view->_objectId, &view->_luaId, static_cast<void*>(static_cast<Ref*>(view)),
                         "tv.TableView");  // [-1] the view
    return 1;
}

// Gives the view a fresh source that asks the script's handlers for cell size, cell and cell
// count. The handlers are kept under the view, not under the source, so those already registered
// go on working.
int lua_tavik_extension_TableView_setDataSource(lua_State* L) {
    auto* self = selfOf<TableView>(L, "tv.TableView");
    if (!self) return 0;
    checkCount(L, 0, "'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n");
    auto* source = new (std::nothrow) LUA_TableViewDataSource();
    if (!source) return 0;
    // Without a dictionary nothing would own the new source and the release below would destroy
    // it, so the view is not pointed at it and keeps the source it had.
    if (Dictionary* dictionary = delegateDictionary(self)) {
        dictionary->setObject(source, "TableViewDataSource");
        self->setDataSource(source);
    }
    source->release();
    return 0;
}

// Works as setDataSource does, but under a key of its own, so the delegate and the data source
// share one dictionary without displacing each other.
int lua_tavik_extension_TableView_setDelegate(lua_State* L) {
    auto* self = selfOf<TableView>(L, "tv.TableView");
    if (!self) return 0;
    checkCount(L, 0, "'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n");
    auto* delegate = new (std::nothrow) LUA_TableViewDelegate();
    if (!delegate) return 0;
    if (Dictionary* dictionary = delegateDictionary(self)) {
        dictionary->setObject(delegate, "TableViewDelegate");
        self->setDelegate(delegate);
    }
    delegate->release();
    return 0;
}

int lua_tavik_extension_TableView_registerScriptHandler(lua_State* L) {
    auto* self = selfOf<TableView>(L, "tv.TableView");
    if (!self) return 0;
    checkCount(L, 2, "%s has wrong number of arguments: %d, was expecting %d\n", "tv.TableView:registerScriptHandler");
    // Uses the same base as the scroll view, so an offset means the same kind on both. The cell
    // callbacks and the size, cell and count queries are looked up under this view as well.
    registerHandler(L, self, kScrollKindBase);
    return 0;
}

int lua_tavik_extension_TableView_unregisterScriptHandler(lua_State* L) {
    auto* self = selfOf<TableView>(L, "tv.TableView");
    if (!self) return 0;
    checkCount(L, 1, "%s has wrong number of arguments: %d, was expecting %d\n",
               "tv.TableView:unregisterScriptHandler");
    unregisterHandler(L, self, kScrollKindBase);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// tv.AssetsManager and tv.EventListenerAssetsManagerEx

int lua_tavik_extension_AssetsManager_setDelegate(lua_State* L) {
    // Takes a function and the offset of an assets kind. Unlike the other bindings here, it
    // creates the delegate and registers the handler in one call; a script calls it once for each
    // kind it wants to hear about.
    auto* self = selfOf<AssetsManager>(L, "tv.AssetsManager");
    if (!self) return 0;
    checkCount(L, 2, "%s has wrong number of arguments: %d, was expecting %d\n", "tv.AssetsManager:setDelegate");
    // A delegate made by an earlier call is used again, because the handlers are kept under the
    // delegate's address: a new one would start without those already registered. No delegate, or
    // one of another class, gives null and leads to a new one.
    auto* delegate = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(self->getDelegate());
    if (!delegate) {
        delegate = new (std::nothrow) LuaAssetsManagerDelegateProtocol();
        if (!delegate) return 0;
        self->setUserObject(delegate);
        self->setDelegate(delegate);
        delegate->release();
    }
    // The key is the delegate and not the manager, which matches the delegate's own callbacks:
    // they dispatch with themselves as the object.
    registerHandler(L, delegate, kAssetsKindBase);
    return 0;
}

// Releases the listener's Lua function when the last copy of its callback goes.
struct HeldHandler {
    explicit HeldHandler(int handler) : id(handler) {}
    // A copy would release the same handler id a second time, so the callback shares one instance
    // through a shared_ptr.
    HeldHandler(const HeldHandler&) = delete;
    HeldHandler& operator=(const HeldHandler&) = delete;
    const int id;
    ~HeldHandler() {
        // The engine may already be gone when the last listener is destroyed; then there is
        // nothing left to release the function from.
        if (ScriptEngineProtocol* engine = scriptEngine()) engine->releaseHandler(id);
    }
};

int lua_tavik_extension_EventListenerAssetsManagerEx_create(lua_State* L) {
    checkCount(L, 2, "%s has wrong number of arguments: %d, was expecting %d \n", "create");
    // Stays null when argument 2 is not a live assets manager; the listener's create then receives
    // null, and the script gets nil if it returns no listener.
    AssetsManagerEx* manager = nullptr;
    if (lua_isuserdata(L, 2)) {
        tolua_Error err;
        if (tolua_isusertype(L, 2, "tv.AssetsManagerEx", 0, &err)) {
            manager = static_cast<AssetsManagerEx*>(tolua_tousertype(L, 2, nullptr));
        }
    }
    // A std::function must be copyable and HeldHandler is not, hence the shared pointer: copies of
    // the callback share one handler, and the last to go releases it.
    auto held = std::make_shared<HeldHandler>(toluafix_store_function(L, 3));
    auto* listener = EventListenerAssetsManagerEx::create(manager, [held](EventAssetsManagerEx* event) {
        // The id is 0 when argument 3 was not a function. The listener still exists then, but its
        // events call nothing.
        if (!held->id) return;
        callScriptHandler(held->id, 1, [&](LuaStack& stack) { stack.putObject(event, "tv.EventAssetsManagerEx"); });
    });
    if (!listener) {
        lua_pushnil(L);
        return 1;
    }
    // Pushed by its Ref address, as the table view is in its create.
    toluafix_push_object(L, listener->_objectId, &listener->_luaId, static_cast<void*>(static_cast<Ref*>(listener)),
                         "tv.EventListenerAssetsManagerEx");  // [-1] the listener
    return 1;
}

// ---------------------------------------------------------------------------------------------
// tv.ParticleSystem3D

int lua_tavik_extension_ParticleSystem3D_getParticlePool(lua_State* L) {
    auto* self = selfOf<ParticleSystem3D>(L, "tv.ParticleSystem3D");
    if (!self) return 0;
    checkCount(L, 0, "%s has wrong number of arguments: %d, was expecting %d \n", "tv.ParticleSystem3D:getParticlePool");
    // No registration declares the pool's type: the script gets nil.
    tolua_pushusertype(L, &self->getParticlePool(), "tv.ParticlePool");
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Delegates

Size LUA_TableViewDataSource::sizeForCellAtIndex(TableView* table, ssize_t idx) {
    // A missing table, engine or handler gives a zero size, and so does a handler whose results
    // are not numbers.
    if (!table) return Size::ZERO;
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine || !findHandler(table, ScriptHandlerKind::CellSizeQuery)) return Size::ZERO;
    float width = 0, height = 0;
    ssize_t index = idx;
    // For this query the payload's data is the address of a pointer to the index, one level more
    // than the plain values that other kinds pass. The local pointer exists only to have an
    // address.
    ssize_t* indexAt = &index;
    ObjectEventPayload payload{keyOf(table), &indexAt};
    // The handler returns width, then height, and the last result is on top of the stack, so
    // height is read first. For "return 100, 40" the top gives 40 as the height and, after the
    // pop, 100 as the width. The callback must pop both results itself.
    engine->dispatchHandlerKindWithResults(static_cast<int>(ScriptHandlerKind::CellSizeQuery), &payload, 2,
                                           [&](lua_State* L, int) {
                                               height = static_cast<float>(tolua_tonumber(L, -1, 0));  // [-1] height
                                               lua_pop(L, 1);
                                               width = static_cast<float>(tolua_tonumber(L, -1, 0));  // [-1] width
                                               lua_pop(L, 1);
                                           });
    return Size(width, height);
}

// The script's handler supplies the cell. Null comes back when there is no handler or when its
// result is not a live tv.TableViewCell, so a caller must be ready for null.
TableViewCell* LUA_TableViewDataSource::cellForIndex(TableView* table, ssize_t idx) {
    if (!table) return nullptr;
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine || !findHandler(table, ScriptHandlerKind::CellForIndexQuery)) return nullptr;
    TableViewCell* cell = nullptr;
    ssize_t index = idx;
    ssize_t* indexAt = &index;
    ObjectEventPayload payload{keyOf(table), &indexAt};
    engine->dispatchHandlerKindWithResults(static_cast<int>(ScriptHandlerKind::CellForIndexQuery), &payload, 1,
                                           [&](lua_State* L, int) {
                                               // [-1] the cell; anything but a table-view cell is none
                                               tolua_Error err;
                                               // An absolute index keeps pointing at the result
                                               // even if the type check pushes values of its own,
                                               // which an index of -1 would not.
                                               const int at = lua_gettop(L);
                                               if (lua_isuserdata(L, at) && tolua_isusertype(L, at, "tv.TableViewCell", 0, &err)) {
                                                   cell = static_cast<TableViewCell*>(tolua_tousertype(L, at, nullptr));
                                               }
                                               lua_pop(L, 1);
                                           });
    return cell;
}

ssize_t LUA_TableViewDataSource::numberOfCells(TableView* table) {
    if (!table) return 0;
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine || !findHandler(table, ScriptHandlerKind::CellCountQuery)) return 0;
    ssize_t count = 0;
    int zero = 0;
    // A count has no index to pass, so the data is just the address of a zero.
    ObjectEventPayload payload{keyOf(table), &zero};
    engine->dispatchHandlerKindWithResults(static_cast<int>(ScriptHandlerKind::CellCountQuery), &payload, 1,
                                           [&](lua_State* L, int) {
                                               // Anything that is not a number counts as 0 cells.
                                               count = luaconv::toSmallInt(tolua_tonumber(L, -1, 0));  // [-1] the count
                                               lua_pop(L, 1);
                                           });
    return count;
}

// Goes through the handler kinds with the view as the key, so it reaches what
// tv.TableView:registerScriptHandler stored under offset 0.
void LUA_TableViewDelegate::scrollViewDidScroll(ScrollView* view) {
    if (!view) return;
    int zero = 0;
    dispatchKind(view, ScriptHandlerKind::ScrollCallback1, &zero);
}

void LUA_TableViewDelegate::scrollViewDidZoom(ScrollView* view) {
    if (!view) return;
    int zero = 0;
    dispatchKind(view, ScriptHandlerKind::ScrollCallback2, &zero);
}

namespace {

// The handler is looked up by the table, so one function for each kind serves all the table's
// cells, and the cell itself travels as data. The data is the address of a Ref pointer, which has
// to outlive the dispatch; a local is enough for that.
void cellNotice(TableView* table, TableViewCell* cell, ScriptHandlerKind kind) {
    if (!table || !cell) return;
    Ref* cellRef = cell;  // the bridge reads the cell through a Ref pointer
    dispatchKind(table, kind, &cellRef);
}

// The scroll view's way of telling the script: the handler is found here and sent as a named
// event, while the table view's delegate leaves the call to dispatchKind. The handlers are
// registered under the same kinds in both cases.
void namedScrollEvent(ScrollView* view, ScriptHandlerKind kind) {
    if (!view) return;
    ScriptEngineProtocol* engine = scriptEngine();
    const int handler = findHandler(view, kind);
    if (!engine || !handler) return;
    CommonEventPayload payload = CommonEventPayload::make(handler, "", nullptr, "");
    ScriptEventRecord record{ScriptEventKind::NamedEvent, &payload};
    engine->deliverScriptEvent(&record);
}

} // namespace

void LUA_TableViewDelegate::cellCallback1(TableView* table, TableViewCell* cell) {
    cellNotice(table, cell, ScriptHandlerKind::CellCallback1);
}

void LUA_TableViewDelegate::cellCallback2(TableView* table, TableViewCell* cell) {
    cellNotice(table, cell, ScriptHandlerKind::CellCallback2);
}

void LUA_TableViewDelegate::cellCallback3(TableView* table, TableViewCell* cell) {
    cellNotice(table, cell, ScriptHandlerKind::CellCallback3);
}

void LUA_TableViewDelegate::cellCallback4(TableView* table, TableViewCell* cell) {
    cellNotice(table, cell, ScriptHandlerKind::CellCallback4);
}

void LuaScrollViewDelegate::scrollViewDidScroll(ScrollView* view) {
    namedScrollEvent(view, ScriptHandlerKind::ScrollCallback1);
}

void LuaScrollViewDelegate::scrollViewDidZoom(ScrollView* view) {
    namedScrollEvent(view, ScriptHandlerKind::ScrollCallback2);
}

// The delegate is its own key, as in AssetsManager_setDelegate, which registered the handlers
// under it. The error code reaches the bridge by address.
void LuaAssetsManagerDelegateProtocol::onUpdateError(int errorCode) {
    int code = errorCode;
    dispatchKind(this, ScriptHandlerKind::AssetsFailed, &code);
}

void LuaAssetsManagerDelegateProtocol::onUpdateProgress(int percent) {
    int value = percent;
    dispatchKind(this, ScriptHandlerKind::AssetsProgressed, &value);
}

void LuaAssetsManagerDelegateProtocol::onUpdateSuccess() {
    // Success has no value to report; the zero only gives the payload something to point to.
    int zero = 0;
    dispatchKind(this, ScriptHandlerKind::AssetsUpdated, &zero);
}

// ---------------------------------------------------------------------------------------------
// Registration

int lua_tavik_extension_Control_extend(lua_State* L) {
    extendClass(L, "tv.Control",
                {{"registerControlEventHandler", LUA_CHECKED(lua_tavik_extension_Control_registerControlEventHandler)},
                 {"unregisterControlEventHandler", LUA_CHECKED(lua_tavik_extension_Control_unregisterControlEventHandler)},
                 {nullptr, nullptr}});
    return 0;
}

int lua_tavik_extension_ScrollView_extend(lua_State* L) {
    extendClass(L, "tv.ScrollView",
                {{"setDelegate", LUA_CHECKED(lua_tavik_extension_ScrollView_setDelegate)},
                 {"registerScriptHandler", LUA_CHECKED(lua_tavik_extension_ScrollView_registerScriptHandler)},
                 {"unregisterScriptHandler", LUA_CHECKED(lua_tavik_extension_ScrollView_unregisterScriptHandler)},
                 {nullptr, nullptr}});
    return 0;
}

// The table view has its own setDelegate, so a script's call creates the table's delegate and does
// not end in the scroll view's version, which does nothing for a table view.
int lua_tavik_extension_TableView_extend(lua_State* L) {
    extendClass(L, "tv.TableView",
                {{"setDelegate", LUA_CHECKED(lua_tavik_extension_TableView_setDelegate)},
                 {"setDataSource", LUA_CHECKED(lua_tavik_extension_TableView_setDataSource)},
                 {"create", LUA_CHECKED(lua_tavik_extension_TableView_create)},
                 {"registerScriptHandler", LUA_CHECKED(lua_tavik_extension_TableView_registerScriptHandler)},
                 {"unregisterScriptHandler", LUA_CHECKED(lua_tavik_extension_TableView_unregisterScriptHandler)},
                 {nullptr, nullptr}});
    return 0;
}

// Adds the hand-written functions class by class. The ones named create belong to the class table
// and are called on it, while the others expect an object as their first argument.
int lua_tavik_extension_manual_register(lua_State* L) {
    lua_tavik_extension_Control_extend(L);
    extendClass(L, "tv.AssetsManager", {{"setDelegate", LUA_CHECKED(lua_tavik_extension_AssetsManager_setDelegate)}, {nullptr, nullptr}});
    lua_tavik_extension_ScrollView_extend(L);
    lua_tavik_extension_TableView_extend(L);
    // tv.Manifest gets nothing of its own.
    extendClass(L, "tv.EventListenerAssetsManagerEx",
                {{"create", LUA_CHECKED(lua_tavik_extension_EventListenerAssetsManagerEx_create)}, {nullptr, nullptr}});
    extendClass(L, "tv.ParticleSystem3D",
                {{"getParticlePool", LUA_CHECKED(lua_tavik_extension_ParticleSystem3D_getParticlePool)}, {nullptr, nullptr}});
    return 0;
}

int lua_tavik_extension_setup(lua_State* L) {
    // The generated registration stands first because the second function only extends classes:
    // they have to be registered before extendClass can add to them.
    return setUpModule(L, {lua_tavik_extension_register, lua_tavik_extension_manual_register});
}
