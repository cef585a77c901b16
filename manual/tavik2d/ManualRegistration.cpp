// lua_tavik_manual_register: what each core class metatable receives from the hand-written
// bindings, class by class and name by name, in the order it is stored.
#include "manual/tavik2d/ManualRegistration.h"

#include "bridge/tolua/Tolua.h"

#include <cstring>
#include <vector>

namespace tavik2d::manual {

namespace {

// One place in a class metatable. The function comes from the entry tables.
struct Slot {
    // Null marks the end of a list, so every loop over slots tests this field first. For a
    // collector slot the name takes no part in finding the entry, but it is still compared when
    // repeats are counted and printed when the slot is reported as unfilled.
    const char* name;
    // Defaults to Method so that a plain binding can be listed as just its name in braces. The
    // kind is part of the match: a Field slot never takes a Method entry of the same name.
    EntryKind kind = EntryKind::Method;
};

// Ties a class name to its slot list. The name serves twice: it selects the class's rows in the
// entry tables, and it is the registry key under which the class metatable is looked up.
struct ClassSlots {
    const char* luaType;
    const Slot* slots;  // ends with a null name
};

// ---------------------------------------------------------------------------------------------
// The list. Each class's names in the order they are stored.

const Slot kNode[] = {
    {"registerScriptHandler"}, {"unregisterScriptHandler"}, {"scheduleUpdateWithPriorityLua"},
    {"unscheduleUpdate"},
    {"getPosition"}, {"setContentSize"}, {"setAnchorPoint"},
    {"enumerateChildren"},
    {"setAdditionalTransform"}, {"setRotationQuat"}, {"setPhysicsBody"}, {"removeFromPhysicsWorld"},
    {"getPhysicsBody"},
    {nullptr}};
// A list carries no class name of its own, and its order is the order of the stores. The order
// matters only where a name repeats, because a later raw set under the same key replaces the
// earlier one.
const Slot kScene[] = {
    {"getPhysicsWorld"}, {"createWithPhysics"}, {"getPhysics3DWorld"}, {"setPhysics3DDebugCamera"},
    {"setNavMeshDebugCamera"}, {"setNavMesh"}, {"getNavMesh"},
    {nullptr}};
const Slot kLayer[] = {
    {"registerScriptTouchHandler"}, {"unregisterScriptTouchHandler"}, {"registerScriptKeypadHandler"},
    {"unregisterScriptKeypadHandler"}, {"registerScriptAccelerateHandler"},
    {"unregisterScriptAccelerateHandler"}, {"setTouchEnabled"}, {"isTouchEnabled"}, {"setTouchMode"},
    {"getTouchMode"}, {"setSwallowsTouches"}, {"isSwallowsTouches"}, {"setKeyboardEnabled"},
    {"isKeyboardEnabled"}, {"setAccelerometerEnabled"}, {"isAccelerometerEnabled"},
    {"setAccelerometerInterval"},
    {nullptr}};
const Slot kMenuItem[] = {{"registerScriptTapHandler"}, {"unregisterScriptTapHandler"}, {nullptr}};
// Shared by many classes. Sharing is fine because an entry is looked up by class name as well as
// slot name, so "create" for tv.Menu items, actions and listeners each finds the row of its own
// class. Adding a name here adds a slot to every class that uses the list.
const Slot kCreateOnly[] = {{"create"}, {nullptr}};
const Slot kMenu[] = {{"create"}, {"alignItemsInRows"}, {"alignItemsInColumns"}, {nullptr}};
const Slot kScheduler[] = {{"scheduleScriptFunc"}, {"unscheduleScriptEntry"}, {nullptr}};
const Slot kDrawNode[] = {
    {"drawPolygon"}, {"drawSolidPoly"}, {"drawPoly"}, {"drawCardinalSpline"}, {"drawCatmullRom"},
    {"drawPoints"}, {"setBlendFunc"},
    {nullptr}};
const Slot kSprite[] = {{"setBlendFunc"}, {"initWithPolygon"}, {"setPolygonInfo"}, {"create"}, {nullptr}};
const Slot kBlendFuncOnly[] = {{"setBlendFunc"}, {nullptr}};
const Slot kFileUtils[] = {{"getStringFromFile"}, {nullptr}};
const Slot kUserDefault[] = {{"getInstance"}, {nullptr}};
const Slot kGLProgram[] = {
    {"create"}, {"getProgram"}, {"setUniformLocationF32"}, {"getUniform"},
    {"setUniformLocationWithMatrix2fv"}, {"setUniformLocationWithMatrix3fv"},
    {"setUniformLocationWithMatrix4fv"}, {"setUniformLocationWith2iv"}, {"setUniformLocationWith3iv"},
    {"setUniformLocationWith4iv"}, {"getVertexAttrib"},
    {nullptr}};
const Slot kTexture2D[] = {{"setTexParameters"}, {nullptr}};
const Slot kSpriteBatchNode[] = {{"getDescendants"}, {"setBlendFunc"}, {nullptr}};
// Used by the four listener classes that take handlers by kind after creation. The custom and
// acceleration listeners get their handler as an argument of create, and their rows in kClasses
// use kCreateOnly instead.
const Slot kListener[] = {{"create"}, {"registerScriptHandler"}, {"clone"}, {nullptr}};
const Slot kReverse[] = {{"reverse"}, {nullptr}};
// The second createWithTTF is the one that stays.
const Slot kLabel[] = {{"createWithTTF"}, {"createWithTTF"}, {nullptr}};
const Slot kTMXTiledMap[] = {{"getPropertiesForGID"}, {nullptr}};
const Slot kConsole[] = {{"wait"}, {"send"}, {"addCommand"}, {nullptr}};
const Slot kGLProgramState[] = {{"setVertexAttribPointer"}, {nullptr}};
const Slot kOrbitCamera[] = {{"sphericalRadius"}, {nullptr}};
const Slot kTMXLayer[] = {{"getTileGIDAt"}, {"setTiles"}, {nullptr}};
const Slot kApplication[] = {{"isIOS64bit"}, {"is64BitIOSDevice"}, {nullptr}};
const Slot kTextureCache[] = {{"addImageAsync"}, {nullptr}};
const Slot kGLView[] = {{"getAllTouches"}, {nullptr}};
const Slot kCamera[] = {{"unproject"}, {nullptr}};
// The ".collector" key is where tolua looks for the function that frees an object owned by Lua.
// The explicit kind is needed here, since the default would look for an ordinary method entry of
// that name.
const Slot kProperties[] = {{"createNonRefCounted"}, {".collector", EntryKind::Collector}, {nullptr}};
const Slot kAutoPolygon[] = {{"generatePolygon"}, {".collector", EntryKind::Collector}, {nullptr}};
// Fields are stored as a getter and setter pair rather than as one callable, so scripts read and
// write them as plain members, without call syntax.
const Slot kPolygonInfo[] = {
    {"rect", EntryKind::Field}, {"filename", EntryKind::Field}, {".collector", EntryKind::Collector},
    {nullptr}};

// Every class of the list once (the registration order is in lua_tavik_manual_register).
const ClassSlots kClasses[] = {
    {"tv.Node", kNode},
    {"tv.Scene", kScene},
    {"tv.Layer", kLayer},
    {"tv.MenuItem", kMenuItem},
    {"tv.MenuItemImage", kCreateOnly},
    {"tv.MenuItemLabel", kCreateOnly},
    {"tv.MenuItemFont", kCreateOnly},
    {"tv.MenuItemSprite", kCreateOnly},
    {"tv.MenuItemToggle", kCreateOnly},
    {"tv.Menu", kMenu},
    {"tv.Scheduler", kScheduler},
    {"tv.Sequence", kCreateOnly},
    {"tv.CallFunc", kCreateOnly},
    {"tv.Spawn", kCreateOnly},
    {"tv.CardinalSplineBy", kCreateOnly},
    {"tv.CatmullRomBy", kCreateOnly},
    {"tv.CatmullRomTo", kCreateOnly},
    {"tv.BezierBy", kCreateOnly},
    {"tv.BezierTo", kCreateOnly},
    {"tv.DrawNode", kDrawNode},
    {"tv.Sprite", kSprite},
    {"tv.LayerColor", kBlendFuncOnly},
    {"tv.LayerMultiplex", kCreateOnly},
    {"tv.ParticleSystem", kBlendFuncOnly},
    {"tv.FileUtils", kFileUtils},
    {"tv.UserDefault", kUserDefault},
    {"tv.GLProgram", kGLProgram},
    {"tv.Texture2D", kTexture2D},
    {"tv.SpriteBatchNode", kSpriteBatchNode},
    {"tv.EventListenerKeyboard", kListener},
    {"tv.EventListenerTouchOneByOne", kListener},
    {"tv.EventListenerTouchAllAtOnce", kListener},
    {"tv.EventListenerMouse", kListener},
    {"tv.EventListenerCustom", kCreateOnly},
    {"tv.EventListenerAcceleration", kCreateOnly},
    {"tv.ActionCamera", kReverse},
    {"tv.GridAction", kReverse},
    {"tv.MotionStreak", kBlendFuncOnly},
    {"tv.AtlasNode", kBlendFuncOnly},
    {"tv.ParticleBatchNode", kBlendFuncOnly},
    {"tv.Label", kLabel},
    {"tv.TMXTiledMap", kTMXTiledMap},
    {"tv.Console", kConsole},
    {"tv.GLProgramState", kGLProgramState},
    {"tv.OrbitCamera", kOrbitCamera},
    {"tv.TMXLayer", kTMXLayer},
    {"tv.Application", kApplication},
    {"tv.TextureCache", kTextureCache},
    {"tv.GLView", kGLView},
    {"tv.Camera", kCamera},
    {"tv.Properties", kProperties},
    {"tv.AutoPolygon", kAutoPolygon},
    {"tv.PolygonInfo", kPolygonInfo},
};

// ---------------------------------------------------------------------------------------------
// Resolving slots

using EntryTable = const ClassEntry* (*)();
// The search order. When several tables hold a fitting entry, the one in the earlier table counts
// as the first occurrence, so reordering this array can change which function a slot receives.
const EntryTable kEntryTables[] = {callbackEntries, actionMenuEntries, drawingEntries, accessorEntries};

// Tells whether an entry can fill a slot of the given class, judged by kind, class and name. It
// says nothing about repeats or about a missing function; findEntry deals with both.
bool matches(const ClassEntry& entry, const char* luaType, const Slot& slot) {
    if (entry.kind != slot.kind || std::strcmp(entry.luaType, luaType) != 0) return false;
    // A collector is accepted without looking at its name, and the short circuit also keeps strcmp
    // away from it: a collector entry may have no name, which is why unclaimedEntries has a
    // substitute for a null one.
    return slot.kind == EntryKind::Collector || std::strcmp(entry.name, slot.name) == 0;
}

// The occurrence-th entry (0 for the first) of all tables that fits the slot, or null.
const ClassEntry* findEntry(const char* luaType, const Slot& slot, int occurrence) {
    // Each table ends with an entry whose luaType is null. The order of the conditions matters:
    // occurrence is lowered only by an entry that has a function and fits, so others do not use up
    // the count. With occurrence 1 the first fitting entry lowers it to 0 and is passed over, and
    // the second is returned.
    for (EntryTable table : kEntryTables)
        for (const ClassEntry* entry = table(); entry->luaType; ++entry)
            if (entry->function && matches(*entry, luaType, slot) && occurrence-- == 0) return entry;
    // Also reached when there are fitting entries but fewer than the slot's occurrence asks for,
    // such as a second slot of a name that has a single entry.
    return nullptr;
}

// How many slots before this one in the class's list take the same entries.
int occurrenceOf(const Slot* slots, const Slot* slot) {
    // For kLabel the first createWithTTF slot gives 0 and the second gives 1, so findEntry hands
    // them the first and second matching entries instead of the same one twice.
    int count = 0;
    // The slot must point into the list that starts at slots, because the loop stops only on
    // reaching that address and does not test for the null name.
    for (const Slot* earlier = slots; earlier != slot; ++earlier)
        if (earlier->kind == slot->kind && std::strcmp(earlier->name, slot->name) == 0) ++count;
    return count;
}

// Returns the unresolved slot list of a class, or null when the class has no row in kClasses.
// Callers must test for null before reading the first slot.
const Slot* slotsOf(const char* luaType) {
    for (const ClassSlots& entry : kClasses)
        if (std::strcmp(entry.luaType, luaType) == 0) return entry.slots;
    return nullptr;
}

// Writes one binding into the table on top of the Lua stack. Every branch has to leave the stack
// as it found it, since extendClass calls this repeatedly with the same metatable on top.
void store(lua_State* L, const ClassEntry& entry) {
    switch (entry.kind) {
    case EntryKind::Method:
        lua_pushstring(L, entry.name);          // [-1] name, [-2] class metatable
        lua_pushcfunction(L, entry.function);   // [-1] binding
        // With the name and function pushed, the metatable sits at -3. The raw set pops both,
        // which brings the metatable back to the top for the next entry.
        lua_rawset(L, -3);
        break;
    case EntryKind::Field:
        // tolua_variable works on the table at the top of the stack and files the getter and
        // setter under the field's name, so nothing needs to be pushed first.
        tolua_variable(L, entry.name, entry.function, entry.setter);
        break;
    case EntryKind::Collector:
        // The key is spelled out instead of taken from entry.name, because matches accepts a
        // collector entry whatever its name is.
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, entry.function);
        lua_rawset(L, -3);
        break;
    }
}

// Sizes the per-class caches in entriesOf, so a row added to kClasses gets its cache place without
// further changes.
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// The entries that the slots of the class named `luaType` take, in the order of its slots; null
// for a class without slots. The tables never change: each class's list is resolved once.
const std::vector<const ClassEntry*>* entriesOf(const char* luaType) {
    // Indexed like kClasses and shared by all Lua states, since it holds no state of any of them.
    // It keeps pointers into the entry tables, not copies, so the tables must stay in place for as
    // long as bindings may be registered.
    static std::vector<const ClassEntry*> resolved[kClassCount];
    // Kept apart from the vectors because an empty vector is a valid result: a class whose slots
    // found no entries is still done and is not searched again.
    static bool done[kClassCount] = {};
    for (size_t i = 0; i < kClassCount; ++i) {
        // The scan ends at the first row with this name, so a second row for the same class would
        // never be stored.
        if (std::strcmp(kClasses[i].luaType, luaType) != 0) continue;
        if (!done[i]) {
            const Slot* slots = kClasses[i].slots;
            // A slot without an entry is left out silently and the rest keep their order, so the
            // result can be shorter than the list. slotsWithoutEntry names such slots.
            for (const Slot* slot = slots; slot->name; ++slot)
                if (const ClassEntry* entry = findEntry(luaType, *slot, occurrenceOf(slots, slot)))
                    resolved[i].push_back(entry);
            done[i] = true;
        }
        // The address stays valid after the return because the array is static, and the vector is
        // no longer changed once done is set.
        return &resolved[i];
    }
    return nullptr;
}

// Raw sets, so no assignment handler of the class metatable runs and a replaced generated
// binding is simply gone.
void extendClass(lua_State* L, const char* luaType) {
    // Resolving needs no Lua state, so it comes before the test of L. A null result means the
    // class has no row, and then the stack is left untouched.
    const std::vector<const ClassEntry*>* entries = entriesOf(luaType);
    if (!L || !entries) return;
    lua_pushstring(L, luaType);
    // The raw get replaces the name with the value found, so exactly one value is on the stack
    // whether or not the class is known.
    lua_rawget(L, LUA_REGISTRYINDEX);  // [-1] class metatable, or nil for a class not registered
    // A class that is absent from this Lua state is skipped without an error, so the class
    // metatables have to be registered before this runs or their bindings are not stored.
    if (lua_istable(L, -1)) {
        for (const ClassEntry* entry : *entries) store(L, *entry);
    }
    // Removes the metatable, or the nil that came in its place, so the stack is balanced on both
    // paths.
    lua_pop(L, 1);
}

} // namespace

