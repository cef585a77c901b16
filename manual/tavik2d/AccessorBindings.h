// The hand-written node, scene, sprite, tile-map and service accessors; the hand= rows of their
// classes' tables name them for the core registration.
#pragma once

#include "bridge/conversions/ObjectConversions.h"
#include "bridge/tolua/Tolua.h"

#include <lua.hpp>

namespace tavik2d::manual {

// Pushes a record that is not reference-counted as Lua's own: its class's ".collector" deletes it
// when Lua collects the userdata. Deletes it at once (and pushes nil) when its type is not
// registered, as nothing would ever collect it. Returns 1.
template <class T>
int pushOwnedByLua(lua_State* L, T* object, const char* luaType) {
    if (!pushEngineObject<T>(L, luaType, object) || !object) {  // [-1] box or nil
        delete object;
        return 1;
    }
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int lua_tavik_Node_getPosition(lua_State* L);
int lua_tavik_Node_setAnchorPoint(lua_State* L);
int lua_tavik_Node_setContentSize(lua_State* L);
int lua_tavik_Node_setAdditionalTransform(lua_State* L);
int lua_tavik_Node_setRotationQuat(lua_State* L);

int lua_tavik_Node_getPhysicsBody(lua_State* L);
int lua_tavik_Node_setPhysicsBody(lua_State* L);
int lua_tavik_Node_removeFromPhysicsWorld(lua_State* L);
int lua_tavik_Scene_createWithPhysics(lua_State* L);
int lua_tavik_Scene_getPhysicsWorld(lua_State* L);
int lua_tavik_Scene_getPhysics3DWorld(lua_State* L);
int lua_tavik_Scene_getNavMesh(lua_State* L);
int lua_tavik_Scene_setNavMesh(lua_State* L);
int lua_tavik_Scene_setNavMeshDebugCamera(lua_State* L);
int lua_tavik_Scene_setPhysics3DDebugCamera(lua_State* L);

int lua_tavik_Sprite_create(lua_State* L);
int lua_tavik_Sprite_initWithPolygon(lua_State* L);
int lua_tavik_Sprite_setPolygonInfo(lua_State* L);
int lua_tavik_Label_createWithTTF_config(lua_State* L);
int lua_tavik_Label_createWithTTF(lua_State* L);
int lua_tavik_Properties_createNonRefCounted(lua_State* L);
int lua_tavik_Properties_collect(lua_State* L);

int lua_tavik_AutoPolygon_generatePolygon(lua_State* L);
int lua_tavik_AutoPolygon_collect(lua_State* L);
int lua_tavik_PolygonInfo_collect(lua_State* L);
int lua_tavik_PolygonInfo_get_rect(lua_State* L);
int lua_tavik_PolygonInfo_set_rect(lua_State* L);
int lua_tavik_PolygonInfo_get_filename(lua_State* L);
int lua_tavik_PolygonInfo_set_filename(lua_State* L);

int lua_tavik_TMXLayer_getTileGIDAt(lua_State* L);
int lua_tavik_TMXLayer_setTiles(lua_State* L);
int lua_tavik_TMXTiledMap_getPropertiesForGID(lua_State* L);
int lua_tavik_Camera_unproject(lua_State* L);
int lua_tavik_OrbitCamera_sphericalRadius(lua_State* L);

int lua_tavik_GLView_getAllTouches(lua_State* L);
int lua_tavik_Application_isIOS64bit(lua_State* L);
int lua_tavik_Application_is64BitIOSDevice(lua_State* L);
int lua_tavik_Console_send(lua_State* L);
int lua_tavik_Console_wait(lua_State* L);
int lua_tavik_FileUtils_getStringFromFile(lua_State* L);
int lua_tavik_UserDefault_getInstance(lua_State* L);

} // namespace tavik2d::manual
