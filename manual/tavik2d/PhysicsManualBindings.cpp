// The hand-written 2D physics bindings: point lists of bodies and shapes, polygon helpers, a
// body's joints, a world's scene, queries and ray casts with a Lua function, contact handlers.
#include "manual/tavik2d/PhysicsManualBindings.h"
#include "bridge/StackCheck.h"

#include "bindings/BindingForm.h"
#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/LuaStack.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/SceneRecordConversions.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Scene.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsContact.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"

#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

using namespace tavik2d;

namespace {

// Binds 2D physics to Lua: creators and helpers that work on point lists, queries and ray casts
// that call a Lua function, and contact listeners. Point lists are read into a Points holder,
// which frees them when the binding ends. A query stores its function as a handler id, lets the
// engine call it during the search and then drops it, while a contact handler stays registered.
// Registration adds the functions to existing class metatables and installs a hook that disables
// the script's boxes of worlds, joints and solver records once the engine ends them.
const char* const kStaticCount = "%s has wrong number of arguments: %d, was expecting %d\n ";
// Differs from the static format just in the blank, which stands before the line end here and
// after it there.
const char* const kMemberCount = "%s has wrong number of arguments: %d, was expecting %d \n";

// The object a member is called on, refused as the generated members refuse theirs.
template <class T>
T* selfOf(lua_State* L, const char* luaType, const char* binding) {
    return bindform::self<T>(L, luaType, binding);
}

// A point list read from the stack; owns what the reader allocated.
struct Points {
    // Freed with delete[], so the reader has to allocate with new[]. Hand a Points on by
    // reference, as readPoints takes it: a copy would free the same array twice.
    Vec2* points = nullptr;
    int count = 0;
    bool ok = false;
    ~Points() { delete[] points; }
};

// Reads the point list at index; a failed read or an empty list is logged as no native object,
// with the binding's name.
void readPoints(lua_State* L, int index, const char* luaName, const char* binding, int line, Points& out) {
    // The log below depends on the pointer, while callers return early on ok; the two are kept
    // apart because an empty list is not the same as a failed read.
    out.ok = lua_read_vec2_array(L, index, &out.points, &out.count, luaName);
    if (!out.points) {
        // Logs and goes on without raising. The line and the binding name come from the caller, so
        // the message points at the binding the script called and not at this helper.
        log("lua: ERROR: File %s: Line: %d, Function: %s", __FILE__, line, binding);
        log("Invalid Native Object");
    }
}

// For objects pushed by address alone, without a reference id. Scripts then hold a tolua box of
// the address, which forgetPlainObject nulls when the engine ends the object.
void pushPlain(lua_State* L, void* object, const char* typeName) {
    if (object) {
        tolua_pushusertype(L, object, typeName);
    } else {
        lua_pushnil(L);
    }
}

void pushWorld(lua_State* L, PhysicsWorld* world) {
    // The type name is looked up from the object, with tv.PhysicsWorld as the fallback.
    pushPlain(L, world, luaTypeNameOf<PhysicsWorld>(world, "tv.PhysicsWorld"));
}

// ---------------------------------------------------------------------------------------------
// Point-list creators: (points [, material [, offset or border]])

// The optional material and third value of a creator; false when one does not read.
template <class Third, bool (*Read)(lua_State*, int, Third*, const char*)>
bool readCreatorOptions(lua_State* L, int argc, const char* luaName, PhysicsMaterial* material, Third* third) {
    bool ok = true;
    // Argument n of the script sits at stack index n + 1, so the material is at 3 and the third
    // value at 4. The read stands before "&& ok" so that it runs even after an earlier failure:
    // with a bad material and a good offset both are read and the result is false.
    if (argc >= 2) ok = lua_read_physics_material(L, 3, material, luaName) && ok;
    if (argc >= 3) ok = Read(L, 4, third, luaName) && ok;
    return ok;
}

// Wraps the number reader in the exact signature that readCreatorOptions takes as its template
// argument.
bool readBorder(lua_State* L, int index, double* out, const char* luaName) {
    return lua_read_number(L, index, out, luaName);
}

// The shared body of the six creators. withOffset decides whether the third argument is read as a
// Vec2 or as a number; make receives both values and each lambda ignores the one it has no use
// for. An optional argument that is left out keeps its default.
template <class R, class Make>
int pointCreator(lua_State* L, const char* name, const char* luaType, const char* luaName,
                 const char* binding, int line, const PhysicsMaterial& defaultMaterial, Make make,
                 bool withOffset) {
    const int argc = lua_gettop(L) - 1;
    // Comes before Points is declared: luaL_error may leave by a long jump, which would skip the
    // destructor and leak the array.
    if (argc < 1 || argc > 3) return luaL_error(L, kStaticCount, name, argc, 2);
    Points points;
    readPoints(L, 2, luaName, binding, line, points);
    // A copy, so that reading the script's material leaves the shared default as it is.
    PhysicsMaterial material = defaultMaterial;
    Vec2 offset;
    // The border used when a script gives two arguments or fewer: with (points, material) argc is
    // 2, index 4 is not read and the edge gets a border of 1.
    double border = 1;
    const bool ok = withOffset ? readCreatorOptions<Vec2, lua_read_vec2>(L, argc, luaName, &material, &offset)
                               : readCreatorOptions<double, readBorder>(L, argc, luaName, &material, &border);
    // Both reads have finished by now. A failure gives the script nothing back, and the Points
    // destructor frees whatever was read.
    if (!points.ok || !ok) return 0;
    // The array is freed when this function returns, so make must not let the engine keep the
    // pointer; the points have to be copied.
    R* result = make(points.points, points.count, material, offset, static_cast<float>(border));
    pushEngineObject<R>(L, luaType, result);  // [-1] the new object, nil for none
    return 1;
}

// __func__ and __LINE__ are expanded here and not in pointCreator, so the log names this binding.
// Renaming the function changes that text. The third argument is an offset.
int lua_tavik_physics_PhysicsBody_createPolygon(lua_State* L) {
    return pointCreator<PhysicsBody>(
        L, "createPolygon", "tv.PhysicsBody", "tv.PhysicsBody:createPolygon", __func__, __LINE__, PHYSICSBODY_MATERIAL_DEFAULT,
        [](Vec2* p, int n, const PhysicsMaterial& m, const Vec2& offset, float) {
            return PhysicsBody::createPolygon(p, n, m, offset);
        },
        true);
}

// The third argument is a border width, read as a number, so a point passed there is not taken as
// an offset.
int lua_tavik_physics_PhysicsBody_createEdgePolygon(lua_State* L) {
    return pointCreator<PhysicsBody>(
        L, "createEdgePolygon", "tv.PhysicsBody", "tv.PhysicsBody:createEdgePolygon", __func__, __LINE__,
        PHYSICSBODY_MATERIAL_DEFAULT,
        [](Vec2* p, int n, const PhysicsMaterial& m, const Vec2&, float border) {
            return PhysicsBody::createEdgePolygon(p, n, m, border);
        },
        false);
}

// Takes the same arguments as createEdgePolygon and differs in the engine call its lambda makes.
int lua_tavik_physics_PhysicsBody_createEdgeChain(lua_State* L) {
    return pointCreator<PhysicsBody>(
        L, "createEdgeChain", "tv.PhysicsBody", "tv.PhysicsBody:createEdgeChain", __func__, __LINE__,
        PHYSICSBODY_MATERIAL_DEFAULT,
        [](Vec2* p, int n, const PhysicsMaterial& m, const Vec2&, float border) {
            return PhysicsBody::createEdgeChain(p, n, m, border);
        },
        false);
}

// Shapes start from the shape default material, while the body creators above start from the body
// default.
int lua_tavik_physics_PhysicsShapePolygon_create(lua_State* L) {
    return pointCreator<PhysicsShapePolygon>(
        L, "create", "tv.PhysicsShapePolygon", "tv.PhysicsShapePolygon:create", __func__, __LINE__, PHYSICSSHAPE_MATERIAL_DEFAULT,
        [](Vec2* p, int n, const PhysicsMaterial& m, const Vec2& offset, float) {
            return PhysicsShapePolygon::create(p, n, m, offset);
        },
        true);
}

// Registered as "create" on its own class, so the count error says just "create"; the readers get
// the full name with the class.
int lua_tavik_physics_PhysicsShapeEdgePolygon_create(lua_State* L) {
    return pointCreator<PhysicsShapeEdgePolygon>(
        L, "create", "tv.PhysicsShapeEdgePolygon", "tv.PhysicsShapeEdgePolygon:create", __func__, __LINE__, PHYSICSSHAPE_MATERIAL_DEFAULT,
        [](Vec2* p, int n, const PhysicsMaterial& m, const Vec2&, float border) {
            return PhysicsShapeEdgePolygon::create(p, n, m, border);
        },
        false);
}

// The last of the border forms; its lambda leaves the offset parameter unnamed because
// pointCreator passes one regardless.
int lua_tavik_physics_PhysicsShapeEdgeChain_create(lua_State* L) {
    return pointCreator<PhysicsShapeEdgeChain>(
        L, "create", "tv.PhysicsShapeEdgeChain", "tv.PhysicsShapeEdgeChain:create", __func__, __LINE__, PHYSICSSHAPE_MATERIAL_DEFAULT,
        [](Vec2* p, int n, const PhysicsMaterial& m, const Vec2&, float border) {
            return PhysicsShapeEdgeChain::create(p, n, m, border);
        },
        false);
}

// ---------------------------------------------------------------------------------------------
// Polygon helpers

int lua_tavik_physics_PhysicsShapePolygon_calculateArea(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luaL_error(L, kStaticCount, "calculateArea", argc, 2);
    Points points;
    readPoints(L, 2, "tv.PhysicsShapePolygon:calculateArea", __func__, __LINE__, points);
    // The test is on the read alone: nothing is pushed after a failure and the script sees nil.
    if (!points.ok) return 0;
    tolua_pushnumber(L, PhysicsShapePolygon::calculateArea(points.points, points.count));
    return 1;
}

int lua_tavik_physics_PhysicsShapePolygon_calculateMoment(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luaL_error(L, kStaticCount, "calculateMoment", argc, 3);
    const char* luaName = "tv.PhysicsShapePolygon:calculateMoment";
    double mass = 0;
    // The result is kept instead of returning at once, so the point list is read, and logged if
    // need be, even when the mass is bad.
    const bool massOk = lua_read_number(L, 2, &mass, luaName);
    Points points;
    readPoints(L, 3, luaName, __func__, __LINE__, points);
    if (!massOk || !points.ok) return 0;
    // The mass comes first in the script's call, at index 2, and the points follow at 3. The
    // moment is taken with a zero offset, which scripts have no argument for.
    tolua_pushnumber(L, PhysicsShapePolygon::calculateMoment(static_cast<float>(mass), points.points,
                                                             points.count, Vec2::ZERO));
    return 1;
}

int lua_tavik_physics_PhysicsShape_getPolyonCenter(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luaL_error(L, kStaticCount, "getPolyonCenter", argc, 2);
    Points points;
    readPoints(L, 2, "tv.PhysicsShape:getPolyonCenter", __func__, __LINE__, points);
    if (!points.ok) return 0;
    // Pushed before points goes out of scope; the centre is a value of its own and does not depend
    // on the array.
    lua_push_vec2(L, PhysicsShape::getPolyonCenter(points.points, points.count));
    return 1;
}

int lua_tavik_physics_PhysicsShape_recenterPoints(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 2) return luaL_error(L, kStaticCount, "recenterPoints", argc, 2);
    const char* luaName = "tv.PhysicsShape:recenterPoints";
    Points points;
    readPoints(L, 2, luaName, __func__, __LINE__, points);
    Vec2 center;
    // With one argument the left side is true and index 3 is not read, so center keeps its
    // default. With two, a value that does not convert stops the call before any point is moved.
    const bool centerOk = argc < 2 || lua_read_vec2(L, 3, &center, luaName);
    if (!points.ok || !centerOk) return 0;
    // The engine moves the read copy; the caller's table stays as it was.
    PhysicsShape::recenterPoints(points.points, points.count, center);
    // Pushes the moved points as the result, which is how the script gets to see them.
    lua_push_vec2_array(L, points.points, points.count);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Point lists of polygon and edge shapes

template <class T>
int pushPointsOf(lua_State* L, const char* luaType, const char* binding) {
    // Shared by the five getPoints bindings. T has to offer getPointsCount and getPoints; the
    // receiver check against luaType comes first, so the cast to T holds.
    T* shape = selfOf<T>(L, luaType, binding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kMemberCount, "getPoints", argc, 1);
    // Sized before the call because getPoints gets a bare pointer and no length: it has to write
    // exactly as many points as getPointsCount reports. A box fills 4 entries and the script gets
    // 4 points.
    std::vector<Vec2> points(static_cast<size_t>(shape->getPointsCount()));
    shape->getPoints(points.data());
    lua_push_vec2_array(L, points.data(), static_cast<int>(points.size()));
    return 1;
}

int lua_tavik_physics_PhysicsShapePolygon_getPoints(lua_State* L) {
    return pushPointsOf<PhysicsShapePolygon>(L, "tv.PhysicsShapePolygon", __func__);
}

int lua_tavik_physics_PhysicsShapeBox_getPoints(lua_State* L) {
    // A box has its four corners.
    return pushPointsOf<PhysicsShapeBox>(L, "tv.PhysicsShapeBox", __func__);
}

int lua_tavik_physics_PhysicsShapeEdgePolygon_getPoints(lua_State* L) {
    return pushPointsOf<PhysicsShapeEdgePolygon>(L, "tv.PhysicsShapeEdgePolygon", __func__);
}

int lua_tavik_physics_PhysicsShapeEdgeBox_getPoints(lua_State* L) {
    return pushPointsOf<PhysicsShapeEdgeBox>(L, "tv.PhysicsShapeEdgeBox", __func__);
}

int lua_tavik_physics_PhysicsShapeEdgeChain_getPoints(lua_State* L) {
    return pushPointsOf<PhysicsShapeEdgeChain>(L, "tv.PhysicsShapeEdgeChain", __func__);
}

// ---------------------------------------------------------------------------------------------
// A body's joints, a world's scene

int lua_tavik_physics_PhysicsBody_getJoints(lua_State* L) {
    PhysicsBody* body = selfOf<PhysicsBody>(L, "tv.PhysicsBody", __func__);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kMemberCount, "getJoints", argc, 0);
    lua_newtable(L);  // [-1] joints
    // Counted apart from the loop so that skipped joints leave no holes. If the second of three
    // joints has no registered type, the first takes position 1 and the third position 2.
    int position = 1;
    for (PhysicsJoint* joint : body->getJoints()) {
        if (!joint) continue;
        // Joints are pushed without a reference id, under the name of their own joint type where
        // one is known.
        tolua_pushusertype(L, joint, luaTypeNameOf<PhysicsJoint>(joint, "tv.PhysicsJoint"));  // [-1] joint or nil
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);  // an unregistered joint type takes no position
            continue;
        }
        // lua_rawseti pops the joint, so the table is on top again for the next round.
        lua_rawseti(L, -2, position++);
    }
    return 1;
}

