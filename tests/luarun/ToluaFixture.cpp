// The "tolua" fixture: plain C++ test classes registered through the tolua runtime in the module
// `fixture` -- fixture.Ref -> fixture.Node -> fixture.Sprite, fixture.Bare (a Ref without a
// collector) and fixture.Counter (a value class with operators and a callable class table).
#include "tests/luarun/Fixtures.h"

#include "bridge/tolua/Tolua.h"

#include <algorithm>
#include <string>
#include <vector>

namespace luarun {

namespace {

// Every fixture object made and destroyed in this process.
int liveCount = 0;
int destroyedCount = 0;

struct Tracked;

// Objects the "engine" owns: Lua never frees them; fixture.Ref.destroy or the end of the run does.
std::vector<Tracked*>& enginePool() {
    static std::vector<Tracked*> pool;
    return pool;
}

struct Tracked {
    Tracked() { ++liveCount; }
    virtual ~Tracked() {
        --liveCount;
        ++destroyedCount;
        auto& pool = enginePool();
        pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
    }
};

struct Ref : Tracked {
    Ref() : id(++lastId) {}
    virtual const char* kind() const { return "Ref"; }
    int id;
    static inline int lastId = 0;
};

struct Node : Ref {
    static constexpr const char* kType = "fixture.Node";
    const char* kind() const override { return "Node"; }
    std::vector<Node*> children;
    double tag = 0;
};

struct Sprite : Node {
    static constexpr const char* kType = "fixture.Sprite";
    const char* kind() const override { return "Sprite"; }
};

struct Bare : Ref {
    static constexpr const char* kType = "fixture.Bare";
    const char* kind() const override { return "Bare"; }
};

struct Counter : Tracked {
    explicit Counter(double v) : value(v) {}
    double value;
};

template <typename T>
T* engineOwned(T* object) {
    enginePool().push_back(object);
    return object;
}

// Argument 1 as the object a member works on, with the errors every member binding raises.
template <typename T>
T* self(lua_State* L, const char* type, const char* function) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err)) {
        std::string message = std::string("#ferror in function '") + function + "'.";
        tolua_error(L, message.c_str(), &err);
    }
    auto* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!object) {
        std::string message = std::string("invalid 'cobj' in function '") + function + "'";
        tolua_error(L, message.c_str(), nullptr);
    }
    return object;
}

// ---- fixture.Ref ----------------------------------------------------------------------------

int refGetId(lua_State* L) {
    lua_pushnumber(L, self<Ref>(L, "fixture.Ref", "getId")->id);
    return 1;
}

int refGetKind(lua_State* L) {
    lua_pushstring(L, self<Ref>(L, "fixture.Ref", "getKind")->kind());
    return 1;
}

// fixture.Ref.counts() -> live, destroyed
int refCounts(lua_State* L) {
    lua_pushnumber(L, liveCount);
    lua_pushnumber(L, destroyedCount);
    return 2;
}

// fixture.Ref.destroy(object): the engine destroys the object and releases its Lua side: root,
// cache and ownership entries go, the box is nulled and its peer dropped.
int refDestroy(lua_State* L) {
    Ref* object = self<Ref>(L, "fixture.Ref", "destroy");
    tolua_root_remove(L, object);
    lua_getmetatable(L, 1);                               // [-1] class metatable
    lua_getfield(L, -1, "tolua_ubox");                    // [-1] the hierarchy's cache
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, 1);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, 1);
    *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
    delete object;
    return 0;
}

// ---- fixture.Node and fixture.Sprite --------------------------------------------------------

// Argument 1 of a constructor or static, called as Class:name(...): the class table.
template <typename T>
void checkClass(lua_State* L, const char* function) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, T::kType, 0, &err)) {
        std::string message = std::string("#ferror in function '") + function + "'.";
        tolua_error(L, message.c_str(), &err);
    }
}

// Class:new(): a Lua-owned object, freed by its class's collector.
template <typename T>
int construct(lua_State* L) {
    checkClass<T>(L, "new");
    tolua_pushusertype_and_takeownership(L, new T, T::kType);
    return 1;
}

// Bare:new(): owned by Lua, whose default collector leaves it alive; the fixture's pool frees it.
int bareNew(lua_State* L) {
    checkClass<Bare>(L, "new");
    tolua_pushusertype_and_takeownership(L, engineOwned(new Bare), Bare::kType);
    return 1;
}

// Class:create([lua type]): an engine-owned object, pushed under its own or the given type.
template <typename T>
int create(lua_State* L) {
    checkClass<T>(L, "create");
    const char* type = luaL_optstring(L, 2, T::kType);
    tolua_pushusertype(L, engineOwned(new T), type);
    return 1;
}

int nodeAddChild(lua_State* L) {
    Node* node = self<Node>(L, "fixture.Node", "addChild");
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "fixture.Node", 0, &err) || lua_isnil(L, 2))
        tolua_error(L, "#ferror in function 'addChild'.", &err);
    node->children.push_back(static_cast<Node*>(tolua_tousertype(L, 2, nullptr)));
    lua_settop(L, 1);                                     // returns self, so calls chain
    return 1;
}

