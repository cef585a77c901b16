// Helpers shared by every lua_read_*/lua_push_* conversion: stack positions, integer rules, fields.
#include "bridge/conversions/ConversionSupport.h"

#include <cmath>

namespace luaconv {

int absIndex(lua_State* L, int index) {
    if (index < 0 && index > LUA_REGISTRYINDEX) return lua_gettop(L) + index + 1;
    return index;
}

bool isAbsent(lua_State* L, int index) {
    if (index <= LUA_REGISTRYINDEX) return false;  // pseudo-indices always name a value
    const int top = lua_gettop(L);
    return index > top || index == 0 || -index > top;
}

int32_t toInt32(double n) {
    const double t = std::trunc(n);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;  // NaN fails both tests
    return static_cast<int32_t>(t);
}

int64_t toInt64(double n) {
    const double t = std::trunc(n);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(t);
}

uint32_t toUint32(double n) {
    return static_cast<uint32_t>(static_cast<uint64_t>(toInt64(n)));
}

uint16_t toUint16(double n) {
    return static_cast<uint16_t>(static_cast<uint64_t>(toInt64(n)));
}

uint16_t toUint16From32(double n) {
    return static_cast<uint16_t>(static_cast<uint32_t>(toInt32(n)));
}

uint8_t toByte(double n) {
    return static_cast<uint8_t>(static_cast<uint32_t>(toInt32(n)));
}

bool readSmallInt(double n, int32_t* out) {
    const double t = std::trunc(n);
    constexpr double kLimit = 1073741824.0;  // 2^30
    if (!(t > -kLimit && t < kLimit)) return false;  // NaN fails both tests
    *out = static_cast<int32_t>(t);
    return true;
}

int32_t toSmallInt(double n) {
    int32_t small = 0;
    return readSmallInt(n, &small) ? small : 0;
}

std::string toText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        return std::string(lua_tostring(L, index));  // up to the first zero byte
    case LUA_TNUMBER: {
        lua_pushvalue(L, index);  // [-1] copy of the number, converted instead of the original
        std::string text(lua_tostring(L, -1));
        lua_pop(L, 1);
        return text;
    }
    default:
        return std::string();
    }
}

namespace {

// [-1] key -> [-1] t[key] when it is not nil, else nothing.
bool fetchKeyed(lua_State* L, int table) {
    lua_gettable(L, table);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// Takes the number from a field that fetchKeyed left on top.
bool takeNumber(lua_State* L, bool present, double* out) {
    if (!present) return false;
    *out = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return true;
}

} // namespace

bool pushField(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    return fetchKeyed(L, table);
}

bool pushElement(lua_State* L, int table, int position) {
    lua_pushinteger(L, position);
    return fetchKeyed(L, table);
}

bool numberField(lua_State* L, int table, const char* key, double* out) {
    return takeNumber(L, pushField(L, table, key), out);
}

bool numberElement(lua_State* L, int table, int position, double* out) {
    return takeNumber(L, pushElement(L, table, position), out);
}

void setNumberField(lua_State* L, const char* key, lua_Number value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void setIntegerField(lua_State* L, const char* key, lua_Integer value) {
    lua_pushstring(L, key);
    lua_pushinteger(L, value);
    lua_rawset(L, -3);
}

void setBooleanField(lua_State* L, const char* key, bool value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value ? 1 : 0);
    lua_rawset(L, -3);
}

void setStringField(lua_State* L, const char* key, const std::string& value) {
    lua_pushstring(L, key);
    lua_pushstring(L, value.c_str());  // up to the first zero byte, like every pushed text
    lua_rawset(L, -3);
}

void setFieldFromTop(lua_State* L, const char* key) {
    lua_pushstring(L, key);  // [-2] value, [-1] key
    lua_insert(L, -2);       // [-2] key, [-1] value
    lua_rawset(L, -3);
}

} // namespace luaconv
