// Conversions of the physics, scene-editor timeline and navigation records: materials, contact
// data, ray-cast reports, timeline animation ranges, agent parameters and off-mesh links.
#pragma once

#include "engine/navmesh/NavMeshRecords.h"
#include "engine/physics/PhysicsContactData.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsRayCastInfo.h"
#include "engine/studio/AnimationInfo.h"

#include <lua.hpp>

// Readers follow the family contract of bridge/conversions/ScalarConversions.h; every reader
// refuses a value that is not a table.

// Fields: density, restitution, friction (absent 0).
bool lua_read_physics_material(lua_State* L, int index, tavik2d::PhysicsMaterial* out,
                               const char* functionName);
void lua_push_physics_material(lua_State* L, const tavik2d::PhysicsMaterial& value);

// {points = {{x, y}, ...} (the points in use), normal = {x, y}, POINT_MAX = 4}. Nothing is
// pushed for a null record.
void lua_push_physics_contact_data(lua_State* L, const tavik2d::PhysicsContactData* data);

// {shape, start, ended, contact, normal, fraction}: the shape as its object (nil for none; its
// class's Lua type, else "tv.PhysicsShape"), the end point under "ended", the points as {x, y}.
void lua_push_physics_ray_cast_info(lua_State* L, const tavik2d::PhysicsRayCastInfo& info);

// Fields: name (text of a string or number, else ""), startIndex, endIndex (a number or numeric
// string truncated toward zero, else 0).
bool lua_read_animation_info(lua_State* L, int index,
                             tavikstudio::timeline::AnimationInfo* out, const char* functionName);
void lua_push_animation_info(lua_State* L, const tavikstudio::timeline::AnimationInfo& value);

// Fields: radius, height, maxAcceleration, maxSpeed, collisionQueryRange, pathOptimizationRange,
// separationWeight, updateFlags, obstacleAvoidanceType, queryFilterType. A field that is not a
// number or numeric string takes its default (0.6, 2, 8, 3.5, 12 and 30 times the radius read,
// 2, 27, 3, 0); the three flags are taken modulo 256.
bool lua_read_navmesh_agent_param(lua_State* L, int index, tavik2d::NavMeshAgentParam* out,
                                  const char* functionName);
void lua_push_navmesh_agent_param(lua_State* L, const tavik2d::NavMeshAgentParam& value);

// Fields: startPosition, endPosition ({x, y, z} each, both required).
bool lua_read_off_mesh_link_data(lua_State* L, int index, tavik2d::OffMeshLinkData* out,
                                 const char* functionName);
void lua_push_off_mesh_link_data(lua_State* L, const tavik2d::OffMeshLinkData& value);