int nodeGetChildrenCount(lua_State* L) {
    lua_pushnumber(L, self<Node>(L, "fixture.Node", "getChildrenCount")->children.size());
    return 1;
}

int nodeGetTag(lua_State* L) {
    lua_pushnumber(L, self<Node>(L, "fixture.Node", "tag")->tag);
    return 1;
}

int nodeSetTag(lua_State* L) {
    Node* node = self<Node>(L, "fixture.Node", "tag");
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err)) tolua_error(L, "#vinvalid type in variable assignment.", &err);
    node->tag = tolua_tonumber(L, 2, 0);
    return 0;
}

// fixture.Node.pushAs(object, lua type): pushes the object's pointer again under a type name;
// nil when the name was never registered.
int nodePushAs(lua_State* L) {
    void* object = tolua_tousertype(L, 1, nullptr);
    const char* type = luaL_checkstring(L, 2);
    lua_settop(L, 2);
    tolua_pushusertype(L, object, type);
    return lua_gettop(L) - 2;
}

// ---- fixture.Counter ------------------------------------------------------------------------

double counterValue(lua_State* L, int index) {
    tolua_Error err;
    if (!tolua_isusertype(L, index, "fixture.Counter", 0, &err) || lua_isnil(L, index))
        tolua_error(L, "#ferror in function 'fixture.Counter'.", &err);
    auto* counter = static_cast<Counter*>(tolua_tousertype(L, index, nullptr));
    if (!counter) tolua_error(L, "invalid 'cobj' in function 'fixture.Counter'", nullptr);
    return counter->value;
}

void pushCounter(lua_State* L, double value) {
    tolua_pushusertype_and_takeownership(L, new Counter(value), "fixture.Counter");
}

// Counter:new(value), and the class call Counter(value) whose argument 1 is the class metatable.
int counterNew(lua_State* L) {
    pushCounter(L, luaL_checknumber(L, 2));
    return 1;
}

int counterGetValue(lua_State* L) {
    lua_pushnumber(L, counterValue(L, 1));
    return 1;
}

int counterAdd(lua_State* L) {
    pushCounter(L, counterValue(L, 1) + counterValue(L, 2));
    return 1;
}

int counterEq(lua_State* L) {
    lua_pushboolean(L, counterValue(L, 1) == counterValue(L, 2));
    return 1;
}

int counterLt(lua_State* L) {
    lua_pushboolean(L, counterValue(L, 1) < counterValue(L, 2));
    return 1;
}

} // namespace

void installToluaFixture(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "fixture.Ref");
    tolua_usertype(L, "fixture.Node");
    tolua_usertype(L, "fixture.Sprite");
    tolua_usertype(L, "fixture.Bare");
    tolua_usertype(L, "fixture.Counter");

    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "fixture", 0);
    tolua_beginmodule(L, "fixture");

    tolua_cclass(L, "Ref", "fixture.Ref", "", nullptr);
    tolua_beginmodule(L, "Ref");
    tolua_function(L, "getId", refGetId);
    tolua_function(L, "getKind", refGetKind);
    tolua_function(L, "counts", refCounts);
    tolua_function(L, "destroy", refDestroy);
    tolua_endmodule(L);

    tolua_cclass(L, "Node", "fixture.Node", "fixture.Ref", tolua_delete_collector<Node>);
    tolua_beginmodule(L, "Node");
    tolua_function(L, "new", construct<Node>);
    tolua_function(L, "addChild", nodeAddChild);
    tolua_function(L, "getChildrenCount", nodeGetChildrenCount);
    tolua_variable(L, "tag", nodeGetTag, nodeSetTag);
    tolua_function(L, "create", create<Node>);
    tolua_function(L, "pushAs", nodePushAs);
    tolua_endmodule(L);

    tolua_cclass(L, "Sprite", "fixture.Sprite", "fixture.Node", tolua_delete_collector<Sprite>);
    tolua_beginmodule(L, "Sprite");
    tolua_function(L, "new", construct<Sprite>);
    tolua_function(L, "create", create<Sprite>);
    tolua_endmodule(L);

    // Deliberately without a collector: owned objects of it meet the default collector.
    tolua_cclass(L, "Bare", "fixture.Bare", "fixture.Ref", nullptr);
    tolua_beginmodule(L, "Bare");
    tolua_function(L, "new", bareNew);
    tolua_function(L, "create", create<Bare>);
    tolua_endmodule(L);

    tolua_cclass(L, "Counter", "fixture.Counter", "", tolua_delete_collector<Counter>);
    tolua_beginmodule(L, "Counter");
    tolua_function(L, "new", counterNew);
    tolua_function(L, ".call", counterNew);
    tolua_variable(L, "value", counterGetValue, nullptr);
    tolua_function(L, ".add", counterAdd);
    tolua_function(L, ".eq", counterEq);
    tolua_function(L, ".lt", counterLt);
    tolua_endmodule(L);

    tolua_endmodule(L);
    tolua_endmodule(L);
}

void closeToluaFixture() {
    std::vector<Tracked*> pool = enginePool();
    for (Tracked* object : pool) delete object;
}

} // namespace luarun
