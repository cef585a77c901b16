// tolua class events: collection of owned objects, the default collector, integer-key accessors
// and class-level setters.
#include "tests/bridge/tolua/ToluaTestSupport.h"

#include "engine/base/Log.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Names of the collectors that ran, in order. Collectors are plain C functions without access to
// the fixture, so the list lives here and SetUp() empties it.
std::vector<std::string> collected;

// Each name gives a separate instantiation, so one function body yields distinct collectors that
// need no upvalue to know their name. The argument must be a named array such as kBase, since a
// string literal cannot be a template argument.
template <const char* Name>
int recordingCollector(lua_State* L) {
    collected.push_back(Name);
    return tolua_delete_collector<Probe>(L);
}

constexpr char kBase[] = "base";
constexpr char kDerived[] = "derived";

} // namespace

class ToluaOwnershipTest : public ToluaTest {
protected:
    // e.Base <- e.Derived, both with recording collectors; e.Plain <- e.Bare, e.Bare has none.
    void SetUp() override {
        ToluaTest::SetUp();
        collected.clear();
        for (const char* type : {"e.Base", "e.Derived", "e.Plain", "e.Bare"}) tolua_usertype(L, type);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        tolua_cclass(L, "Base", "e.Base", "", recordingCollector<kBase>);
        tolua_cclass(L, "Derived", "e.Derived", "e.Base", recordingCollector<kDerived>);
        tolua_cclass(L, "Plain", "e.Plain", "", tolua_delete_collector<Probe>);
        // e.Bare has a base with a collector but passes none itself, which lets a test tell the
        // default collector from an inherited one.
        tolua_cclass(L, "Bare", "e.Bare", "e.Plain", nullptr);
        lua_pop(L, 1);
    }

    // Emptying the stack drops the references that would keep boxes alive, and the full cycle then
    // runs their finalizers before returning. Stack indices taken before the call are void
    // afterwards.
    void collect() {
        lua_settop(L, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }

    // Uses p only as a lookup key and leaves the stack as it was, so a test can ask about an
    // object that has already been deleted.
    bool owned(void* p) {
        pushRegistryEntry("tolua_gc", p);
        bool result = !lua_isnil(L, -1);
        lua_pop(L, 1);
        return result;
    }
};

TEST_F(ToluaOwnershipTest, AnOwnedObjectIsDestroyedByItsClassCollector) {
    int before = Probe::destroyed;
    Probe* p = new Probe;
    tolua_pushusertype_and_takeownership(L, p, "e.Base");
    EXPECT_TRUE(owned(p));
    collect();
    EXPECT_EQ(Probe::destroyed, before + 1);
    EXPECT_EQ(collected, std::vector<std::string>{"base"});
    EXPECT_FALSE(owned(p)) << "the ownership entry goes with it";
}

TEST_F(ToluaOwnershipTest, ABoxSwitchedToADerivedTypeUsesTheDerivedCollector) {
    Probe* p = new Probe;
    tolua_pushusertype_and_takeownership(L, p, "e.Base");
    // Pushing the same address again retypes the existing box instead of making a second one. The
    // collector is picked by the type at collection time, hence one entry, "derived", and none for
    // "base".
    tolua_pushusertype(L, p, "e.Derived");
    collect();
    EXPECT_EQ(collected, std::vector<std::string>{"derived"});
}

TEST_F(ToluaOwnershipTest, AnObjectNotOwnedOrAlreadyDestroyedIsNotCollected) {
    Probe engineOwned;
    tolua_pushusertype(L, &engineOwned, "e.Base");
    Probe* destroyed = new Probe;
    tolua_pushusertype_and_takeownership(L, destroyed, "e.Base");
    *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;   // the engine nulled the box
    collect();
    EXPECT_TRUE(collected.empty());
    // The collector skipped the nulled box, so the test still has to free the object itself.
    delete destroyed;
}

TEST_F(ToluaOwnershipTest, TheDefaultCollectorLeavesTheObjectAliveAndNamesTheClass) {
    int before = Probe::destroyed;
    Probe* p = new Probe;                             // allocated by new: free() would be wrong
    tolua_pushusertype_and_takeownership(L, p, "e.Bare");
    tavik2d::LogCapture log;
    collect();
    EXPECT_EQ(Probe::destroyed, before) << "no destructor ran";
    EXPECT_FALSE(owned(p)) << "Lua no longer claims it";
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "tolua: owned object %p of type 'e.Bare' has no collector; it is not freed",
                  static_cast<void*>(p));
    EXPECT_EQ(log.text(), expected) << "the collector of e.Plain is not inherited";
    p->value = 1;                                     // still valid memory
    delete p;
    EXPECT_EQ(Probe::destroyed, before + 1);
}

