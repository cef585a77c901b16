// The tolua type registry: opening a state, class metatables, inheritance records, modules,
// variables and arrays, and the type queries.
#include "tests/bridge/tolua/ToluaTestSupport.h"

#include <string>

using Keys = std::set<std::string>;

// tolua_root_add() takes the string off the stack and files it under the address of object.
// Finding it again after another tolua_open() shows that the registry tables were not rebuilt,
// which would lose earlier roots.
TEST_F(ToluaTest, OpeningTwiceKeepsTheFirstTables) {
    int object = 0;
    lua_pushstring(L, "kept");
    tolua_root_add(L, &object);
    tolua_open(L);
    EXPECT_EQ(lua_gettop(L), 0);
    pushRegistryEntry("tolua_value_root", &object);
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_pop(L, 1);
    EXPECT_EQ(run("local r = debug.getregistry()\n"
                  "assert(r.tolua_opened == true)\n"
                  "assert(getmetatable(r.tolua_ubox).__mode == 'v')\n"
                  "assert(type(r.tolua_gc_event) == 'function')\n"
                  "assert(r[r.tolua_commonclass] == 'tolua_commonclass')\n"
                  "assert(type(tolua.iskindof) == 'function')"),
              "");
}

TEST_F(ToluaTest, DeclaringATypeTwiceCreatesEachMetatableOnce) {
    tolua_usertype(L, "tv.Node");
    // The lookups put the metatables at 1 and 2 before the second declaration and at 3 and 4 after
    // it, so raw equality compares table identity and not content.
    luaL_getmetatable(L, "tv.Node");
    luaL_getmetatable(L, "const tv.Node");
    tolua_usertype(L, "tv.Node");
    luaL_getmetatable(L, "tv.Node");
    luaL_getmetatable(L, "const tv.Node");
    EXPECT_TRUE(lua_istable(L, 1) && lua_istable(L, 2));
    EXPECT_TRUE(lua_rawequal(L, 1, 3));
    EXPECT_TRUE(lua_rawequal(L, 2, 4));
    lua_settop(L, 0);
    EXPECT_EQ(superKeys("tv.Node"), Keys({"const tv.Node"}));
    EXPECT_EQ(run("local r = debug.getregistry()\n"
                  "assert(r[r['tv.Node']] == 'tv.Node')\n"
                  "assert(r[r['const tv.Node']] == 'const tv.Node')"),
              "");
}

TEST_F(ToluaTest, AClassChainRecordsEveryBaseAndSharesOneCache) {
    registerClasses();
    EXPECT_EQ(lua_gettop(L), 0);
    // The parentheses around the braces keep the preprocessor from splitting the list at its
    // commas. The empty key is the root's base name "", passed down the chain: t.Ref records it,
    // then t.Node, then t.Sprite.
    EXPECT_EQ(superKeys("t.Sprite"),
              Keys({"t.Node", "t.Ref", "const t.Sprite", "const t.Node", "const t.Ref", ""}));
    // A const type records only const names, so by these records a const t.Sprite is a const
    // t.Node but not a mutable one. "const " is the prefix put before the empty base name of
    // t.Ref.
    EXPECT_EQ(superKeys("const t.Sprite"), Keys({"const t.Node", "const t.Ref", "const "}));
    EXPECT_EQ(superKeys("t.Ref"), Keys({"const t.Ref", ""}));
    // The cache tolua_ubox is one weak table per hierarchy, shared by the plain and const
    // metatables of t.Ref, t.Node and t.Sprite; t.Other, outside the chain, has a separate one.
    EXPECT_EQ(run("local r = debug.getregistry()\n"
                  "local ref, node, sprite = r['t.Ref'], r['t.Node'], r['t.Sprite']\n"
                  "assert(getmetatable(t.Sprite) == sprite, 'class table metatable')\n"
                  "assert(getmetatable(getmetatable(t.Sprite)) == node, 'chain')\n"
                  "assert(getmetatable(ref) == r.tolua_commonclass, 'root class')\n"
                  "assert(getmetatable(r['const t.Sprite']) == sprite, 'const parent')\n"
                  "assert(sprite.tolua_ubox == node.tolua_ubox and node.tolua_ubox == ref.tolua_ubox)\n"
                  "assert(r['const t.Node'].tolua_ubox == ref.tolua_ubox, 'const shares too')\n"
                  "assert(r['t.Other'].tolua_ubox ~= ref.tolua_ubox, 'other hierarchy')\n"
                  "assert(getmetatable(ref.tolua_ubox).__mode == 'v')\n"
                  "assert(rawget(t.Sprite, '.isclass') == true)\n"
                  "assert(sprite['.collector'] and node['.collector'] and not ref['.collector'])\n"
                  "assert(type(r['const t.Node']['.collector']) == 'function')"),
              "");
}

