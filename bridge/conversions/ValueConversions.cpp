// Conversions of the engine's tagged Value and its containers ValueVector, ValueMap and IntKeyMap.
#include "bridge/conversions/ValueConversions.h"

#include "bridge/conversions/ConversionSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using namespace luaconv;
using tavik2d::IntKeyMap;
using tavik2d::Value;
using tavik2d::ValueMap;
using tavik2d::ValueVector;

namespace {

// The tables being read, outermost first: a table met again on this path is a cycle. cut is set
// once a table was left out for recurring or lying too deep.
struct ReadPath : std::vector<const void*> {
    bool cut = false;
};

bool readElement(lua_State* L, int index, Value* out, ReadPath& path);

// Walks the pairs of the table at index; store(key text, value) receives each convertible pair.
template <class Store>
void readPairs(lua_State* L, int index, ReadPath& path, Store store) {
    lua_pushnil(L);  // [-1] first key
    while (lua_next(L, index) != 0) {
        // [-2] key, [-1] value
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            Value value;
            if (readElement(L, lua_gettop(L), &value, path)) store(toText(L, -2), std::move(value));
        }
        lua_pop(L, 1);  // [-1] key, for the next step
    }
}

bool readMap(lua_State* L, int index, ValueMap* out, ReadPath& path) {
    if (isAbsent(L, index) || !lua_istable(L, index)) return false;
    readPairs(L, index, path, [&](std::string key, Value value) {
        (*out)[std::move(key)] = std::move(value);
    });
    return true;
}

// atoi's reading of a key text, without atoi's undefined overflow.
int leadingInt(const std::string& text) {
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

bool readIntKeyMap(lua_State* L, int index, IntKeyMap* out, ReadPath& path) {
    if (isAbsent(L, index) || !lua_istable(L, index)) return false;
    readPairs(L, index, path, [&](const std::string& key, Value value) {
        (*out)[leadingInt(key)] = std::move(value);
    });
    return true;
}

bool readVector(lua_State* L, int index, ValueVector* out, ReadPath& path) {
    if (isAbsent(L, index) || !lua_istable(L, index)) return false;
    forEachElement(L, index, [&](int element) {
        Value value;
        if (!lua_isnil(L, element) && readElement(L, element, &value, path))
            out->push_back(std::move(value));
        return true;
    });
    return true;
}

bool readTable(lua_State* L, int index, Value* out, ReadPath& path) {
    const void* table = lua_topointer(L, index);
    if (std::find(path.begin(), path.end(), table) != path.end() ||
        path.size() >= static_cast<size_t>(kMaxNesting) || !lua_checkstack(L, 4)) {
        path.cut = true;
        return false;
    }
    path.push_back(table);
    lua_pushinteger(L, 1);
    lua_gettable(L, index);  // [-1] t[1]
    const bool isMap = lua_isnil(L, -1);
    lua_pop(L, 1);
    bool read;
    if (isMap) {
        ValueMap map;
        read = readMap(L, index, &map, path);
        if (read) *out = Value(std::move(map));
    } else {
        ValueVector vector;
        read = readVector(L, index, &vector, path);
        if (read) *out = Value(std::move(vector));
    }
    path.pop_back();
    return read;
}

bool readElement(lua_State* L, int index, Value* out, ReadPath& path) {
    switch (lua_type(L, index)) {
    case LUA_TTABLE:
        return readTable(L, index, out, path);
    case LUA_TSTRING:
        *out = Value(toText(L, index));
        return true;
    case LUA_TBOOLEAN:
        *out = Value(lua_toboolean(L, index) != 0);
        return true;
    case LUA_TNUMBER:
        *out = Value(static_cast<double>(lua_tonumber(L, index)));
        return true;
    default:
        return false;
    }
}

bool hasLuaForm(const Value& value) {
    const Value::Type type = value.getType();
    return type != Value::Type::NONE && type != Value::Type::BYTE;
}

void pushValue(lua_State* L, const Value& value, int depth);

// Opens a new table for a container at the given nesting depth; a container nested too deep, or
// deeper than the Lua stack can grow, is pushed as nil instead (its parent reserved that slot).
bool openTable(lua_State* L, int depth) {
    if (depth > kMaxNesting || !lua_checkstack(L, 3)) {
        lua_pushnil(L);
        return false;
    }
    lua_createtable(L, 0, 0);  // [-1] table
    return true;
}

template <class MapType, class KeyText>
void pushMap(lua_State* L, const MapType& values, int depth, KeyText keyText) {
    if (!openTable(L, depth)) return;
    for (const auto& entry : values) {
        if (!hasLuaForm(entry.second)) continue;
        const std::string key = keyText(entry.first);
        lua_pushstring(L, key.c_str());             // [-1] key
        pushValue(L, entry.second, depth + 1);      // [-1] value
        lua_rawset(L, -3);
    }
}

std::string sameKey(const std::string& key) { return key; }
std::string decimalKey(int key) { return std::to_string(key); }

void pushVector(lua_State* L, const ValueVector& values, int depth) {
    if (!openTable(L, depth)) return;
    int position = 1;
    for (const Value& value : values) {
        if (!hasLuaForm(value)) continue;
        pushValue(L, value, depth + 1);  // [-1] value
        lua_rawseti(L, -2, position++);
    }
}

void pushValue(lua_State* L, const Value& value, int depth) {
    switch (value.getType()) {
    case Value::Type::INTEGER:
        lua_pushinteger(L, value.asInt());
        break;
    case Value::Type::UNSIGNED:
        lua_pushnumber(L, value.asUnsignedInt());
        break;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        lua_pushnumber(L, value.asDouble());
        break;
    case Value::Type::BOOLEAN:
        lua_pushboolean(L, value.asBool() ? 1 : 0);
        break;
    case Value::Type::STRING:
        lua_pushstring(L, value.asString().c_str());
        break;
    case Value::Type::VECTOR:
        pushVector(L, value.asValueVector(), depth);
        break;
    case Value::Type::MAP:
        pushMap(L, value.asValueMap(), depth, sameKey);
        break;
    case Value::Type::INT_KEY_MAP:
        pushMap(L, value.asIntKeyMap(), depth, decimalKey);
        break;
    default:
        lua_pushnil(L);  // NONE and BYTE have no Lua form, but the caller counts on one value
        break;
    }
}

} // namespace

