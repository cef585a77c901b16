// The kind traits: what each kind hands the engine and pushes back.
#include "bindings/common/BindingKinds.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <string>

namespace {

// Checks the bindkind conversions directly, without a generated binding. What pass() returns goes
// to small functions whose parameters have the types an engine call might take, while push() and
// read() work on a bare Lua state. The Kinds fixture opens a new state for each test and closes it
// afterwards, so stack indices count from 1 in each.
enum class Stack { First = 0, Second = 1, Third = 2 };

Stack takesEnum(Stack s) { return s; }
float takesFloat(float f) { return f; }
const char* takesText(const char* s) { return s; }
std::string takesString(const std::string& s) { return s; }
bool isEmpty(const std::function<void(int)>& f) { return !f; }

class Kinds : public ::testing::Test {
protected:
    void SetUp() override { L = luaL_newstate(); }
    void TearDown() override { lua_close(L); }
    lua_State* L = nullptr;
};

TEST_F(Kinds, IntegersPassToIntsEnumsAndFloats) {
    // An enum class takes no plain int, so this compiles only while pass() returns something that
    // converts itself to each parameter's type.
    const auto value = bindkind::Int::pass(2);
    EXPECT_EQ(takesEnum(value), Stack::Third);
    EXPECT_EQ(takesFloat(value), 2.0f);
}

TEST_F(Kinds, StringsPassAsStdStringOrText) {
    const std::string s = "abc";
    EXPECT_STREQ(takesText(bindkind::Str::pass(s)), "abc");
    EXPECT_EQ(takesString(bindkind::Str::pass(s)), "abc");
}

TEST_F(Kinds, CallbacksPassEmpty) {
    EXPECT_TRUE(isEmpty(bindkind::Func::pass({})));
}

TEST_F(Kinds, StringResultsStopAtTheFirstZeroByteAndNullIsNil) {
    // The length is given because a string built from the literal alone would end at the zero byte
    // and the test would prove nothing.
    bindkind::Str::push(L, std::string("ab\0cd", 5));
    EXPECT_STREQ(lua_tostring(L, -1), "ab");
    EXPECT_EQ(lua_objlen(L, -1), 2u);
    bindkind::Str::push(L, static_cast<const char*>(nullptr));
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(Kinds, BytesKeepZeroBytesBothWaysAndReadNilAndNumbersAsText) {
    lua_pushlstring(L, "ab\0cd", 5);
    lua_pushnumber(L, 12);
    lua_pushnil(L);
    std::string read[3];
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(bindkind::Bytes::read(L, i + 1, &read[i], "f")) << i;
    EXPECT_EQ(read[0], std::string("ab\0cd", 5));
    EXPECT_EQ(read[1], "12");
    EXPECT_EQ(read[2], "");
    lua_newtable(L);
    EXPECT_FALSE(bindkind::Bytes::read(L, 4, &read[0], "f"));
    // Four values are on the stack, so index 5 holds nothing, which must be refused although the
    // nil at index 3 was accepted.
    EXPECT_FALSE(bindkind::Bytes::read(L, 5, &read[0], "f"));  // absent
    bindkind::Bytes::push(L, std::string("ab\0cd", 5));
    size_t length = 0;
    const char* pushed = lua_tolstring(L, -1, &length);
    EXPECT_EQ(std::string(pushed, length), std::string("ab\0cd", 5));
    EXPECT_EQ(lua_gettop(L), 5);
}

TEST_F(Kinds, NumbersOfEveryTypePushAsNumbers) {
    bindkind::Num::push(L, Stack::Second);
    bindkind::Num::push(L, 2.5f);
    // A byte must arrive as the number 200 and not as a character.
    bindkind::Num::push(L, static_cast<unsigned char>(200));
    EXPECT_EQ(lua_tonumber(L, 1), 1);
    EXPECT_EQ(lua_tonumber(L, 2), 2.5);
    EXPECT_EQ(lua_tonumber(L, 3), 200);
}

TEST_F(Kinds, ReadersLeaveTheStackAlone) {
    lua_pushstring(L, "12");
    lua_newtable(L);
    int i = 0;
    std::string s;
    bool b = true;
    EXPECT_TRUE(bindkind::Int::read(L, 1, &i, "t"));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(bindkind::Str::read(L, 1, &s, "t"));
    EXPECT_FALSE(bindkind::Bool::read(L, 2, &b, "t"));
    // A table is accepted where a function is expected, with no place given to store a result.
    EXPECT_TRUE(bindkind::Func::read(L, 2, nullptr, "t"));
    // Still the string and the table: neither the accepted nor the refused reads left a value
    // behind.
    EXPECT_EQ(lua_gettop(L), 2);
}

} // namespace
