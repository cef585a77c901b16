// The entry table of the hand-written node, scene, sprite, tile-map and service accessors.
#include "manual/tavik2d/ManualRegistration.h"
#include "bridge/StackCheck.h"

#include "manual/tavik2d/AccessorBindings.h"

namespace tavik2d::manual {

// Supplies the rows that bind hand-written C++ functions to member names of Lua classes such as
// tv.Node, tv.Scene and tv.Properties. A row gives the Lua type, the member name and the function,
// and may add a second function and an entry kind. Field rows carry a getter and then a setter,
// while collector rows pass null in the setter's place to reach the kind behind it. The function
// only hands out the table and registers nothing itself. Row order matters where a name occurs
// twice, because the later row is stored over the earlier one.
const ClassEntry* accessorEntries() {
    // The static array outlives the call, so the returned pointer stays valid and repeated calls
    // return the same rows. New rows belong before the all-null one: a walk that stops at a null
    // luaType, as the loop in callbackEntries does, would not see a row placed after it. Rows with
    // three values leave the setter and the kind to the defaults of ClassEntry.
    static const ClassEntry entries[] = {
        {"tv.Node", "getPosition", LUA_CHECKED(lua_tavik_Node_getPosition)},
        {"tv.Node", "setContentSize", LUA_CHECKED(lua_tavik_Node_setContentSize)},
        {"tv.Node", "setAnchorPoint", LUA_CHECKED(lua_tavik_Node_setAnchorPoint)},
        {"tv.Node", "setAdditionalTransform", LUA_CHECKED(lua_tavik_Node_setAdditionalTransform)},
        {"tv.Node", "setRotationQuat", LUA_CHECKED(lua_tavik_Node_setRotationQuat)},
        {"tv.Node", "setPhysicsBody", LUA_CHECKED(lua_tavik_Node_setPhysicsBody)},
        {"tv.Node", "removeFromPhysicsWorld", LUA_CHECKED(lua_tavik_Node_removeFromPhysicsWorld)},
        {"tv.Node", "getPhysicsBody", LUA_CHECKED(lua_tavik_Node_getPhysicsBody)},
        {"tv.Scene", "getPhysicsWorld", LUA_CHECKED(lua_tavik_Scene_getPhysicsWorld)},
        {"tv.Scene", "createWithPhysics", LUA_CHECKED(lua_tavik_Scene_createWithPhysics)},
        {"tv.Scene", "getPhysics3DWorld", LUA_CHECKED(lua_tavik_Scene_getPhysics3DWorld)},
        {"tv.Scene", "setPhysics3DDebugCamera", LUA_CHECKED(lua_tavik_Scene_setPhysics3DDebugCamera)},
        {"tv.Scene", "setNavMeshDebugCamera", LUA_CHECKED(lua_tavik_Scene_setNavMeshDebugCamera)},
        {"tv.Scene", "setNavMesh", LUA_CHECKED(lua_tavik_Scene_setNavMesh)},
        {"tv.Scene", "getNavMesh", LUA_CHECKED(lua_tavik_Scene_getNavMesh)},
        {"tv.Sprite", "initWithPolygon", LUA_CHECKED(lua_tavik_Sprite_initWithPolygon)},
        {"tv.Sprite", "setPolygonInfo", LUA_CHECKED(lua_tavik_Sprite_setPolygonInfo)},
        {"tv.Sprite", "create", LUA_CHECKED(lua_tavik_Sprite_create)},
        {"tv.FileUtils", "getStringFromFile", LUA_CHECKED(lua_tavik_FileUtils_getStringFromFile)},
        {"tv.UserDefault", "getInstance", LUA_CHECKED(lua_tavik_UserDefault_getInstance)},
        // Stored twice under one name: the config form first, then the string form, which stays.
        {"tv.Label", "createWithTTF", LUA_CHECKED(lua_tavik_Label_createWithTTF_config)},
        {"tv.Label", "createWithTTF", LUA_CHECKED(lua_tavik_Label_createWithTTF)},
        {"tv.TMXTiledMap", "getPropertiesForGID", LUA_CHECKED(lua_tavik_TMXTiledMap_getPropertiesForGID)},
        {"tv.Console", "wait", LUA_CHECKED(lua_tavik_Console_wait)},
        {"tv.Console", "send", LUA_CHECKED(lua_tavik_Console_send)},
        {"tv.OrbitCamera", "sphericalRadius", LUA_CHECKED(lua_tavik_OrbitCamera_sphericalRadius)},
        {"tv.TMXLayer", "getTileGIDAt", LUA_CHECKED(lua_tavik_TMXLayer_getTileGIDAt)},
        {"tv.TMXLayer", "setTiles", LUA_CHECKED(lua_tavik_TMXLayer_setTiles)},
        {"tv.Application", "isIOS64bit", LUA_CHECKED(lua_tavik_Application_isIOS64bit)},
        {"tv.Application", "is64BitIOSDevice", LUA_CHECKED(lua_tavik_Application_is64BitIOSDevice)},
        {"tv.GLView", "getAllTouches", LUA_CHECKED(lua_tavik_GLView_getAllTouches)},
        {"tv.Camera", "unproject", LUA_CHECKED(lua_tavik_Camera_unproject)},
        {"tv.Properties", "createNonRefCounted", LUA_CHECKED(lua_tavik_Properties_createNonRefCounted)},
        {"tv.Properties", ".collector", LUA_CHECKED(lua_tavik_Properties_collect), nullptr, EntryKind::Collector},
        {"tv.AutoPolygon", "generatePolygon", LUA_CHECKED(lua_tavik_AutoPolygon_generatePolygon)},
        {"tv.AutoPolygon", ".collector", LUA_CHECKED(lua_tavik_AutoPolygon_collect), nullptr, EntryKind::Collector},
        {"tv.PolygonInfo", "rect", LUA_CHECKED(lua_tavik_PolygonInfo_get_rect), LUA_CHECKED(lua_tavik_PolygonInfo_set_rect), EntryKind::Field},
        {"tv.PolygonInfo", "filename", LUA_CHECKED(lua_tavik_PolygonInfo_get_filename), LUA_CHECKED(lua_tavik_PolygonInfo_set_filename),
         EntryKind::Field},
        {"tv.PolygonInfo", ".collector", LUA_CHECKED(lua_tavik_PolygonInfo_collect), nullptr, EntryKind::Collector},
        {nullptr, nullptr, nullptr},
    };
    // The array decays to a pointer to its first row, so its length is lost here. The all-null row
    // is the only mark of the end that a caller gets.
    return entries;
}

} // namespace tavik2d::manual
