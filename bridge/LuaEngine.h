// The script engine the engine talks to: runs scripts through the Lua stack and turns engine
// events into calls of the Lua handlers that ScriptHandlerMgr holds.
#pragma once

#include "bridge/LuaStack.h"
#include "bridge/ScriptHandlerMgr.h"
#include "engine/base/ScriptSupport.h"
#include "engine/base/Types.h"

#include <string>
#include <vector>

namespace tavik2d {

class Touch;

// The kind-specific data of dispatchHandlerKind, pointed to by ObjectEventPayload::data.

// ArmatureCallback (35): subKind 0 points to ArmatureMovementData, 1 to ArmatureFrameData,
// 2 to a float (the loading progress).
struct ArmatureEventData {
    int subKind;
    void* details;
};

struct ArmatureMovementData {
    Ref* armature;
    int movementType;
    std::string movementId;
};

struct ArmatureFrameData {
    Ref* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

// AccelerationListener (36).
struct AccelerationEventData {
    Acceleration* acceleration;
    Ref* event;
};

// KeyDown, KeyUp (38, 39).
struct KeyboardEventData {
    int keyCode;
    Ref* event;
};

// SingleTouchBegan .. SingleTouchCancelled (40 to 43).
struct TouchEventData {
    Touch* touch;
    Ref* event;
};

// MultiTouchBegan .. MultiTouchCancelled (44 to 47).
struct TouchesEventData {
    const std::vector<Touch*>* touches;
    Ref* event;
};

// The kinds 48 to 51 (mouse) and 23 to 26 (table cells) point to the event or cell pointer, 31
// and 33 to an int, 37 is the custom event itself.

class LuaEngine : public ScriptEngineProtocol {
public:
    // The one instance, made with its stack on the first call.
    static LuaEngine* getInstance();
    ~LuaEngine() override;

    LuaStack* getStack() const { return _stack; }

    int languageKind() override { return kScriptLanguageLua; }
    void forgetObject(Ref* object) override;
    void releaseHandler(int handlerId) override;
    int copyHandler(int handlerId) override;
    int runString(const char* code) override;
    int runScriptFile(const char* fileName) override;
    int callGlobalFunction(const char* functionName) override;
    int deliverScriptEvent(const ScriptEventRecord* record) override;
    bool onAssertFailed(const char* message) override;
    bool passConfigToScript(int configKind, const char* text) override;
    void addPackagePath(const char* directory) override;
    void insertPackageLoader(int (*loader)(lua_State*)) override;
    int reloadModule(const char* moduleName) override;
    int runNotificationHandler(NotificationCenter* center, const char* name) override;
    int runScheduleHandler(int handlerId, float elapsed, Node* node) override;
    int runNamedEventHandler(int handlerId, const char* name, Ref* source, const char* className) override;
    int dispatchHandlerKindWithResults(int handlerKind, void* payload, int resultCount,
                                       const std::function<void(lua_State*, int)>& reader) override;
    int dispatchHandlerKind(int handlerKind, void* payload) override;

private:
    LuaEngine() = default;
    bool init();

    int handleNodeEvent(void* payload);
    int handleMenuItemEvent(void* payload);
    int handleCallFuncEvent(void* payload);
    int handleScheduleEvent(void* payload);
    int handleLayerTouchEvent(void* payload);
    int handleLayerTouchesEvent(void* payload);
    int handleLayerKeypadEvent(void* payload);
    int handleLayerAccelerationEvent(void* payload);
    int handleControlEvent(void* payload);
    int handleNamedEvent(void* payload);
    int handleArmatureEvent(int handler, void* data);
    int callAndClear(int handler, int numArgs);

    LuaStack* _stack = nullptr;
};

} // namespace tavik2d
