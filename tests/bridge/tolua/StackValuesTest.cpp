// tolua checks, reads, pushes and errors, with the stack height checked after each.
#include "tests/bridge/tolua/ToluaTestSupport.h"

#include <cstdlib>
#include <cstring>

namespace {

using Check = std::function<int(lua_State*, int, tolua_Error*)>;

// Wraps a check that takes no extra arguments so that it fits the common Check signature; the
// table of cases can then hold checks of different shapes side by side.
Check plain(int (*f)(lua_State*, int, tolua_Error*)) {
    return [=](lua_State* L, int i, tolua_Error* e) { return f(L, i, e); };
}
// Binds the flag that says whether an absent value is acceptable. With 1, index 3 on a stack of
// two values passes; with 0 the same read fails and fills the record.
Check flagged(int (*f)(lua_State*, int, int, tolua_Error*), int def) {
    return [=](lua_State* L, int i, tolua_Error* e) { return f(L, i, def, e); };
}
// The lambda copies the type pointer, not its characters, so the name must outlive the Check. The
// cases pass string literals, which do.
Check typed(int (*f)(lua_State*, int, const char*, int, tolua_Error*), const char* type, int def) {
    return [=](lua_State* L, int i, tolua_Error* e) { return f(L, i, type, def, e); };
}
// Binds the number of elements to look at as well as the flag. With dim 2, the table {1} has a nil
// second element, which a number array accepts only when def is 1.
Check array(int (*f)(lua_State*, int, int, int, tolua_Error*), int dim, int def) {
    return [=](lua_State* L, int i, tolua_Error* e) { return f(L, i, dim, def, e); };
}
// Has a lambda of its own because this check takes both a type name and a length, which fits
// neither typed nor array.
Check usertypeArray(const char* type, int dim, int def) {
    return [=](lua_State* L, int i, tolua_Error* e) {
        return tolua_isusertypearray(L, i, type, dim, def, e);
    };
}

// One row of the check table: a stack to build, the check to run on it, and what must come back.
// The result and the record are stated separately because they do not go hand in hand:
// tolua_isvaluenil returns 1 for a nil and still fills the record, and returns 0 for other values
// without touching it.
struct CheckCase {
    const char* what;
    const char* values;   // the stack, as a Lua expression list ("" for an empty stack)
    int index;
    Check check;
    int result;
    // Decides which expectations the loop applies: a name means that index, array and type are
    // compared, null means that the markers set beforehand must still be there.
    const char* type;     // the record's expected type; null: the record stays untouched
    // 1 when an element of the table was at fault, 0 when the value itself was, as for a number
    // passed where an array is expected.
    int array;
};

} // namespace

// Fixture whose three Probe objects belong to C++. They are pushed without handing over ownership,
// so closing the Lua state in TearDown must not delete them; gtest runs TearDown before the
// fixture's members are destroyed. The globals let Lua snippets name the objects, and hold their
// boxes for the whole test.
class ToluaStackTest : public ToluaTest {
protected:
    void SetUp() override {
        ToluaTest::SetUp();
        // The types must be registered before the pushes below, because a push under an
        // unregistered type gives nil and the globals would stay empty.
        registerClasses();
        tolua_pushusertype(L, &node, "t.Node");
        lua_setglobal(L, "node");
        tolua_pushusertype(L, &sprite, "t.Sprite");
        lua_setglobal(L, "sprite");
        tolua_pushusertype(L, &other, "t.Other");
        lua_setglobal(L, "other");
        // Builds a Lua table that stands for an object by holding its box under '.c_instance'. run
        // returns an empty string on success, and a fatal failure here makes gtest skip the test
        // body.
        ASSERT_EQ(run("wrapped = { ['.c_instance'] = node }"), "");
    }
    Probe node, sprite, other;
};

