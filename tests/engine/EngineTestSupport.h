// Shared helpers of the engine tests: an object that reports its death and a recording script engine.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/ScriptSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace enginetest {

// A Ref whose liveness can be asked without touching it (so a dead one is safe to ask about).
class Probe : public tavik2d::Ref {
public:
    Probe() { liveSet().insert(this); }
    ~Probe() override { liveSet().erase(this); }
    static bool alive(const Probe* probe) { return liveSet().count(probe) != 0; }
    static size_t liveCount() { return liveSet().size(); }

private:
    static std::set<const Probe*>& liveSet() {
        static std::set<const Probe*> live;
        return live;
    }
};

// Records what the engine tells a script engine.
class RecordingEngine : public tavik2d::ScriptEngineProtocol {
public:
    struct Forgotten {
        tavik2d::Ref* object;
        unsigned int objectId;
        int luaId;
    };

    void forgetObject(tavik2d::Ref* object) override {
        forgotten.push_back({object, object->_objectId, object->_luaId});
    }
    bool onAssertFailed(const char* message) override {
        assertions.push_back(message ? message : "(null)");
        return takesAssertions;
    }

    std::vector<Forgotten> forgotten;
    std::vector<std::string> assertions;
    bool takesAssertions = true;
};

// Installs a RecordingEngine for the test's duration (the manager owns and deletes it).
class WithRecordingEngine : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new RecordingEngine();
        tavik2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override { tavik2d::ScriptEngineManager::getInstance()->removeScriptEngine(); }

    bool forgot(const tavik2d::Ref* object) const {
        for (const auto& entry : engine->forgotten)
            if (entry.object == object) return true;
        return false;
    }

    RecordingEngine* engine = nullptr;
};

} // namespace enginetest