int lua_tavik_physics_PhysicsWorld_getScene(lua_State* L) {
    PhysicsWorld* world = selfOf<PhysicsWorld>(L, "tv.PhysicsWorld", __func__);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kMemberCount, "getScene", argc, 0);
    Scene* scene = world->getScene();
    // A world without a scene answers nil; the fields of the scene are read further down, so this
    // test has to come first.
    if (!scene) {
        lua_pushnil(L);
        return 1;
    }
    const char* type = luaTypeNameOf<Ref>(scene, "tv.Scene");
    // Unlike the world and the joints, a scene is a Ref and is pushed with its object id. The
    // address of _luaId lets the push keep the script's reference id in the object.
    toluafix_push_object(L, scene->_objectId, &scene->_luaId, scene, type);  // [-1] scene
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Queries and ray casts: the Lua function lives for the duration of the call

// Hands (world, shape) to the handler; true when it answers a true value.
bool callShapeHandler(int handler, PhysicsWorld& world, PhysicsShape& shape) {
    // The count of 2 has to match the pushes in the lambda. They go to the state of the stack
    // passed in, because that is the one the call reads, and it may differ from the state the
    // script called from.
    return callScriptHandler(handler, 2, [&](LuaStack& stack) {
        pushWorld(stack.getState(), &world);
        pushEngineObject<PhysicsShape>(stack.getState(), "tv.PhysicsShape", &shape);
    }) != 0;
}