// Runs every row on a fresh stack and compares the result, the stack height and the error record.
// The rows cover the differences between checks that are easy to break: nil passes as a string,
// boolean, userdata or usertype, but not as a number or table, and an absent value passes only
// with a default.
TEST_F(ToluaStackTest, ChecksPassFailAndFillTheRecordAsDocumented) {
    const CheckCase cases[] = {
        {"number: nil fails", "nil", 1, flagged(tolua_isnumber, 0), 0, "number", 0},
        {"number: numeric string", "'12'", 1, flagged(tolua_isnumber, 0), 1, nullptr, 0},
        {"number: other string", "'x'", 1, flagged(tolua_isnumber, 0), 0, "number", 0},
        {"number: absent with default", "1, 2", 3, flagged(tolua_isnumber, 1), 1, nullptr, 0},
        {"number: absent without default", "1, 2", 3, flagged(tolua_isnumber, 0), 0, "number", 0},
        {"number: absent negative index", "1", -2, flagged(tolua_isnumber, 0), 0, "number", 0},
        {"number: relative index", "1, 'x'", -1, flagged(tolua_isnumber, 0), 0, "number", 0},
        {"string: nil", "nil", 1, flagged(tolua_isstring, 0), 1, nullptr, 0},
        {"string: number", "5", 1, flagged(tolua_isstring, 0), 1, nullptr, 0},
        {"string: table", "{}", 1, flagged(tolua_isstring, 0), 0, "string", 0},
        {"boolean: nil", "nil", 1, flagged(tolua_isboolean, 0), 1, nullptr, 0},
        {"boolean: false", "false", 1, flagged(tolua_isboolean, 0), 1, nullptr, 0},
        {"boolean: 0", "0", 1, flagged(tolua_isboolean, 0), 0, "boolean", 0},
        {"table: nil", "nil", 1, flagged(tolua_istable, 0), 0, "table", 0},
        {"table: absent with default", "", 1, flagged(tolua_istable, 1), 1, nullptr, 0},
        {"userdata: nil", "nil", 1, flagged(tolua_isuserdata, 0), 1, nullptr, 0},
        {"userdata: box", "node", 1, flagged(tolua_isuserdata, 0), 1, nullptr, 0},
        {"userdata: string", "'u'", 1, flagged(tolua_isuserdata, 0), 0, "userdata", 0},
        {"value: absent", "", 1, flagged(tolua_isvalue, 0), 0, "value", 0},
        {"value: absent with default", "", 1, flagged(tolua_isvalue, 1), 1, nullptr, 0},
        {"value: nil", "nil", 1, flagged(tolua_isvalue, 0), 1, nullptr, 0},
        {"noobj: absent", "1", 2, plain(tolua_isnoobj), 1, nullptr, 0},
        {"noobj: present nil", "nil", 1, plain(tolua_isnoobj), 0, "[no object]", 0},
        {"valuenil: present nil", "nil", 1, plain(tolua_isvaluenil), 1, "value", 0},
        {"valuenil: absent", "", 1, plain(tolua_isvaluenil), 0, nullptr, 0},
        {"valuenil: not nil", "false", 1, plain(tolua_isvaluenil), 0, nullptr, 0},
        {"usertype: nil", "nil", 1, typed(tolua_isusertype, "t.Node", 0), 1, nullptr, 0},
        {"usertype: derived", "sprite", 1, typed(tolua_isusertype, "t.Ref", 0), 1, nullptr, 0},
        {"usertype: const base", "sprite", 1, typed(tolua_isusertype, "const t.Node", 0), 1, nullptr, 0},
        {"usertype: base as derived", "node", 1, typed(tolua_isusertype, "t.Sprite", 0), 0, "t.Sprite", 0},
        {"usertype: other hierarchy", "other", 1, typed(tolua_isusertype, "t.Ref", 0), 0, "t.Ref", 0},
        {"usertype: instance table", "wrapped", 1, typed(tolua_isusertype, "t.Node", 0), 1, nullptr, 0},
        {"usertype: class table", "t.Node", 1, typed(tolua_isusertype, "t.Node", 0), 0, "t.Node", 0},
        {"usertype: absent with default", "", 1, typed(tolua_isusertype, "t.Node", 1), 1, nullptr, 0},
        {"usertable: class table", "t.Node", 1, typed(tolua_isusertable, "t.Node", 0), 1, nullptr, 0},
        {"usertable: object", "node", 1, typed(tolua_isusertable, "t.Node", 0), 0, "t.Node", 0},
        {"number array: numbers and numeric strings", "{1, '2'}", 1, array(tolua_isnumberarray, 2, 0), 1, nullptr, 0},
        {"number array: bad element", "0, {1, 'x'}", 2, array(tolua_isnumberarray, 2, 0), 0, "number", 1},
        {"number array: nil element", "{1}", 1, array(tolua_isnumberarray, 2, 0), 0, "number", 1},
        {"number array: nil element with default", "{1}", 1, array(tolua_isnumberarray, 2, 1), 1, nullptr, 0},
        {"number array: not a table", "5", 1, array(tolua_isnumberarray, 2, 0), 0, "table", 0},
        {"number array: absent with default", "", 1, array(tolua_isnumberarray, 2, 1), 1, nullptr, 0},
        {"string array: nil, text, number", "{nil, 'a', 3}", 1, array(tolua_isstringarray, 3, 0), 1, nullptr, 0},
        {"string array: table element", "{{}}", -1, array(tolua_isstringarray, 1, 0), 0, "string", 1},
        {"boolean array: number element", "{true, 1}", 1, array(tolua_isbooleanarray, 2, 0), 0, "boolean", 1},
        {"table array: nil element", "{{}}", 1, array(tolua_istablearray, 2, 0), 0, "table", 1},
        {"table array: nil element with default", "{{}}", 1, array(tolua_istablearray, 2, 1), 1, nullptr, 0},
        {"userdata array: box and nil", "{node}", 1, array(tolua_isuserdataarray, 2, 0), 1, nullptr, 0},
        {"userdata array: number", "{1}", 1, array(tolua_isuserdataarray, 1, 0), 0, "userdata", 1},
        {"usertype array: derived and nil", "{sprite, node}", 1, usertypeArray("t.Node", 3, 0), 1, nullptr, 0},
        {"usertype array: other type", "{node, other}", 1, usertypeArray("t.Node", 2, 0), 0, "t.Node", 1},
        {"usertype array: plain table", "{node, {}}", 1, usertypeArray("t.Node", 2, 0), 0, "t.Node", 1},
        {"value array: table", "{}", 1, array(tolua_isvaluearray, 3, 0), 1, nullptr, 0},
        {"value array: number", "1", 1, array(tolua_isvaluearray, 3, 0), 0, "table", 0},
    };
    for (const CheckCase& c : cases) {
        // Drops what the previous row left, so that the absolute and relative indices of this row
        // refer to its own values alone.
        lua_settop(L, 0);
        if (*c.values) push(c.values);
        int height = lua_gettop(L);
        // Markers that no check would write. They make an untouched record distinguishable from
        // one filled with zeros.
        tolua_Error err{-99, -99, "untouched"};
        EXPECT_EQ(c.check(L, c.index, &err), c.result) << c.what;
        // Array checks have to fetch elements to look at them, so a forgotten pop would show up
        // here even when the result is right.
        EXPECT_EQ(lua_gettop(L), height) << c.what << ": stack height";
        // Branches on the expected type and not on the result, since a present nil passes
        // tolua_isvaluenil with the record filled.
        if (c.type) {
            // The record keeps the index as the caller gave it: the row that reads -2 on a
            // one-value stack expects -2, not a converted position.
            EXPECT_EQ(err.index, c.index) << c.what;
            EXPECT_EQ(err.array, c.array) << c.what;
            EXPECT_STREQ(err.type, c.type) << c.what;
        } else {
            EXPECT_EQ(err.index, -99) << c.what << ": record untouched";
            EXPECT_STREQ(err.type, "untouched") << c.what;
        }
    }
}

