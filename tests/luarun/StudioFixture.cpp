// The "studio" fixture: runs the scene-editor module's set-up on the runner's state, as the
// player's module set-ups do, and gives tests luarun.studio: movementEvent(animation, type, id)
// and frameEvent(animation, bone, name, origin, current) make an animation report an event,
// timelineFrame(timeline, frame) makes a timeline reach a frame, make(name) makes a timeline
// or an event frame, step(n) runs n frames of the
// director, uiFile(path, text) writes a UI file, and setupGrowth is how much the set-up left on
// the stack.
#include "tests/luarun/Fixtures.h"

#include "bindings/studio/StudioSetup.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/app/Director.h"
#include "engine/studio/Studio.h"

#include <fstream>

namespace luarun {

namespace {

using namespace tavikstudio;

template <class T>
T* objectAt(lua_State* L, int index) {
    return dynamic_cast<T*>(static_cast<tavik2d::Ref*>(tolua_tousertype(L, index, nullptr)));
}

int movementEvent(lua_State* L) {
    auto* animation = objectAt<ArmatureAnimation>(L, 1);
    if (!animation) return luaL_error(L, "luarun.studio.movementEvent: no animation");
    animation->movementEvent(static_cast<MovementEventType>(luaL_checkinteger(L, 2)), luaL_checkstring(L, 3));
    return 0;
}

int frameEvent(lua_State* L) {
    auto* animation = objectAt<ArmatureAnimation>(L, 1);
    if (!animation) return luaL_error(L, "luarun.studio.frameEvent: no animation");
    animation->frameEvent(objectAt<Bone>(L, 2), luaL_checkstring(L, 3), static_cast<int>(luaL_checkinteger(L, 4)),
                          static_cast<int>(luaL_checkinteger(L, 5)));
    return 0;
}

int timelineFrame(lua_State* L) {
    auto* action = objectAt<timeline::ActionTimeline>(L, 1);
    if (!action) return luaL_error(L, "luarun.studio.timelineFrame: no timeline");
    action->emitFrameEvent(objectAt<timeline::Frame>(L, 2));
    return 0;
}

// make(name): a new timeline ("ActionTimeline") or event frame ("EventFrame").
int make(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    tavik2d::Ref* object = nullptr;
    if (name == "ActionTimeline") object = timeline::ActionTimeline::create();
    if (name == "EventFrame") object = timeline::EventFrame::create();
    if (!object) return luaL_error(L, "luarun.studio.make: no class '%s'", name.c_str());
    toluafix_push_object(L, object->_objectId, &object->_luaId, object, ("tvs." + name).c_str());
    return 1;
}

int step(lua_State* L) {
    const lua_Integer frames = luaL_optinteger(L, 1, 1);
    for (lua_Integer i = 0; i < frames; ++i) tavik2d::Director::getInstance()->stepFrame(1.f / 60);
    return 0;
}

int uiFile(lua_State* L) {
    std::ofstream(luaL_checkstring(L, 1), std::ios::binary) << luaL_checkstring(L, 2);
    return 0;
}

} // namespace

void installStudioFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_studio_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.studio
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    const luaL_Reg helpers[] = {{"movementEvent", movementEvent}, {"frameEvent", frameEvent},
                                {"timelineFrame", timelineFrame}, {"step", step}, {"make", make},
                                {"uiFile", uiFile}};
    for (const luaL_Reg& helper : helpers) {
        lua_pushcfunction(L, helper.func);
        lua_setfield(L, -2, helper.name);
    }
    lua_setfield(L, -2, "studio");
    lua_pop(L, 1);
}

void closeStudioFixture() {}

} // namespace luarun
