// Conversions of the physics, scene-editor timeline and navigation records: materials, contact
// data, ray-cast reports, timeline animation ranges, agent parameters and off-mesh links.
#include "bridge/conversions/SceneRecordConversions.h"

#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/RecordSupport.h"
#include "bridge/refid/ReferenceIds.h"
#include "engine/base/Ref.h"

#include <algorithm>

using namespace luaconv;
using namespace tavik2d;
using tavikstudio::timeline::AnimationInfo;

namespace {

// A number or numeric field narrowed to float, else def.
float numericFloat(lua_State* L, int table, const char* key, double def) {
    return static_cast<float>(numericFieldOr(L, table, key, def));
}

uint8_t numericByte(lua_State* L, int table, const char* key, double def) {
    return toByte(numericFieldOr(L, table, key, def));
}

// Pushes the shape of a ray-cast report as its object; nothing when no class metatable exists
// for its type. PhysicsShape is only declared to the records: like every engine class its Ref
// comes first, so the shape's address is its Ref's (the reference ids rely on the same rule).
void pushShape(lua_State* L, PhysicsShape* shape) {
    Ref* ref = static_cast<Ref*>(static_cast<void*>(shape));
    toluafix_push_object(L, ref->_objectId, &ref->_luaId, ref, "tv.PhysicsShape");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Physics

bool lua_read_physics_material(lua_State* L, int index, PhysicsMaterial* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    out->density = floatFieldOr(L, table, "density", 0);
    out->restitution = floatFieldOr(L, table, "restitution", 0);
    out->friction = floatFieldOr(L, table, "friction", 0);
    return true;
}

void lua_push_physics_material(lua_State* L, const PhysicsMaterial& value) {
    if (!L) return;
    pushNumberTable(L, {{"density", value.density}, {"restitution", value.restitution},
                        {"friction", value.friction}});
}

void lua_push_physics_contact_data(lua_State* L, const PhysicsContactData* data) {
    if (!L || !data) return;
    // A count beyond the record's capacity would read past its points.
    const int count = std::clamp(data->count, 0, PhysicsContactData::POINT_MAX);
    lua_createtable(L, 0, 0);  // [-1] contact data
    setPushedField(L, "points", lua_push_vec2_array, data->points, count);
    setPushedField(L, "normal", lua_push_vec2, data->normal);
    setNumberField(L, "POINT_MAX", PhysicsContactData::POINT_MAX);
}

void lua_push_physics_ray_cast_info(lua_State* L, const PhysicsRayCastInfo& info) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] report
    if (info.shape) {
        pushShape(L, info.shape);  // [-1] shape, nil when its type is unregistered
        setFieldFromTop(L, "shape");
    }
    setPushedField(L, "start", lua_push_vec2, info.start);
    setPushedField(L, "ended", lua_push_vec2, info.end);
    setPushedField(L, "contact", lua_push_vec2, info.contact);
    setPushedField(L, "normal", lua_push_vec2, info.normal);
    setNumberField(L, "fraction", info.fraction);
}

// ---------------------------------------------------------------------------------------------
// Scene-editor timeline

bool lua_read_animation_info(lua_State* L, int index, AnimationInfo* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    out->name = textFieldOr(L, table, "name", "");
    out->startIndex = integerFieldOr(L, table, "startIndex", 0);
    out->endIndex = integerFieldOr(L, table, "endIndex", 0);
    return true;
}

void lua_push_animation_info(lua_State* L, const AnimationInfo& value) {
    if (!L) return;
    pushNumberTable(L, {{"startIndex", value.startIndex}, {"endIndex", value.endIndex}});
    setStringField(L, "name", value.name);
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool lua_read_navmesh_agent_param(lua_State* L, int index, NavMeshAgentParam* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    out->radius = numericFloat(L, table, "radius", 0.6);
    out->height = numericFloat(L, table, "height", 2.0);
    out->maxAcceleration = numericFloat(L, table, "maxAcceleration", 8.0);
    out->maxSpeed = numericFloat(L, table, "maxSpeed", 3.5);
    // The ranges scale with the radius just read, not with the default one.
    const double radius = out->radius;
    out->collisionQueryRange = numericFloat(L, table, "collisionQueryRange", radius * 12.0);
    out->pathOptimizationRange = numericFloat(L, table, "pathOptimizationRange", radius * 30.0);
    out->separationWeight = numericFloat(L, table, "separationWeight", 2.0);
    out->updateFlags = numericByte(L, table, "updateFlags", 27);
    out->obstacleAvoidanceType = numericByte(L, table, "obstacleAvoidanceType", 3);
    out->queryFilterType = numericByte(L, table, "queryFilterType", 0);
    return true;
}

void lua_push_navmesh_agent_param(lua_State* L, const NavMeshAgentParam& value) {
    if (!L) return;
    pushNumberTable(L, {{"radius", value.radius},
                        {"height", value.height},
                        {"maxAcceleration", value.maxAcceleration},
                        {"maxSpeed", value.maxSpeed},
                        {"collisionQueryRange", value.collisionQueryRange},
                        {"pathOptimizationRange", value.pathOptimizationRange},
                        {"separationWeight", value.separationWeight},
                        {"updateFlags", value.updateFlags},
                        {"obstacleAvoidanceType", value.obstacleAvoidanceType},
                        {"queryFilterType", value.queryFilterType}});
}

bool lua_read_off_mesh_link_data(lua_State* L, int index, OffMeshLinkData* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    return readFieldWith(L, table, "startPosition", &out->startPosition, lua_read_vec3) &&
           readFieldWith(L, table, "endPosition", &out->endPosition, lua_read_vec3);
}

void lua_push_off_mesh_link_data(lua_State* L, const OffMeshLinkData& value) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] link
    setPushedField(L, "startPosition", lua_push_vec3, value.startPosition);
    setPushedField(L, "endPosition", lua_push_vec3, value.endPosition);
}