// The generated registrations declare, register and enter a class in one call; a second run (the
// module set-ups run again on every start) leaves the same metatables and records.
TEST_F(ToluaTest, BeginningAClassRegistersAndEntersItInOneCall) {
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "t", 0);
    tolua_beginmodule(L, "t");                        // [2] t
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tolua_beginclass(L, "Ref", "t.Ref", "", nullptr, 1);
        tolua_function(L, "retain", tolua_table_type);
        tolua_endmodule(L);
        tolua_beginclass(L, "Node", "t.Node", "t.Ref", tolua_delete_collector<Probe>, 2);
        // tolua_beginclass() leaves one value at index 3, above the globals and t, so that
        // tolua_function() can add members to it. tolua_endmodule() takes it off; without that
        // call the next class would be entered inside this one.
        ASSERT_EQ(lua_gettop(L), 3);
        luaL_getmetatable(L, "t.Node");
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "the class metatable is on top";
        lua_pop(L, 1);
        tolua_function(L, "addChild", tolua_table_type);
        tolua_endmodule(L);
        ASSERT_EQ(lua_gettop(L), 2);
        EXPECT_EQ(superKeys("t.Node"), Keys({"t.Ref", "const t.Node", "const t.Ref", ""}));
        EXPECT_EQ(superKeys("const t.Node"), Keys({"const t.Ref", "const "}));
        EXPECT_EQ(run("local r = debug.getregistry()\n"
                      "local ref, node = r['t.Ref'], r['t.Node']\n"
                      "assert(r[node] == 't.Node' and r[r['const t.Node']] == 'const t.Node')\n"
                      "assert(getmetatable(t.Node) == node and rawget(t.Node, '.isclass'))\n"
                      "assert(getmetatable(node) == ref and getmetatable(ref) == r.tolua_commonclass)\n"
                      "assert(getmetatable(r['const t.Node']) == node)\n"
                      "assert(node.tolua_ubox == ref.tolua_ubox and r['const t.Node'].tolua_ubox == ref.tolua_ubox)\n"
                      "assert(rawget(node, 'addChild') and rawget(ref, 'retain') and t.Node.retain)\n"
                      "assert(node['.collector'] and r['const t.Node']['.collector'] and not rawget(ref, '.collector'))\n"
                      "assert(rawget(node, '__gc') == r.tolua_gc_event and rawget(node, '__index'))"),
                  "");
    }
    lua_settop(L, 0);
}

