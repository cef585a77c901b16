// The 3D physics module's set-up and its hand-written bindings: creators from description tables
// and point lists, the ray cast with its hit table, and collision callbacks into Lua.
#include "bindings/physics3d/Physics3DManual.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/BindingForm.h"
#include "bindings/physics3d/GeneratedBindings.h"
#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/LuaStack.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Log.h"
#include "engine/physics3d/Physics3DComponent.h"
#include "engine/physics3d/Physics3DRigidBody.h"
#include "engine/physics3d/Physics3DShape.h"
#include "engine/physics3d/PhysicsSprite3D.h"

#include <string>
#include <utility>
#include <vector>

using namespace tavik2d;

namespace {

// Unless exactly `expected` arguments follow the receiver, raises the count error of `form`.
void checkCount(lua_State* L, bindform::CountForm form, const char* luaName, int expected) {
    // Slot 1 holds the receiver or the class table, so Lua argument n sits in slot n + 1
    // throughout these bindings.
    const int argc = lua_gettop(L) - 1;
    if (argc != expected) bindform::countError(L, form, luaName, argc, expected);
}

// [+1] the object under the Lua type of its dynamic class, nil for none.
template <class T>
void pushObjectOrNil(lua_State* L, const char* luaType, T* object) {
    pushEngineObject<T>(L, luaType, object);
}

// Raw-sets t[key] = the value on top; t is the table just below it.
void rawSetField(lua_State* L, const char* key) {
    lua_pushstring(L, key);  // [-1] key, [-2] value, [-3] table
    // lua_rawset expects the key below its value, so the two are swapped. It pops both, which
    // leaves the table on top again and lets callers store one field after another.
    lua_insert(L, -2);       // [-1] value, [-2] key
    lua_rawset(L, -3);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tables

bool lua_read_physics3d_rigid_body_des(lua_State* L, int index, Physics3DRigidBodyDes* out, const char* functionName) {
    // Only a null pointer or a value that is no table makes this fail. Missing or unreadable
    // fields get defaults, and the results of the nested readers do not change the return value.
    if (!L || !out || !lua_istable(L, index)) return false;
    // Each lua_getfield below pushes a value, which would shift a relative index. With five values
    // on the stack, -1 becomes 5 + 1 - 1 = 5 and stays right.
    if (index < 0) index = lua_gettop(L) + 1 + index;

    lua_getfield(L, index, "mass");  // [-1] mass
    // An absent mass is 0. lua_tonumber also accepts numeric text and gives 0 for other values.
    out->mass = lua_isnil(L, -1) ? 0.0f : static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);

    lua_getfield(L, index, "localInertia");  // [-1] local inertia
    out->localInertia = Vec3();
    if (lua_istable(L, -1)) lua_read_vec3(L, lua_gettop(L), &out->localInertia, functionName);
    lua_pop(L, 1);

    lua_getfield(L, index, "shape");  // [-1] shape
    Physics3DShape* shape = nullptr;
    // A failed conversion is turned into null, so the description does not carry a half-read
    // pointer. No reference is taken here: the shape must stay alive by other means while the
    // description is used.
    if (!toEngineObject<Physics3DShape>(L, lua_gettop(L), "tv.Physics3DShape", &shape, functionName)) shape = nullptr;
    out->shape = shape;
    lua_pop(L, 1);

    lua_getfield(L, index, "originalTransform");  // [-1] starting transform
    if (lua_istable(L, -1)) {
        lua_read_mat4(L, lua_gettop(L), &out->originalTransform, functionName);
    } else {
        out->originalTransform = Mat4();
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "disableSleep");  // [-1] disable-sleep flag
    // By Lua's rules only nil and false are false, so an absent field means false, but the number
    // 0 turns the flag on.
    out->disableSleep = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return true;
}

bool lua_read_physics3d_hit_result(lua_State* L, int index, Physics3DWorld::HitResult* out, const char* functionName) {
    if (!L || !out) return false;
    // A value that is no table counts as success and leaves *out as the caller set it up, so a
    // script can pass nil when it has no starting values.
    if (!lua_istable(L, index)) return true;
    if (index < 0) index = lua_gettop(L) + 1 + index;

    lua_getfield(L, index, "hitPosition");  // [-1] position
    out->hitPosition = Vec3();
    if (lua_istable(L, -1)) lua_read_vec3(L, lua_gettop(L), &out->hitPosition, functionName);
    lua_pop(L, 1);

    lua_getfield(L, index, "hitNormal");  // [-1] normal
    out->hitNormal = Vec3();
    if (lua_istable(L, -1)) lua_read_vec3(L, lua_gettop(L), &out->hitNormal, functionName);
    lua_pop(L, 1);

    lua_getfield(L, index, "hitObj");  // [-1] object
    Physics3DObject* object = nullptr;
    // As with a body's shape, an entry that does not convert becomes null, and the pointer is
    // borrowed without a retain.
    if (!toEngineObject<Physics3DObject>(L, lua_gettop(L), "tv.Physics3DObject", &object, functionName)) object = nullptr;
    out->hitObj = object;
    lua_pop(L, 1);
    return true;
}

void lua_push_physics3d_hit_result(lua_State* L, const Physics3DWorld::HitResult& value) {
    if (!L) return;
    lua_newtable(L);  // [-1] hit
    lua_push_vec3(L, value.hitPosition);
    rawSetField(L, "hitPosition");
    lua_push_vec3(L, value.hitNormal);
    rawSetField(L, "hitNormal");
    // For a null object the value pushed is nil, and storing nil in a new table creates no entry.
    // A script sees hitObj as nil, but pairs does not list it.
    pushObjectOrNil<Physics3DObject>(L, "tv.Physics3DObject", value.hitObj);
    rawSetField(L, "hitObj");
}

void lua_push_physics3d_collision_point(lua_State* L, const Physics3DCollisionInfo::CollisionPoint& value) {
    if (!L) return;
    // One table is left on top of the stack, which is what the point loop in
    // lua_push_physics3d_collision_info relies on when it stores the result.
    lua_newtable(L);  // [-1] point
    lua_push_vec3(L, value.localPositionOnA);
    rawSetField(L, "localPositionOnA");
    lua_push_vec3(L, value.worldPositionOnA);
    rawSetField(L, "worldPositionOnA");
    lua_push_vec3(L, value.localPositionOnB);
    rawSetField(L, "localPositionOnB");
    lua_push_vec3(L, value.worldPositionOnB);
    rawSetField(L, "worldPositionOnB");
    lua_push_vec3(L, value.worldNormalOnB);
    rawSetField(L, "worldNormalOnB");
}

void lua_push_physics3d_collision_info(lua_State* L, const Physics3DCollisionInfo& value) {
    if (!L) return;
    lua_newtable(L);  // [-1] collision
    pushObjectOrNil<Physics3DObject>(L, "tv.Physics3DObject", value.objA);
    rawSetField(L, "objA");
    pushObjectOrNil<Physics3DObject>(L, "tv.Physics3DObject", value.objB);
    rawSetField(L, "objB");
    // Without contact points the field is nil and not an empty table, so a script must test
    // collisionPointList before it iterates.
    if (value.collisionPointList.empty()) {
        lua_pushnil(L);
    } else {
        lua_newtable(L);  // [-1] points, [-2] collision
        int i = 1;
        for (const auto& point : value.collisionPointList) {
            // The key goes on first and the point above it, which puts the points table at -3 for
            // lua_rawset. Keys start at 1, so the list works with ipairs and the # operator.
            lua_pushnumber(L, i++);
            lua_push_physics3d_collision_point(L, point);
            lua_rawset(L, -3);
        }
    }
    rawSetField(L, "collisionPointList");
}

// ---------------------------------------------------------------------------------------------
// Creators

int lua_tavik_physics3d_Physics3DRigidBody_create(lua_State* L) {
    checkCount(L, bindform::kStaticSingle, "tv.Physics3DRigidBody:create", 1);
    Physics3DRigidBodyDes des;
    // The description is the first argument, in slot 2. An empty table is accepted and gives mass
    // 0, no shape and sleeping left enabled.
    if (!lua_read_physics3d_rigid_body_des(L, 2, &des, "tv.Physics3DRigidBody:create")) {
        bindform::invalidArguments(L, "lua_tavik_physics3d_Physics3DRigidBody_create");
    }
    pushObjectOrNil<Physics3DRigidBody>(L, "tv.Physics3DRigidBody", Physics3DRigidBody::create(&des));
    return 1;
}

int lua_tavik_physics3d_PhysicsSprite3D_create(lua_State* L) {
    const char* luaName = "tv.PhysicsSprite3D:create";
    const int argc = lua_gettop(L) - 1;
    // Translation and rotation are optional, so two to four arguments pass. The error message
    // names 2, the smallest accepted count.
    if (argc < 2 || argc > 4) bindform::countError(L, bindform::kStaticSingle, luaName, argc, 2);
    std::string path;
    Physics3DRigidBodyDes des;
    Vec3 translation = Vec3::ZERO;
    Quaternion rotation = Quaternion::ZERO;
    // The results are joined with &=, which does not short-circuit: the later arguments are still
    // read after one has failed, and the combined result is judged once at the end.
    bool ok = lua_read_std_string(L, 2, &path, luaName);
    ok &= lua_read_physics3d_rigid_body_des(L, 3, &des, luaName);
    // The third argument is in slot 4 and the fourth in slot 5. One that is left out keeps the
    // ZERO value set above.
    if (argc >= 3) ok &= lua_read_vec3(L, 4, &translation, luaName);
    if (argc >= 4) ok &= lua_read_quaternion(L, 5, &rotation, luaName);
    if (!ok) bindform::invalidArguments(L, "lua_tavik_physics3d_PhysicsSprite3D_create");
    pushObjectOrNil<PhysicsSprite3D>(L, "tv.PhysicsSprite3D", PhysicsSprite3D::create(path, &des, translation, rotation));
    return 1;
}

int lua_tavik_physics3d_Physics3DComponent_create(lua_State* L) {
    const char* luaName = "tv.Physics3DComponent:create";
    const int argc = lua_gettop(L) - 1;
    Physics3DComponent* component = nullptr;
    if (argc == 0) {
        component = Physics3DComponent::create();
    } else if (argc <= 3) {
        Physics3DObject* object = nullptr;
        Vec3 translation = Vec3::ZERO;
        Quaternion rotation = Quaternion::ZERO;
        bool ok = toEngineObject<Physics3DObject>(L, 2, "tv.Physics3DObject", &object, luaName);
        // Here && stops at the first argument that cannot be read, so neither the later arguments
        // nor the engine's creator are reached.
        if (ok && argc >= 2) ok = lua_read_vec3(L, 3, &translation, luaName);
        if (ok && argc >= 3) ok = lua_read_quaternion(L, 4, &rotation, luaName);
        if (ok) component = Physics3DComponent::create(object, translation, rotation);
    }
    // A null component covers several cases: more than three arguments, an argument that did not
    // read, or a creator that returned nothing. All of them end in the same count error, so its
    // text does not tell them apart.
    if (!component) return bindform::countError(L, bindform::kStaticOverloaded, luaName, argc, 0);
    pushObjectOrNil<Physics3DComponent>(L, "tv.Physics3DComponent", component);
    return 1;
}

int lua_tavik_physics3d_Physics3DShape_createMesh(lua_State* L) {
    const char* luaName = "tv.Physics3DShape:createMesh";
    checkCount(L, bindform::kStaticSingle, luaName, 2);
    std::vector<Vec3> points;
    int count = 0;
    bool ok = lua_read_std_vector_vec3(L, 2, &points, luaName);
    ok &= lua_read_int32(L, 3, &count, luaName);
    if (!ok) bindform::invalidArguments(L, "lua_tavik_physics3d_Physics3DShape_createMesh");
    // The count is of triangles, three points each: never more than the points read.
    const int available = static_cast<int>(points.size() / 3);
    // The creator gets a bare pointer without a length, so this limit is what keeps it inside the
    // array. Ten points give 10 / 3 = 3 triangles: a request for 5 becomes 3 and the tenth point
    // is not used. The next line turns a negative count into 0.
    if (count > available) count = available;
    if (count < 0) count = 0;
    pushObjectOrNil<Physics3DShape>(L, "tv.Physics3DShape", Physics3DShape::createMesh(points.data(), count));
    return 1;
}

int lua_tavik_physics3d_Physics3DShape_createHeightfield(lua_State* L) {
    const char* luaName = "tv.Physics3DShape:createHeightfield";
    const int argc = lua_gettop(L) - 1;
    // Only the last flag, useDiamondSubdivision, may be left out, and it is then false. The error
    // message names the smaller count, 8.
    if (argc != 8 && argc != 9) bindform::countError(L, bindform::kStaticSingle, luaName, argc, 8);
    int width = 0;
    int length = 0;
    std::vector<float> heights;
    double heightScale = 0;
    double minHeight = 0;
    double maxHeight = 0;
    bool useFloatData = false;
    bool flipQuadEdges = false;
    bool useDiamondSubdivision = false;
    bool ok = lua_read_int32(L, 2, &width, luaName);
    ok &= lua_read_int32(L, 3, &length, luaName);
    ok &= lua_read_std_vector_float(L, 4, &heights, luaName);
    ok &= lua_read_number(L, 5, &heightScale, luaName);
    ok &= lua_read_number(L, 6, &minHeight, luaName);
    ok &= lua_read_number(L, 7, &maxHeight, luaName);
    ok &= lua_read_boolean(L, 8, &useFloatData, luaName);
    ok &= lua_read_boolean(L, 9, &flipQuadEdges, luaName);
    if (argc == 9) ok &= lua_read_boolean(L, 10, &useDiamondSubdivision, luaName);
    if (!ok) bindform::invalidArguments(L, "lua_tavik_physics3d_Physics3DShape_createHeightfield");
    // The engine reads width x length samples: fewer heights than that make no field (the
    // engine's creator failing gives nil), rather than a read past the array.
    if (width > 0 && length > 0 && heights.size() < static_cast<size_t>(width) * static_cast<size_t>(length)) {
        log("%s: %zu heights are fewer than a field of %d x %d needs", luaName, heights.size(), width, length);
        lua_pushnil(L);
        return 1;
    }
    Physics3DShape* shape = Physics3DShape::createHeightfield(
        width, length, heights.data(), static_cast<float>(heightScale), static_cast<float>(minHeight),
        static_cast<float>(maxHeight), useFloatData, flipQuadEdges, useDiamondSubdivision);
    pushObjectOrNil<Physics3DShape>(L, "tv.Physics3DShape", shape);
    return 1;
}

int lua_tavik_physics3d_Physics3DShape_createCompoundShape(lua_State* L) {
    const char* luaName = "tv.Physics3DShape:createCompoundShape";
    checkCount(L, bindform::kStaticSingle, luaName, 1);
    std::vector<std::pair<Physics3DShape*, Mat4>> shapes;
    tolua_Error err;
    // An argument that is no table raises no error here: the list stays empty and goes to the
    // engine's creator as it is.
    if (tolua_istable(L, 2, 0, &err)) {
        const int n = static_cast<int>(lua_objlen(L, 2));
        // An entry that does not read repeats the one before it.
        Physics3DShape* shape = nullptr;
        // This stands outside the loop, like shape, so that its value carries over from one
        // element to the next.
        Mat4 transform;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 2, i);  // [-1] element i
            // Each element is a table {shape, matrix}. An element that is no table is skipped and
            // adds nothing to the list.
            if (lua_istable(L, -1)) {
                // The element's slot is remembered as an absolute index because the values pushed
                // below would shift a relative one.
                const int element = lua_gettop(L);
                lua_rawgeti(L, element, 1);  // [-1] its shape
                Physics3DShape* read = nullptr;
                // Reading into a separate variable keeps the previous shape when the conversion
                // fails. For {{a, m1}, {x, m2}} with an x that is no shape, the second pair
                // becomes a with m2.
                if (toEngineObject<Physics3DShape>(L, lua_gettop(L), "tv.Physics3DShape", &read, luaName)) shape = read;
                lua_pop(L, 1);
                lua_rawgeti(L, element, 2);  // [-1] its matrix
                lua_read_mat4(L, lua_gettop(L), &transform, luaName);
                lua_pop(L, 1);
                shapes.emplace_back(shape, transform);
            }
            // This removes the element itself, so the stack is equally high at the start of every
            // round and a long list does not fill it.
            lua_pop(L, 1);
        }
    }
    pushObjectOrNil<Physics3DShape>(L, "tv.Physics3DShape", Physics3DShape::createCompoundShape(shapes));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The ray cast and collision callbacks

