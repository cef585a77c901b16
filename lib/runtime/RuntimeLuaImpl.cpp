// The Lua runtime: runs the Lua entry on the shared Lua engine, starts the embedded debugger
// before it on request, reloads modules, and makes script search paths see pushed files first.
#include "lib/runtime/RuntimeLuaImpl.h"
#include "bridge/StackCheck.h"

#include "bridge/LuaEngine.h"
#include "bridge/ModuleSetUps.h"
#include "bridge/cipher/ChunkCipherSettings.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/loader/ScriptLoader.h"
#include "bridge/tolua/Tolua.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/RuntimeSupport.h"

#include <lua.hpp>

#include <vector>

#ifdef SIM_HAVE_RUNTIME_DEBUGGER
#include "lib/runtime/debugger/DebuggerPreload.h"
#endif

using tavik2d::FileUtils;
using tavik2d::LuaEngine;

namespace {

const char* const kCountError = "%s has wrong number of arguments: %d, was expecting %d \n";

// The FileUtils object of argument 1 of a search-path override; raises the Lua error when it is
// not one.
FileUtils* checkFileUtils(lua_State* L, const char* function) {
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "tv.FileUtils", 0, &error)) {
        const std::string message = std::string("#ferror in function '") + function + "'.";
        tolua_error(L, message.c_str(), &error);
    }
    auto* fileUtils = static_cast<FileUtils*>(tolua_tousertype(L, 1, nullptr));
    if (!fileUtils) {
        const std::string message = std::string("invalid 'cobj' in function '") + function + "'";
        tolua_error(L, message.c_str(), nullptr);
    }
    return fileUtils;
}

// Whether require has the module (package.loaded holds a value for its name).
bool isModuleLoaded(lua_State* L, const std::string& name) {
    lua_getfield(L, LUA_GLOBALSINDEX, "package");  // [-1] package
    bool loaded = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaded");  // [-1] package.loaded
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, name.c_str());  // [-1] package.loaded[name]
            loaded = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return loaded;
}

} // namespace

std::string quoteLuaString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\0': quoted += "\\0"; break;
        default: quoted += c;
        }
    }
    return quoted + "\"";
}

// ---------------------------------------------------------------------------------------------
// Search-path overrides

namespace runtimelua {

int lua_tavik_FileUtils_addSearchPath(lua_State* L) {
    static const char* const kName = "lua_tavik_FileUtils_addSearchPath";
    FileUtils* fileUtils = checkFileUtils(L, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2) {
        tavik2d::log(kCountError, "addSearchPath", argc, 1);
        return 0;
    }
    std::string path;
    bool front = false;
    if (!lua_read_std_string(L, 2, &path, kName)) return 0;
    if (argc == 2 && !lua_read_boolean(L, 3, &front, kName)) return 0;
    if (fileUtils->isAbsolutePath(path)) {
        // Nothing to redirect: the path is searched as given.
        fileUtils->addSearchPath(path, front);
    } else {
        fileUtils->addSearchPath(FileServer::getInstance()->getWritePath() + path, front);
        fileUtils->addSearchPath(getRuntimeProjectPath() + path, front);
    }
    return 0;
}

int lua_tavik_runtime_setSearchPaths(lua_State* L) {
    static const char* const kName = "lua_tavik_runtime_setSearchPaths";
    FileUtils* fileUtils = checkFileUtils(L, kName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        tavik2d::log(kCountError, "setSearchPaths", argc, 1);
        return 0;
    }
    std::vector<std::string> paths;
    if (!lua_read_std_vector_string(L, 2, &paths, kName)) return 0;
    std::vector<std::string> inProject, inWritePath;
    const std::string writePath = FileServer::getInstance()->getWritePath();
    for (const std::string& path : paths) {
        if (fileUtils->isAbsolutePath(path)) continue;
        inProject.push_back(getRuntimeProjectPath() + path);
        inWritePath.push_back(writePath + path);
    }
    paths.insert(paths.end(), inProject.begin(), inProject.end());
    paths.insert(paths.end(), inWritePath.begin(), inWritePath.end());
    fileUtils->setSearchPaths(paths);
    return 0;
}

} // namespace runtimelua

void installSearchPathOverrides(lua_State* L) {
    lua_pushstring(L, "tv.FileUtils");
    lua_rawget(L, LUA_REGISTRYINDEX);  // [-1] class metatable, or nil
    if (lua_istable(L, -1)) {
        tolua_function(L, "addSearchPath", LUA_CHECKED(runtimelua::lua_tavik_FileUtils_addSearchPath));
        tolua_function(L, "setSearchPaths", LUA_CHECKED(runtimelua::lua_tavik_runtime_setSearchPaths));
    }
    lua_pop(L, 1);
}

// ---------------------------------------------------------------------------------------------
// Set-up, start and debugger

void initRuntimeLua() {
    LuaEngine* engine = LuaEngine::getInstance();
    tavik2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    tavik2d::LuaStack* stack = engine->getStack();
    lua_State* L = stack->getState();
    setUpScriptModules(L);
    installSearchPathOverrides(L);
    const tavik2d::ChunkCipherSettings cipher = tavik2d::ChunkCipherSettings::load();
    stack->setChunkCipher(reinterpret_cast<const unsigned char*>(cipher.key.data()),
                          static_cast<int>(cipher.key.size()),
                          reinterpret_cast<const unsigned char*>(cipher.sign.data()),
                          static_cast<int>(cipher.sign.size()));
}

