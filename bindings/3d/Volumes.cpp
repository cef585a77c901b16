// tv.AABB, tv.OBB and tv.Ray: Lua-owned values of bounding volumes and rays, written by hand.
#include "bindings/3d/Module3D.h"
#include "bridge/StackCheck.h"

#include "bindings/BindingForm.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/tolua/Tolua.h"
#include "engine/3d/OBB.h"
#include "engine/3d/Ray.h"
#include "engine/base/AABB.h"

#include <lua.hpp>

#include <new>
#include <typeinfo>
#include <vector>

using namespace tavik2d;

namespace {

// Raises the member count error unless exactly `expected` arguments follow the receiver.
void checkCount(lua_State* L, const char* luaName, int expected) {
    const int argc = lua_gettop(L) - 1;
    if (argc != expected) {
        luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", luaName, argc, expected);
    }
}

// The receiver: checked as the generated bindings check theirs, so that no method reaches the
// engine without an object.
template <class T>
T* receiver(lua_State* L, const char* luaType, const char* binding) {
    return bindform::self<T>(L, luaType, binding);
}

// A new value owned by Lua: pushed under its type and handed to the collection.
template <class T>
int pushOwned(lua_State* L, T* value, const char* luaType) {
    tolua_pushusertype(L, value, luaType);   // [-1] the new value
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

template <class T>
int collect(lua_State* L) {
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// new() or new(a, b) with two vector tables; anything else raises the count error naming
// `expected`.
template <class T>
int newFromVectors(lua_State* L, const char* luaType, const char* luaName) {
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) return pushOwned(L, new T(), luaType);
    Vec3 a, b;
    if (argc == 2 && lua_read_vec3(L, 2, &a, luaName) && lua_read_vec3(L, 3, &b, luaName)) {
        return pushOwned(L, new T(a, b), luaType);
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", luaName, argc, 0);
}

// A vector property: the getter pushes a copy; the setter reads a table into the field and
// ignores any other value. The box of an object that ended (a 3D sprite's box once the sprite is
// gone) holds no value: reading or writing a field raises the destroyed-object error its methods
// raise, naming the property's binding.
template <class T>
T* fieldOwner(lua_State* L, const char* binding) {
    T* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!object) luaL_error(L, "invalid 'cobj' in function '%s'", binding);
    return object;
}

template <class T, Vec3 T::*Field, const char* Binding>
int getField(lua_State* L) {
    T* object = fieldOwner<T>(L, Binding);
    lua_push_vec3(L, object->*Field);
    return 1;
}

template <class T, Vec3 T::*Field, const char* Binding>
int setField(lua_State* L) {
    T* object = fieldOwner<T>(L, Binding);
    if (lua_gettop(L) == 2) lua_read_vec3(L, 2, &(object->*Field), "");
    return 0;
}

// The names of the properties' bindings.
constexpr char kAabbGetMin[] = "lua_tavik_3d_AABB_get__min";
constexpr char kAabbSetMin[] = "lua_tavik_3d_AABB_set__min";
constexpr char kAabbGetMax[] = "lua_tavik_3d_AABB_get__max";
constexpr char kAabbSetMax[] = "lua_tavik_3d_AABB_set__max";
constexpr char kObbGetCenter[] = "lua_tavik_3d_OBB_get__center";
constexpr char kObbSetCenter[] = "lua_tavik_3d_OBB_set__center";
constexpr char kObbGetXAxis[] = "lua_tavik_3d_OBB_get__xAxis";
constexpr char kObbSetXAxis[] = "lua_tavik_3d_OBB_set__xAxis";
constexpr char kObbGetYAxis[] = "lua_tavik_3d_OBB_get__yAxis";
constexpr char kObbSetYAxis[] = "lua_tavik_3d_OBB_set__yAxis";
constexpr char kObbGetZAxis[] = "lua_tavik_3d_OBB_get__zAxis";
constexpr char kObbSetZAxis[] = "lua_tavik_3d_OBB_set__zAxis";
constexpr char kObbGetExtents[] = "lua_tavik_3d_OBB_get__extents";
constexpr char kObbSetExtents[] = "lua_tavik_3d_OBB_set__extents";
constexpr char kRayGetOrigin[] = "lua_tavik_3d_Ray_get__origin";
constexpr char kRaySetOrigin[] = "lua_tavik_3d_Ray_set__origin";
constexpr char kRayGetDirection[] = "lua_tavik_3d_Ray_get__direction";
constexpr char kRaySetDirection[] = "lua_tavik_3d_Ray_set__direction";

// What a member binding names in its checks: the receiver's Lua type, the member as the count
// error names it, and the binding as the receiver check names it.
struct MemberNames {
    const char* luaType;
    const char* luaName;
    const char* binding;
};

// The members the value classes share, each the same on every class that has it.

// reset() -> the receiver
template <class T>
int resetMember(lua_State* L, const MemberNames& names) {
    T* object = receiver<T>(L, names.luaType, names.binding);
    checkCount(L, names.luaName, 0);
    object->reset();
    lua_settop(L, 1);
    return 1;
}

// set(a, b) with two vector tables; anything else leaves the value as it is.
template <class T>
int setFromVectors(lua_State* L, const MemberNames& names) {
    T* object = receiver<T>(L, names.luaType, names.binding);
    checkCount(L, names.luaName, 2);
    Vec3 a, b;
    if (lua_read_vec3(L, 2, &a, names.luaName) && lua_read_vec3(L, 3, &b, names.luaName)) object->set(a, b);
    return 0;
}

// transform(matrix); a value that is not a 16-number array does nothing.
template <class T>
int transformMember(lua_State* L, const MemberNames& names) {
    T* object = receiver<T>(L, names.luaType, names.binding);
    checkCount(L, names.luaName, 1);
    Mat4 mat;
    if (lua_read_mat4(L, 2, &mat, "")) object->transform(mat);
    return 0;
}

// containPoint(vector) -> boolean; nothing for a value that is not a vector table.
template <class T>
int containPointMember(lua_State* L, const MemberNames& names) {
    T* object = receiver<T>(L, names.luaType, names.binding);
    checkCount(L, names.luaName, 1);
    Vec3 point;
    if (!lua_read_vec3(L, 2, &point, names.luaName)) return 0;
    tolua_pushboolean(L, object->containPoint(point));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// tv.AABB

int aabbNew(lua_State* L) { return newFromVectors<AABB>(L, "tv.AABB", "tv.AABB:AABB"); }

int aabbReset(lua_State* L) {
    return resetMember<AABB>(L, {"tv.AABB", "tv.AABB:reset", "lua_tavik_3d_AABB_reset"});
}

int aabbSet(lua_State* L) {
    return setFromVectors<AABB>(L, {"tv.AABB", "tv.AABB:set", "lua_tavik_3d_AABB_set"});
}

int aabbTransform(lua_State* L) {
    return transformMember<AABB>(L, {"tv.AABB", "tv.AABB:transform", "lua_tavik_3d_AABB_transform"});
}

int aabbGetCenter(lua_State* L) {
    AABB* box = receiver<AABB>(L, "tv.AABB", "lua_tavik_3d_AABB_getCenter");
    checkCount(L, "tv.AABB:getCenter", 0);
    lua_push_vec3(L, box->getCenter());
    return 1;
}

int aabbIsEmpty(lua_State* L) {
    AABB* box = receiver<AABB>(L, "tv.AABB", "lua_tavik_3d_AABB_isEmpty");
    checkCount(L, "tv.AABB:isEmpty", 0);
    tolua_pushboolean(L, box->isEmpty());
    return 1;
}

// The destination is of a Lua type that nothing registers: only nil reaches here, and the engine
// would write eight corners into it, so nothing is written.
int aabbGetCorners(lua_State* L) {
    receiver<AABB>(L, "tv.AABB", "lua_tavik_3d_AABB_getCorners");
    checkCount(L, "tv.AABB:getCorners", 1);
    return 0;
}

// As above: a null point array; the count is read and the box grows over no points.
int aabbUpdateMinMax(lua_State* L) {
    AABB* box = receiver<AABB>(L, "tv.AABB", "lua_tavik_3d_AABB_updateMinMax");
    checkCount(L, "tv.AABB:updateMinMax", 2);
    ssize_t count = 0;
    if (lua_isnil(L, 2) && lua_read_ssize(L, 3, &count, "tv.AABB:updateMinMax")) box->updateMinMax(nullptr, count);
    return 0;
}

int aabbContainPoint(lua_State* L) {
    return containPointMember<AABB>(L, {"tv.AABB", "tv.AABB:containPoint", "lua_tavik_3d_AABB_containPoint"});
}

// ---------------------------------------------------------------------------------------------
// tv.OBB

int obbNew(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) return pushOwned(L, new OBB(), "tv.OBB");
    tolua_Error err;
    if (argc == 1 && !lua_isnil(L, 2) && tolua_isusertype(L, 2, "tv.AABB", 0, &err)) {
        const AABB* box = static_cast<const AABB*>(tolua_tousertype(L, 2, nullptr));
        if (box) return pushOwned(L, new OBB(*box), "tv.OBB");
    }
    // The point-set form: only nil passes for the points, which fits no box.
    int count = 0;
    if (argc == 2 && lua_isnil(L, 2) && lua_read_int32(L, 3, &count, "tv.OBB:OBB")) {
        return pushOwned(L, new OBB(nullptr, count), "tv.OBB");
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "tv.OBB:OBB", argc, 2);
}

int obbReset(lua_State* L) {
    return resetMember<OBB>(L, {"tv.OBB", "tv.OBB:reset", "lua_tavik_3d_OBB_reset"});
}

int obbSet(lua_State* L) {
    OBB* box = receiver<OBB>(L, "tv.OBB", "lua_tavik_3d_OBB_set");
    checkCount(L, "tv.OBB:set", 5);
    Vec3 v[5];
    for (int i = 0; i < 5; ++i) {
        if (!lua_read_vec3(L, 2 + i, &v[i], "tv.OBB:set")) return 0;
    }
    box->set(v[0], v[1], v[2], v[3], v[4]);
    return 0;
}

int obbTransform(lua_State* L) {
    return transformMember<OBB>(L, {"tv.OBB", "tv.OBB:transform", "lua_tavik_3d_OBB_transform"});
}

int obbContainPoint(lua_State* L) {
    return containPointMember<OBB>(L, {"tv.OBB", "tv.OBB:containPoint", "lua_tavik_3d_OBB_containPoint"});
}

// The other oriented box, or null for nil or any other value.
const OBB* orientedBoxAt(lua_State* L, int index) {
    tolua_Error err;
    if (lua_isnil(L, index) || !tolua_isusertype(L, index, "tv.OBB", 0, &err)) return nullptr;
    return static_cast<const OBB*>(tolua_tousertype(L, index, nullptr));
}

// intersects(oriented box) -> boolean; nothing for any other value.
template <class T>
int intersectsOrientedBox(lua_State* L, const MemberNames& names) {
    T* object = receiver<T>(L, names.luaType, names.binding);
    checkCount(L, names.luaName, 1);
    const OBB* box = orientedBoxAt(L, 2);
    if (!box) return 0;
    tolua_pushboolean(L, object->intersects(*box));
    return 1;
}

int obbIntersects(lua_State* L) {
    return intersectsOrientedBox<OBB>(L, {"tv.OBB", "tv.OBB:intersects", "lua_tavik_3d_OBB_intersects"});
}

// [2] table -> a new table of as many vectors as it holds: the eight corners first, then the
// table's own vectors from entry nine on. Room for eight is kept whatever the length.
int obbGetCorners(lua_State* L) {
    OBB* box = receiver<OBB>(L, "tv.OBB", "lua_tavik_3d_OBB_getCorners");
    checkCount(L, "tv.OBB:getCorners", 1);
    const int n = lua_istable(L, 2) ? static_cast<int>(lua_objlen(L, 2)) : 0;
    if (n == 0) return luaL_error(L, "Table's len equal 0");
    std::vector<Vec3> corners;
    try {
        corners.assign(static_cast<size_t>(n < 8 ? 8 : n), Vec3());
    } catch (const std::bad_alloc&) {
        return luaL_error(L, "Allocate tavik2d::Vec3 array in the lua_tavik_3d_OBB_getCorners failed!");
    }
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);                     // [-1] element i
        if (!lua_isnil(L, -1)) lua_read_vec3(L, lua_gettop(L), &corners[static_cast<size_t>(i - 1)], "");
        lua_pop(L, 1);
    }
    box->getCorners(corners.data());
    lua_createtable(L, n, 0);                     // [-1] result
    for (int i = 1; i <= n; ++i) {
        lua_push_vec3(L, corners[static_cast<size_t>(i - 1)]);
        lua_rawseti(L, -2, i);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// tv.Ray

int rayNew(lua_State* L) { return newFromVectors<Ray>(L, "tv.Ray", "tv.Ray:Ray"); }

int raySet(lua_State* L) {
    return setFromVectors<Ray>(L, {"tv.Ray", "tv.Ray:set", "lua_tavik_3d_Ray_set"});
}

int rayTransform(lua_State* L) {
    return transformMember<Ray>(L, {"tv.Ray", "tv.Ray:transform", "lua_tavik_3d_Ray_transform"});
}

int rayIntersects(lua_State* L) {
    return intersectsOrientedBox<Ray>(L, {"tv.Ray", "tv.Ray:intersects", "lua_tavik_3d_Ray_intersects"});
}

// ---------------------------------------------------------------------------------------------
// Registration

struct Property {
    const char* name;
    lua_CFunction get;
    lua_CFunction set;
};

template <class T>
void registerValueClass(lua_State* L, const char* shortName, const char* luaType,
                        std::initializer_list<Property> properties,
                        std::initializer_list<luaL_Reg> methods) {
    tolua_usertype(L, luaType);
    tolua_cclass(L, shortName, luaType, "", collect<T>);
    tolua_beginmodule(L, shortName);              // [-1] class metatable
    for (const Property& p : properties) tolua_variable(L, p.name, p.get, p.set);
    for (const luaL_Reg& m : methods) tolua_function(L, m.name, m.func);
    tolua_endmodule(L);
    registerLuaTypeName(typeid(T), shortName, luaType);
}

} // namespace

int lua_tavik_3d_AABB_register(lua_State* L) {
    registerValueClass<AABB>(L, "AABB", "tv.AABB",
        {{"_min", getField<AABB, &AABB::_min, kAabbGetMin>, setField<AABB, &AABB::_min, kAabbSetMin>},
         {"_max", getField<AABB, &AABB::_max, kAabbGetMax>, setField<AABB, &AABB::_max, kAabbSetMax>}},
        {{"new", LUA_CHECKED(aabbNew)}, {"reset", LUA_CHECKED(aabbReset)}, {"set", LUA_CHECKED(aabbSet)}, {"transform", LUA_CHECKED(aabbTransform)},
         {"getCenter", LUA_CHECKED(aabbGetCenter)}, {"isEmpty", LUA_CHECKED(aabbIsEmpty)}, {"getCorners", LUA_CHECKED(aabbGetCorners)},
         {"updateMinMax", LUA_CHECKED(aabbUpdateMinMax)}, {"containPoint", LUA_CHECKED(aabbContainPoint)}});
    return 1;
}

int lua_tavik_3d_OBB_register(lua_State* L) {
    registerValueClass<OBB>(L, "OBB", "tv.OBB",
        {{"_center", getField<OBB, &OBB::_center, kObbGetCenter>, setField<OBB, &OBB::_center, kObbSetCenter>},
         {"_xAxis", getField<OBB, &OBB::_xAxis, kObbGetXAxis>, setField<OBB, &OBB::_xAxis, kObbSetXAxis>},
         {"_yAxis", getField<OBB, &OBB::_yAxis, kObbGetYAxis>, setField<OBB, &OBB::_yAxis, kObbSetYAxis>},
         {"_zAxis", getField<OBB, &OBB::_zAxis, kObbGetZAxis>, setField<OBB, &OBB::_zAxis, kObbSetZAxis>},
         {"_extents", getField<OBB, &OBB::_extents, kObbGetExtents>, setField<OBB, &OBB::_extents, kObbSetExtents>}},
        {{"new", LUA_CHECKED(obbNew)}, {"reset", LUA_CHECKED(obbReset)}, {"set", LUA_CHECKED(obbSet)}, {"transform", LUA_CHECKED(obbTransform)},
         {"containPoint", LUA_CHECKED(obbContainPoint)}, {"intersects", LUA_CHECKED(obbIntersects)},
         {"getCorners", LUA_CHECKED(obbGetCorners)}});
    return 1;
}

int lua_tavik_3d_Ray_register(lua_State* L) {
    registerValueClass<Ray>(L, "Ray", "tv.Ray",
        {{"_origin", getField<Ray, &Ray::_origin, kRayGetOrigin>, setField<Ray, &Ray::_origin, kRaySetOrigin>},
         {"_direction", getField<Ray, &Ray::_direction, kRayGetDirection>, setField<Ray, &Ray::_direction, kRaySetDirection>}},
        {{"new", LUA_CHECKED(rayNew)}, {"set", LUA_CHECKED(raySet)}, {"transform", LUA_CHECKED(rayTransform)}, {"intersects", LUA_CHECKED(rayIntersects)}});
    return 1;
}

int lua_tavik_3d_volumes_register(lua_State* L) {
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");                   // [-1] tv
    lua_tavik_3d_AABB_register(L);
    lua_tavik_3d_OBB_register(L);
    lua_tavik_3d_Ray_register(L);
    tolua_endmodule(L);
    return 0;
}
