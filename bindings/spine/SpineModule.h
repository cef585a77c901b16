// The skeletal animation module's set-up, its hand-written registration and the animation node
// that scripts create.
#pragma once

#include "engine/spine/SkeletonAnimation.h"

struct lua_State;

// An animation node whose script handlers die with it.
class LuaSkeletonAnimation : public spine::SkeletonAnimation {
public:
    static LuaSkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                float scale = 1);
    LuaSkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~LuaSkeletonAnimation() override;
};

// Adds create, the event handlers, setBlendFunc and the track functions to sp.SkeletonAnimation;
// returns 0.
int lua_tavik_spine_manual_register(lua_State* L);
// Registers the module into the globals' sp table, then the hand-written parts; returns 1.
int lua_tavik_spine_setup(lua_State* L);
