// Conversions between Lua tables and the engine's older reference-counted containers Array and
// Dictionary with their boxed values.
#include "bridge/conversions/EngineContainerConversions.h"

#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/RecordSupport.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/RefBoxes.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace luaconv;
using namespace tavik2d;

namespace {

// Converts Lua tables to the engine's Array and Dictionary and back, nested levels included. The
// table readers and the pushers each start a Path holding the outermost container, then recurse:
// readElement picks readArray or readDictionary for a nested table, and pushElement does the same
// with pushArray and pushDictionary. Every nested level must first enter the shared path through a
// PathStep, which ends cycles and excessive depth. A value that cannot be converted is reported to
// the calling level, which leaves it out. The argument reader works on flat call slots and needs
// no path.
const char kRefType[] = "tv.Ref";

// The tables (when reading) or containers (when pushing) being converted, outermost first.
using Path = std::vector<const void*>;

// Puts a container on the path for the scope of one nested conversion. It is refused when it is
// already on the path (it contains itself), when the nesting is deeper than any real data, or
// when the Lua stack cannot grow for another level.
class PathStep {
public:
    // Only containers still being converted are on the path, so a table that appears twice side by
    // side is converted both times; it is refused only beneath itself. The outermost container
    // counts toward kMaxNesting.
    PathStep(lua_State* L, Path& path, const void* container) : _path(path) {
        _entered = path.size() < static_cast<size_t>(kMaxNesting) && lua_checkstack(L, 4) &&
                   std::find(path.begin(), path.end(), container) == path.end();
        if (_entered) path.push_back(container);
    }
    ~PathStep() {
        // A refused step added nothing, so popping here regardless would remove the entry of an
        // enclosing container.
        if (_entered) _path.pop_back();
    }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;
    explicit operator bool() const { return _entered; }

private:
    Path& _path;
    bool _entered = false;
};

// ---------------------------------------------------------------------------------------------
// Reading

bool readArray(lua_State* L, int table, Array** out, Path& path);
void readDictionary(lua_State* L, int table, Dictionary** out, Path& path);

// Returns null for a value to be skipped. The index must be absolute, because the table case
// pushes a key before it uses the index again.
Ref* readElement(lua_State* L, int index, Path& path) {
    switch (lua_type(L, index)) {
    case LUA_TUSERDATA:
        // Only an object box says what it holds; any other userdata is not an engine object.
        return liveObjectOfClass<Ref>(L, index, kRefType);
    case LUA_TTABLE: {
        PathStep step(L, path, lua_topointer(L, index));
        if (!step) return nullptr;
        lua_pushinteger(L, 1);
        lua_gettable(L, index);  // [-1] t[1]
        // Element 1 alone decides the kind: {10, 20} becomes an Array, while {nil, 5} becomes a
        // Dictionary with 5 under the key "2". The lookup honours __index.
        const bool isDictionary = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isDictionary) {
            Dictionary* dictionary = nullptr;
            readDictionary(L, index, &dictionary, path);
            return dictionary;
        }
        Array* array = nullptr;
        // The result can be ignored: array stays null if nothing was created, as when element 1
        // comes from __index but the raw length is 0, and the caller then skips the table.
        readArray(L, index, &array, path);
        return array;
    }
    case LUA_TSTRING:
        return String::create(toText(L, index));
    case LUA_TBOOLEAN:
        return Bool::create(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
        return Double::create(lua_tonumber(L, index));
    default:
        return nullptr;
    }
}

bool readArray(lua_State* L, int table, Array** out, Path& path) {
    const size_t n = lua_objlen(L, table);
    if (n == 0) return true;
    Array* array = Array::createWithCapacity(static_cast<ssize_t>(n));
    if (!array) return false;
    forEachElement(L, table, [&](int element) {
        // A skipped element leaves no gap, so later ones move down: {5, print, 7} gives two
        // entries, with 7 second.
        if (Ref* object = readElement(L, element, path)) array->addObject(object);
        return true;
    });
    *out = array;
    return true;
}

void readDictionary(lua_State* L, int table, Dictionary** out, Path& path) {
    Dictionary* dictionary = nullptr;
    lua_pushnil(L);  // [-1] first key
    while (lua_next(L, table) != 0) {
        // [-2] key, [-1] value
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            // Created on the first usable key, before its value is read, so {x = print} gives an
            // empty Dictionary rather than null.
            if (!dictionary) dictionary = Dictionary::create();
            // The number 2 and the string "2" give the same text, so both pairs reach setObject
            // under one key, in whatever order lua_next visits them.
            const std::string key = toText(L, -2);  // a number key stays a number for lua_next
            if (Ref* object = readElement(L, lua_gettop(L), path)) dictionary->setObject(object, key);
        }
        lua_pop(L, 1);  // [-1] key, for the next step
    }
    *out = dictionary;
}

// ---------------------------------------------------------------------------------------------
// Pushing

