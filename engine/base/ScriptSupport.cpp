// The script-engine holder, the assertion hook and the event payload helper.
#include "engine/base/ScriptSupport.h"

#include <cstring>

namespace tavik2d {

namespace {

// Created on the first getInstance call and null again after destroyInstance, so code that reads
// it directly must expect null, as currentScriptEngine does.
ScriptEngineManager* scriptEngineManager = nullptr;

void copyText(char (&target)[64], const char* text) {
    if (!text) text = "";
    // strncpy writes no terminator when the text fills its limit, so byte 63 is set by hand: a
    // 70-byte text keeps its first 63 bytes. A shorter one is padded with zeros.
    std::strncpy(target, text, sizeof target - 1);
    target[sizeof target - 1] = '\0';
}

} // namespace

CommonEventPayload CommonEventPayload::make(int handlerId, const char* eventName, Ref* source,
                                            const char* sourceClassName) {
    CommonEventPayload payload{};
    payload.handlerId = handlerId;
    copyText(payload.eventName, eventName);
    payload.source = source;
    copyText(payload.sourceClassName, sourceClassName);
    return payload;
}

ScriptEngineProtocol::~ScriptEngineProtocol() = default;

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (!scriptEngineManager) scriptEngineManager = new ScriptEngineManager();
    return scriptEngineManager;
}

void ScriptEngineManager::destroyInstance() {
    if (!scriptEngineManager) return;
    // The manager's destructor does not delete the engine, so it has to go first here.
    scriptEngineManager->removeScriptEngine();
    delete scriptEngineManager;
    scriptEngineManager = nullptr;
}

ScriptEngineProtocol* ScriptEngineManager::currentScriptEngine() {
    return scriptEngineManager ? scriptEngineManager->_engine : nullptr;
}

ScriptEngineManager::~ScriptEngineManager() = default;

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Without this check, installing the current engine again would delete it and then store the
    // dangling pointer.
    if (engine == _engine) return;
    removeScriptEngine();
    _engine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* engine = _engine;
    _engine = nullptr;
    delete engine;
}

bool tv_assert_script_compatible(const char* message) {
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    return engine ? engine->onAssertFailed(message) : false;
}

} // namespace tavik2d