// The function and the end of every query: the handler is dropped, the world returned.
int endQuery(lua_State* L, int handler, PhysicsWorld* world) {
    // Done after the engine call has returned: the callbacks carry the bare id, which means
    // nothing once the function is dropped.
    toluafix_drop_function(L, handler);
    pushWorld(L, world);
    return 1;
}

int lua_tavik_physics_PhysicsWorld_queryPoint(lua_State* L) {
    PhysicsWorld* world = selfOf<PhysicsWorld>(L, "tv.PhysicsWorld", __func__);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luaL_error(L, kMemberCount, "queryPoint", argc, 3);
    // Stored before the point is read, so from here on every way out has to drop it, through the
    // early return or through endQuery.
    const int handler = toluafix_store_function(L, 2);
    Vec2 point;
    if (!lua_read_vec2(L, 3, &point, "tv.PhysicsWorld:queryPoint")) {
        toluafix_drop_function(L, handler);
        return 0;
    }
    // The lambda holds the id and no Lua value. The void pointer is the engine's user data, passed
    // as null below and ignored here.
    world->queryPoint([handler](PhysicsWorld& w, PhysicsShape& shape, void*) {
        return callShapeHandler(handler, w, shape);
    }, point, nullptr);
    return endQuery(L, handler, world);
}

