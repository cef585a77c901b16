// The default bodies of the runtime interface.
#include "lib/runtime/RuntimeProtocol.h"

#include "engine/base/Log.h"

namespace {

// Each default below passes its own qualified name, which fills the %s, so the log shows which
// operation the runtime left without an override.
void notSupported(const char* operation) { tavik2d::log("%s: NOT SUPPRT", operation); }

} // namespace

// The parameter is unnamed because the default ignores it: nothing runs, nothing is thrown, and
// the caller carries on as after a normal start.
void RuntimeProtocol::startScript(const std::string&) { notSupported("RuntimeProtocol::startScript"); }

void RuntimeProtocol::onStartDebuger(const rapidjson::Document&, rapidjson::Document&) {
    notSupported("RuntimeProtocol::onStartDebuger");
}

void RuntimeProtocol::onClearCompile(const rapidjson::Document&, rapidjson::Document&) {
    notSupported("RuntimeProtocol::onClearCompile");
}

void RuntimeProtocol::onPrecompile(const rapidjson::Document&, rapidjson::Document&) {
    notSupported("RuntimeProtocol::onPrecompile");
}

void RuntimeProtocol::onReload(const rapidjson::Document&, rapidjson::Document&) {
    notSupported("RuntimeProtocol::onReload");
}
