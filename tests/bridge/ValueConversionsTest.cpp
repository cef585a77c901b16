// Scalar, string, array and Value conversions: one table of reader cases, then the pushers.
#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/ValueConversions.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using tavik2d::IntKeyMap;
using tavik2d::Value;
using tavik2d::ValueMap;
using tavik2d::ValueVector;

namespace {

// Checks the conversions between Lua values and C++ scalars, strings, arrays and Value trees.
// Readers with different output types are wrapped into one signature that gives a text or nothing,
// so a single table of rows can drive them all. Pushers are checked the other way round, by a Lua
// expression over the pushed value. The remaining tests cover null arguments, table traversal,
// argument lists, nesting depth and the integer rules underneath. The text function for a Value
// and the container helpers call each other, so it has to be declared ahead of them.
std::string text(const Value& value);

// "k=v" entries of a container's elements, sorted by key, between open and "}".
template <class Key, class Container>
std::string sortedEntries(const Container& container, const char* open) {
    // The key type sets the order: int keys sort by value, so 2 comes before 10, while string keys
    // sort as text, with "10" before "2".
    std::map<Key, std::string> sorted;
    for (const auto& entry : container) sorted[entry.first] = text(entry.second);
    std::ostringstream out;
    out << open;
    const char* separator = "";
    // The separator is empty for the first entry only, as the comma operator sets it after each
    // one is written.
    for (const auto& entry : sorted) out << separator << entry.first << '=' << entry.second, separator = ",";
    out << '}';
    return out.str();
}

// The caller supplies show, so the same brackets and commas serve plain elements and nested
// Values.
template <class T, class Show>
std::string listed(const std::vector<T>& values, Show show) {
    std::ostringstream out;
    out << '[';
    const char* separator = "";
    for (const T& v : values) out << separator << show(v), separator = ",";
    out << ']';
    return out.str();
}

// Elements are streamed as they are, with the stream's six significant digits, so the float
// nearest to 0.1 prints as 0.1.
template <class T>
std::string text(const std::vector<T>& values) {
    return listed(values, [](const T& v) { return v; });
}

// A compact, order-independent text of a Value: d:1 double, i:1 integer, s:x string, b:true,
// [..] vector, {k=..} map, #{k=..} int-key map (keys sorted), none.
std::string text(const Value& value) {
    std::ostringstream out;
    switch (value.getType()) {
    case Value::Type::DOUBLE: out << "d:" << value.asDouble(); break;
    case Value::Type::INTEGER: out << "i:" << value.asInt(); break;
    case Value::Type::STRING: out << "s:" << value.asString(); break;
    case Value::Type::BOOLEAN: out << "b:" << value.asString(); break;
    case Value::Type::VECTOR:
        out << listed(value.asValueVector(), [](const Value& v) { return text(v); });
        break;
    case Value::Type::MAP: out << sortedEntries<std::string>(value.asValueMap(), "{"); break;
    case Value::Type::INT_KEY_MAP: out << sortedEntries<int>(value.asIntKeyMap(), "#{"); break;
    // A type without a case above also lands here, so "none" in a text does not by itself prove
    // that the value is empty.
    default: out << "none"; break;
    }
    return out.str();
}

using Reader = std::function<std::optional<std::string>(lua_State*, int)>;

// Runs a reader on a fresh output and gives its text, or nothing when the reader refused.
template <class T, class Read, class Text>
Reader reader(Read read, Text toText, T initial = T()) {
    // Captures by copy, since the returned function outlives this call. Each run starts from a new
    // copy of initial, so no case sees what an earlier one wrote.
    return [=](lua_State* L, int index) -> std::optional<std::string> {
        T out = initial;
        // A refusal drops the output, so these rows do not show whether a refusing reader had
        // already changed it.
        if (!read(L, index, &out, "tv.Test:read")) return std::nullopt;
        return toText(out);
    };
}

template <class T>
std::string number(T n) {
    std::ostringstream out;
    // The unary plus promotes narrow types to int, so a type of one byte would print as a number
    // and not as a character.
    out << +n;
    return out.str();
}

// Two readers start from a filled container to show that reading adds to what is there: the
// strings case begins with x and gives [x,a,1,b], and the string map still has kept=yes after the
// table's own entries have gone in.
const std::map<std::string, Reader>& readers() {
    static const std::map<std::string, Reader> table = {
        {"boolean", reader<bool>(lua_read_boolean, [](bool b) { return b ? "true" : "false"; })},
        {"number", reader<double>(lua_read_number, number<double>)},
        {"int32", reader<int>(lua_read_int32, number<int>)},
        {"long", reader<long>(lua_read_long, number<long>)},
        {"long_long", reader<long long>(lua_read_long_long, number<long long>)},
        {"ssize", reader<ssize_t>(lua_read_ssize, number<ssize_t>)},
        {"uint32", reader<unsigned int>(lua_read_uint32, number<unsigned int>)},
        {"ulong", reader<unsigned long>(lua_read_ulong, number<unsigned long>)},
        {"ushort", reader<unsigned short>(lua_read_ushort, number<unsigned short>)},
        {"uint16", reader<uint16_t>(lua_read_uint16, number<uint16_t>)},
        {"string", reader<std::string>(lua_read_std_string, [](const std::string& s) { return "'" + s + "'"; })},
        {"strings", reader<std::vector<std::string>>(lua_read_std_vector_string, text<std::string>, {"x"})},
        {"floats", reader<std::vector<float>>(lua_read_std_vector_float, text<float>)},
        {"ints", reader<std::vector<int>>(lua_read_std_vector_int, text<int>)},
        {"ushorts", reader<std::vector<unsigned short>>(lua_read_std_vector_ushort, text<unsigned short>)},
        {"string_map", reader<std::map<std::string, std::string>>(
                           lua_read_std_map_string_string,
                           [](const std::map<std::string, std::string>& m) {
                               std::string s;
                               for (const auto& e : m) s += e.first + "=" + e.second + ";";
                               return s;
                           },
                           {{"kept", "yes"}})},
        // Starts from the integer 7, so "left as it was" shows.
        {"value", reader<Value>(lua_read_value, [](const Value& v) { return text(v); }, Value(7))},
        {"value_map", reader<ValueMap>(lua_read_value_map, [](const ValueMap& m) { return text(Value(m)); })},
        {"int_key_map", reader<IntKeyMap>(lua_read_int_key_map, [](const IntKeyMap& m) { return text(Value(m)); })},
        {"value_vector", reader<ValueVector>(lua_read_value_vector, [](const ValueVector& v) { return text(Value(v)); })},
    };
    return table;
}

constexpr const char* kAbsent = nullptr;
// Differs from an empty text: the string reader accepts nil and gives '', while a refusal gives no
// text at all.
const std::optional<std::string> refused = std::nullopt;

struct ReadCase {
    const char* reader;
    const char* lua;  // an expression; kAbsent reads past the top
    std::optional<std::string> expected;
};

const ReadCase kReadCases[] = {
    {"boolean", "nil", "false"},
    {"boolean", "true", "true"},
    {"boolean", "'yes'", refused},
    {"boolean", "0", refused},
    {"boolean", kAbsent, refused},
    {"number", "'12'", "12"},
    {"number", "' 0x10 '", "16"},
    {"number", "{}", refused},
    {"number", "nil", refused},
    {"number", "'12abc'", refused},
    {"int32", "3.9", "3"},
    {"int32", "-3.9", "-3"},
    {"int32", "'42'", "42"},
    {"int32", "2147483647", "2147483647"},
    {"int32", "2147483648", "-2147483648"},
    {"int32", "-2147483648.9", "-2147483648"},
    {"int32", "-2147483649", "-2147483648"},
    {"int32", "1e10", "-2147483648"},
    {"int32", "0/0", "-2147483648"},
    {"int32", "1/0", "-2147483648"},
    {"long", "2147483648", "-2147483648"},
    {"long", "-5.5", "-5"},
    {"ssize", "1e10", "-2147483648"},
    {"ssize", "7", "7"},
    {"long_long", "1e15 + 0.5", "1000000000000000"},
    {"long_long", "-1e300", "-9223372036854775808"},
    {"uint32", "-1", "4294967295"},
    {"uint32", "4294967296", "0"},
    {"uint32", "4294967297.7", "1"},
    {"uint32", "1e300", "0"},
    {"uint32", "0/0", "0"},
    {"ulong", "-2", "4294967294"},
    {"ushort", "65537", "1"},
    {"ushort", "-1", "65535"},
    {"uint16", "300", "44"},
    {"uint16", "255.9", "255"},
    {"uint16", "-1", "255"},
    {"uint16", "1e10", "0"},
    {"uint16", "'x'", refused},
    {"string", "nil", "''"},
    {"string", "12", "'12'"},
    {"string", "1.5", "'1.5'"},
    {"string", "'a\\0b'", "'a'"},
    {"string", "true", refused},
    {"string", kAbsent, refused},
    {"strings", "{'a', 1, true, 'b'}", "[x,a,1,b]"},
    {"strings", "'a'", refused},
    {"strings", kAbsent, refused},
    {"floats", "{1.5, 'x', '2', 0.1}", "[1.5,2,0.1]"},
    {"ints", "{3.9, -1e10, {}, '-7.2'}", "[3,-2147483648,-7]"},
    {"ushorts", "{65537, -1, 1e10}", "[1,65535,0]"},
    {"string_map", "{a = 'x', [1] = 2, b = true, [true] = 'y', c = {}}", "1=2;a=x;kept=yes;"},
    {"string_map", "5", refused},
    {"value", "{1, 2, 3}", "[d:1,d:2,d:3]"},
    {"value", "{a = 1}", "{a=d:1}"},
    {"value", "{}", "{}"},
    {"value", "{[2] = 'x'}", "{2=s:x}"},
    {"value", "'5'", "s:5"},
    {"value", "5", "d:5"},
    {"value", "false", "b:false"},
    {"value", "nil", "i:7"},
    {"value", "print", "i:7"},
    {"value", kAbsent, "i:7"},
    {"value", "{1, {x = print}, print, nil, 'z'}", "[d:1,{},s:z]"},
    // A table that contains itself is read once; where it recurs it has no Value form.
    {"value", "(function() local t = {1}; t[2] = t; t[3] = {t}; return t end)()", "[d:1,[]]"},
    {"value_map", "{a = {1, 2}, b = {c = true}}", "{a=[d:1,d:2],b={c=b:true}}"},
    {"value_map", "{[1] = 'x', k = 'y', [true] = 1, f = print}", "{1=s:x,k=s:y}"},
    {"value_map", "(function() local t = {}; t.self = t; t.n = 1; return t end)()", "{n=d:1}"},
    {"value_map", "'x'", refused},
    {"int_key_map", "{['10'] = 'a', x = 1}", "#{0=d:1,10=s:a}"},
    {"int_key_map", "{[1.5] = 'q', ['12abc'] = true, ['99999999999'] = 0}", "#{1=s:q,12=b:true,2147483647=d:0}"},
    {"value_vector", "{1, nil, 'x', print, {}}", "[d:1,s:x,{}]"},
    {"value_vector", "true", refused},
};

// Gives each test a Lua state of its own, so the global v that check sets cannot carry over into
// another test.
class ValueConversions : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        // The expressions use pairs, print and tostring, so the standard libraries must be loaded.
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    void pushExpression(const std::string& expression) {
        const std::string code = "return " + expression;
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
        // Asking for exactly one result means that an expression always adds one stack slot, even
        // when it gives nil.
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }

    // Runs a check chunk with the value on top as `v`; returns its first result as text.
    std::string check(const std::string& code) {
        // Setting the global pops the value, so check uses up what the pusher left on the stack.
        lua_setglobal(L, "v");
        const std::string chunk = "return tostring(" + code + ")";
        EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        // Copied before the pop, because Lua may free the text once it is off the stack.
        std::string result = lua_tostring(L, -1);
        lua_pop(L, 1);
        return result;
    }

    lua_State* L = nullptr;
};

// For every row it compares the result, the height of the stack, and the type of the slot that was
// read. A reader that popped its argument, left a key behind or converted the value in place would
// fail here even with the right text.
TEST_F(ValueConversions, ReadersAcceptConvertAndLeaveTheStackAlone) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(std::string(c.reader) + " of " + (c.lua ? c.lua : "<absent>"));
        lua_settop(L, 0);
        lua_pushstring(L, "below");  // the value is never at 1, so absolute positions matter
        if (c.lua) pushExpression(c.lua);
        const int top = lua_gettop(L);
        // For an absent value the index is one past the top. Lua accepts that and reports the type
        // there as none, which is not the same as nil.
        const int index = c.lua ? top : top + 1;
        const int typeBefore = lua_type(L, index);
        // at() throws on a reader name that is not in the table, so a misspelt row cannot pass
        // unnoticed.
        const std::optional<std::string> result = readers().at(c.reader)(L, index);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(lua_gettop(L), top);
        EXPECT_EQ(lua_type(L, index), typeBefore);  // a number is not turned into text in place
    }
}