int lua_tavik_physics_PhysicsWorld_queryRect(lua_State* L) {
    PhysicsWorld* world = selfOf<PhysicsWorld>(L, "tv.PhysicsWorld", __func__);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luaL_error(L, kMemberCount, "queryRect", argc, 3);
    // As in queryPoint, the id is owned by this call until endQuery or the early return drops it.
    const int handler = toluafix_store_function(L, 2);
    Rect rect;
    if (!lua_read_rect(L, 3, &rect, "tv.PhysicsWorld:queryRect")) {
        toluafix_drop_function(L, handler);
        return 0;
    }
    // Whether the function answered a true value goes back to the engine for each shape it
    // reports.
    world->queryRect([handler](PhysicsWorld& w, PhysicsShape& shape, void*) {
        return callShapeHandler(handler, w, shape);
    }, rect, nullptr);
    return endQuery(L, handler, world);
}

int lua_tavik_physics_PhysicsWorld_rayCast(lua_State* L) {
    PhysicsWorld* world = selfOf<PhysicsWorld>(L, "tv.PhysicsWorld", __func__);
    const int argc = lua_gettop(L) - 1;
    if (argc != 3) return luaL_error(L, kMemberCount, "rayCast", argc, 4);
    const int handler = toluafix_store_function(L, 2);
    Vec2 start, end;
    // Both ends are read before either result is tested, so one early return covers both failures
    // and drops the function once.
    const bool startOk = lua_read_vec2(L, 3, &start, "tv.PhysicsWorld:rayCast");
    const bool endOk = lua_read_vec2(L, 4, &end, "tv.PhysicsWorld:rayCast");
    if (!startOk || !endOk) {
        toluafix_drop_function(L, handler);
        return 0;
    }
    world->rayCast([handler](PhysicsWorld& w, const PhysicsRayCastInfo& info, void*) {
        // Ray casts give the function a record of the hit where the two queries give a shape, so
        // callShapeHandler does not fit here; the count of 2 again matches the two pushes.
        return callScriptHandler(handler, 2, [&](LuaStack& stack) {
            pushWorld(stack.getState(), &w);
            lua_push_physics_ray_cast_info(stack.getState(), info);
        }) != 0;
    }, start, end, nullptr);
    return endQuery(L, handler, world);
}