// Each begun class records its base and everything the base records at that moment, whether the
// base was begun too, declared and registered in two calls, given more bases afterwards, or never
// registered at all.
TEST_F(ToluaTest, BegunClassesRecordWhatTheirBasesRecordAtThatMoment) {
    tolua_usertype(L, "t.Other");
    lua_pushvalue(L, LUA_GLOBALSINDEX);               // [1] the module
    // t.Other goes through the two-call route and has to be registered before the loop, since t.E
    // copies its records when it is begun.
    tolua_cclass(L, "Other", "t.Other", "", nullptr);
    struct Case {
        const char* type;
        const char* base;
        bool addOther;  // the base "t.Other" is added to the type once it is begun
    };
    // Order matters: a base comes before the classes that use it, and t.Other is added to t.C
    // before t.D is begun, so t.D copies it. t.B2 shows that a late base does not reach its own
    // base t.A or its sibling t.B.
    const Case cases[] = {
        {"t.A", "", false},
        {"t.B", "t.A", false},
        {"t.B2", "t.A", true},
        {"t.C", "t.B", true},
        {"t.D", "t.C", false},
        {"t.E", "t.Other", false},
        {"t.F", "t.E", false},
        {"t.G", "t.Missing", false},
    };
    for (const Case& c : cases) {
        // Skipping two characters removes "t.", so "t.B2" is registered under the name "B2".
        tolua_beginclass(L, c.type + 2, c.type, c.base, nullptr, 0);
        tolua_endmodule(L);
        if (c.addOther) tolua_addbase(L, c.type, "t.Other");
    }
    lua_settop(L, 0);
    // A plain type's set is its own const name, the base name, a copy of the base's records and
    // what was added later. For t.D, the 8 names held by t.C plus "t.C" and "const t.D" make 10.
    // t.G has just two, because t.Missing has no records to copy, not even "".
    const std::pair<const char*, Keys> expected[] = {
        {"t.A", {"const t.A", ""}},
        {"const t.A", {"const "}},
        {"t.B", {"const t.B", "t.A", "const t.A", ""}},
        {"const t.B", {"const t.A", "const "}},
        {"t.B2", {"const t.B2", "t.A", "const t.A", "", "t.Other", "const t.Other"}},
        {"const t.B2", {"const t.A", "const ", "const t.Other"}},
        {"t.C", {"const t.C", "t.B", "const t.B", "t.A", "const t.A", "", "t.Other", "const t.Other"}},
        {"const t.C", {"const t.B", "const t.A", "const ", "const t.Other"}},
        {"t.D", {"const t.D", "t.C", "const t.C", "t.B", "const t.B", "t.A", "const t.A", "",
                 "t.Other", "const t.Other"}},
        {"const t.D", {"const t.C", "const t.B", "const t.A", "const ", "const t.Other"}},
        {"t.E", {"const t.E", "t.Other", "const t.Other", ""}},
        {"const t.E", {"const t.Other", "const "}},
        {"t.F", {"const t.F", "t.E", "const t.E", "t.Other", "const t.Other", ""}},
        {"const t.F", {"const t.E", "const t.Other", "const "}},
        {"t.G", {"const t.G", "t.Missing"}},
        {"const t.G", {"const t.Missing"}},
    };
    for (const auto& [type, keys] : expected) EXPECT_EQ(superKeys(type), keys) << type;
}

TEST_F(ToluaTest, AnUnregisteredBaseLeavesTheClassAlone) {
    tolua_usertype(L, "t.Lonely");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_cclass(L, "Lonely", "t.Lonely", "t.Missing", nullptr);
    lua_pop(L, 1);
    // The base name is recorded even though no such type exists, but there is no metatable to link
    // to. The class therefore has no parent, not even tolua_commonclass, and still gets a
    // tolua_ubox table.
    EXPECT_EQ(superKeys("t.Lonely"), Keys({"t.Missing", "const t.Lonely"}));
    EXPECT_EQ(run("local mt = debug.getregistry()['t.Lonely']\n"
                  "assert(getmetatable(mt) == nil and type(mt.tolua_ubox) == 'table')"),
              "");
}

TEST_F(ToluaTest, ClassWithoutDeclaredTypeStillGetsItsMetatables) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_cclass(L, "Undeclared", "t.Undeclared", "", nullptr);
    lua_pop(L, 1);
    EXPECT_EQ(superKeys("t.Undeclared"), Keys({"const t.Undeclared", ""}));
}

TEST_F(ToluaTest, ConstNamesKeepAtMost120CharactersOfTheTypeName) {
    std::string name(130, 'x');
    tolua_usertype(L, name.c_str());
    // The 130 characters are cut to 120 for the const name, making 126 with the prefix. The plain
    // type keeps its full name as its key, as the superKeys() check shows, so only the const
    // lookup needs the shortened form.
    luaL_getmetatable(L, ("const " + name.substr(0, 120)).c_str());
    EXPECT_TRUE(lua_istable(L, -1));
    luaL_getmetatable(L, ("const " + name).c_str());
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
    EXPECT_EQ(superKeys(name.c_str()), Keys({"const " + name.substr(0, 120)}));
}

TEST_F(ToluaTest, AddbaseRecordsBasesWithoutLinkingMetatables) {
    registerClasses();
    // Copies the records of t.Node, including those of its base t.Ref, into both variants of
    // t.Other. Checks based on the records then see a t.Node, but the metatable parent stays
    // tolua_commonclass, so no members are inherited through it.
    tolua_addbase(L, "t.Other", "t.Node");
    EXPECT_EQ(superKeys("t.Other"), Keys({"const t.Other", "", "t.Node", "t.Ref", "const t.Node",
                                          "const t.Ref"}));
    EXPECT_EQ(superKeys("const t.Other"),
              Keys({"const ", "const t.Node", "const t.Ref"}));
    EXPECT_EQ(run("local r = debug.getregistry()\n"
                  "assert(getmetatable(r['t.Other']) == r.tolua_commonclass)"),
              "");
}