// The check has a side effect on the stack: it swaps an instance table for the box inside it, so
// code that reads the same slot afterwards finds a userdata.
TEST_F(ToluaStackTest, AnInstanceTableIsReplacedByItsBoxOnceChecked) {
    lua_getglobal(L, "wrapped");
    tolua_Error err;
    // The wrapped object is a t.Node, and asking for its base t.Ref passes, so the inheritance
    // rule applies to the box found inside the table too.
    ASSERT_TRUE(tolua_isusertype(L, 1, "t.Ref", 0, &err));
    EXPECT_EQ(lua_type(L, 1), LUA_TUSERDATA);
    EXPECT_EQ(tolua_tousertype(L, 1, nullptr), &node);
    // The box took over the table's slot; had it been pushed on top, the height would be 2 and
    // later argument indices would shift.
    EXPECT_EQ(lua_gettop(L), 1);
}

// Shows that defaults stand in for absent slots, not for unsuitable values. The stack holds eight
// values, so 9 and -9 both lie outside it, while a nil or a wrong type in slots 1 to 8 gives null,
// 0 or false.
TEST_F(ToluaStackTest, ReadsGiveValuesDefaultsAndNulls) {
    // Fills slots 1 to 6 in this order; the two pushes below add 7 and 8, and the reads refer to
    // these numbers.
    push("5, nil, '3', 'x', wrapped, node");
    int light = 7;
    lua_pushlightuserdata(L, &light);                 // 7
    lua_newuserdata(L, 0);                            // 8: a userdata too small to be a box
    // Reading a number as text changes slot 1 from a number to a string, as lua_tostring does, so
    // the order of reads on a slot matters.
    EXPECT_STREQ(tolua_tostring(L, 1, "d"), "5");
    EXPECT_EQ(lua_type(L, 1), LUA_TSTRING) << "converted in its slot";
    // Slot 2 exists and holds nil, so the answer is null and the default "d" is not used.
    EXPECT_EQ(tolua_tostring(L, 2, "d"), nullptr);
    EXPECT_STREQ(tolua_tostring(L, 9, "d"), "d");
    EXPECT_EQ(tolua_tonumber(L, 3, 0), 3);
    // 'x' is present but cannot be converted, which gives 0 and not the default 1.
    EXPECT_EQ(tolua_tonumber(L, 4, 1), 0);
    EXPECT_EQ(tolua_tonumber(L, 9, 2.5), 2.5);
    // With eight values, -8 is slot 1, so -9 points below the bottom of the stack and counts as
    // absent.
    EXPECT_EQ(tolua_tonumber(L, -9, 2.5), 2.5);
    EXPECT_EQ(tolua_toboolean(L, 2, 1), 0);
    EXPECT_EQ(tolua_toboolean(L, 9, 1), 1);
    // A value read returns the stack position, not the content: 4 for the 'x' in slot 4.
    EXPECT_EQ(tolua_tovalue(L, 4, 0), 4);
    EXPECT_EQ(tolua_tovalue(L, 9, -1), -1);
    EXPECT_EQ(tolua_tousertype(L, 6, nullptr), &node);
    // No check ran on slot 5 before, so the read does the swap from instance table to box by
    // itself.
    EXPECT_EQ(tolua_tousertype(L, 5, nullptr), &node) << "instance table";
    EXPECT_EQ(lua_type(L, 5), LUA_TUSERDATA);
    EXPECT_EQ(tolua_tousertype(L, 7, nullptr), nullptr) << "a light userdata is no box";
    EXPECT_EQ(tolua_tousertype(L, 8, nullptr), nullptr) << "too small for a box";
    EXPECT_EQ(tolua_tousertype(L, 4, nullptr), nullptr);
    EXPECT_EQ(tolua_tousertype(L, 9, &light), &light);
    // Unlike the usertype read, this one accepts both kinds: a light userdata yields its own
    // pointer, a box the object pointer stored in it.
    EXPECT_EQ(tolua_touserdata(L, 7, nullptr), &light);
    EXPECT_EQ(tolua_touserdata(L, 6, nullptr), &node);
    EXPECT_EQ(lua_gettop(L), 8);
}

