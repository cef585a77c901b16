// The engine's side of scripting: the script-engine interface, its holder and the event records.
#pragma once

#include "engine/base/Types.h"

#include <cstdint>
#include <functional>
#include <vector>

struct lua_State;

namespace tavik2d {

class Ref;
class Node;
class Layer;
class Touch;
class MenuItem;
class CallFunc;
class NotificationCenter;

// The kinds of event the engine hands to the script engine through deliverScriptEvent.
enum class ScriptEventKind : int32_t {
    NodeLifecycle = 0,
    MenuItemActivated = 1,
    CallFuncAction = 2,
    ScheduleTick = 3,
    LayerTouch = 4,
    LayerTouches = 5,
    LayerKeypad = 6,
    LayerAcceleration = 7,
    ControlAction = 8,
    NamedEvent = 9,
};

struct ScriptEventRecord {
    ScriptEventKind kind;
    void* payload;
};

// Payload of the object events; data is kind-specific (see ScriptEventKind users).
struct ObjectEventPayload {
    void* object;
    void* data;
};

struct SchedulePayload {
    int handlerId;
    float elapsed;
    Node* node;
};

// phase: 0 began, 1 moved, 2 ended, 3 cancelled.
struct TouchPayload {
    int phase;
    Layer* layer;
    Touch* touch;
};

struct TouchesPayload {
    int phase;
    Layer* layer;
    const std::vector<Touch*>* touches;
};

struct KeypadPayload {
    int keyCode;
    Layer* layer;
};

struct CommonEventPayload {
    int handlerId;
    char eventName[64];
    Ref* source;
    char sourceClassName[64];

    // Copies the texts truncated to fit, always zero-terminated; null texts become empty.
    static CommonEventPayload make(int handlerId, const char* eventName, Ref* source,
                                   const char* sourceClassName);
};

enum ScriptLanguageKind : int { kScriptLanguageNone = 0, kScriptLanguageLua = 1 };

// The interface the engine calls to run scripts and to turn engine events into script calls.
// The order of the virtual operations is fixed: script engines rely on it. Every operation here
// does nothing and answers 0 or false; a script engine overrides what it serves.
class ScriptEngineProtocol {
public:
    ScriptEngineProtocol() = default;
    virtual ~ScriptEngineProtocol();

    virtual int languageKind() { return kScriptLanguageNone; }
    // Called from every Ref destructor, whether or not scripts ever saw the object.
    virtual void forgetObject(Ref* object) { (void)object; }
    virtual void releaseHandler(int handlerId) { (void)handlerId; }
    virtual int copyHandler(int handlerId) { (void)handlerId; return 0; }
    virtual int runString(const char* code) { (void)code; return 0; }
    virtual int runScriptFile(const char* fileName) { (void)fileName; return 0; }
    virtual int callGlobalFunction(const char* functionName) { (void)functionName; return 0; }
    virtual int deliverScriptEvent(const ScriptEventRecord* record) { (void)record; return 0; }
    // True when the script engine took the assertion (it may not return at all in that case).
    virtual bool onAssertFailed(const char* message) { (void)message; return false; }
    virtual void setCalledFromScript(bool called) { _calledFromScript = called; }
    virtual bool isCalledFromScript() { return _calledFromScript; }
    virtual bool passConfigToScript(int configKind, const char* text) {
        (void)configKind; (void)text; return false;
    }
    virtual void addPackagePath(const char* directory) { (void)directory; }
    virtual void insertPackageLoader(int (*loader)(lua_State*)) { (void)loader; }
    virtual int reloadModule(const char* moduleName) { (void)moduleName; return 0; }
    virtual int legacyNodeEvent(Node* node, int action) { (void)node; (void)action; return 0; }
    virtual int legacyMenuItemEvent(MenuItem* item) { (void)item; return 0; }
    virtual int runNotificationHandler(NotificationCenter* center, const char* name) {
        (void)center; (void)name; return 0;
    }
    virtual int legacyCallFuncEvent(CallFunc* action, Node* target) {
        (void)action; (void)target; return 0;
    }
    virtual int runScheduleHandler(int handlerId, float elapsed, Node* node) {
        (void)handlerId; (void)elapsed; (void)node; return 0;
    }
    virtual int legacyLayerTouchesEvent(Layer* layer, int phase, const std::vector<Touch*>& touches) {
        (void)layer; (void)phase; (void)touches; return 0;
    }
    virtual int legacyLayerTouchEvent(Layer* layer, int phase, Touch* touch) {
        (void)layer; (void)phase; (void)touch; return 0;
    }
    virtual int legacyLayerKeypadEvent(Layer* layer, int keyCode) {
        (void)layer; (void)keyCode; return 0;
    }
    virtual int legacyAccelerometerEvent(Layer* layer, Acceleration* acceleration) {
        (void)layer; (void)acceleration; return 0;
    }
    virtual int runNamedEventHandler(int handlerId, const char* name, Ref* source,
                                     const char* className) {
        (void)handlerId; (void)name; (void)source; (void)className; return 0;
    }
    // The reader receives the state and the result count with the results on top of the stack.
    virtual int dispatchHandlerKindWithResults(int handlerKind, void* payload, int resultCount,
                                               const std::function<void(lua_State*, int)>& reader) {
        (void)handlerKind; (void)payload; (void)resultCount; (void)reader; return 0;
    }
    virtual int dispatchHandlerKind(int handlerKind, void* payload) {
        (void)handlerKind; (void)payload; return 0;
    }

private:
    ScriptEngineProtocol(const ScriptEngineProtocol&) = delete;
    ScriptEngineProtocol& operator=(const ScriptEngineProtocol&) = delete;

    bool _calledFromScript = false;
};

// Holds the current script engine and owns it: replacing or removing the engine deletes it.
class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    // Deletes the engine (if any) and the manager.
    static void destroyInstance();
    // The current engine, or null; never creates the manager (safe from late destructors).
    static ScriptEngineProtocol* currentScriptEngine();

    // Installing a different engine deletes the previous one; installing the same is a no-op.
    void setScriptEngine(ScriptEngineProtocol* engine);
    ScriptEngineProtocol* getScriptEngine() const { return _engine; }
    // Deletes the current engine. The manager lets go of it first, so objects the engine
    // destroys on its way out do not report back to a half-destroyed engine.
    void removeScriptEngine();

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _engine = nullptr;
};

// The engine's assertion hook for code that may run inside a script call: hands the message to
// the current script engine and returns whether it took it (false without an engine).
bool tv_assert_script_compatible(const char* message);

} // namespace tavik2d