int lua_tavik_physics3d_Physics3DWorld_rayCast(lua_State* L) {
    const char* binding = "lua_tavik_physics3d_Physics3DWorld_rayCast";
    auto* world = bindform::self<Physics3DWorld>(L, "tv.Physics3DWorld", binding);
    checkCount(L, bindform::kMember, "tv.Physics3DWorld:rayCast", 3);
    Vec3 start;
    Vec3 end;
    Physics3DWorld::HitResult hit;
    bool ok = lua_read_vec3(L, 2, &start, "tv.Physics3DWorld:rayCast");
    ok &= lua_read_vec3(L, 3, &end, "tv.Physics3DWorld:rayCast");
    // The result is deliberately kept out of ok: this argument only supplies starting values for
    // hit, and nil will do. It must still be passed, since checkCount above demands exactly three
    // arguments.
    lua_read_physics3d_hit_result(L, 4, &hit, "tv.Physics3DWorld:rayCast");
    if (!ok) bindform::invalidArguments(L, binding);
    const bool found = world->rayCast(start, end, &hit);
    // Lua receives two values, the flag and then the hit table. The table is pushed after a miss
    // as well, so a script must look at the flag before it uses the fields.
    lua_pushboolean(L, found);
    lua_push_physics3d_hit_result(L, hit);
    return 2;
}

