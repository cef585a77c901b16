// The scene-editor module's hand-written methods: the ones that take Lua functions, the bone's
// ignore flag and the timeline cache's accessor.
#include "bindings/studio/StudioManual.h"
#include "bridge/StackCheck.h"

#include "bindings/BindingForm.h"
#include "bindings/studio/StudioSetup.h"
#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Vector.h"
#include "engine/studio/Studio.h"

#include <lua.hpp>

#include <new>
#include <string>

using namespace tavik2d;
using namespace tavikstudio;

namespace {

// The armature callbacks share one path. A setter stores the Lua function and gets a handler id,
// wrapHandler registers that id under a new LuaArmatureWrapper with this kind, and a later engine
// call packs its arguments into a struct that dispatchArmatureEvent forwards. The timeline setters
// further down use no wrapper: one calls its function by id, the other installs a kept callback.
// Registration and lookup use the enum value itself; this int form serves dispatchHandlerKind
// alone.
constexpr int kArmatureCallback = static_cast<int>(ScriptHandlerKind::ArmatureCallback);
// All armature events go out under one handler kind, so this value alone tells them apart. It also
// fixes what `details` points to: an ArmatureMovementData, an ArmatureFrameData or, for
// kAsyncLoad, a single float. A new event needs its own value and a matching type on the receiving
// side.
enum ArmatureWrapperEventKind { kMovement = 0, kFrame = 1, kAsyncLoad = 2 };

// Hands one armature event to the Lua function kept under the wrapper.
void dispatchArmatureEvent(LuaArmatureWrapper* wrapper, int subKind, void* details) {
    // Both structs sit on this stack frame, and `details` points at a local of the caller, so the
    // pointers are good only until the dispatch returns.
    ArmatureEventData event{subKind, details};
    ObjectEventPayload payload{static_cast<void*>(wrapper), &event};
    LuaEngine::getInstance()->dispatchHandlerKind(kArmatureCallback, &payload);
}

// Raises `text` (one %d for the count given, one for the count expected) unless exactly
// `expected` arguments follow argument 1.
int checkCount(lua_State* L, const char* text, int expected) {
    // Index 1 holds the object itself and is not counted. A method call with one function has a
    // top of 2 and gives 1; the same call written with a dot and no object has a top of 1, gives 0
    // and raises the error.
    const int argc = lua_gettop(L) - 1;
    if (argc != expected) luaL_error(L, text, argc, expected);
    return argc;
}

template <class T>
T* receiver(lua_State* L, const char* luaType, const char* binding) {
    return bindform::self<T>(L, luaType, binding);
}

// A new wrapper, autoreleased, keeping the handler under kind 35 (an id of 0 keeps nothing).
LuaArmatureWrapper* wrapHandler(int handler) {
    LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create();
    if (wrapper) {
        // The wrapper's address is the key. Dispatch and the lookup in onAsyncLoadProgress cast
        // the same LuaArmatureWrapper pointer to void*, so all of them arrive at the same entry.
        ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(wrapper), handler,
                                                               ScriptHandlerKind::ArmatureCallback);
    }
    return wrapper;
}

// ---------------------------------------------------------------------------------------------
// tvs.ArmatureAnimation

// [1] animation, [2] function
int lua_tavik_studio_ArmatureAnimation_setMovementEventCallFunc(lua_State* L) {
    checkCount(L, "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: %d, was expecting %d\n", 1);
    auto* animation = receiver<ArmatureAnimation>(L, "tvs.ArmatureAnimation",
                                                  "lua_tavik_studio_ArmatureAnimation_setMovementEventCallFunc");
    // The function is stored only after the count and the object have been checked, because
    // luaL_error does not return and an id stored earlier would be left behind.
    const int handler = toluafix_store_function(L, 2);
    // The wrapper is autoreleased, so something must own it beyond this call. The listener
    // captures this holder by value, which ties the wrapper, and the function registered under it,
    // to the listener's life.
    Vector<LuaArmatureWrapper*> holder;
    holder.pushBack(wrapHandler(handler));
    animation->setMovementEventCallFunc(
        [handler, holder](Armature* armature, MovementEventType type, const std::string& movementId) {
            // An id of 0 means that no function was stored, so there is nothing to call. The test
            // on the holder guards the at(0) below.
            if (handler == 0 || holder.empty()) return;
            ArmatureMovementData movement{armature, static_cast<int>(type), movementId};
            dispatchArmatureEvent(holder.at(0), kMovement, &movement);
        });
    return 0;
}