TEST_F(ToluaOwnershipTest, OwnershipCanBeTakenAndReleasedFromScripts) {
    // A C++ stack object: ownership taken below must be released before the final collect(), or a
    // deleting collector would run on it.
    Probe p;
    tolua_pushusertype(L, &p, "e.Base");
    EXPECT_EQ(run("local o = ...\n"
                  "assert(tolua.takeownership(o) == false, 'the engine keeps what Lua was never given')"),
              "");
    tolua_pushusertype(L, &p, "e.Base");
    EXPECT_TRUE(tolua_register_gc(L, -1));
    EXPECT_EQ(run("local o = ...\n"
                  "assert(tolua.takeownership(o) == false)\n"
                  "assert(tolua.releaseownership(o) == true)\n"
                  "assert(tolua.releaseownership(o) == false)\n"
                  "assert(tolua.takeownership(o) == true, 'given back: the script may own it again')\n"
                  "assert(tolua.releaseownership(o) == true)"),
              "");
    EXPECT_FALSE(owned(&p));
    // The same address comes back as the same box, now typed e.Derived, so a release through a
    // cast to e.Base clears the same ownership.
    tolua_pushusertype(L, &p, "e.Derived");
    EXPECT_TRUE(tolua_register_gc(L, -1));
    EXPECT_EQ(run("local o = ...\n"
                  "assert(tolua.releaseownership(tolua.cast(o, 'e.Base')) == true, 'same box')"),
              "");
    lua_newuserdata(L, 0);
    EXPECT_FALSE(tolua_register_gc(L, -1)) << "no box";
    EXPECT_FALSE(tolua_register_gc(L, 9)) << "absent";
    collect();
    EXPECT_TRUE(collected.empty());
}

namespace {

int geti(lua_State* L) {
    lua_pushfstring(L, "geti %s", lua_tostring(L, 2));
    return 1;
}

int seti(lua_State* L) {
    lua_pushvalue(L, 3);
    lua_setglobal(L, "seti");
    return 0;
}

// A variable's setter gets the owner and the value but no key, so the value is argument 2. The
// first global records whether the owner was a table, as a class table is, and not a userdata.
int staticSet(lua_State* L) {
    lua_pushboolean(L, lua_istable(L, 1));
    lua_setglobal(L, "setWithClassTable");
    lua_pushvalue(L, 2);
    lua_setglobal(L, "staticSet");
    return 0;
}

int ignore(lua_State*) { return 0; }

int answer(lua_State* L) {
    lua_pushliteral(L, "answer");
    return 1;
}

} // namespace

TEST_F(ToluaTest, IntegerKeysUseTheIntegerAccessorsOfTheObjectsOwnClass) {
    registerClasses();
    luaL_getmetatable(L, "t.Node");
    tolua_function(L, ".geti", geti);
    tolua_function(L, ".seti", seti);
    tolua_function(L, "2", ignore);                   // never found through a numeric key
    lua_pop(L, 1);
    Probe node, sprite;
    tolua_pushusertype(L, &node, "t.Node");
    tolua_pushusertype(L, &sprite, "t.Sprite");
    // sprite[3] falls through to the getter of t.Node, but sprite[4] = 'y' bypasses the setter and
    // lands in the peer. The peer is read before the inherited getter, otherwise the last line
    // would see 'geti 4'.
    EXPECT_EQ(run("local node, sprite = ...\n"
                  "assert(node[1] == 'geti 1')\n"
                  "assert(node['2'] == 'geti 2', 'a numeric string is a numeric key')\n"
                  "assert(sprite[3] == 'geti 3', 'the getter is inherited')\n"
                  "node[4] = 'x'\n"
                  "assert(seti == 'x' and tolua.getpeer(node) == nil)\n"
                  "sprite[4] = 'y'\n"
                  "assert(seti == 'x', 'the setter is not inherited')\n"
                  "assert(tolua.getpeer(sprite)[4] == 'y', 'the store went to the peer')\n"
                  "assert(sprite[4] == 'y', 'and is read back from it')"),
              "");
}

TEST_F(ToluaTest, AClassLevelSetterTakesAssignmentsToTheClassTable) {
    registerClasses();
    luaL_getmetatable(L, "t.Node");
    tolua_variable(L, "shared", nullptr, staticSet);
    lua_pop(L, 1);
    EXPECT_EQ(run("t.Node.shared = 5\n"
                  "assert(staticSet == 5 and setWithClassTable)\n"
                  "assert(rawget(getmetatable(t.Node), 'shared') == nil, 'not stored')\n"
                  "t.Node.fresh = 6\n"
                  "assert(rawget(getmetatable(t.Node), 'fresh') == 6, 'stored in the metatable')\n"
                  "assert(getmetatable(t.Node)['.backup'] == nil, 'nothing was shadowed')"),
              "");
}

TEST_F(ToluaTest, LookupsMadeBeforeARegistrationSeeWhatItAdds) {
    registerClasses();
    Probe sprite;
    tolua_pushusertype(L, &sprite, "t.Sprite");
    // These lookups miss before the members exist. If a miss were remembered along the t.Sprite,
    // t.Node, t.Ref chain, the later checks would still read nil.
    ASSERT_EQ(run("local sprite = ...\n"
                  "assert(sprite.answer == nil and sprite.tag == nil and t.Sprite.answer == nil)"),
              "");
    luaL_getmetatable(L, "t.Ref");
    tolua_function(L, "answer", answer);
    lua_pop(L, 1);
    luaL_getmetatable(L, "t.Node");
    tolua_variable(L, "tag", answer, nullptr);
    lua_pop(L, 1);
    EXPECT_EQ(run("local sprite = ...\n"
                  "assert(sprite:answer() == 'answer', 'a method of a base')\n"
                  "assert(t.Sprite.answer ~= nil, 'through the class table too')\n"
                  "assert(sprite.tag == 'answer', 'a getter of a base')"),
              "");
    // Only sprite remains: run() leaves its arguments in place, which is why the second script can
    // use it without another push.
    EXPECT_EQ(lua_gettop(L), 1);
}
