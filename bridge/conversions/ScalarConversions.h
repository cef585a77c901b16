// Conversions of numbers, booleans, strings, their arrays and the string-to-string map.
#pragma once

#include <lua.hpp>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Readers: (state, absolute stack index, output, the caller's Lua name) -> whether the value was
// accepted. A reader leaves the stack as it found it and reports nothing; the name is accepted for
// the caller's error message and not used. A null state or output gives false.
//
// Integer readers accept what lua_read_number accepts (a number or a numeric string) and then
// narrow by the rules of bridge/conversions/ConversionSupport.h. long, unsigned long and ssize_t
// keep 32-bit values although they are wider on this platform: scripts were written against a
// 32-bit player.

// nil or a boolean; nil gives false. An absent argument fails.
bool lua_read_boolean(lua_State* L, int index, bool* out, const char* functionName);
// A number or a numeric string. Every bound numeric argument comes here, so it is read in line,
// and a value other than 0 is a number without asking Lua twice.
inline bool lua_read_number(lua_State* L, int index, double* out, const char* /*functionName*/) {
    if (!L || !out) return false;
    const double value = lua_tonumber(L, index);
    if (value == 0 && !lua_isnumber(L, index)) return false;
    *out = value;
    return true;
}
// Truncated toward zero; outside the signed 32-bit range (NaN included) gives -2147483648.
bool lua_read_int32(lua_State* L, int index, int* out, const char* functionName);
bool lua_read_long(lua_State* L, int index, long* out, const char* functionName);
bool lua_read_long_long(lua_State* L, int index, long long* out, const char* functionName);
bool lua_read_ssize(lua_State* L, int index, ssize_t* out, const char* functionName);
// Truncated toward zero to 64 bits, then taken modulo 2^32 (-1 gives 4294967295).
bool lua_read_uint32(lua_State* L, int index, unsigned int* out, const char* functionName);
bool lua_read_ulong(lua_State* L, int index, unsigned long* out, const char* functionName);
// Truncated toward zero to 64 bits, then taken modulo 2^16.
bool lua_read_ushort(lua_State* L, int index, unsigned short* out, const char* functionName);
// Truncated as lua_read_int32 does, then taken modulo 256: the callers use it as an 8-bit value.
bool lua_read_uint16(lua_State* L, int index, uint16_t* out, const char* functionName);
// nil gives "", a number Lua's text of it, a string its text up to the first zero byte. An absent
// argument fails.
bool lua_read_std_string(lua_State* L, int index, std::string* out, const char* functionName);

// Array readers: false for an absent argument or a value that is not a table; otherwise the
// elements 1..#t of the accepted kind are appended (the output is not cleared) and the rest
// skipped.
bool lua_read_std_vector_string(lua_State* L, int index, std::vector<std::string>* out,
                                const char* functionName);
bool lua_read_std_vector_float(lua_State* L, int index, std::vector<float>* out,
                               const char* functionName);
bool lua_read_std_vector_int(lua_State* L, int index, std::vector<int>* out,
                             const char* functionName);
bool lua_read_std_vector_ushort(lua_State* L, int index, std::vector<unsigned short>* out,
                                const char* functionName);
// Pairs whose key and value are both strings or numbers; others are skipped. Not cleared first.
bool lua_read_std_map_string_string(lua_State* L, int index,
                                    std::map<std::string, std::string>* out,
                                    const char* functionName);

// Pushers: one new table each; a null state pushes nothing.
void lua_push_std_vector_string(lua_State* L, const std::vector<std::string>& values);
void lua_push_std_vector_float(lua_State* L, const std::vector<float>& values);
void lua_push_std_vector_int(lua_State* L, const std::vector<int>& values);
void lua_push_std_vector_ushort(lua_State* L, const std::vector<unsigned short>& values);
void lua_push_std_map_string_string(lua_State* L, const std::map<std::string, std::string>& values);