// [1] animation, [2] function
int lua_tavik_studio_ArmatureAnimation_setFrameEventCallFunc(lua_State* L) {
    checkCount(L, "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number of arguments: %d, was expecting %d\n", 1);
    auto* animation = receiver<ArmatureAnimation>(L, "tvs.ArmatureAnimation",
                                                  "lua_tavik_studio_ArmatureAnimation_setFrameEventCallFunc");
    const int handler = toluafix_store_function(L, 2);
    Vector<LuaArmatureWrapper*> holder;
    holder.pushBack(wrapHandler(handler));
    animation->setFrameEventCallFunc(
        [handler, holder](Bone* bone, const std::string& eventName, int origin, int current) {
            if (handler == 0 || holder.empty()) return;
            // The two frame numbers keep the engine's order, origin before current. The struct
            // lives only for the dispatch on the next line.
            ArmatureFrameData frame{bone, eventName, origin, current};
            dispatchArmatureEvent(holder.at(0), kFrame, &frame);
        });
    return 0;
}

// ---------------------------------------------------------------------------------------------
// tvs.ArmatureDataManager

// [1] manager, [2] path, [3] function  or  [1] manager, [2..4] image, sheet, config, [5] function
int lua_tavik_studio_ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    // Two forms are accepted and told apart by count alone: 2 for a path and a function, 4 for
    // image, sheet, config and a function. A count of 3 fits neither and raises the error.
    if (argc != 2 && argc != 4) {
        luaL_error(L, "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: %d, was expecting %d\n",
                   argc, 4);
    }
    auto* manager = receiver<ArmatureDataManager>(L, "tvs.ArmatureDataManager",
                                                  "lua_tavik_studio_ArmatureDataManager_addArmatureFileInfoAsync");
    // A path that is neither a string nor a number gives the empty path.
    auto path = [L](int index) {
        // The text can come back null, and building a std::string from null is undefined, hence
        // the test before the copy.
        const char* text = tolua_tostring(L, index, "");
        return std::string(text ? text : "");
    };
    // The function is the last argument in both forms, and argc leaves out the manager at index 1,
    // so its index is argc + 1: 3 for the path form, 5 for the image form.
    const int handler = toluafix_store_function(L, argc + 1);
    LuaArmatureWrapper* wrapper = wrapHandler(handler);
    // The manager takes a target and a member pointer instead of a lambda. The member belongs to
    // LuaArmatureWrapper, so the target passed with it must be one.
    const auto progress = static_cast<SEL_ProgressFunc>(&LuaArmatureWrapper::onAsyncLoadProgress);
    if (argc == 2) {
        manager->addArmatureFileInfoAsync(path(2), wrapper, progress);
    } else {
        manager->addArmatureFileInfoAsync(path(2), path(3), path(4), wrapper, progress);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// tvs.Bone

// [1] bone, [2] flag
int lua_tavik_studio_Bone_setIgnoreMovementBoneData(lua_State* L) {
    checkCount(L, "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, was expecting %d\n", 1);
    auto* bone = receiver<Bone>(L, "tvs.Bone", "lua_tavik_studio_Bone_setIgnoreMovementBoneData");
    bone->setIgnoreMovementBoneData(tolua_toboolean(L, 2, 0) != 0);
    return 0;
}

// [1] bone
int lua_tavik_studio_Bone_getIgnoreMovementBoneData(lua_State* L) {
    checkCount(L, "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, was expecting %d\n", 0);
    auto* bone = receiver<Bone>(L, "tvs.Bone", "lua_tavik_studio_Bone_getIgnoreMovementBoneData");
    tolua_pushboolean(L, bone->getIgnoreMovementBoneData());
    return 1;
}

// ---------------------------------------------------------------------------------------------
// tvs.ActionTimelineCache

// [1] class table
int lua_tavik_studio_ActionTimelineCache_getInstance(lua_State* L) {
    // Index 1 is the class table, not an instance, so there is no object to check. The count is
    // tested here because this text also takes a name, while checkCount passes only two numbers.
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                   "tvs.ActionTimelineCache:getInstance", argc, 0);
    }
    tolua_pushusertype(L, static_cast<void*>(timeline::ActionTimelineCache::getInstance()),
                       "tvs.ActionTimelineCache");
    return 1;
}

// ---------------------------------------------------------------------------------------------
// tvs.ActionTimeline

// [1] timeline, [2] function
int lua_tavik_studio_ActionTimeline_setFrameEventCallFunc(lua_State* L) {
    checkCount(L, "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: %d, was expecting %d\n", 1);
    auto* action = receiver<timeline::ActionTimeline>(L, "tvs.ActionTimeline",
                                                      "lua_tavik_studio_ActionTimeline_setFrameEventCallFunc");
    // The function stays stored for the life of the state: the engine may copy the listener.
    const int handler = toluafix_store_function(L, 2);
    // Only the id is captured, so dropping or copying this listener does not touch the stored
    // function.
    action->setFrameEventCallFunc([handler](timeline::Frame* frame) {
        // The 1 is the number of arguments that the inner lambda pushes; the two must change
        // together.
        callScriptHandler(handler, 1, [&](LuaStack& stack) {
            stack.putObject(frame, "tvs.Frame");  // [-1] the frame under its own class
        });
    });
    return 0;
}