int lua_tavik_physics3d_Physics3DObject_setCollisionCallback(lua_State* L) {
    auto* object = bindform::self<Physics3DObject>(L, "tv.Physics3DObject",
                                                   "lua_tavik_physics3d_Physics3DObject_setCollisionCallback");
    checkCount(L, bindform::kMember, "tv.Physics3DObject:setCollisionCallback", 1);
    // The Lua function becomes an integer handle, which the callback can copy and keep after this
    // call has returned and its stack slots are gone.
    const int handler = toluafix_store_function(L, 2);
    object->setCollisionCallback([handler](const Physics3DCollisionInfo& info) {
        // The world reports collisions from inside stepSimulate's binding: its stack stays.
        callScriptHandler(handler, 1, [&](LuaStack& stack) {
            // info is captured by reference and belongs to the collision report, so it has to be
            // pushed before the engine's callback returns. Exactly one table is pushed, matching
            // the argument count of 1 given to callScriptHandler.
            lua_push_physics3d_collision_info(stack.getState(), info);
        });
    });
    // The handle is also recorded under the object's address, so that the handler manager knows
    // which object it belongs to.
    ScriptHandlerMgr::getInstance()->registerCustomScriptHandler(static_cast<void*>(object), handler);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Registration

int lua_tavik_physics3d_PhysicsSprite3D_extend(lua_State* L) {
    // This adds to a class that has to be registered already, which is why the extend functions
    // run after the generated registration.
    extendClass(L, "tv.PhysicsSprite3D", {{"create", LUA_CHECKED(lua_tavik_physics3d_PhysicsSprite3D_create)}});
    return 0;
}

int lua_tavik_physics3d_Physics3DRigidBody_extend(lua_State* L) {
    extendClass(L, "tv.Physics3DRigidBody", {{"create", LUA_CHECKED(lua_tavik_physics3d_Physics3DRigidBody_create)}});
    return 0;
}

int lua_tavik_physics3d_Physics3DComponent_extend(lua_State* L) {
    extendClass(L, "tv.Physics3DComponent", {{"create", LUA_CHECKED(lua_tavik_physics3d_Physics3DComponent_create)}});
    return 0;
}

int lua_tavik_physics3d_Physics3DWorld_extend(lua_State* L) {
    extendClass(L, "tv.Physics3DWorld", {{"rayCast", LUA_CHECKED(lua_tavik_physics3d_Physics3DWorld_rayCast)}});
    return 0;
}

int lua_tavik_physics3d_Physics3DShape_extend(lua_State* L) {
    // These three creators are written by hand because they take Lua lists, which must be turned
    // into arrays and checked or limited before the engine sees them.
    extendClass(L, "tv.Physics3DShape",
                {{"createMesh", LUA_CHECKED(lua_tavik_physics3d_Physics3DShape_createMesh)},
                 {"createHeightfield", LUA_CHECKED(lua_tavik_physics3d_Physics3DShape_createHeightfield)},
                 {"createCompoundShape", LUA_CHECKED(lua_tavik_physics3d_Physics3DShape_createCompoundShape)}});
    return 0;
}

int lua_tavik_physics3d_Physics3DObject_extend(lua_State* L) {
    extendClass(L, "tv.Physics3DObject",
                {{"setCollisionCallback", LUA_CHECKED(lua_tavik_physics3d_Physics3DObject_setCollisionCallback)}});
    return 0;
}

int lua_tavik_physics3d_manual_register(lua_State* L) {
    if (!L) return 0;
    // Each of the six calls works on a class of its own, so their order among themselves does not
    // matter. Their return values are ignored.
    lua_tavik_physics3d_PhysicsSprite3D_extend(L);
    lua_tavik_physics3d_Physics3DRigidBody_extend(L);
    lua_tavik_physics3d_Physics3DComponent_extend(L);
    lua_tavik_physics3d_Physics3DWorld_extend(L);
    lua_tavik_physics3d_Physics3DShape_extend(L);
    lua_tavik_physics3d_Physics3DObject_extend(L);
    return 1;
}

int lua_tavik_physics3d_setup(lua_State* L) {
    // The order of the list counts: lua_tavik_physics3d_register creates the classes that the
    // manual step then extends.
    return setUpModule(L, {lua_tavik_physics3d_register, lua_tavik_physics3d_manual_register});
}
