// The hand-written extensions of the core classes: lua_tavik_manual_register, its 53 per-class
// extension functions, and the entry tables that the binding files hand them.
//
// How the pieces meet. ManualRegistration.cpp holds the one ordered list of what each class
// metatable receives (class by class, name by name, in the order they are stored). It does not
// name binding functions: every slot of the list is filled from the entry tables below, looked up
// by (Lua type, name, kind). A binding file therefore only has to put its functions into its
// entry table; a slot whose entry does not exist (yet) is skipped, exactly like a class that the
// state does not know. A name stored twice in one class (tv.Label's createWithTTF) takes the
// first matching entry for its first slot and the second for its second.
//
// Entry tables, by the bindings they carry:
//   callbackEntries()     node, menu-item, call-func and schedule handlers, layer input, event
//                         listeners, one-shot and console-command callbacks
//   actionMenuEntries()   point-array and Bezier actions, Sequence/Spawn, menus, menu items,
//                         LayerMultiplex, the two reverse overrides
//   drawingEntries()      drawing, shader-program, blend-function and texture bindings
//   accessorEntries()     node, scene, sprite, tile-map and service accessors, collectors and
//                         the tv.PolygonInfo fields
// Each is defined in the file of its name (CallbackEntries.cpp ...) and returns an array ending
// with an entry whose luaType is null. The manual tests check that
// every entry is claimed by a slot of the list, so a misspelt name shows up at once.
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

namespace tavik2d::manual {

enum class EntryKind {
    Method,     // raw-set under its name into the class metatable
    Field,      // tolua_variable: getter into ".get", setter into ".set"
    Collector,  // raw-set under ".collector"; name is ignored
};

// One hand-written function (or field) of a class.
struct ClassEntry {
    const char* luaType;              // class metatable, "tv.Node"; null ends a table
    const char* name;                 // method or field name
    lua_CFunction function;           // the binding, the field's getter or the collector (null:
                                      // the entry is absent in this build)
    lua_CFunction setter = nullptr;   // fields only
    EntryKind kind = EntryKind::Method;
};

const ClassEntry* callbackEntries();
const ClassEntry* actionMenuEntries();
const ClassEntry* drawingEntries();
const ClassEntry* accessorEntries();

// For tests: "luaType:name" of every entry that no slot of the list claims, and of every slot for
// which no table has an entry.
std::vector<std::string> unclaimedEntries();
std::vector<std::string> slotsWithoutEntry();

} // namespace tavik2d::manual

// Runs the 54 extension calls (tv.PolygonInfo's twice) in their fixed order; 0, at once for a
// null state. Must run after the core module registration, which creates the class metatables.
int lua_tavik_manual_register(lua_State* L);

// One per class: stores the class's hand-written entries into its class metatable when the
// registry holds one (a class this state does not know is skipped). Leaves the stack balanced.
void lua_tavik_Node_extend(lua_State* L);
void lua_tavik_Scene_extend(lua_State* L);
void lua_tavik_Layer_extend(lua_State* L);
void lua_tavik_MenuItem_extend(lua_State* L);
void lua_tavik_MenuItemImage_extend(lua_State* L);
void lua_tavik_MenuItemLabel_extend(lua_State* L);
void lua_tavik_MenuItemFont_extend(lua_State* L);
void lua_tavik_MenuItemSprite_extend(lua_State* L);
void lua_tavik_MenuItemToggle_extend(lua_State* L);
void lua_tavik_Menu_extend(lua_State* L);
void lua_tavik_Scheduler_extend(lua_State* L);
void lua_tavik_Sequence_extend(lua_State* L);
void lua_tavik_CallFunc_extend(lua_State* L);
void lua_tavik_Spawn_extend(lua_State* L);
void lua_tavik_CardinalSplineBy_extend(lua_State* L);
void lua_tavik_CatmullRomBy_extend(lua_State* L);
void lua_tavik_CatmullRomTo_extend(lua_State* L);
void lua_tavik_BezierBy_extend(lua_State* L);
void lua_tavik_BezierTo_extend(lua_State* L);
void lua_tavik_DrawNode_extend(lua_State* L);
void lua_tavik_Sprite_extend(lua_State* L);
void lua_tavik_LayerColor_extend(lua_State* L);
void lua_tavik_LayerMultiplex_extend(lua_State* L);
void lua_tavik_ParticleSystem_extend(lua_State* L);
void lua_tavik_FileUtils_extend(lua_State* L);
void lua_tavik_UserDefault_extend(lua_State* L);
void lua_tavik_GLProgram_extend(lua_State* L);
void lua_tavik_Texture2D_extend(lua_State* L);
void lua_tavik_SpriteBatchNode_extend(lua_State* L);
void lua_tavik_EventListenerKeyboard_extend(lua_State* L);
void lua_tavik_EventListenerTouchOneByOne_extend(lua_State* L);
void lua_tavik_EventListenerTouchAllAtOnce_extend(lua_State* L);
void lua_tavik_EventListenerMouse_extend(lua_State* L);
void lua_tavik_EventListenerCustom_extend(lua_State* L);
void lua_tavik_EventListenerAcceleration_extend(lua_State* L);
void lua_tavik_ActionCamera_extend(lua_State* L);
void lua_tavik_GridAction_extend(lua_State* L);
void lua_tavik_MotionStreak_extend(lua_State* L);
void lua_tavik_AtlasNode_extend(lua_State* L);
void lua_tavik_ParticleBatchNode_extend(lua_State* L);
void lua_tavik_Label_extend(lua_State* L);
void lua_tavik_TMXTiledMap_extend(lua_State* L);
void lua_tavik_Console_extend(lua_State* L);
void lua_tavik_GLProgramState_extend(lua_State* L);
void lua_tavik_OrbitCamera_extend(lua_State* L);
void lua_tavik_TMXLayer_extend(lua_State* L);
void lua_tavik_Application_extend(lua_State* L);
void lua_tavik_TextureCache_extend(lua_State* L);
void lua_tavik_GLView_extend(lua_State* L);
void lua_tavik_Camera_extend(lua_State* L);
void lua_tavik_Properties_extend(lua_State* L);
void lua_tavik_AutoPolygon_extend(lua_State* L);
void lua_tavik_PolygonInfo_extend(lua_State* L);