// A null state or output must give false before either is touched. The integer and the string keep
// their old values, and the one number on the stack stays where it is.
TEST_F(ValueConversions, ReadersRefuseANullStateOrOutput) {
    lua_pushnumber(L, 1);
    int i = 5;
    std::string s = "kept";
    Value v(3);
    EXPECT_FALSE(lua_read_int32(nullptr, 1, &i, "f"));
    EXPECT_FALSE(lua_read_int32(L, 1, nullptr, "f"));
    EXPECT_FALSE(lua_read_std_string(nullptr, 1, &s, "f"));
    EXPECT_FALSE(lua_read_value(L, 1, nullptr, "f"));
    EXPECT_FALSE(lua_read_value(nullptr, 1, &v, "f"));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(lua_gettop(L), 1);
}

// lua_tostring rewrites a number in its stack slot as text, so a reader has to convert a copy of
// the key and leave the original for lua_next. All four entries arriving shows that the traversal
// was not disturbed, with 3.5 turned into the text key "3.5".
TEST_F(ValueConversions, ANumericKeyStaysANumberForTheTraversal) {
    // Converting the key in place would make lua_next fail ("invalid key to 'next'") or skip.
    pushExpression("{[1] = 'a', [2] = 'b', [3.5] = 'c', k = 'd'}");
    ValueMap map;
    ASSERT_TRUE(lua_read_value_map(L, 1, &map, "f"));
    EXPECT_EQ(text(Value(map)), "{1=s:a,2=s:b,3.5=s:c,k=s:d}");
    std::map<std::string, std::string> strings;
    ASSERT_TRUE(lua_read_std_map_string_string(L, 1, &strings, "f"));
    EXPECT_EQ(strings.size(), 4u);
    // The same rule for a plain value: the reader gives text, but the stack slot must still hold a
    // number.
    lua_pushnumber(L, 12);
    std::string s;
    ASSERT_TRUE(lua_read_std_string(L, -1, &s, "f"));
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
}