// A consistency check from the tables towards the list: it returns, as "class:name", each entry
// that no slot fits. Repeats are not counted, so a third createWithTTF entry for tv.Label would
// pass as claimed although only two slots exist. Entries without a function are examined too.
std::vector<std::string> unclaimedEntries() {
    std::vector<std::string> result;
    for (EntryTable table : kEntryTables) {
        for (const ClassEntry* entry = table(); entry->luaType; ++entry) {
            const Slot* slots = slotsOf(entry->luaType);
            bool claimed = false;
            // slots is null for a class without a row; the condition tests it before reading the
            // slot, so the loop is skipped and the entry is reported as unclaimed.
            for (const Slot* slot = slots; slots && slot->name && !claimed; ++slot)
                claimed = matches(*entry, entry->luaType, *slot);
            if (!claimed) result.push_back(std::string(entry->luaType) + ":" + (entry->name ? entry->name : "?"));
        }
    }
    return result;
}

// The check in the other direction: it returns each slot that extendClass would skip for lack of
// an entry. It counts repeats the way entriesOf does, so with a single createWithTTF entry for
// tv.Label the second slot is reported. The result is empty when the list is fully covered.
std::vector<std::string> slotsWithoutEntry() {
    std::vector<std::string> result;
    for (const ClassSlots& entry : kClasses)
        for (const Slot* slot = entry.slots; slot->name; ++slot)
            if (!findEntry(entry.luaType, *slot, occurrenceOf(entry.slots, slot)))
                result.push_back(std::string(entry.luaType) + ":" + slot->name);
    return result;
}

} // namespace tavik2d::manual

