// The entry table of the hand-written node, scene, sprite, tile-map and service accessors.
#include "manual/tavik2d/ManualRegistration.h"

#include "manual/tavik2d/AccessorBindings.h"

namespace tavik2d::manual {

const ClassEntry* accessorEntries() {
    static const ClassEntry entries[] = {
        {"tv.Node", "getPosition", lua_tavik_Node_getPosition},
        {"tv.Node", "setContentSize", lua_tavik_Node_setContentSize},
        {"tv.Node", "setAnchorPoint", lua_tavik_Node_setAnchorPoint},
        {"tv.Node", "setAdditionalTransform", lua_tavik_Node_setAdditionalTransform},
        {"tv.Node", "setRotationQuat", lua_tavik_Node_setRotationQuat},
        {"tv.Node", "setPhysicsBody", lua_tavik_Node_setPhysicsBody},
        {"tv.Node", "removeFromPhysicsWorld", lua_tavik_Node_removeFromPhysicsWorld},
        {"tv.Node", "getPhysicsBody", lua_tavik_Node_getPhysicsBody},
        {"tv.Scene", "getPhysicsWorld", lua_tavik_Scene_getPhysicsWorld},
        {"tv.Scene", "createWithPhysics", lua_tavik_Scene_createWithPhysics},
        {"tv.Scene", "getPhysics3DWorld", lua_tavik_Scene_getPhysics3DWorld},
        {"tv.Scene", "setPhysics3DDebugCamera", lua_tavik_Scene_setPhysics3DDebugCamera},
        {"tv.Scene", "setNavMeshDebugCamera", lua_tavik_Scene_setNavMeshDebugCamera},
        {"tv.Scene", "setNavMesh", lua_tavik_Scene_setNavMesh},
        {"tv.Scene", "getNavMesh", lua_tavik_Scene_getNavMesh},
        {"tv.Sprite", "initWithPolygon", lua_tavik_Sprite_initWithPolygon},
        {"tv.Sprite", "setPolygonInfo", lua_tavik_Sprite_setPolygonInfo},
        {"tv.Sprite", "create", lua_tavik_Sprite_create},
        {"tv.FileUtils", "getStringFromFile", lua_tavik_FileUtils_getStringFromFile},
        {"tv.UserDefault", "getInstance", lua_tavik_UserDefault_getInstance},
        // Stored twice under one name: the config form first, then the string form, which stays.
        {"tv.Label", "createWithTTF", lua_tavik_Label_createWithTTF_config},
        {"tv.Label", "createWithTTF", lua_tavik_Label_createWithTTF},
        {"tv.TMXTiledMap", "getPropertiesForGID", lua_tavik_TMXTiledMap_getPropertiesForGID},
        {"tv.Console", "wait", lua_tavik_Console_wait},
        {"tv.Console", "send", lua_tavik_Console_send},
        {"tv.OrbitCamera", "sphericalRadius", lua_tavik_OrbitCamera_sphericalRadius},
        {"tv.TMXLayer", "getTileGIDAt", lua_tavik_TMXLayer_getTileGIDAt},
        {"tv.TMXLayer", "setTiles", lua_tavik_TMXLayer_setTiles},
        {"tv.Application", "isIOS64bit", lua_tavik_Application_isIOS64bit},
        {"tv.Application", "is64BitIOSDevice", lua_tavik_Application_is64BitIOSDevice},
        {"tv.GLView", "getAllTouches", lua_tavik_GLView_getAllTouches},
        {"tv.Camera", "unproject", lua_tavik_Camera_unproject},
        {"tv.Properties", "createNonRefCounted", lua_tavik_Properties_createNonRefCounted},
        {"tv.Properties", ".collector", lua_tavik_Properties_collect, nullptr, EntryKind::Collector},
        {"tv.AutoPolygon", "generatePolygon", lua_tavik_AutoPolygon_generatePolygon},
        {"tv.AutoPolygon", ".collector", lua_tavik_AutoPolygon_collect, nullptr, EntryKind::Collector},
        {"tv.PolygonInfo", "rect", lua_tavik_PolygonInfo_get_rect, lua_tavik_PolygonInfo_set_rect, EntryKind::Field},
        {"tv.PolygonInfo", "filename", lua_tavik_PolygonInfo_get_filename, lua_tavik_PolygonInfo_set_filename,
         EntryKind::Field},
        {"tv.PolygonInfo", ".collector", lua_tavik_PolygonInfo_collect, nullptr, EntryKind::Collector},
        {nullptr, nullptr, nullptr},
    };
    return entries;
}

} // namespace tavik2d::manual