// The count names the arguments after the object, so reading starts at index 2. A count of 2 takes
// 3 and {1}, while 10 runs on to the top at index 5 and no further. Zero is refused, whereas -1
// succeeds and adds nothing.
TEST_F(ValueConversions, ValueVectorArgsReadTheArgumentsAfterTheObject) {
    // Takes index 1, the place of the object in a method call, and must not show up in the values.
    pushExpression("'self'");
    pushExpression("3");
    pushExpression("{1}");
    lua_pushnil(L);
    pushExpression("'x'");
    ValueVector values;
    EXPECT_FALSE(lua_read_value_vector_args(L, 0, &values));
    EXPECT_TRUE(lua_read_value_vector_args(L, -1, &values));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(lua_read_value_vector_args(L, 2, &values));
    EXPECT_EQ(text(Value(values)), "[d:3,[d:1]]");
    // Emptied so that the next text shows the result of that call alone.
    values.clear();
    EXPECT_TRUE(lua_read_value_vector_args(L, 10, &values));  // nil skipped, nothing past the top
    EXPECT_EQ(text(Value(values)), "[d:3,[d:1],s:x]");
    EXPECT_EQ(lua_gettop(L), 5);
}

TEST_F(ValueConversions, Pushers) {
    struct PushCase {
        const char* name;
        std::function<void(lua_State*)> push;
        const char* check;  // a Lua expression over v
        const char* expected;
    };
    // Six entries, of which four reach Lua: the empty value and the unsigned char have no Lua
    // form. 4000000000 is above the largest int, so it must be pushed as unsigned to stay
    // positive.
    ValueMap mixed{{"n", Value(1)}, {"none", Value()}, {"byte", Value(static_cast<unsigned char>(3))},
                   {"f", Value(0.5f)}, {"s", Value("x")}, {"u", Value(4000000000u)}};
    // Expected texts are joined pieces. "21x" is length 2, then 1, then x: the empty value in the
    // middle leaves no hole, so x moves to index 2. "4 10.5x4000000000" is the count of entries,
    // then 1, 0.5, x and the unsigned number. In "3ab" the text b\0c is cut at its zero byte,
    // while the empty text still counts as the third element. Int keys go in as texts, so v['7']
    // is set and v[7] is nil.
    const PushCase cases[] = {
        {"int key map keys are texts", [](lua_State* L) { lua_push_int_key_map(L, IntKeyMap{{7, Value(true)}, {-3, Value("m")}}); },
         "v['7'] == true and v[7] == nil and v['-3'] == 'm'", "true"},
        {"a vector closes up over values without a Lua form",
         [](lua_State* L) { lua_push_value_vector(L, ValueVector{Value(1), Value(), Value("x")}); },
         "#v .. v[1] .. v[2]", "21x"},
        {"a map leaves out values without a Lua form", [&](lua_State* L) { lua_push_value_map(L, mixed); },
         "(function() local n = 0; for _ in pairs(v) do n = n + 1 end; return n end)() .. ' ' .. v.n .. v.f .. v.s .. v.u",
         "4 10.5x4000000000"},
        {"a value of no type is nil", [](lua_State* L) { lua_push_value(L, Value()); }, "v == nil", "true"},
        {"a text stops at its first zero byte",
         [](lua_State* L) { lua_push_value(L, Value(std::string("a\0b", 3))); }, "v", "a"},
        {"nested containers", [](lua_State* L) {
             lua_push_value(L, Value(ValueMap{{"list", Value(ValueVector{Value(true), Value(ValueMap{{"k", Value(2.5)}})})}}));
         }, "tostring(v.list[1]) .. v.list[2].k", "true2.5"},
        {"strings", [](lua_State* L) { lua_push_std_vector_string(L, {"a", std::string("b\0c", 3), ""}); },
         "#v .. v[1] .. v[2] .. v[3]", "3ab"},
        {"floats", [](lua_State* L) { lua_push_std_vector_float(L, {0.5f, 2.0f}); }, "v[1] + v[2]", "2.5"},
        {"ints", [](lua_State* L) { lua_push_std_vector_int(L, {-1, 2}); }, "v[1] .. ',' .. v[2]", "-1,2"},
        {"ushorts", [](lua_State* L) { lua_push_std_vector_ushort(L, {65535}); }, "v[1]", "65535"},
        {"string map", [](lua_State* L) { lua_push_std_map_string_string(L, {{"a", "1"}, {"b", "2"}}); },
         "v.a .. v.b", "12"},
        {"empty vector", [](lua_State* L) { lua_push_std_vector_int(L, {}); }, "next(v) == nil", "true"},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        lua_settop(L, 0);
        c.push(L);
        // Every pusher adds exactly one value, whatever it leaves out inside. This has to be
        // tested before check, which takes the value off the stack.
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_EQ(check(c.check), c.expected);
    }
    // With a null state there is nothing to inspect, so returning at all is what these two calls
    // test.
    lua_push_value(nullptr, Value(1));
    lua_push_std_vector_int(nullptr, {1});
}