using tavik2d::manual::extendClass;

// One entry point per class, so a class can be extended by itself. A class added to the list needs
// three things to take effect: a row in kClasses, a function like these, and a call in
// lua_tavik_manual_register.
void lua_tavik_Node_extend(lua_State* L) { extendClass(L, "tv.Node"); }
void lua_tavik_Scene_extend(lua_State* L) { extendClass(L, "tv.Scene"); }
void lua_tavik_Layer_extend(lua_State* L) { extendClass(L, "tv.Layer"); }
void lua_tavik_MenuItem_extend(lua_State* L) { extendClass(L, "tv.MenuItem"); }
void lua_tavik_MenuItemImage_extend(lua_State* L) { extendClass(L, "tv.MenuItemImage"); }
void lua_tavik_MenuItemLabel_extend(lua_State* L) { extendClass(L, "tv.MenuItemLabel"); }
void lua_tavik_MenuItemFont_extend(lua_State* L) { extendClass(L, "tv.MenuItemFont"); }
void lua_tavik_MenuItemSprite_extend(lua_State* L) { extendClass(L, "tv.MenuItemSprite"); }
void lua_tavik_MenuItemToggle_extend(lua_State* L) { extendClass(L, "tv.MenuItemToggle"); }
void lua_tavik_Menu_extend(lua_State* L) { extendClass(L, "tv.Menu"); }
void lua_tavik_Scheduler_extend(lua_State* L) { extendClass(L, "tv.Scheduler"); }
void lua_tavik_Sequence_extend(lua_State* L) { extendClass(L, "tv.Sequence"); }
void lua_tavik_CallFunc_extend(lua_State* L) { extendClass(L, "tv.CallFunc"); }
void lua_tavik_Spawn_extend(lua_State* L) { extendClass(L, "tv.Spawn"); }
void lua_tavik_CardinalSplineBy_extend(lua_State* L) { extendClass(L, "tv.CardinalSplineBy"); }
void lua_tavik_CatmullRomBy_extend(lua_State* L) { extendClass(L, "tv.CatmullRomBy"); }
void lua_tavik_CatmullRomTo_extend(lua_State* L) { extendClass(L, "tv.CatmullRomTo"); }
void lua_tavik_BezierBy_extend(lua_State* L) { extendClass(L, "tv.BezierBy"); }
void lua_tavik_BezierTo_extend(lua_State* L) { extendClass(L, "tv.BezierTo"); }
void lua_tavik_DrawNode_extend(lua_State* L) { extendClass(L, "tv.DrawNode"); }
void lua_tavik_Sprite_extend(lua_State* L) { extendClass(L, "tv.Sprite"); }
void lua_tavik_LayerColor_extend(lua_State* L) { extendClass(L, "tv.LayerColor"); }
void lua_tavik_LayerMultiplex_extend(lua_State* L) { extendClass(L, "tv.LayerMultiplex"); }
void lua_tavik_ParticleSystem_extend(lua_State* L) { extendClass(L, "tv.ParticleSystem"); }
void lua_tavik_FileUtils_extend(lua_State* L) { extendClass(L, "tv.FileUtils"); }
void lua_tavik_UserDefault_extend(lua_State* L) { extendClass(L, "tv.UserDefault"); }
void lua_tavik_GLProgram_extend(lua_State* L) { extendClass(L, "tv.GLProgram"); }
void lua_tavik_Texture2D_extend(lua_State* L) { extendClass(L, "tv.Texture2D"); }
void lua_tavik_SpriteBatchNode_extend(lua_State* L) { extendClass(L, "tv.SpriteBatchNode"); }
void lua_tavik_EventListenerKeyboard_extend(lua_State* L) { extendClass(L, "tv.EventListenerKeyboard"); }
void lua_tavik_EventListenerTouchOneByOne_extend(lua_State* L) { extendClass(L, "tv.EventListenerTouchOneByOne"); }
void lua_tavik_EventListenerTouchAllAtOnce_extend(lua_State* L) { extendClass(L, "tv.EventListenerTouchAllAtOnce"); }
void lua_tavik_EventListenerMouse_extend(lua_State* L) { extendClass(L, "tv.EventListenerMouse"); }
void lua_tavik_EventListenerCustom_extend(lua_State* L) { extendClass(L, "tv.EventListenerCustom"); }
void lua_tavik_EventListenerAcceleration_extend(lua_State* L) { extendClass(L, "tv.EventListenerAcceleration"); }
void lua_tavik_ActionCamera_extend(lua_State* L) { extendClass(L, "tv.ActionCamera"); }
void lua_tavik_GridAction_extend(lua_State* L) { extendClass(L, "tv.GridAction"); }
void lua_tavik_MotionStreak_extend(lua_State* L) { extendClass(L, "tv.MotionStreak"); }
void lua_tavik_AtlasNode_extend(lua_State* L) { extendClass(L, "tv.AtlasNode"); }
void lua_tavik_ParticleBatchNode_extend(lua_State* L) { extendClass(L, "tv.ParticleBatchNode"); }
void lua_tavik_Label_extend(lua_State* L) { extendClass(L, "tv.Label"); }
void lua_tavik_TMXTiledMap_extend(lua_State* L) { extendClass(L, "tv.TMXTiledMap"); }
void lua_tavik_Console_extend(lua_State* L) { extendClass(L, "tv.Console"); }
void lua_tavik_GLProgramState_extend(lua_State* L) { extendClass(L, "tv.GLProgramState"); }
void lua_tavik_OrbitCamera_extend(lua_State* L) { extendClass(L, "tv.OrbitCamera"); }
void lua_tavik_TMXLayer_extend(lua_State* L) { extendClass(L, "tv.TMXLayer"); }
void lua_tavik_Application_extend(lua_State* L) { extendClass(L, "tv.Application"); }
void lua_tavik_TextureCache_extend(lua_State* L) { extendClass(L, "tv.TextureCache"); }
void lua_tavik_GLView_extend(lua_State* L) { extendClass(L, "tv.GLView"); }
void lua_tavik_Camera_extend(lua_State* L) { extendClass(L, "tv.Camera"); }
void lua_tavik_Properties_extend(lua_State* L) { extendClass(L, "tv.Properties"); }
void lua_tavik_AutoPolygon_extend(lua_State* L) { extendClass(L, "tv.AutoPolygon"); }
void lua_tavik_PolygonInfo_extend(lua_State* L) { extendClass(L, "tv.PolygonInfo"); }

