// Conversions of numbers, booleans, strings, their arrays and the string-to-string map.
#include "bridge/conversions/ScalarConversions.h"

#include "bridge/conversions/ConversionSupport.h"

using namespace luaconv;

namespace {

// The common first step of the number readers.
bool readNumber(lua_State* L, int index, double* n) { return lua_read_number(L, index, n, nullptr); }

// A number narrowed by one of the integer rules.
template <class T, class Narrow>
bool readInteger(lua_State* L, int index, T* out, Narrow narrow) {
    double n;
    // The number lands in a local first, so a refused argument leaves the caller's output
    // untouched. readNumber also refuses a null state, which is why only the output is tested
    // here.
    if (!out || !readNumber(L, index, &n)) return false;
    *out = static_cast<T>(narrow(n));
    return true;
}

bool isTableArgument(lua_State* L, int index) {
    return !isAbsent(L, index) && lua_istable(L, index);
}

// Walks the table's elements and hands accept the stack index of each one. The lambda returns true
// even for an element that accept ignores, so one of the wrong kind does not end the reading. An
// empty table succeeds and appends nothing.
template <class T, class Accept>
bool readArray(lua_State* L, int index, std::vector<T>* out, Accept accept) {
    if (!L || !out) return false;
    // Made absolute before anything is pushed: with three values on the stack, -1 means slot 3
    // now, but would name the element once one is pushed above the table.
    index = absIndex(L, index);
    if (!isTableArgument(L, index)) return false;
    forEachElement(L, index, [&](int element) {
        accept(element);
        return true;
    });
    return true;
}

// pushElement must push exactly one value, because lua_rawseti stores the top of the stack in the
// table just below it and pops it. Positions start at 1 as Lua arrays do, and an empty container
// gives an empty table.
template <class Container, class PushElement>
void pushArray(lua_State* L, const Container& values, PushElement pushElement) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] array
    int position = 1;
    for (const auto& value : values) {
        pushElement(value);
        lua_rawseti(L, -2, position++);
    }
}

} // namespace

bool lua_read_boolean(lua_State* L, int index, bool* out, const char*) {
    if (!L || !out || isAbsent(L, index)) return false;
    const int type = lua_type(L, index);
    // The type is checked first because lua_toboolean accepts everything: the number 0 and the
    // string "false" would both read as true.
    if (type != LUA_TNIL && type != LUA_TBOOLEAN) return false;
    *out = lua_toboolean(L, index) != 0;
    return true;
}


bool lua_read_int32(lua_State* L, int index, int* out, const char*) {
    return readInteger(L, index, out, toInt32);
}

// The 32-bit rule applies before widening, so 3000000000 gives -2147483648 although a 64-bit long
// could hold it.
bool lua_read_long(lua_State* L, int index, long* out, const char*) {
    return readInteger(L, index, out, toInt32);
}

bool lua_read_long_long(lua_State* L, int index, long long* out, const char*) {
    return readInteger(L, index, out, toInt64);
}

bool lua_read_ssize(lua_State* L, int index, ssize_t* out, const char* functionName) {
    long value;
    if (!out || !lua_read_long(L, index, &value, functionName)) return false;
    *out = value;
    return true;
}

bool lua_read_uint32(lua_State* L, int index, unsigned int* out, const char*) {
    return readInteger(L, index, out, toUint32);
}

bool lua_read_ulong(lua_State* L, int index, unsigned long* out, const char*) {
    return readInteger(L, index, out, toUint32);
}

// For example, 65537 gives 1 and -1 gives 65535.
bool lua_read_ushort(lua_State* L, int index, unsigned short* out, const char*) {
    return readInteger(L, index, out, toUint16);
}

// Narrowed to a byte despite the 16-bit output: 300 gives 44.
bool lua_read_uint16(lua_State* L, int index, uint16_t* out, const char*) {
    return readInteger(L, index, out, toByte);
}

bool lua_read_std_string(lua_State* L, int index, std::string* out, const char*) {
    if (!L || !out || isAbsent(L, index)) return false;
    const int type = lua_type(L, index);
    if (type != LUA_TNIL && type != LUA_TSTRING && type != LUA_TNUMBER) return false;
    *out = toText(L, index);
    return true;
}

bool lua_read_std_vector_string(lua_State* L, int index, std::vector<std::string>* out,
                                const char*) {
    return readArray(L, index, out, [&](int element) {
        const int type = lua_type(L, element);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) out->push_back(toText(L, element));
    });
}

bool lua_read_std_vector_float(lua_State* L, int index, std::vector<float>* out, const char*) {
    return readArray(L, index, out, [&](int element) {
        // lua_tonumber gives 0 for a value that is not numeric, so without the test such elements
        // would be appended as zeros. Skipping closes the gap: {1, "x", 3} appends 1 and 3, and
        // later positions no longer match the Lua indices.
        if (isNumeric(L, element)) out->push_back(static_cast<float>(lua_tonumber(L, element)));
    });
}

bool lua_read_std_vector_int(lua_State* L, int index, std::vector<int>* out, const char*) {
    return readArray(L, index, out, [&](int element) {
        if (isNumeric(L, element)) out->push_back(toInt32(lua_tonumber(L, element)));
    });
}

bool lua_read_std_vector_ushort(lua_State* L, int index, std::vector<unsigned short>* out,
                                const char*) {
    return readArray(L, index, out, [&](int element) {
        if (isNumeric(L, element)) out->push_back(toUint16From32(lua_tonumber(L, element)));
    });
}

bool lua_read_std_map_string_string(lua_State* L, int index,
                                    std::map<std::string, std::string>* out, const char*) {
    if (!L || !out) return false;
    index = absIndex(L, index);
    if (!isTableArgument(L, index)) return false;
    lua_pushnil(L);  // [-1] first key
    // Keys are stored as text, so the number 1 and the string "1" share one entry and the pair
    // visited last wins; Lua does not specify that order. An entry already in the output under the
    // same key is overwritten.
    while (lua_next(L, index) != 0) {
        // [-2] key, [-1] value
        if (lua_isstring(L, -2) && lua_isstring(L, -1)) (*out)[toText(L, -2)] = toText(L, -1);
        // Only the value is popped, since lua_next needs the key to find the following pair. At
        // the end it pops the key and pushes nothing, which restores the stack height.
        lua_pop(L, 1);  // [-1] key, for the next step
    }
    return true;
}

void lua_push_std_vector_string(lua_State* L, const std::vector<std::string>& values) {
    // lua_pushstring stops at the first zero byte, so text after an embedded zero does not reach
    // Lua.
    pushArray(L, values, [&](const std::string& s) { lua_pushstring(L, s.c_str()); });
}

void lua_push_std_vector_float(lua_State* L, const std::vector<float>& values) {
    // The float is widened to Lua's double, so 0.1f arrives as about 0.1000000015 and does not
    // equal the script's 0.1.
    pushArray(L, values, [&](float v) { lua_pushnumber(L, v); });
}

void lua_push_std_vector_int(lua_State* L, const std::vector<int>& values) {
    pushArray(L, values, [&](int v) { lua_pushnumber(L, v); });
}

void lua_push_std_vector_ushort(lua_State* L, const std::vector<unsigned short>& values) {
    pushArray(L, values, [&](unsigned short v) { lua_pushnumber(L, v); });
}

void lua_push_std_map_string_string(lua_State* L, const std::map<std::string, std::string>& values) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] table
    for (const auto& entry : values) setStringField(L, entry.first.c_str(), entry.second);
}