// ---------------------------------------------------------------------------------------------
// Contact handlers (kinds 53 to 56)

// Calls the handler with the contact and, when given, a solver record; empties the stack.
int callContactHandler(int handler, PhysicsContact& contact, void* record, const char* recordType) {
    // The argument count follows the record: 2 with one, 1 without. It has to agree with the
    // conditional push below, or the call would take the wrong stack entries.
    return callScriptHandler(handler, record ? 2 : 1, [&](LuaStack& stack) {
        stack.putObject(&contact, "tv.PhysicsContact");
        // Pushed by address without a copy. The box is good while the engine keeps the record;
        // forgetPlainObject nulls it afterwards, so a script that keeps it cannot reach the old
        // memory.
        if (record) tolua_pushusertype(stack.getState(), record, recordType);
    });
}

int lua_tavik_physics_EventListenerPhysicsContact_registerScriptHandler(lua_State* L) {
    if (!L) return 0;
    auto* listener = selfOf<EventListenerPhysicsContact>(L, "tv.EventListenerPhysicsContact", __func__);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return luaL_error(L, "'registerScriptHandler' has wrong number of arguments: %d, was expecting %d\n",
                          argc, 2);
    }
    // lua_isnumber also accepts a string that reads as a number, such as "53". Anything else
    // becomes 0 and fails the range test.
    const double number = lua_isnumber(L, 3) ? lua_tonumber(L, 3) : 0;
    // Written as a negated range so that NaN is refused as well. The upper bound is below 57 and
    // not up to 56 because the number is truncated next: 56.9 passes and becomes 56, while 57 does
    // not.
    if (!(number >= 53 && number < 57)) return 0;  // not a contact kind: the function is not kept
    const int kind = static_cast<int>(std::trunc(number));
    // Stored after the kind is known to be good, so the early return above has no function to give
    // back.
    const int handler = toluafix_store_function(L, 2);
    // Hands the id to the handler registry under the listener and the kind, unlike the queries,
    // which drop theirs themselves. The callbacks below merely copy the id.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, handler,
                                                           static_cast<ScriptHandlerKind>(kind));
    switch (static_cast<ScriptHandlerKind>(kind)) {
    case ScriptHandlerKind::ContactBegan:
        listener->onContactBegin = [handler](PhysicsContact& contact) {
            // The function's answer becomes the engine's verdict on the contact: a nonzero result
            // is true.
            return callContactHandler(handler, contact, nullptr, nullptr) != 0;
        };
        break;
    case ScriptHandlerKind::ContactPreSolve:
        // Scripts get the solver record as a second argument here, so they can work on it during
        // the call; the answer is passed on as for the begin callback.
        listener->onContactPreSolve = [handler](PhysicsContact& contact, PhysicsContactPreSolve& solve) {
            return callContactHandler(handler, contact, &solve, "tv.PhysicsContactPreSolve") != 0;
        };
        break;
    case ScriptHandlerKind::ContactPostSolve:
        listener->onContactPostSolve = [handler](PhysicsContact& contact, const PhysicsContactPostSolve& solve) {
            // The cast drops const because the push takes a plain void pointer. The answer is
            // ignored, since this callback returns nothing to the engine.
            callContactHandler(handler, contact, const_cast<PhysicsContactPostSolve*>(&solve),
                               "tv.PhysicsContactPostSolve");
        };
        break;
    // Reached just by the kind from 53 to 56 that has no case above, because the range test has
    // refused the rest.
    default:
        listener->onContactSeparate = [handler](PhysicsContact& contact) {
            callContactHandler(handler, contact, nullptr, nullptr);
        };
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// What scripts hold of ended plain objects

// Nulls the box that scripts hold of a plain object the engine ended, so that a later call on
// it is refused instead of reaching freed memory; a new object at the same address gets a new box.
void forgetPlainObject(PhysicsPlainObject kind, void* object) {
    // Without a script stack there is no Lua state to look in, and the call ends here.
    LuaStack* stack = currentLuaStack();
    if (!stack) return;
    lua_State* L = stack->getState();
    const char* type = "tv.PhysicsWorld";
    // Picks the class whose metatable leads to the box cache. The value has to match the type
    // family the object was pushed under, or the lookup finds no box.
    switch (kind) {
    case PhysicsPlainObject::World: type = "tv.PhysicsWorld"; break;
    case PhysicsPlainObject::Joint: type = "tv.PhysicsJoint"; break;  // all joints share its cache
    case PhysicsPlainObject::PreSolve: type = "tv.PhysicsContactPreSolve"; break;
    case PhysicsPlainObject::PostSolve: type = "tv.PhysicsContactPostSolve"; break;
    }
    // The lookups below leave a varying number of values behind; resetting to this height at the
    // end clears them on every path, which matters because the hook can run in the middle of other
    // Lua work.
    const int top = lua_gettop(L);
    luaL_getmetatable(L, type);  // [-1] class metatable or nil
    if (lua_istable(L, -1)) {
        // Read with a raw access, so that the metamethods of the class metatable take no part and
        // a missing cache shows up as nil.
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);  // [-1] the hierarchy's box cache
        if (lua_istable(L, -1)) {
            // Kept as an absolute index, because the pushes below would shift a relative one.
            const int cache = lua_gettop(L);
            lua_pushlightuserdata(L, object);
            lua_rawget(L, cache);  // [-1] the object's box or nil
            // An object that was never pushed has no entry, and then nothing is changed. Light
            // userdata has another type code, so the write below reaches full userdata alone.
            if (lua_type(L, -1) == LUA_TUSERDATA) {
                *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
                // tolua keeps the fields a script adds to an object in the userdata's environment
                // table and uses the registry to mean there is none, so those fields are let go
                // here.
                lua_pushvalue(L, LUA_REGISTRYINDEX);
                lua_setfenv(L, -2);  // no peer
                // Storing nil removes the entry while the script may still hold the nulled box;
                // the cache then no longer ties this address to it.
                lua_pushlightuserdata(L, object);
                lua_pushnil(L);
                lua_rawset(L, cache);
            }
        }
    }
    lua_settop(L, top);
}

} // namespace