// Works on a table that is not on top of the stack and is mostly addressed as -2. Each function
// pushes a key or value on the way, which shifts relative indices, so it must allow for that
// before it touches the table.
TEST_F(ToluaStackTest, FieldReadsAndPushesUseTheTableAtTheGivenIndex) {
    lua_newtable(L);
    lua_pushliteral(L, "above");                      // the table is now at -2
    tolua_pushfieldnumber(L, -2, 1, 5);
    tolua_pushfieldstring(L, -2, 2, "two");
    tolua_pushfieldboolean(L, -2, 3, 1);
    tolua_pushfieldusertype(L, -2, 4, &node, "t.Node");
    tolua_pushfielduserdata(L, -2, 5, &node);
    tolua_pushfieldvalue(L, -2, 6, -1);               // the string "above"
    // The push for an unregistered type yields nil, and assigning nil to a field stores nothing,
    // so field 7 stays absent. The null string for field 8 ends the same way.
    tolua_pushfieldusertype(L, -2, 7, &node, "t.NoSuchType");
    tolua_pushfieldstring(L, -2, 8, nullptr);
    EXPECT_EQ(lua_gettop(L), 2);

    // Field 1 is read through -2 and, further down, through 1; both name the same table because
    // two values are on the stack.
    EXPECT_EQ(tolua_tofieldnumber(L, -2, 1, 0), 5);
    EXPECT_EQ(tolua_tofieldnumber(L, 1, 9, 4), 4);
    EXPECT_STREQ(tolua_tofieldstring(L, 1, 2, nullptr), "two");
    // Field 1 holds the number 5, so its text is a new string made by the conversion and the table
    // does not refer to it. The full collection on the next line would free it if nothing kept it
    // alive.
    const char* text = tolua_tofieldstring(L, 1, 1, nullptr);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_STREQ(text, "5") << "a number's text outlives the read";
    // Field 3 is a boolean, which has no text, so the result is null; the default is for missing
    // fields.
    EXPECT_EQ(tolua_tofieldstring(L, 1, 3, "d"), nullptr);
    EXPECT_EQ(tolua_getfieldboolean(L, 1, 3, 0), 1);
    EXPECT_EQ(tolua_getfieldboolean(L, 1, 9, 1), 0) << "nil is false whatever the default";
    EXPECT_EQ(tolua_tofieldusertype(L, 1, 4, nullptr), &node);
    EXPECT_EQ(tolua_tofieldusertype(L, 1, 5, nullptr), nullptr) << "a light userdata is no box";
    EXPECT_EQ(tolua_tofielduserdata(L, 1, 5, nullptr), &node);
    // The result is 1, the table's absolute position, although the table was given as -2.
    EXPECT_EQ(tolua_tofieldvalue(L, -2, 6, 0), 1);
    EXPECT_EQ(tolua_tofieldvalue(L, 1, 7, -1), -1) << "nothing stored for an unregistered type";
    EXPECT_EQ(lua_gettop(L), 2);
    // run passes copies of the stack values as arguments, so the first one, the table, lands in t
    // and the string above it is dropped. This looks at the stored fields from Lua's side.
    EXPECT_EQ(run("local t = ...\n"
                  "assert(t[4] == node and t[6] == 'above' and t[7] == nil and t[8] == nil)"),
              "");
}