// Extends the classes one after another. It must run after the generated bindings are registered:
// before that the metatables are missing and get skipped, and generated functions stored later
// under the same names would replace the ones stored here.
int lua_tavik_manual_register(lua_State* L) {
    if (!L) return 0;
    // Each call looks up its own metatable and restores the stack, so a class that is not
    // registered does not stop those after it.
    lua_tavik_Node_extend(L);
    lua_tavik_Scene_extend(L);
    lua_tavik_Layer_extend(L);
    lua_tavik_MenuItem_extend(L);
    lua_tavik_MenuItemImage_extend(L);
    lua_tavik_MenuItemLabel_extend(L);
    lua_tavik_MenuItemFont_extend(L);
    lua_tavik_MenuItemSprite_extend(L);
    lua_tavik_MenuItemToggle_extend(L);
    lua_tavik_Menu_extend(L);
    lua_tavik_Scheduler_extend(L);
    lua_tavik_Sequence_extend(L);
    lua_tavik_CallFunc_extend(L);
    lua_tavik_Spawn_extend(L);
    lua_tavik_CardinalSplineBy_extend(L);
    lua_tavik_CatmullRomBy_extend(L);
    lua_tavik_CatmullRomTo_extend(L);
    lua_tavik_BezierBy_extend(L);
    lua_tavik_BezierTo_extend(L);
    lua_tavik_DrawNode_extend(L);
    lua_tavik_Sprite_extend(L);
    lua_tavik_LayerColor_extend(L);
    lua_tavik_LayerMultiplex_extend(L);
    lua_tavik_ParticleSystem_extend(L);
    lua_tavik_FileUtils_extend(L);
    lua_tavik_UserDefault_extend(L);
    lua_tavik_GLProgram_extend(L);
    lua_tavik_Texture2D_extend(L);
    lua_tavik_SpriteBatchNode_extend(L);
    lua_tavik_EventListenerKeyboard_extend(L);
    lua_tavik_EventListenerTouchOneByOne_extend(L);
    lua_tavik_EventListenerTouchAllAtOnce_extend(L);
    lua_tavik_EventListenerMouse_extend(L);
    lua_tavik_EventListenerCustom_extend(L);
    lua_tavik_EventListenerAcceleration_extend(L);
    lua_tavik_ActionCamera_extend(L);
    lua_tavik_GridAction_extend(L);
    lua_tavik_MotionStreak_extend(L);
    lua_tavik_AtlasNode_extend(L);
    lua_tavik_ParticleBatchNode_extend(L);
    lua_tavik_Label_extend(L);
    lua_tavik_TMXTiledMap_extend(L);
    lua_tavik_Console_extend(L);
    lua_tavik_GLProgramState_extend(L);
    lua_tavik_OrbitCamera_extend(L);
    lua_tavik_TMXLayer_extend(L);
    lua_tavik_Application_extend(L);
    lua_tavik_TextureCache_extend(L);
    lua_tavik_GLView_extend(L);
    lua_tavik_Camera_extend(L);
    lua_tavik_Properties_extend(L);
    lua_tavik_AutoPolygon_extend(L);
    lua_tavik_PolygonInfo_extend(L);
    lua_tavik_PolygonInfo_extend(L);
    // Follows the lua_CFunction convention: the number of results left on the stack, which is
    // none.
    return 0;
}