// Runs after the classes have been registered, since it fills metatables that are looked up by
// name. The caller must have a table on top of the stack, which receives the constant stored near
// the end.
int lua_tavik_physics_manual_register(lua_State* L) {
    // Every list ends with a null row, which is where the reader of the list stops; new rows go
    // above it.
    static const luaL_Reg body[] = {
        {"getJoints", LUA_CHECKED(lua_tavik_physics_PhysicsBody_getJoints)},
        {"createPolygon", LUA_CHECKED(lua_tavik_physics_PhysicsBody_createPolygon)},
        {"createEdgeChain", LUA_CHECKED(lua_tavik_physics_PhysicsBody_createEdgeChain)},
        {"createEdgePolygon", LUA_CHECKED(lua_tavik_physics_PhysicsBody_createEdgePolygon)},
        {nullptr, nullptr},
    };
    static const luaL_Reg shape[] = {
        {"recenterPoints", LUA_CHECKED(lua_tavik_physics_PhysicsShape_recenterPoints)},
        {"getPolyonCenter", LUA_CHECKED(lua_tavik_physics_PhysicsShape_getPolyonCenter)},
        {nullptr, nullptr},
    };
    static const luaL_Reg box[] = {
        {"getPoints", LUA_CHECKED(lua_tavik_physics_PhysicsShapeBox_getPoints)},
        {nullptr, nullptr},
    };
    static const luaL_Reg edgeBox[] = {
        {"getPoints", LUA_CHECKED(lua_tavik_physics_PhysicsShapeEdgeBox_getPoints)},
        {nullptr, nullptr},
    };
    static const luaL_Reg polygon[] = {
        {"getPoints", LUA_CHECKED(lua_tavik_physics_PhysicsShapePolygon_getPoints)},
        {"create", LUA_CHECKED(lua_tavik_physics_PhysicsShapePolygon_create)},
        {"calculateArea", LUA_CHECKED(lua_tavik_physics_PhysicsShapePolygon_calculateArea)},
        {"calculateMoment", LUA_CHECKED(lua_tavik_physics_PhysicsShapePolygon_calculateMoment)},
        {nullptr, nullptr},
    };
    static const luaL_Reg edgePolygon[] = {
        {"getPoints", LUA_CHECKED(lua_tavik_physics_PhysicsShapeEdgePolygon_getPoints)},
        {"create", LUA_CHECKED(lua_tavik_physics_PhysicsShapeEdgePolygon_create)},
        {nullptr, nullptr},
    };
    static const luaL_Reg edgeChain[] = {
        {"getPoints", LUA_CHECKED(lua_tavik_physics_PhysicsShapeEdgeChain_getPoints)},
        {"create", LUA_CHECKED(lua_tavik_physics_PhysicsShapeEdgeChain_create)},
        {nullptr, nullptr},
    };
    static const luaL_Reg world[] = {
        {"getScene", LUA_CHECKED(lua_tavik_physics_PhysicsWorld_getScene)},
        {"queryPoint", LUA_CHECKED(lua_tavik_physics_PhysicsWorld_queryPoint)},
        {"queryRect", LUA_CHECKED(lua_tavik_physics_PhysicsWorld_queryRect)},
        {"rayCast", LUA_CHECKED(lua_tavik_physics_PhysicsWorld_rayCast)},
        {nullptr, nullptr},
    };
    static const luaL_Reg listener[] = {
        {"registerScriptHandler", LUA_CHECKED(lua_tavik_physics_EventListenerPhysicsContact_registerScriptHandler)},
        {nullptr, nullptr},
    };
    // The lists are split by class because getPoints and create each have a separate function per
    // shape type.
    extendClass(L, "tv.PhysicsBody", body);
    extendClass(L, "tv.PhysicsShape", shape);
    extendClass(L, "tv.PhysicsShapeBox", box);
    extendClass(L, "tv.PhysicsShapeEdgeBox", edgeBox);
    extendClass(L, "tv.PhysicsShapePolygon", polygon);
    extendClass(L, "tv.PhysicsShapeEdgePolygon", edgePolygon);
    extendClass(L, "tv.PhysicsShapeEdgeChain", edgeChain);

    luaL_getmetatable(L, "tv.PhysicsWorld");  // [-1] class metatable or nil
    // When the class is not registered the lookup gives nil, and both the functions and the
    // constants are skipped.
    if (lua_istable(L, -1)) {
        for (const luaL_Reg* f = world; f->name; ++f) {
            lua_pushstring(L, f->name);
            lua_pushcfunction(L, f->func);
            // The name and the function lie above the metatable, so it is at -3. The raw store
            // bypasses any __newindex of the metatable and pops both values.
            lua_rawset(L, -3);
        }
        // Stored beside the functions in the same metatable, so scripts read them as fields of
        // tv.PhysicsWorld.
        const std::pair<const char*, int> constants[] = {
            {"DEBUGDRAW_NONE", PhysicsWorld::DEBUGDRAW_NONE},
            {"DEBUGDRAW_SHAPE", PhysicsWorld::DEBUGDRAW_SHAPE},
            {"DEBUGDRAW_JOINT", PhysicsWorld::DEBUGDRAW_JOINT},
            {"DEBUGDRAW_CONTACT", PhysicsWorld::DEBUGDRAW_CONTACT},
            {"DEBUGDRAW_ALL", PhysicsWorld::DEBUGDRAW_ALL},
        };
        for (const auto& [name, value] : constants) {
            lua_pushstring(L, name);
            lua_pushnumber(L, value);
            lua_rawset(L, -3);
        }
    }
    // Runs in both cases, because luaL_getmetatable leaves one value on the stack even when it
    // finds no class.
    lua_pop(L, 1);

    luaL_getmetatable(L, "tv.EventListenerPhysicsContact");  // [-1] class metatable or nil
    // Stores the first row alone, without a loop; a further row in the listener list would need
    // its own call here.
    if (lua_istable(L, -1)) tolua_function(L, listener[0].name, listener[0].func);
    lua_pop(L, 1);

    // By now everything pushed above has been popped, so the constant goes into the table the
    // caller left on top.
    tolua_constant(L, "PHYSICS_INFINITY", static_cast<lua_Number>(PHYSICS_INFINITY));
    // From here on the engine reports ended worlds, joints and solver records, and the boxes
    // scripts hold of them are nulled.
    setPhysicsForgetHook(forgetPlainObject);
    return 0;
}
