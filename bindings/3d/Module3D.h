// The 3D module's set-up and its hand-written registrations, bindings and terrain conversions.
#pragma once

#include "engine/3d/Terrain.h"

struct lua_State;

namespace tavik2d {
class Bundle3D;
}

// The module set-up the application's list runs (eighth): with the globals table "_G", the
// generated classes, the three class extensions, then the box and ray classes. Returns 1.
int lua_tavik_3d_setup(lua_State* L);

// Add the hand-written methods to tv.Sprite3D (setBlendFunc, getAABB, createAsync), tv.Terrain
// (create, getHeight) and tv.Bundle3D (getTrianglesList, and the ".kept" that refuses scripts
// the ownership of a reader createBundle made); a class that is not registered is skipped. Each
// returns 0.
int lua_tavik_3d_Sprite3D_extend(lua_State* L);
int lua_tavik_3d_Terrain_extend(lua_State* L);
int lua_tavik_3d_Bundle3D_extend(lua_State* L);

// tv.Bundle3D:destroyBundle: deletes a reader that createBundle made and ends its userdata, so
// that its methods raise the destroyed-object error as every ended object's do; any other reader
// is refused as Bundle3D::destroyBundle refuses it.
void lua_destroy_bundle3d(lua_State* L, tavik2d::Bundle3D* bundle);

// Registers tv.AABB, tv.OBB and tv.Ray into the module "tv" of the table on top. Returns 0.
int lua_tavik_3d_volumes_register(lua_State* L);
int lua_tavik_3d_AABB_register(lua_State* L);
int lua_tavik_3d_OBB_register(lua_State* L);
int lua_tavik_3d_Ray_register(lua_State* L);

// A terrain description from a Lua table (keys as the record's fields: "_chunkSize",
// "_heightMapSrc", "_alphaMapSrc", "_detailMaps", "_mapHeight", "_mapScale", "_detailMapAmount",
// "_skirtHeightRatio"); false for a null state or record and for a value that is not a table.
// The record's alpha-map text points into the Lua string, valid while the table holds it.
bool lua_read_terrain_data(lua_State* L, int index, tavik2d::Terrain::TerrainData* outValue,
                           const char* funcName);
void lua_push_terrain_data(lua_State* L, const tavik2d::Terrain::TerrainData& inValue);
