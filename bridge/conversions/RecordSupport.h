// Field helpers of the record conversions (geometry, colours, text, GL, physics and other records).
#pragma once

#include "bridge/conversions/ConversionSupport.h"

#include <lua.hpp>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

// Built on the stack contract of ConversionSupport.h: every helper takes the absolute position of
// a table, fetches one field at a time with lua_gettable and pops it before it returns.
namespace luaconv {

// The absolute position of the table argument at index; 0 for a null state, an absent argument or
// a value that is not a table.
inline int tableArgument(lua_State* L, int index) {
    if (!L) return 0;
    index = absIndex(L, index);
    if (isAbsent(L, index) || !lua_istable(L, index)) return 0;
    return index;
}

// Fetches t[key]; when it is not nil, calls use(absolute position of the value). The value is
// popped afterwards. Returns whether the field was present.
template <class Use>
bool withField(lua_State* L, int table, const char* key, Use use) {
    if (!pushField(L, table, key)) return false;  // [-1] t[key]
    use(lua_gettop(L));
    lua_pop(L, 1);
    return true;
}

// Reads t[key] with a record reader (read(L, position, out, name)); false when the field is
// absent or the reader refuses it.
template <class T, class Read>
bool readFieldWith(lua_State* L, int table, const char* key, T* out, Read read) {
    bool accepted = false;
    withField(L, table, key, [&](int field) { accepted = read(L, field, out, nullptr); });
    return accepted;
}

// Fills values[i] with lua_tonumber of t[keys[i]] (0 for a value that is not numeric), in the order
// of keys; an absent field keeps the value it came with, which is its default.
template <std::size_t N>
void readNumberFields(lua_State* L, int table, const char* const (&keys)[N], double (&values)[N]) {
    for (std::size_t i = 0; i < N; ++i) numberField(L, table, keys[i], &values[i]);
}

// The value of a field that is a number or a numeric string; def for anything else, absence
// included.
inline double numericFieldOr(lua_State* L, int table, const char* key, double def) {
    double value = def;
    withField(L, table, key, [&](int field) {
        if (isNumeric(L, field)) value = lua_tonumber(L, field);
    });
    return value;
}

// A present field as lua_tonumber gives it narrowed to float; def when absent.
inline float floatFieldOr(lua_State* L, int table, const char* key, float def) {
    double n = def;
    numberField(L, table, key, &n);
    return static_cast<float>(n);
}

// A present field as lua_tonumber gives it truncated by toInt32; def when absent.
inline int intFieldOr(lua_State* L, int table, const char* key, int def) {
    double n = def;
    numberField(L, table, key, &n);
    return toInt32(n);
}

// A field that is a number or a numeric string, truncated by toInt32; def for anything else.
inline int integerFieldOr(lua_State* L, int table, const char* key, int def) {
    return toInt32(numericFieldOr(L, table, key, def));
}

// A field that is a number or a numeric string, truncated by toUint32; 0 for anything else.
inline unsigned int unsignedFieldOrZero(lua_State* L, int table, const char* key) {
    return toUint32(numericFieldOr(L, table, key, 0));
}

// The text of a field that is a string or a number; def for anything else, absence included.
inline std::string textFieldOr(lua_State* L, int table, const char* key, const std::string& def) {
    std::string text = def;
    withField(L, table, key, [&](int field) {
        if (lua_isstring(L, field)) text = toText(L, field);
    });
    return text;
}

using NumberField = std::pair<const char*, lua_Number>;

// Pushes a new table holding the given numbers under their names (raw sets, in the given order).
inline void pushNumberTable(lua_State* L, std::initializer_list<NumberField> fields) {
    lua_createtable(L, 0, 0);  // [-1] record
    for (const NumberField& field : fields) setNumberField(L, field.first, field.second);
}

// Pushes push(L, args...) (a lua_push_* conversion) and stores the result under key in the table
// below it.
template <class Push, class... Args>
void setPushedField(lua_State* L, const char* key, Push push, const Args&... args) {
    push(L, args...);  // [-1] value, [-2] record
    setFieldFromTop(L, key);
}

} // namespace luaconv
