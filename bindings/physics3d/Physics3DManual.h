// The hand-written part of the 3D physics module: its set-up, the methods that take description
// tables, point lists or Lua functions, and the tables that cross between Lua and the engine.
#pragma once

#include <lua.hpp>

#include "engine/physics3d/Physics3DObject.h"
#include "engine/physics3d/Physics3DRigidBody.h"
#include "engine/physics3d/Physics3DWorld.h"

// The module set-up the application's list runs (tenth): with the globals table "_G" on top, the
// generated registration and then the hand-written one. Returns 1.
int lua_tavik_physics3d_setup(lua_State* L);

// Enters the hand-written methods into the class metatables the generated registration made;
// a class that is missing is skipped. Returns 1, or 0 for a null state.
int lua_tavik_physics3d_manual_register(lua_State* L);

// The six class extensions that lua_tavik_physics3d_manual_register runs, in its order.
int lua_tavik_physics3d_PhysicsSprite3D_extend(lua_State* L);
int lua_tavik_physics3d_Physics3DRigidBody_extend(lua_State* L);
int lua_tavik_physics3d_Physics3DComponent_extend(lua_State* L);
int lua_tavik_physics3d_Physics3DWorld_extend(lua_State* L);
int lua_tavik_physics3d_Physics3DShape_extend(lua_State* L);
int lua_tavik_physics3d_Physics3DObject_extend(lua_State* L);

// The hand-written methods.
int lua_tavik_physics3d_Physics3DRigidBody_create(lua_State* L);
int lua_tavik_physics3d_PhysicsSprite3D_create(lua_State* L);
int lua_tavik_physics3d_Physics3DComponent_create(lua_State* L);
int lua_tavik_physics3d_Physics3DShape_createMesh(lua_State* L);
int lua_tavik_physics3d_Physics3DShape_createHeightfield(lua_State* L);
int lua_tavik_physics3d_Physics3DShape_createCompoundShape(lua_State* L);
int lua_tavik_physics3d_Physics3DWorld_rayCast(lua_State* L);
int lua_tavik_physics3d_Physics3DObject_setCollisionCallback(lua_State* L);

// A description table {mass, localInertia, shape, originalTransform, disableSleep}; false (and
// nothing written) only for a missing state or output, or a value that is not a table.
bool lua_read_physics3d_rigid_body_des(lua_State* L, int index, tavik2d::Physics3DRigidBodyDes* out,
                                       const char* functionName);
// A hit table {hitPosition, hitNormal, hitObj}; a value that is not a table leaves the record.
bool lua_read_physics3d_hit_result(lua_State* L, int index, tavik2d::Physics3DWorld::HitResult* out,
                                   const char* functionName);
// Push one new table each; a null state pushes nothing.
void lua_push_physics3d_hit_result(lua_State* L, const tavik2d::Physics3DWorld::HitResult& value);
void lua_push_physics3d_collision_point(lua_State* L,
                                        const tavik2d::Physics3DCollisionInfo::CollisionPoint& value);
// The argument of a collision callback: {objA, objB, collisionPointList (nil when empty)}.
void lua_push_physics3d_collision_info(lua_State* L, const tavik2d::Physics3DCollisionInfo& value);
