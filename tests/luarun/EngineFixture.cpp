// The "engine" fixture: the application object the player's delegate would be, and what a test
// needs besides: luarun.drain() ends a frame's autorelease pool,
// luarun.unregisteredNode() makes a node whose class no registration knows, and
// luarun.registerCore(t) runs the core module registration into the table t and returns how much
// the stack grew (0 when it is balanced), luarun.tempWritablePath() makes a fresh folder the
// writable path (removed when the fixture closes) and returns it, and luarun.frames(n, dt) steps
// the director n frames of dt seconds.
#include "tests/luarun/Fixtures.h"

#include "bindings/core/GeneratedBindings.h"
#include "bridge/refid/ReferenceIds.h"
#include "engine/2d/Node.h"
#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace luarun {

namespace {

tavik2d::Application* application = nullptr;
std::vector<std::string> tempFolders;

// A node class of its own, so its objects have a dynamic class without a Lua type.
class UnregisteredNode : public tavik2d::Node {};

int drain(lua_State*) {
    tavik2d::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

int frames(lua_State* L) {
    const int count = static_cast<int>(luaL_checkinteger(L, 1));
    stepFrames(L, count, static_cast<float>(luaL_optnumber(L, 2, 1.0 / 60)));
    return 0;
}

int unregisteredNode(lua_State* L) {
    auto* node = new UnregisteredNode();
    node->autorelease();
    toluafix_push_object(L, node->_objectId, &node->_luaId, node, "tv.Node");  // [-1] node
    return 1;
}

int registerCore(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);  // [-1] the table that receives tv
    const int top = lua_gettop(L);
    const int result = lua_tavik_register(L);
    const int grown = lua_gettop(L) - top;
    lua_pushinteger(L, result);
    lua_pushinteger(L, grown);
    return 2;
}

int tempWritablePath(lua_State* L) {
    std::string pattern = (std::filesystem::temp_directory_path() / "luarun-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return luaL_error(L, "no temporary folder");
    tempFolders.push_back(pattern);
    tavik2d::FileUtils::getInstance()->setWritablePath(pattern);
    lua_pushstring(L, tavik2d::FileUtils::getInstance()->getWritablePath().c_str());
    return 1;
}

} // namespace

void installEngineFixture(lua_State* L) {
    if (!application) application = new tavik2d::Application();
    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_pushcfunction(L, drain);
    lua_setfield(L, -2, "drain");
    lua_pushcfunction(L, frames);
    lua_setfield(L, -2, "frames");
    lua_pushcfunction(L, unregisteredNode);
    lua_setfield(L, -2, "unregisteredNode");
    lua_pushcfunction(L, registerCore);
    lua_setfield(L, -2, "registerCore");
    lua_pushcfunction(L, tempWritablePath);
    lua_setfield(L, -2, "tempWritablePath");
    lua_pop(L, 1);
}

void closeEngineFixture() {
    // The script engine and its state are gone by now: what the pools still hold dies unseen.
    tavik2d::PoolManager::destroyInstance();
    delete application;
    application = nullptr;
    std::error_code ignored;
    for (const std::string& folder : tempFolders) std::filesystem::remove_all(folder, ignored);
    tempFolders.clear();
}

} // namespace luarun