TEST_F(ToluaTest, TypenameNamesEveryKindOfValue) {
    registerClasses();
    Probe node;
    // Each pushValue may leave at most one value, at index 1; the class table case therefore
    // removes t again after fetching Node from it.
    struct Case {
        const char* what;
        std::function<void()> pushValue;
        const char* name;
    } cases[] = {
        {"absent", [] {}, "[no object]"},
        {"nil", [&] { lua_pushnil(L); }, "nil"},
        {"number", [&] { lua_pushnumber(L, 1); }, "number"},
        {"string", [&] { lua_pushliteral(L, "s"); }, "string"},
        {"light userdata", [&] { lua_pushlightuserdata(L, &node); }, "userdata"},
        {"bare userdata", [&] { lua_newuserdata(L, 4); }, "userdata"},
        {"object", [&] { tolua_pushusertype(L, &node, "t.Node"); }, "t.Node"},
        {"class table", [&] { lua_getglobal(L, "t"); lua_getfield(L, -1, "Node"); lua_remove(L, -2); },
         "table"},
        {"class metatable", [&] { luaL_getmetatable(L, "t.Sprite"); }, "class t.Sprite"},
        {"userdata with an unnamed metatable",
         [&] { lua_newuserdata(L, 4); lua_newtable(L); lua_setmetatable(L, -2); }, "[undefined]"},
        {"function", [&] { lua_pushcfunction(L, tolua_table_type); }, "function"},
    };
    for (const Case& c : cases) {
        lua_settop(L, 0);
        c.pushValue();
        int top = lua_gettop(L);
        const char* name = tolua_typename(L, 1);
        EXPECT_STREQ(name, c.name) << c.what;
        EXPECT_EQ(lua_gettop(L), top + 1) << c.what << ": the name stays pushed";
        // The first name is now on top, so -2 is the original value. With nothing pushed, -2 would
        // lie outside the stack, hence the guard.
        if (top) {
            EXPECT_STREQ(tolua_typename(L, -2), c.name) << c.what << " at a relative index";
        }
    }
}

TEST_F(ToluaTest, UsertableMatchesTheClassTableMetatableAndConstName) {
    registerClasses();
    lua_getglobal(L, "t");
    lua_getfield(L, 1, "Node");                       // 2: class table
    luaL_getmetatable(L, "t.Node");                   // 3: class metatable
    lua_newtable(L);                                  // 4: plain table
    EXPECT_TRUE(tolua_matches_usertable(L, 2, "t.Node"));
    EXPECT_TRUE(tolua_matches_usertable(L, 2, "const t.Node"));
    EXPECT_TRUE(tolua_matches_usertable(L, -2, "t.Node"));
    // The match is exact and ignores inheritance: t.Node derives from t.Ref, yet its class table
    // does not count as t.Ref here.
    EXPECT_FALSE(tolua_matches_usertable(L, 2, "t.Ref"));
    EXPECT_FALSE(tolua_matches_usertable(L, 4, "t.Node"));
    EXPECT_FALSE(tolua_matches_usertable(L, 9, "t.Node"));
    EXPECT_EQ(lua_gettop(L), 4);
}

TEST_F(ToluaTest, FastIsaFollowsTheInheritanceRecords) {
    registerClasses();
    luaL_getmetatable(L, "t.Sprite");
    luaL_getmetatable(L, "t.Ref");
    luaL_getmetatable(L, "t.Other");
    EXPECT_TRUE(tolua_fast_isa(L, 1, 1, 0));
    EXPECT_TRUE(tolua_fast_isa(L, 1, 2, 0));
    EXPECT_FALSE(tolua_fast_isa(L, 2, 1, 0));
    EXPECT_FALSE(tolua_fast_isa(L, -3, -1, 0));
    // The last argument is the stack index of the tolua_super table, or 0 when the caller does not
    // have it there; both ways give the same answer.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
    EXPECT_TRUE(tolua_fast_isa(L, 1, 2, 4));
    EXPECT_EQ(lua_gettop(L), 4);
}

namespace {

int answer(lua_State* L) {
    lua_pushnumber(L, 42);
    return 1;
}

lua_Number stored = 0;

int store(lua_State* L) {
    stored = lua_tonumber(L, 2);
    return 0;
}

} // namespace

