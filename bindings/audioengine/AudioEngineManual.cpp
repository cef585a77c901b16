// The experimental audio module's set-up and its hand-written parts: a sound's finish callback
// into Lua and the three fields of a profile as Lua properties.
#include "bindings/audioengine/AudioEngineModule.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/BindingForm.h"
#include "bindings/audioengine/GeneratedBindings.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/LuaStack.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioProfile.h"
#include "engine/base/ScriptSupport.h"

#include <lua.hpp>

#include <cmath>

using tavik2d::LuaEngine;
using tavik2d::LuaStack;
using tavik2d::callScriptHandler;
using tavik2d::currentLuaStack;
using tavik2d::experimental::AudioEngine;
using tavik2d::experimental::AudioProfile;

namespace {

// ---------------------------------------------------------------------------------------------
// Finish callbacks

// Calls the handler with (audio id, file path) and lets the handler go: a sound ends once.
void callFinishHandler(int handler, int audioId, const std::string& filePath) {
    if (!currentLuaStack()) return;
    // The engine may end a sound inside a running binding (a script steps frames).
    callScriptHandler(handler, 2, [&](LuaStack& stack) {
        stack.putInt(audioId);
        stack.putString(filePath.c_str());
    });
    if (auto* engine = dynamic_cast<LuaEngine*>(tavik2d::ScriptEngineManager::currentScriptEngine())) {
        engine->releaseHandler(handler);
    }
}

// [1] class table, [2] audio id, [3] function -> nothing.
int setFinishCallback(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                          "tvexp.AudioEngine:setFinishCallback", argc, 2);
    }
    int audioId = 0;
    if (!lua_read_int32(L, 2, &audioId, "tvexp.AudioEngine:setFinishCallback"))
        bindform::invalidArguments(L, "lua_tavik_audioengine_AudioEngine_setFinishCallback");
    const int handler = toluafix_store_function(L, 3);
    if (handler == 0 || AudioEngine::getState(audioId) == AudioEngine::AudioState::ERROR) {
        // Nothing will ever call it: a sound that is not playing never ends.
        if (handler != 0) toluafix_drop_function(L, handler);
        AudioEngine::setFinishCallback(audioId, nullptr);
        return 0;
    }
    AudioEngine::setFinishCallback(audioId, [handler](int id, const std::string& filePath) {
        callFinishHandler(handler, id, filePath);
    });
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Profile fields. Getters get (profile, name) and return one value; setters act only on
// (profile, value) and convert without checking the type: a value that is not a number sets 0.

AudioProfile* profileAt(lua_State* L) {
    return static_cast<AudioProfile*>(tolua_tousertype(L, 1, nullptr));
}

int getName(lua_State* L) {
    const AudioProfile* profile = profileAt(L);
    if (!profile) return 0;
    tolua_pushstring(L, profile->name.c_str());
    return 1;
}

int setName(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    if (lua_gettop(L) != 2 || !profile) return 0;
    // A value without a text form (a table, a boolean, nil) leaves the name as it was.
    if (const char* name = tolua_tostring(L, 2, nullptr)) profile->name = name;
    return 0;
}

int getMaxInstances(lua_State* L) {
    const AudioProfile* profile = profileAt(L);
    if (!profile) return 0;
    tolua_pushnumber(L, profile->maxInstances);
    return 1;
}

int setMaxInstances(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    if (lua_gettop(L) != 2 || !profile) return 0;
    // Truncated toward zero; the low 32 bits of what does not fit, 0 for what is not finite.
    const double count = tolua_tonumber(L, 2, 0);
    const bool fits = std::isfinite(count) && std::fabs(count) < 9.2e18;
    profile->maxInstances = fits ? static_cast<unsigned int>(static_cast<long long>(count)) : 0;
    return 0;
}

int getMinDelay(lua_State* L) {
    const AudioProfile* profile = profileAt(L);
    if (!profile) return 0;
    tolua_pushnumber(L, profile->minDelay);
    return 1;
}

int setMinDelay(lua_State* L) {
    AudioProfile* profile = profileAt(L);
    if (lua_gettop(L) != 2 || !profile) return 0;
    profile->minDelay = tolua_tonumber(L, 2, 0);
    return 0;
}

// Pushes the class metatable of a registered type and runs `fill` with it on top; skips a type
// that is not registered. The stack is as before afterwards.
template <class Fill>
void withClass(lua_State* L, const char* luaType, Fill&& fill) {
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);  // [-1] class metatable or nil
    if (lua_istable(L, -1)) fill();
    lua_pop(L, 1);
}

} // namespace

// The hand-written members: the profile's fields, the finish callback, and the refusal of scripts'
// ownership of the engine's profiles.
static int registerAudioManual(lua_State* L) {
    withClass(L, "tvexp.AudioProfile", [L] {
        tolua_variable(L, "name", LUA_CHECKED(getName), LUA_CHECKED(setName));
        tolua_variable(L, "maxInstances", LUA_CHECKED(getMaxInstances), LUA_CHECKED(setMaxInstances));
        tolua_variable(L, "minDelay", LUA_CHECKED(getMinDelay), LUA_CHECKED(setMinDelay));
    });
    // The engine's profiles are never a script's to free.
    tolua_set_kept(L, "tvexp.AudioProfile", tolua_kept_by_engine<AudioProfile, &AudioEngine::isEngineProfile>);
    withClass(L, "tvexp.AudioEngine", [L] { tolua_function(L, "setFinishCallback", LUA_CHECKED(setFinishCallback)); });
    return 0;
}

int lua_tavik_audioengine_setup(lua_State* L) {
    return setUpModule(L, {lua_tavik_audioengine_register, registerAudioManual});
}
