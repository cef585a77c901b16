// Helpers of the node-family tests: a script engine that records script events, and a fixture
// that gives each test a fresh director and autorelease pool.
#pragma once

#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/ScriptSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nodetest {

// One script event as the engine handed it over.
struct ScriptEvent {
    tavik2d::ScriptEventKind kind;
    void* object;  // the node, item, action or layer the event is about (null for schedules)
    int number;    // life-cycle action, schedule handler, touch phase or key code
    float elapsed; // schedule events
};

class EventRecordingEngine : public tavik2d::ScriptEngineProtocol {
public:
    int deliverScriptEvent(const tavik2d::ScriptEventRecord* record) override {
        using tavik2d::ScriptEventKind;
        ScriptEvent event{record->kind, nullptr, 0, 0};
        switch (record->kind) {
        case ScriptEventKind::NodeLifecycle: {
            auto* payload = static_cast<tavik2d::ObjectEventPayload*>(record->payload);
            event.object = payload->object;
            event.number = *static_cast<int*>(payload->data);
            break;
        }
        case ScriptEventKind::MenuItemActivated:
        case ScriptEventKind::CallFuncAction:
        case ScriptEventKind::LayerAcceleration:
            event.object = static_cast<tavik2d::ObjectEventPayload*>(record->payload)->object;
            break;
        case ScriptEventKind::ScheduleTick: {
            auto* payload = static_cast<tavik2d::SchedulePayload*>(record->payload);
            event.object = payload->node;
            event.number = payload->handlerId;
            event.elapsed = payload->elapsed;
            break;
        }
        case ScriptEventKind::LayerTouch: {
            auto* payload = static_cast<tavik2d::TouchPayload*>(record->payload);
            event.object = payload->layer;
            event.number = payload->phase;
            break;
        }
        case ScriptEventKind::LayerTouches: {
            auto* payload = static_cast<tavik2d::TouchesPayload*>(record->payload);
            event.object = payload->layer;
            event.number = payload->phase;
            break;
        }
        case ScriptEventKind::LayerKeypad: {
            auto* payload = static_cast<tavik2d::KeypadPayload*>(record->payload);
            event.object = payload->layer;
            event.number = payload->keyCode;
            break;
        }
        default:
            break;
        }
        events.push_back(event);
        if (hook) hook(event);
        return result;
    }
    void releaseHandler(int handlerId) override { released.push_back(handlerId); }

    // The life-cycle actions sent for one object, in order.
    std::vector<int> lifecycleOf(const void* object) const {
        std::vector<int> actions;
        for (const ScriptEvent& e : events)
            if (e.kind == tavik2d::ScriptEventKind::NodeLifecycle && e.object == object) actions.push_back(e.number);
        return actions;
    }
    std::vector<ScriptEvent> ofKind(tavik2d::ScriptEventKind kind) const {
        std::vector<ScriptEvent> found;
        for (const ScriptEvent& e : events)
            if (e.kind == kind) found.push_back(e);
        return found;
    }

    std::vector<ScriptEvent> events;
    std::vector<int> released;
    int result = 0;  // what every delivery answers
    std::function<void(const ScriptEvent&)> hook;  // runs after each delivery, like a script would
};

// A fresh director per test; scripts are off unless the test installs the recording engine.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        tavik2d::Director::destroyInstance();
        pool.clear();
        tavik2d::ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    EventRecordingEngine* installScriptEngine() {
        scripts = new EventRecordingEngine();
        tavik2d::ScriptEngineManager::getInstance()->setScriptEngine(scripts);
        return scripts;
    }

    tavik2d::Director* director() { return tavik2d::Director::getInstance(); }
    void frame(float dt = 1.f / 60) { director()->stepFrame(dt); }

    tavik2d::AutoreleasePool pool;
    EventRecordingEngine* scripts = nullptr;
};

} // namespace nodetest