TEST_F(ToluaTest, ModuleVariablesWorkThroughModuleEvents) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "m", 1);
    tolua_module(L, "m", 1);                          // a second call adds nothing
    tolua_beginmodule(L, "m");
    EXPECT_TRUE(tolua_ismodulemetatable(L));
    tolua_variable(L, "answer", answer, store);
    tolua_constant(L, "PI", 3.5);
    tolua_endmodule(L);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
    // stored outlives the test, so it is cleared here; otherwise a 7 left by an earlier run would
    // hide a setter that was not called.
    stored = 0;
    // Names with a getter or setter go through those functions, so nothing called answer lands in
    // m; other names, such as free, are stored raw. The last check shows that the second
    // tolua_module() call did not wrap the metatable in another.
    EXPECT_EQ(run("assert(m.answer == 42)\n"
                  "m.answer = 7\n"
                  "assert(rawget(m, 'answer') == nil, 'the setter took it')\n"
                  "assert(m.PI == 3.5 and m.missing == nil)\n"
                  "m.free = 1\n"
                  "assert(rawget(m, 'free') == 1)\n"
                  "assert(getmetatable(getmetatable(m)) == nil, 'no nesting')"),
              "");
    EXPECT_EQ(stored, 7);
}

TEST_F(ToluaTest, ModuleEventsKeepAnEarlierMetatablesNewindex) {
    // The handler writes to seen and not to m, so a raw x in m can come only from the module
    // events, which both call the handler and store the value.
    EXPECT_EQ(run("seen = {}\n"
                  "m = setmetatable({}, { __newindex = function(t, k, v) seen[k] = v end })"),
              "");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "m", 1);
    lua_pop(L, 1);
    EXPECT_EQ(run("m.x = 5\n"
                  "assert(seen.x == 5, 'earlier __newindex heard it')\n"
                  "assert(rawget(m, 'x') == 5, 'and the module holds it')"),
              "");
}

namespace {

// Array member getter: (accessor table, index) -> element of the Probe named by ".self".
int probeArrayGet(lua_State* L) {
    // The cast takes the stored pointer as the Probe itself, so .self has to be a light userdata
    // and not a box, which would hold a pointer to the Probe.
    lua_getfield(L, 1, ".self");
    auto* probe = static_cast<Probe*>(lua_touserdata(L, -1));
    // A value of 1 with index 3 gives 13, and 2 with index 4 gives 24, so the result shows both
    // which object and which index arrived.
    lua_pushnumber(L, probe->value * 10 + lua_tonumber(L, 2));
    return 1;
}

} // namespace

TEST_F(ToluaTest, ArrayMembersGiveAnAccessorBoundToTheObject) {
    registerClasses();
    luaL_getmetatable(L, "t.Node");
    // Without a setter the array is read-only: the write in the fifth script line raises the error
    // that run() returns, with that line number in it.
    tolua_array(L, "digits", probeArrayGet, nullptr);
    lua_pop(L, 1);
    Probe a, b;
    a.value = 1;
    b.value = 2;
    tolua_pushusertype(L, &a, "t.Node");
    tolua_pushusertype(L, &b, "t.Node");
    EXPECT_EQ(run("local a, b = ...\n"
                  "assert(a.digits[3] == 13 and b.digits[4] == 24)\n"
                  "assert(a.digits == a.digits, 'cached')\n"
                  "assert(tolua.getpeer(a).digits == a.digits, 'in the peer')\n"
                  "a.digits[1] = 0"),
              "test:5: value of const array cannot be changed");
}

TEST_F(ToluaTest, ClassVariablesAreReadFromTheClassTable) {
    registerClasses();
    luaL_getmetatable(L, "t.Node");
    tolua_variable(L, "answer", answer, nullptr);
    lua_pop(L, 1);
    EXPECT_EQ(run("assert(t.Node.answer == 42 and t.Sprite.answer == 42)"), "");
}

TEST_F(ToluaTest, UnwrappingReplacesAnInstanceTableByItsObject) {
    registerClasses();
    Probe node;
    lua_newtable(L);
    tolua_pushusertype(L, &node, "t.Node");
    lua_setfield(L, 1, ".c_instance");
    lua_newtable(L);
    EXPECT_FALSE(tolua_unwrap_instance_table(L, 2));
    // Index 1 is overwritten in place by the object from .c_instance, so the stack keeps its two
    // values. The plain table at 2 has no such field, which is why the call before this one
    // reports false.
    EXPECT_TRUE(tolua_unwrap_instance_table(L, 1));
    EXPECT_EQ(lua_type(L, 1), LUA_TUSERDATA);
    EXPECT_EQ(lua_gettop(L), 2);
}