// [1] timeline, [2] function of no arguments; any other value takes it away
int lua_tavik_studio_ActionTimeline_setLastFrameCallFunc(lua_State* L) {
    checkCount(L, "'setLastFrameCallFunc' function of ActionTimeline has wrong number of arguments: %d, was expecting %d\n", 1);
    auto* action = receiver<timeline::ActionTimeline>(L, "tvs.ActionTimeline",
                                                      "lua_tavik_studio_ActionTimeline_setLastFrameCallFunc");
    action->setLastFrameCallFunc(keptScriptCallback(L, 2));
    // Cutting the stack to the timeline and returning one value gives the timeline back to the
    // script, so calls can be chained. The frame-event setter above returns nothing.
    lua_settop(L, 1);
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The wrapper

namespace tavikstudio {

LuaArmatureWrapper* LuaArmatureWrapper::create() {
    // With nothrow, a failed allocation gives null instead of an exception, which is why
    // wrapHandler tests the result before registering.
    auto* wrapper = new (std::nothrow) LuaArmatureWrapper();
    if (wrapper) wrapper->autorelease();
    return wrapper;
}

void LuaArmatureWrapper::onAsyncLoadProgress(float progress) {
    // No id is captured on this path, so the lookup does the work of the listeners' test for 0:
    // when the script passed no function, nothing was registered and the progress is dropped.
    if (!ScriptHandlerMgr::getInstance()->findScriptHandler(static_cast<void*>(this),
                                                            ScriptHandlerKind::ArmatureCallback)) {
        return;
    }
    dispatchArmatureEvent(this, kAsyncLoad, &progress);
}

} // namespace tavikstudio

// ---------------------------------------------------------------------------------------------
// Registration

int lua_tavik_studio_ArmatureAnimation_extend(lua_State* L) {
    extendClass(L, "tvs.ArmatureAnimation",
                {{"setMovementEventCallFunc", LUA_CHECKED(lua_tavik_studio_ArmatureAnimation_setMovementEventCallFunc)},
                 {"setFrameEventCallFunc", LUA_CHECKED(lua_tavik_studio_ArmatureAnimation_setFrameEventCallFunc)}});
    return 0;
}

int lua_tavik_studio_ArmatureDataManager_extend(lua_State* L) {
    extendClass(L, "tvs.ArmatureDataManager",
                {{"addArmatureFileInfoAsync", LUA_CHECKED(lua_tavik_studio_ArmatureDataManager_addArmatureFileInfoAsync)}});
    return 0;
}

int lua_tavik_studio_Bone_extend(lua_State* L) {
    extendClass(L, "tvs.Bone",
                {{"setIgnoreMovementBoneData", LUA_CHECKED(lua_tavik_studio_Bone_setIgnoreMovementBoneData)},
                 {"getIgnoreMovementBoneData", LUA_CHECKED(lua_tavik_studio_Bone_getIgnoreMovementBoneData)}});
    return 0;
}

int lua_tavik_studio_ActionTimelineCache_extend(lua_State* L) {
    extendClass(L, "tvs.ActionTimelineCache", {{"getInstance", LUA_CHECKED(lua_tavik_studio_ActionTimelineCache_getInstance)}});
    return 0;
}

int lua_tavik_studio_ActionTimeline_extend(lua_State* L) {
    extendClass(L, "tvs.ActionTimeline",
                {{"setFrameEventCallFunc", LUA_CHECKED(lua_tavik_studio_ActionTimeline_setFrameEventCallFunc)},
                 {"setLastFrameCallFunc", LUA_CHECKED(lua_tavik_studio_ActionTimeline_setLastFrameCallFunc)}});
    return 0;
}

// This has to run after the generated classes are registered, since an extension adds nothing to a
// class that is not there; lua_tavik_studio_setup lists it third for that reason. A null state is
// ignored and also returns 0.
int lua_tavik_studio_manual_register(lua_State* L) {
    if (!L) return 0;
    lua_tavik_studio_ArmatureAnimation_extend(L);
    lua_tavik_studio_ArmatureDataManager_extend(L);
    lua_tavik_studio_Bone_extend(L);
    lua_tavik_studio_ActionTimelineCache_extend(L);
    lua_tavik_studio_ActionTimeline_extend(L);
    return 0;
}