// Reading does not turn 3 into an integer: it stays a DOUBLE, so the way back needs no guess about
// the original type. 1e15 shows why that matters, as it would not fit into 32 bits.
TEST_F(ValueConversions, AnIntegralNumberComesBackAsTheSameNumber) {
    pushExpression("{n = 3, list = {1e15, -0.5}}");
    Value value;
    ASSERT_TRUE(lua_read_value(L, 1, &value, "f"));
    EXPECT_EQ(value.asValueMap().at("n").getType(), Value::Type::DOUBLE);
    lua_push_value(L, value);
    EXPECT_EQ(check("v.n == 3 and v.list[1] == 1e15 and v.list[2] == -0.5"), "true");
}

TEST_F(ValueConversions, DeepNestingNeitherOverflowsTheStackNorCrashes) {
    // Far deeper than any real data: the levels below the nesting limit are cut off.
    pushExpression("(function() local t = {} for i = 1, 20000 do t = {t} end return t end)()");
    Value value;
    ASSERT_TRUE(lua_read_value(L, 1, &value, "f"));
    EXPECT_EQ(lua_gettop(L), 1);
    int depth = 0;
    // Steps into the first element for as long as there is one. The value that ends the walk, an
    // empty container, is not counted, which is why the depth is one less than the limit.
    for (const Value* v = &value; v->getType() == Value::Type::VECTOR && !v->asValueVector().empty();
         v = &v->asValueVector().front())
        ++depth;
    EXPECT_EQ(depth, luaconv::kMaxNesting - 1);

    // Pushing walks the same depth in the other direction and must also leave a single new value.
    lua_push_value(L, value);
    EXPECT_EQ(lua_gettop(L), 2);
    // Counts the levels from the Lua side in the same way, stopping at the first table without an
    // element 1. An equal number shows that the push cut off nothing more.
    EXPECT_EQ(check("(function() local n = 0; while v[1] do v = v[1]; n = n + 1 end; return n end)()"),
              std::to_string(luaconv::kMaxNesting - 1));
}

// Tests the shared helpers directly at the edges of their ranges, where the order of truncating
// and range checking decides the result.
TEST(ConversionSupport, IntegerRules) {
    using namespace luaconv;
    EXPECT_EQ(toInt32(-0.9), 0);
    // Above the largest int as a double, but truncated to 2147483647 it fits, so it must not count
    // as out of range.
    EXPECT_EQ(toInt32(2147483647.9), 2147483647);
    // This is 2 to the power 63, one more than the largest int64, so it gives the minimum. The
    // line below passes the minimum itself, which is in range and gives the same result.
    EXPECT_EQ(toInt64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(toInt64(-9223372036854775808.0), INT64_MIN);
    // Wraps modulo 4294967296, and -4294967295 + 4294967296 is 1.
    EXPECT_EQ(toUint32(-4294967295.0), 1u);
    EXPECT_EQ(toUint16From32(-1.0), 65535);
    // One past the largest byte wraps to 0, as only the low eight bits are kept.
    EXPECT_EQ(toByte(256.0), 0);
    // Truncated to -1 first, whose low eight bits are all set.
    EXPECT_EQ(toByte(-1.5), 255);
}

} // namespace
