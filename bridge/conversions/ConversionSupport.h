// Helpers shared by every lua_read_*/lua_push_* conversion: stack positions, integer rules, fields.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

// Every reader follows the same contract: it takes an absolute stack position, leaves the stack as
// it found it, raises nothing and reports nothing. The helpers below keep that contract, so a new
// conversion file (geometry, colours, records) is built from them without touching the stack
// directly.
namespace luaconv {

// ---------------------------------------------------------------------------------------------
// Stack positions

// The absolute position of a relative index; positive indices and pseudo-indices stay as given.
int absIndex(lua_State* L, int index);

// True when the index names no value: it lies above the top (or, relative, below the bottom).
bool isAbsent(lua_State* L, int index);

// Restores the stack top on scope exit, whichever way a reader leaves.
class StackRestore {
public:
    explicit StackRestore(lua_State* L) : _L(L), _top(lua_gettop(L)) {}
    ~StackRestore() { lua_settop(_L, _top); }
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;

private:
    lua_State* _L;
    int _top;
};

// How many tables deep a conversion reads or builds nested values. Deeper levels have no value
// (readers skip them, pushers store nil), so neither a self-referencing or absurdly deep table
// nor the Lua stack limit can take the process down.
constexpr int kMaxNesting = 256;

// ---------------------------------------------------------------------------------------------
// Integer rules. Lua numbers are doubles; every narrowing goes through one of these, never through
// a plain cast (a cast of an out-of-range double is undefined behaviour).

// Truncated toward zero; NaN or a result outside the signed 32-bit range gives INT32_MIN.
int32_t toInt32(double n);
// Truncated toward zero; NaN or a result outside the signed 64-bit range gives INT64_MIN.
int64_t toInt64(double n);
// toInt64 taken modulo 2^32 (-1 gives 4294967295).
uint32_t toUint32(double n);
// toInt64 taken modulo 2^16.
uint16_t toUint16(double n);
// toInt32 taken modulo 2^16.
uint16_t toUint16From32(double n);
// toInt32 taken modulo 256 (so NaN and out-of-range numbers give 0).
uint8_t toByte(double n);
// Truncated toward zero when the result lies strictly within +-2^30; NaN, infinities and larger
// numbers give 0. For the small numbers a binding adds to a base of its own (handler kinds and
// their offsets, bit masks), so that neither the conversion nor the sum can overflow.
int32_t toSmallInt(double n);
// toSmallInt for a number that must name something (a handler kind): true with the number
// truncated toward zero when it lies strictly within +-2^30; false for NaN, infinities and
// larger numbers, which name nothing.
bool readSmallInt(double n, int32_t* out);

// ---------------------------------------------------------------------------------------------
// Values

// True for a number or a string that Lua converts to a number.
inline bool isNumeric(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }

// Lua's text of a string or number at the index, cut at its first zero byte. The slot itself is
// left alone (lua_tolstring would turn a number into a string in place, which breaks a
// traversal whose key it is). Any other value gives the empty string.
std::string toText(lua_State* L, int index);

// ---------------------------------------------------------------------------------------------
// Table fields. Each fetch goes through lua_gettable (so __index counts) and is popped before the
// helper returns. The table index must be absolute.

// Pushes t[key] and returns true when it is not nil; otherwise pops it and returns false. On true
// the caller owns the pushed value and pops it.
bool pushField(lua_State* L, int table, const char* key);
bool pushElement(lua_State* L, int table, int position);

// Reads t[key] as lua_tonumber gives it (0 for a value that is not numeric). Returns false and
// leaves *out alone when the field is absent.
bool numberField(lua_State* L, int table, const char* key, double* out);
bool numberElement(lua_State* L, int table, int position, double* out);

// Calls visit(absolutePosition) for t[1] .. t[#t] (raw length) with the element pushed, popping it
// afterwards. visit returns false to stop the walk, which then returns false.
template <class Visit>
bool forEachElement(lua_State* L, int table, Visit visit) {
    const int n = static_cast<int>(lua_objlen(L, table));
    for (int i = 1; i <= n; ++i) {
        lua_pushinteger(L, i);
        lua_gettable(L, table);  // [-1] t[i]
        const bool more = visit(lua_gettop(L));
        lua_pop(L, 1);
        if (!more) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Building tables. Each stores into the table on top of the stack with a raw set.

void setNumberField(lua_State* L, const char* key, lua_Number value);
void setIntegerField(lua_State* L, const char* key, lua_Integer value);
void setBooleanField(lua_State* L, const char* key, bool value);
void setStringField(lua_State* L, const char* key, const std::string& value);
// Pops the value on top and stores it under key in the table below it.
void setFieldFromTop(lua_State* L, const char* key);

} // namespace luaconv