// Each push must add exactly one value, even for null, because callers count their results. The
// first four slots check the null case, slots 5 to 9 the ordinary values.
TEST_F(ToluaStackTest, SimplePushesPushOneValueAndNilForNull) {
    lua_settop(L, 0);
    tolua_pushstring(L, nullptr);
    tolua_pushuserdata(L, nullptr);
    tolua_pushusertype(L, nullptr, "t.Node");
    tolua_pushusertype_and_takeownership(L, nullptr, "t.Node");
    ASSERT_EQ(lua_gettop(L), 4);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(lua_isnil(L, i)) << i;
    tolua_pushstring(L, "s");
    // Any nonzero number becomes true, which reads back as 1 and not as 5.
    tolua_pushboolean(L, 5);
    tolua_pushnumber(L, 1.5);
    tolua_pushuserdata(L, &node);
    // The stack holds eight values at this point, so -2 is slot 7, the number 1.5, and its copy
    // lands in slot 9.
    tolua_pushvalue(L, -2);
    EXPECT_STREQ(lua_tostring(L, 5), "s");
    EXPECT_EQ(lua_toboolean(L, 6), 1);
    EXPECT_EQ(lua_tonumber(L, 9), 1.5);
    EXPECT_EQ(lua_touserdata(L, 8), &node);
    EXPECT_EQ(lua_gettop(L), 9);
}

