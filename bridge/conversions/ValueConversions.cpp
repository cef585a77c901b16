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

// The tables being read, outermost first: a table met again on this path is a cycle.
using ReadPath = std::vector<const void*>;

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
    if (std::find(path.begin(), path.end(), table) != path.end()) return false;
    if (!lua_checkstack(L, 4)) return false;  // nested too deep for the Lua stack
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

// A container pushed below another one needs room for its own key, value and table; when the
// stack cannot grow that far, it is represented by nil (its parent reserved that one slot).
bool roomForContainer(lua_State* L) {
    if (lua_checkstack(L, 3)) return true;
    lua_pushnil(L);
    return false;
}

template <class MapType, class KeyText>
void pushMap(lua_State* L, const MapType& values, KeyText keyText) {
    if (!L || !roomForContainer(L)) return;
    lua_createtable(L, 0, 0);  // [-1] table
    for (const auto& entry : values) {
        if (!hasLuaForm(entry.second)) continue;
        const std::string key = keyText(entry.first);
        lua_pushstring(L, key.c_str());        // [-1] key
        lua_push_value(L, entry.second);       // [-1] value
        lua_rawset(L, -3);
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

bool lua_read_value_map(lua_State* L, int index, ValueMap* out, const char*) {
    if (!L || !out) return false;
    ReadPath path{lua_topointer(L, absIndex(L, index))};
    return readMap(L, absIndex(L, index), out, path);
}

bool lua_read_int_key_map(lua_State* L, int index, IntKeyMap* out, const char*) {
    if (!L || !out) return false;
    ReadPath path{lua_topointer(L, absIndex(L, index))};
    return readIntKeyMap(L, absIndex(L, index), out, path);
}

bool lua_read_value_vector(lua_State* L, int index, ValueVector* out, const char*) {
    if (!L || !out) return false;
    ReadPath path{lua_topointer(L, absIndex(L, index))};
    return readVector(L, absIndex(L, index), out, path);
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
    if (!L) return;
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
        lua_push_value_vector(L, value.asValueVector());
        break;
    case Value::Type::MAP:
        lua_push_value_map(L, value.asValueMap());
        break;
    case Value::Type::INT_KEY_MAP:
        lua_push_int_key_map(L, value.asIntKeyMap());
        break;
    default:
        lua_pushnil(L);  // NONE and BYTE have no Lua form, but the caller counts on one value
        break;
    }
}

void lua_push_value_map(lua_State* L, const ValueMap& values) {
    pushMap(L, values, [](const std::string& key) { return key; });
}

void lua_push_int_key_map(lua_State* L, const IntKeyMap& values) {
    pushMap(L, values, [](int key) { return std::to_string(key); });
}

void lua_push_value_vector(lua_State* L, const ValueVector& values) {
    if (!L || !roomForContainer(L)) return;
    lua_createtable(L, 0, 0);  // [-1] array
    int position = 1;
    for (const Value& value : values) {
        if (!hasLuaForm(value)) continue;
        lua_push_value(L, value);  // [-1] value
        lua_rawseti(L, -2, position++);
    }
}