void RuntimeLuaImpl::startScript(const std::string& args) {
    initRuntimeLua();
    LuaEngine* engine = LuaEngine::getInstance();
    tavik2d::LuaStack* stack = engine->getStack();

    FileUtils* fileUtils = FileUtils::getInstance();
    std::string entry =
        fileUtils->fullPathForFilename(RuntimeEngine::getInstance()->getProjectConfig().getResolvedEntryPath());
    replaceEachOccurrence(entry, "\\", "/");
    const size_t slash = entry.rfind('/');
    if (slash != std::string::npos) {
        const std::string directory = entry.substr(0, slash);
        stack->addPackagePath(directory.c_str());
        fileUtils->addSearchPath(directory, false);
    }

    if (!args.empty()) {
        tavik2d::log("debug args = %s", args.c_str());
#ifdef SIM_HAVE_RUNTIME_DEBUGGER
        register_debugger_modules(stack->getState());
#endif
        engine->runString(args.c_str());
    }
    // The entry is a name, never code: it goes in as a quoted string.
    const std::string require = "require " + quoteLuaString(ConfigJsonReader::getInstance()->getEntry());
    engine->runString(require.c_str());
}

bool RuntimeLuaImpl::findsEntry() const {
    return !tavik2d::findModuleFile(LuaEngine::getInstance()->getStack()->getState(),
                                    ConfigJsonReader::getInstance()->getEntry())
                .empty();
}

void RuntimeLuaImpl::onStartDebuger(const rapidjson::Document& request, rapidjson::Document& reply) {
    // The IDE may start the game without PLAY: it starts in the project's design size all the
    // same. A game that runs already (its entry is loaded; requiring it again runs nothing) keeps
    // the design it has. With no entry to run, nothing changes (logged) and the reply says
    // nothing was started.
    if (!isModuleLoaded(LuaEngine::getInstance()->getStack()->getState(), ConfigJsonReader::getInstance()->getEntry())) {
        if (!RuntimeEngine::getInstance()->canStartEntry()) return;
        RuntimeEngine::getInstance()->applyDesignResolution();
    }
    const auto config = request.FindMember("debugcfg");
    if (config != request.MemberEnd() && config->value.IsString()) {
        // The IDE's text is the Lua argument list of the debugger's start function.
        const std::string call = std::string("require('debugger')(") + config->value.GetString() + ",'')";
        startScript(call);
    } else {
        startScript("");  // no debugger to configure: the entry runs on its own
    }
    reply.AddMember("code", 0, reply.GetAllocator());
}

// ---------------------------------------------------------------------------------------------
// Reload

void dropLoadedModule(lua_State* L, const std::string& file) {
    if (file.empty()) return;
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "package");  // [-1] package
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaded");  // [-1] package.loaded
        if (lua_istable(L, -1)) {
            std::vector<std::string> dropped;
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {  // [-2] key, [-1] value
                lua_pushvalue(L, -2);       // a copy, so converting it leaves the walk's key alone
                const char* text = tolua_tostring(L, -1, "");
                std::string key = text ? text : "";
                lua_pop(L, 2);
                std::string path = key;
                const size_t suffix = path.rfind(".lua");
                if (suffix != std::string::npos) path.erase(suffix);
                replaceEachOccurrence(path, ".", "/");
                replaceEachOccurrence(path, "\\", "/");
                path += ".lua";
                const size_t at = file.rfind(path);
                if (at == 0 || (at != std::string::npos && file[at - 1] == '/')) dropped.push_back(key);
            }
            for (const std::string& key : dropped) {
                lua_pushnil(L);
                lua_setfield(L, -2, key.c_str());
            }
        }
    }
    lua_settop(L, top);
}

bool reloadScriptModule(const std::string& file) {
    // Pushed files replace what was loaded before: drop the engine's caches of fonts, frames and
    // textures, and the resolved paths.
    tavik2d::Director* director = tavik2d::Director::getInstance();
    if (director->getOpenGLView()) director->purgeCachedData();
    FileUtils::getInstance()->purgeCachedEntries();

    tavik2d::LuaStack* stack = LuaEngine::getInstance()->getStack();
    std::string module = file;
    if (module.empty()) module = ConfigJsonReader::getInstance()->getEntry();
    else dropLoadedModule(stack->getState(), module);
    // The chunk's result is what require gives: true for a module that returns nothing, a
    // number as itself, and 0 (not reloaded) for an error, false or a table.
    const std::string code = "return require " + quoteLuaString(module);
    return stack->runString(code.c_str()) != 0;
}

void RuntimeLuaImpl::onReload(const rapidjson::Document& request, rapidjson::Document& reply) {
    auto& allocator = reply.GetAllocator();
    const auto files = request.FindMember("modulefiles");
    if (files != request.MemberEnd()) {
        rapidjson::Value body(rapidjson::kObjectType);
        if (files->value.IsArray()) {
            for (const rapidjson::Value& entry : files->value.GetArray()) {
                if (!entry.IsString()) continue;
                const std::string name(entry.GetString(), entry.GetStringLength());
                if (!reloadScriptModule(name)) body.AddMember(rapidjson::Value(name.c_str(), allocator), rapidjson::Value(1), allocator);
            }
            if (files->value.Empty()) reloadScriptModule("");
        }
        reply.AddMember("body", body, allocator);
    }
    reply.AddMember("code", 0, allocator);
}