// Pushing the same address again must give the same box, so that Lua code can compare objects and
// use them as keys. The type of that shared box may move towards a derived class but not back to a
// base.
TEST_F(ToluaStackTest, AnObjectHasOneBoxTypedByTheMostDerivedPush) {
    Probe a, b;
    tolua_pushusertype(L, &a, "t.Node");
    tolua_pushusertype(L, &a, "t.Node");
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "pushed twice";
    // The box is shared, so this push also changes what slot 1 reports, although slot 1 was filled
    // by a push as t.Node.
    tolua_pushusertype(L, &a, "t.Sprite");
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "same box after a switch";
    EXPECT_STREQ(tolua_typename(L, 1), "t.Sprite") << "node then sprite switches";
    tolua_pushusertype(L, &a, "t.Ref");
    EXPECT_STREQ(tolua_typename(L, -1), "t.Sprite") << "a base push keeps the derived type";
    tolua_pushusertype(L, &a, "const t.Sprite");
    EXPECT_STREQ(tolua_typename(L, -1), "t.Sprite") << "a const push keeps the type";
    lua_settop(L, 0);

    tolua_pushusertype(L, &b, "t.Sprite");
    // The environment table of a box is where its peer, the table for fields added from Lua, is
    // kept. The registry in that place stands for no peer yet.
    lua_getfenv(L, 1);
    EXPECT_TRUE(lua_rawequal(L, -1, LUA_REGISTRYINDEX)) << "a new box has no peer";
    lua_pop(L, 1);
    // A box for b is already cached as t.Sprite, yet the unknown type name still gives nil and not
    // the cached box.
    tolua_pushusertype(L, &b, "t.NoSuchType");
    EXPECT_EQ(lua_gettop(L), 2) << "an unregistered type pushes one value";
    EXPECT_TRUE(lua_isnil(L, -1)) << "an unregistered type pushes nil";
}

// An address can outlive the object's box: the cache may still hold a box for it whose pointer has
// been cleared. A push has to look at the pointer in the cached box and make a new one when it is
// null, or Lua would receive an object that reads as null.
TEST_F(ToluaStackTest, AnEmptiedBoxIsNotReusedForANewObjectAtTheSameAddress) {
    Probe a;
    tolua_pushusertype(L, &a, "t.Node");
    *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;  // as a collector called by a script leaves it
    tolua_pushusertype(L, &a, "t.Node");
    EXPECT_FALSE(lua_rawequal(L, 1, 2)) << "a new box";
    EXPECT_EQ(tolua_tousertype(L, 2, nullptr), &a);
    // The second box must have replaced the emptied one in the cache; otherwise this push would
    // make a third.
    tolua_pushusertype(L, &a, "t.Node");
    EXPECT_TRUE(lua_rawequal(L, 2, 3)) << "which the cache keeps from then on";
    lua_settop(L, 0);
}

