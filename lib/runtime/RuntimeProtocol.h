// The interface of a runtime: what the runtime engine and the console commands ask of it.
#pragma once

#include <rapidjson/document.h>

#include <string>

// The registry keys of the runtimes.
enum RuntimeType {
    kRuntimeTypeLua = 1,
    kRuntimeTypeJs = 2,  // no runtime of this type exists
    kRuntimeTypeTvs = 4,
};

// The defaults log "%s: NOT SUPPRT" (or do nothing) and add nothing to the reply, so a command a
// runtime does not serve is answered with "cmd" and "seq" only.
class RuntimeProtocol {
public:
    virtual ~RuntimeProtocol() = default;

    virtual void onShutdown() {}
    // args: empty, or Lua code to run before the entry.
    virtual void startScript(const std::string& args);
    // Whether the file of the configuration's entry is there for startScript to run (true when
    // the runtime cannot tell).
    virtual bool findsEntry() const { return true; }
    virtual void onStartDebuger(const rapidjson::Document& request, rapidjson::Document& reply);
    virtual void onClearCompile(const rapidjson::Document& request, rapidjson::Document& reply);
    virtual void onPrecompile(const rapidjson::Document& request, rapidjson::Document& reply);
    virtual void onReload(const rapidjson::Document& request, rapidjson::Document& reply);
    // filename: relative to the file server's write directory.
    virtual void onRemoveFile(const std::string& filename) { (void)filename; }
};
