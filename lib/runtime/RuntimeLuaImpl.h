// The Lua runtime: runs the Lua entry on the shared Lua engine, starts the embedded debugger
// before it on request, reloads modules, and makes script search paths see pushed files first.
#pragma once

#include "lib/runtime/RuntimeProtocol.h"

#include <string>

struct lua_State;

class RuntimeLuaImpl : public RuntimeProtocol {
public:
    // A new runtime; the host registers it as type 1.
    static RuntimeLuaImpl* create() { return new RuntimeLuaImpl(); }

    // Runs the Lua set-up, then the arguments (with the debugger module preloaded) when there are
    // any, then requires the entry.
    void startScript(const std::string& args) override;
    // Whether require finds the entry's script (the compiled one or the plain one) along the
    // package path as it stands.
    bool findsEntry() const override;
    // Starts the debugger with the request's "debugcfg" as its leading arguments, then the entry.
    void onStartDebuger(const rapidjson::Document& request, rapidjson::Document& reply) override;
    // Reloads the request's "modulefiles" (the entry for an empty list); the body names those
    // that failed.
    void onReload(const rapidjson::Document& request, rapidjson::Document& reply) override;
};

// The runtime's Lua set-up on the engine's state: script engine, module set-ups, search-path
// overrides, chunk cipher.
void initRuntimeLua();
// Requires one module again (the entry for an empty name); false when that raised an error.
bool reloadScriptModule(const std::string& file);
// Forgets every entry of package.loaded whose module path the file names.
void dropLoadedModule(lua_State* L, const std::string& file);
// Replaces "addSearchPath" and "setSearchPaths" of "tv.FileUtils" when the class is registered.
void installSearchPathOverrides(lua_State* L);

// The two replacements. They live in a namespace of their own: the core bindings define a
// lua_tavik_FileUtils_addSearchPath too, and a program may link both.
namespace runtimelua {
int lua_tavik_FileUtils_addSearchPath(lua_State* L);
int lua_tavik_runtime_setSearchPaths(lua_State* L);
} // namespace runtimelua

// The text as a Lua string literal in double quotes.
std::string quoteLuaString(const std::string& text);