// Follows boxes through garbage collection. A box is recorded in a table with weak keys, which
// does not keep it alive, and counting the entries after a collection tells whether something else
// did.
TEST_F(ToluaStackTest, RootedBoxesLiveUntilRemovedFromTheRoot) {
    Probe a, b;
    ASSERT_EQ(run("seen = setmetatable({}, { __mode = 'k' })"), "");
    // Records the box on top of the stack and then removes it. The final pop takes both the table
    // and the box, since a box left on the stack would count as a reference and never be
    // collected.
    auto observe = [&] {
        lua_getglobal(L, "seen");
        lua_pushvalue(L, -2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 2);
    };
    // Returns how many recorded boxes survive a collection, leaving the stack as it was.
    auto observed = [&] {
        lua_gc(L, LUA_GCCOLLECT, 0);                  // runs the box's collection event
        lua_gc(L, LUA_GCCOLLECT, 0);                  // and then clears the weak key
        lua_getglobal(L, "seen");
        lua_pushnil(L);
        int count = 0;
        while (lua_next(L, -2)) {
            // Removes the value but keeps the key, which lua_next needs to find the following
            // entry.
            lua_pop(L, 1);
            ++count;
        }
        lua_pop(L, 1);
        return count;
    };
    tolua_pushusertype(L, &a, "t.Node");
    observe();
    EXPECT_EQ(observed(), 0) << "an unrooted box nobody references is collected";

    // The earlier box of a is gone, so this makes a new one and also stores it under the object's
    // address in the root table.
    tolua_pushusertype_rooted(L, &a, "t.Node");
    pushRegistryEntry("tolua_value_root", &a);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // Takes off the copy read from the root, so that observe finds the box itself on top and
    // leaves no reference on the stack.
    lua_pop(L, 1);
    observe();
    EXPECT_EQ(observed(), 1) << "the root keeps it";
    // The stack holds no reference to the box, so removing the root entry drops the last one and
    // the next collection takes it.
    tolua_root_remove(L, &a);
    EXPECT_EQ(observed(), 0);

    tolua_pushusertype(L, &b, "t.Sprite");
    tolua_pushusertype_rooted(L, &b, "t.Node");       // cached as a derived type
    pushRegistryEntry("tolua_value_root", &b);
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "rooted even when the box keeps its derived type";
    // The two pushes and the registry entry are the three values; the earlier steps left the stack
    // empty.
    EXPECT_EQ(lua_gettop(L), 3);
}

// Ownership is an entry in the registry table tolua_gc, from object address to the metatable of
// its type. The test checks that entry, that a failed push creates none for a neighbouring value,
// and that owned objects are deleted when their boxes are collected.
TEST_F(ToluaStackTest, OwningPushesOwnOnlyTheBoxTheyPushed) {
    // The counter is static and carries over from earlier tests, so the end of the test compares
    // against this starting value.
    int before = Probe::destroyed;
    Probe* owned = new Probe;
    tolua_pushusertype_and_takeownership(L, owned, "t.Node");
    pushRegistryEntry("tolua_gc", owned);
    luaL_getmetatable(L, "t.Node");
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "owned under its type";
    lua_settop(L, 0);

    // Puts an unowned box right below the push that fails. Code that took ownership of whatever
    // box it found near the top would claim node, which is a member of the fixture and must not be
    // deleted by Lua.
    tolua_pushusertype(L, &node, "t.Node");
    tolua_pushusertype_and_takeownership(L, &sprite, "t.NoSuchType");
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_isnil(L, -1)) << "an unregistered type pushes nil";
    pushRegistryEntry("tolua_gc", &node);
    EXPECT_TRUE(lua_isnil(L, -1)) << "the box below was not made Lua's";
    lua_settop(L, 0);

    lua_newtable(L);
    tolua_pushfieldusertype_and_takeownership(L, 1, 1, new Probe, "t.Node");
    EXPECT_EQ(lua_gettop(L), 1);
    // Drops the table, the one reference to the second owned object's box. The first lost its
    // stack slot earlier, so the collection below can take both.
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Probe::destroyed, before + 2) << "both owned objects collected";
}