void pushArray(lua_State* L, Array* array, Path& path);
void pushDictionary(lua_State* L, Dictionary* dictionary, Path& path);

// Pushes one container value and returns whether it pushed anything.
bool pushElement(lua_State* L, Ref* object, Path& path) {
    // The Lua type is looked up before the casts below, so a container or box whose class has one
    // is pushed as an object, not unpacked.
    if (const char* luaType = registeredTypeOf(object)) {
        if (pushRefObject(L, object, luaType)) return true;
        lua_pop(L, 1);  // the nil of a type this state never registered
        return false;
    }
    if (auto* text = dynamic_cast<String*>(object)) {
        lua_pushstring(L, text->getCString());
        return true;
    }
    if (auto* dictionary = dynamic_cast<Dictionary*>(object)) {
        PathStep step(L, path, dictionary);
        if (step) pushDictionary(L, dictionary, path);
        return static_cast<bool>(step);
    }
    if (auto* array = dynamic_cast<Array*>(object)) {
        PathStep step(L, path, array);
        if (step) pushArray(L, array, path);
        return static_cast<bool>(step);
    }
    if (auto* number = dynamic_cast<Double*>(object)) {
        lua_pushnumber(L, number->getValue());
    } else if (auto* single = dynamic_cast<Float*>(object)) {
        lua_pushnumber(L, single->getValue());
    } else if (auto* integer = dynamic_cast<Integer*>(object)) {
        lua_pushinteger(L, integer->getValue());
    } else if (auto* boolean = dynamic_cast<Bool*>(object)) {
        lua_pushboolean(L, boolean->getValue() ? 1 : 0);
    } else {
        return false;
    }
    return true;
}

void pushArray(lua_State* L, Array* array, Path& path) {
    // The table is made before the null test, so the caller finds one table on the stack in either
    // case.
    lua_createtable(L, 0, 0);  // [-1] array
    if (!array) return;
    int position = 1;
    for (Ref* object : *array) {
        if (!object) break;
        // position advances only after a successful push, which keeps the table free of holes:
        // when the second of three objects is skipped, the third lands at t[2].
        if (pushElement(L, object, path)) lua_rawseti(L, -2, position++);  // [-1] value
    }
}

void pushDictionary(lua_State* L, Dictionary* dictionary, Path& path) {
    lua_createtable(L, 0, 0);  // [-1] table
    if (!dictionary) return;
    for (const DictElement& element : dictionary->elements()) {
        if (!element.object) continue;
        // lua_rawset needs the key below the value, so the key goes first and has to be popped
        // again when no value follows.
        lua_pushstring(L, element.strKey.c_str());  // [-1] key
        if (pushElement(L, element.object, path)) {
            lua_rawset(L, -3);  // [-1] value, [-2] key
        } else {
            lua_pop(L, 1);
        }
    }
}

} // namespace

bool lua_read_engine_array(lua_State* L, int index, Array** out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    // Starting with the table itself makes a direct self-reference count as a cycle: after t[1] =
    // t, reading t gives an empty Array.
    Path path{lua_topointer(L, table)};
    return readArray(L, table, out, path);
}

bool lua_read_engine_dictionary(lua_State* L, int index, Dictionary** out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    Path path{lua_topointer(L, table)};
    readDictionary(L, table, out, path);
    return true;
}

bool lua_read_engine_array_args(lua_State* L, int count, Array** out) {
    if (!L || !out || count == 0) return false;
    Array* array = Array::create();
    *out = array;
    // With a count of 5 and a top of 3 this gives 2, so slots 2 and 3 are read. A negative count
    // stays negative and the loop does not run.
    count = std::min(count, lua_gettop(L) - 1);  // slots above the top hold nothing
    for (int slot = 2; slot <= count + 1; ++slot) {
        switch (lua_type(L, slot)) {
        case LUA_TNUMBER:
            array->addObject(Integer::create(toInt32(lua_tonumber(L, slot))));
            break;
        case LUA_TSTRING:
            array->addObject(String::create(toText(L, slot)));
            break;
        case LUA_TUSERDATA:
        case LUA_TLIGHTUSERDATA: {
            tolua_Error err;
            // *out was set before the loop, so the caller still receives the entries gathered
            // ahead of this slot.
            if (!tolua_isusertype(L, slot, kRefType, 0, &err)) return false;
            if (auto* object = static_cast<Ref*>(tolua_tousertype(L, slot, nullptr)))
                array->addObject(object);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

void lua_push_engine_array(lua_State* L, Array* array) {
    if (!L) return;
    // The path begins with the container being pushed, so an entry that refers back to it is left
    // out rather than followed.
    Path path{array};
    pushArray(L, array, path);
}

void lua_push_engine_dictionary(lua_State* L, Dictionary* dictionary) {
    if (!L) return;
    Path path{dictionary};
    pushDictionary(L, dictionary, path);
}