bool lua_read_value(lua_State* L, int index, Value* out, const char*) {
    if (!L || !out) return false;
    index = absIndex(L, index);
    if (isAbsent(L, index)) return true;
    ReadPath path;
    Value value;
    if (readElement(L, index, &value, path)) *out = std::move(value);
    return true;
}

namespace {

// A table at the top of a read: the path starts with it, so that a table holding itself is met.
// whole, when asked for, says whether nothing was cut at the depth bound or at a cycle.
template <class Container>
bool readTable(lua_State* L, int index, Container* out, bool (*reader)(lua_State*, int, Container*, ReadPath&),
               bool* whole = nullptr) {
    index = absIndex(L, index);
    ReadPath path;
    path.push_back(lua_topointer(L, index));
    const bool read = reader(L, index, out, path);
    if (whole) *whole = !path.cut;
    return read;
}

} // namespace

bool lua_read_value_map(lua_State* L, int index, ValueMap* out, const char*) {
    if (!L || !out) return false;
    return readTable(L, index, out, readMap);
}

bool lua_read_whole_value_map(lua_State* L, int index, ValueMap* out, bool* whole) {
    if (!L || !out || !whole) return false;
    return readTable(L, index, out, readMap, whole);
}

bool lua_read_int_key_map(lua_State* L, int index, IntKeyMap* out, const char*) {
    if (!L || !out) return false;
    return readTable(L, index, out, readIntKeyMap);
}

bool lua_read_value_vector(lua_State* L, int index, ValueVector* out, const char*) {
    if (!L || !out) return false;
    return readTable(L, index, out, readVector);
}

bool lua_read_whole_value_vector(lua_State* L, int index, ValueVector* out, bool* whole) {
    if (!L || !out || !whole) return false;
    return readTable(L, index, out, readVector, whole);
}

bool lua_read_value_vector_args(lua_State* L, int count, ValueVector* out) {
    if (!L || !out || count == 0) return false;
    count = std::min(count, lua_gettop(L) - 1);  // slots above the top hold nothing
    for (int slot = 2; slot <= count + 1; ++slot) {
        ReadPath path;
        Value value;
        if (readElement(L, slot, &value, path)) out->push_back(std::move(value));
    }
    return true;
}

void lua_push_value(lua_State* L, const Value& value) {
    if (L) pushValue(L, value, 1);
}

void lua_push_value_map(lua_State* L, const ValueMap& values) {
    if (L) pushMap(L, values, 1, sameKey);
}

void lua_push_int_key_map(lua_State* L, const IntKeyMap& values) {
    if (L) pushMap(L, values, 1, decimalKey);
}

void lua_push_value_vector(lua_State* L, const ValueVector& values) {
    if (L) pushVector(L, values, 1);
}