namespace {

// One row for tolua_error: the message and record passed in, and the text expected after the
// position prefix. withRecord tells a null record from one that is merely empty.
struct ErrorCase {
    const char* what;
    const char* message;
    bool withRecord;
    tolua_Error record;
    const char* expected;
};

// raise is called by Lua and receives nothing but the state, so the row to use reaches it through
// this pointer. It must be set before each run.
const ErrorCase* currentError = nullptr;

// Works on a copy because the row is const while tolua_error takes a pointer to a record it could
// change. The call leaves through a Lua error, caught by the protected call in run, so the end of
// the function is not reached.
int raise(lua_State* L) {
    tolua_Error record = currentError->record;
    tolua_error(L, currentError->message, currentError->withRecord ? &record : nullptr);
}

} // namespace

// A message starting with #f or #v gets a line about the argument or value at fault, if there is a
// record; other messages pass through unchanged. The actual type comes from the stack: raise(nil,
// 3, {}) puts nil at 1, a number at 2 and a table at 3, and index 5 is absent. For arrays the type
// named is that of the argument itself, hence "array of 'table'" for index 3.
TEST_F(ToluaStackTest, ErrorsUseTheArgumentAndValueFormatsOrTheMessageAsItStands) {
    const ErrorCase cases[] = {
        {"argument", "#ferror in function 'registerScriptHandler'.", true, {2, 0, "tv.Node"},
         "error in function 'registerScriptHandler'.\n     argument #2 is 'number'; 'tv.Node' expected.\n"},
        {"array argument", "#ferror in function 'f'.", true, {3, 1, "number"},
         "error in function 'f'.\n     argument #3 is array of 'table'; array of 'number' expected.\n"},
        {"absent argument", "#ff", true, {5, 0, "string"},
         "f\n     argument #5 is '[no object]'; 'string' expected.\n"},
        {"value", "#vinvalid type in variable assignment.", true, {2, 0, "number"},
         "invalid type in variable assignment.\n     value is 'number'; 'number' expected.\n"},
        {"array value", "#vv", true, {1, 1, "t.Node"},
         "v\n     value is array of 'nil'; array of 't.Node' expected.\n"},
        {"plain", "invalid arguments in function 'lua_tavik_Node_addComponent'", false, {},
         "invalid arguments in function 'lua_tavik_Node_addComponent'"},
        {"other # message", "#xodd", true, {1, 0, "t"}, "#xodd"},
        {"#f without a record", "#fno record", false, {}, "#fno record"},
        {"no formatting of the message", "100% %s %d", false, {}, "100% %s %d"},
    };
    lua_pushcfunction(L, raise);
    lua_setglobal(L, "raise");
    for (const ErrorCase& c : cases) {
        currentError = &c;
        // The prefix is the position in the Lua chunk that called raise, not in raise itself. run
        // names the chunk "test" and it has one line.
        EXPECT_EQ(run("raise(nil, 3, {})"), std::string("test:1: ") + c.expected) << c.what;
        EXPECT_EQ(lua_gettop(L), 0) << c.what;
    }
}

// Covers two helpers: a byte copy that the caller must free, and running a chunk from memory,
// which reports failure through its status and does not raise an error.
TEST_F(ToluaStackTest, CopyAndDobuffer) {
    const char bytes[] = "abc";
    // sizeof counts the terminating zero, so four bytes are copied and the result can be compared
    // as a string.
    void* copy = tolua_copy(L, const_cast<char*>(bytes), sizeof bytes);
    EXPECT_STREQ(static_cast<char*>(copy), "abc");
    std::free(copy);

    const char good[] = "ran = true";
    EXPECT_EQ(tolua_dobuffer(L, good, std::strlen(good), "=good"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(run("assert(ran)"), "");
    const char bad[] = "x = = 1";
    // The chunk fails to compile and nothing of it runs; the status tells this apart from
    // LUA_ERRRUN, which a chunk gives when it fails while running.
    EXPECT_EQ(tolua_dobuffer(L, bad, std::strlen(bad), "=bad"), LUA_ERRSYNTAX);
    lua_settop(L, 0);
    // Level 0 keeps Lua from adding a position to the message, so the text on the stack is exactly
    // "boom".
    const char fails[] = "error('boom', 0)";
    EXPECT_EQ(tolua_dobuffer(L, fails, std::strlen(fails), "=fails"), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "boom");
}
