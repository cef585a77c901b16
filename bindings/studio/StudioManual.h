// The scene-editor module's hand-written bindings: the armature listeners and loading that call
// Lua functions, the bone's ignore flag, the timeline cache's accessor and the timeline's
// frame-event listener.
#pragma once

#include "engine/base/Ref.h"

struct lua_State;

namespace tavikstudio {

// The object under which an armature listener's Lua function is kept (handler kind 35): the
// listener owns it, so the function is released when the engine drops the listener.
class LuaArmatureWrapper : public tavik2d::Ref {
public:
    static LuaArmatureWrapper* create();

    // The progress operation of an asynchronous armature-file load: calls the Lua function kept
    // under this wrapper with the progress.
    virtual void onAsyncLoadProgress(float progress);
};

} // namespace tavikstudio

// The five class extensions that lua_tavik_studio_manual_register runs, in its order. Each adds
// its functions only when its class is registered.
int lua_tavik_studio_ArmatureAnimation_extend(lua_State* L);
int lua_tavik_studio_ArmatureDataManager_extend(lua_State* L);
int lua_tavik_studio_Bone_extend(lua_State* L);
int lua_tavik_studio_ActionTimelineCache_extend(lua_State* L);
int lua_tavik_studio_ActionTimeline_extend(lua_State* L);
