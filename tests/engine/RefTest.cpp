// Object identity, reference counting, autorelease pools and the death notice to the script engine.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/ScriptSupport.h"
#include "engine/base/WeakLink.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace tavik2d;
using enginetest::Probe;
using enginetest::RecordingEngine;
using enginetest::WithRecordingEngine;

namespace {

// Taken before main, so it is the first object of the process whichever test runs.
const unsigned int firstObjectId = [] {
    // The local Ref ends as the lambda returns, so only its number outlives it. That id is then
    // free to be given to a later object.
    Ref ref;
    return ref._objectId;
}();

// Clears only the innermost pool. Called while an AutoreleasePool is in scope, it would leave the
// pools beneath untouched.
void drain() {
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class DyingAutoreleaser : public Ref {
public:
    // Adds an entry to the current pool from inside a destructor. When the pool itself is
    // releasing this object, that entry arrives in the middle of the drain.
    ~DyingAutoreleaser() override { (new Probe())->autorelease(); }
};

} // namespace

TEST(RefIdentity, IdsStartAtOneAndLiveObjectsNeverShareOne) {
    EXPECT_EQ(firstObjectId, 1u);
    Ref a, b;
    EXPECT_NE(a._objectId, 0u);
    EXPECT_NE(b._objectId, a._objectId);
    // The script side's id stays 0 until something assigns it, so 0 marks an object that was never
    // handed to a script.
    EXPECT_EQ(a._luaId, 0);
    EXPECT_EQ(a.getReferenceCount(), 1u);
}

TEST(RefIdentity, TheIdsOfDeadObjectsAreGivenAgainSoIdsStayWithinThePeakCount) {
    std::vector<Ref*> live;
    std::set<unsigned int> ids;
    for (int i = 0; i < 300; ++i) live.push_back(new Ref());
    for (Ref* ref : live) ids.insert(ref->_objectId);
    // The set drops duplicates, so equal sizes mean that all 300 live objects have different ids.
    EXPECT_EQ(ids.size(), live.size());
    for (Ref* ref : live) ref->release();

    // The same number of objects again takes exactly the ids just freed, whatever the order.
    live.clear();
    for (int i = 0; i < 300; ++i) live.push_back(new Ref());
    std::set<unsigned int> again;
    for (Ref* ref : live) again.insert(ref->_objectId);
    // Sets compare without regard to order, so the ids may come back in a different sequence. An
    // id outside the first 300 would fail here.
    EXPECT_EQ(again, ids);
    for (Ref* ref : live) ref->release();
}

TEST(RefIdentity, ACopyIsANewObjectWithItsOwnCountAndId) {
    struct Copyable : Ref {
        int payload = 7;
    };
    Copyable original;
    original.retain();
    // The count is now 2 and the script id 12, both unlike a fresh object's 1 and 0, so a copy
    // that took over either value would show it.
    original._luaId = 12;
    Copyable copy(original);
    EXPECT_EQ(copy.payload, 7);
    EXPECT_NE(copy._objectId, original._objectId);
    EXPECT_EQ(copy._luaId, 0);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    // Assignment goes through a different operator than the copy above, and it too must leave the
    // target's id and count alone.
    copy = original;
    EXPECT_NE(copy._objectId, original._objectId);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    // Takes the count from 2 back to 1. The object is on the stack, so its count must not reach
    // zero, where release would delete it.
    original.release();
}

// The count goes 1, 2, 1, 0, and the object must survive the first release and end with the
// second.
TEST(RefCounting, ReleaseDeletesAtZeroOnly) {
    Probe* p = new Probe();
    p->retain();
    p->release();
    EXPECT_TRUE(Probe::alive(p));
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->release();
    EXPECT_FALSE(Probe::alive(p));
}

TEST(WeakLinks, ReadTheObjectWhileItLivesAndNullOnceItEnds) {
    Ref* a = new Ref();
    Ref* b = new Ref();
    WeakLink<Ref> first(a);
    // A copied link must follow the object by itself: both this one and its source have to read
    // null after the single release below.
    WeakLink<Ref> copy = first;
    WeakLink<Ref> other;
    other = b;
    EXPECT_EQ(first.get(), a);
    EXPECT_EQ(copy.get(), a);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "a link holds nothing";
    a->release();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    // The end of one object clears only the links to that object; this one points at b.
    EXPECT_EQ(other.get(), b);
    // A new object in the ended one's memory is not what the links read.
    Ref* c = new Ref();
    EXPECT_EQ(first.get(), nullptr);
    first = c;
    EXPECT_EQ(first.get(), c);
    first = nullptr;
    EXPECT_EQ(first.get(), nullptr);
    c->release();
    b->release();
    EXPECT_EQ(other.get(), nullptr);
    {
        // Links that end before their object leave it as it was.
        Ref* d = new Ref();
        { WeakLink<Ref> brief(d); }
        // Made after another link to the same object has ended, so it also shows that the ended
        // link did not disturb how d reaches its remaining links.
        WeakLink<Ref> later(d);
        EXPECT_EQ(later.get(), d);
        d->release();
        EXPECT_EQ(later.get(), nullptr);
    }
}

// Each autorelease hands the pool one reference to give back at the drain. Here dropped goes from
// 1 to 0, kept from 2 to 1, and twice, with two references and two entries, from 2 to 0.
TEST(AutoreleasePoolDrain, DestroysExactlyTheObjectsNobodyRetained) {
    Probe* dropped = new Probe();
    Probe* kept = new Probe();
    Probe* twice = new Probe();
    EXPECT_EQ(dropped->autorelease(), dropped);
    kept->autorelease();
    kept->retain();
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(twice));

    drain();

    EXPECT_FALSE(Probe::alive(dropped));
    EXPECT_FALSE(Probe::alive(twice));
    ASSERT_TRUE(Probe::alive(kept));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getObjectCount(), 0u);
    kept->release();
}

TEST(AutoreleasePoolDrain, ObjectsAutoreleasedWhileDrainingWaitForTheNextDrain) {
    // Measured as a difference, so probes that are alive for other reasons do not disturb the
    // result.
    size_t before = Probe::liveCount();
    (new DyingAutoreleaser())->autorelease();
    drain();
    EXPECT_EQ(Probe::liveCount(), before + 1);  // born in a destructor during the drain
    // The first drain left the new probe in the pool; this one gives back its only reference.
    drain();
    EXPECT_EQ(Probe::liveCount(), before);
}

TEST(AutoreleasePoolDrain, AnInnerPoolTakesNewObjectsAndDrainsWhenItEnds) {
    Probe* outer = new Probe();
    outer->autorelease();
    Probe* inner = nullptr;
    {
        // Constructing a pool makes it the current one, and the end of its scope drains it and
        // makes the pool beneath current again.
        AutoreleasePool pool;
        EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), &pool);
        inner = new Probe();
        inner->autorelease();
        EXPECT_TRUE(pool.contains(inner));
    }
    EXPECT_FALSE(Probe::alive(inner));
    // The outer probe was pooled before the inner pool existed, so it waits in the pool beneath
    // until that one is drained.
    EXPECT_TRUE(Probe::alive(outer));
    drain();
    EXPECT_FALSE(Probe::alive(outer));
}

TEST(AutoreleasePoolDrain, AnObjectReleasedToDeathWhilePooledLeavesNoDanglingEntry) {
    LogCapture log;
    Probe* p = new Probe();
    // Read now because the object is gone by the time the log line is checked.
    unsigned int id = p->_objectId;
    p->autorelease();
    p->release();  // a caller's mistake: the pool still counted on that reference
    EXPECT_FALSE(Probe::alive(p));
    EXPECT_FALSE(PoolManager::getInstance()->isObjectInPools(p));
    drain();  // would release freed memory without the scrub
    EXPECT_TRUE(log.contains("Ref " + std::to_string(id) + " destroyed while still in an autorelease pool"));
}

TEST(AutoreleasePoolDrain, TheBottomPoolCannotBePopped) {
    LogCapture log;
    AutoreleasePool* bottom = PoolManager::getInstance()->getCurrentPool();
    PoolManager::getInstance()->pop();
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), bottom);
    EXPECT_TRUE(log.contains("cannot be popped"));
}

TEST_F(WithRecordingEngine, EveryDestroyedRefReachesForgetObjectWithItsIds) {
    Probe* pushed = new Probe();
    // The cast is needed because the object id is unsigned while the script id is a plain int.
    pushed->_luaId = static_cast<int>(pushed->_objectId);  // as the bridge does on first push
    unsigned int pushedId = pushed->_objectId;
    Probe* neverPushed = new Probe();
    Probe* pooled = new Probe();
    pooled->autorelease();
    {
        Ref onStack;
    }

    pushed->release();
    neverPushed->release();
    drain();

    // The notices come in order of death: the stack object at the end of its block is entry 0,
    // then pushed, neverPushed and, at the drain, pooled.
    ASSERT_EQ(engine->forgotten.size(), 4u);
    EXPECT_EQ(engine->forgotten[1].objectId, pushedId);
    EXPECT_EQ(engine->forgotten[1].luaId, static_cast<int>(pushedId));
    // The object has ended, so its pointer serves only as an address to compare and must not be
    // followed.
    EXPECT_EQ(engine->forgotten[2].object, neverPushed);
    EXPECT_EQ(engine->forgotten[2].luaId, 0);
    EXPECT_EQ(engine->forgotten[3].object, pooled);
}

namespace {

// An engine that owns an object and lets it go when it is deleted.
class OwningEngine : public RecordingEngine {
public:
    OwningEngine() : held(new Probe()) {}
    // Gives back the reference from the constructor, so the probe dies inside the engine's own
    // destructor, at the moment when a death notice could reach a half-deleted engine.
    ~OwningEngine() override { held->release(); }
    Probe* held;
};

} // namespace

TEST(ScriptEngineManagerLifetime, ReplacingOrRemovingTheEngineDeletesIt) {
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    auto* first = new OwningEngine();
    // Copied out first, because the engine and its field are gone once the manager replaces it.
    Probe* firstHeld = first->held;
    manager->setScriptEngine(first);
    // Deleting the old engine without comparing it to the new one would leave the manager holding
    // a deleted engine.
    manager->setScriptEngine(first);  // the same engine again: kept
    EXPECT_TRUE(Probe::alive(firstHeld));

    auto* second = new OwningEngine();
    Probe* secondHeld = second->held;
    // The first engine's object dies while it is being deleted: it must not be told about it.
    manager->setScriptEngine(second);
    EXPECT_FALSE(Probe::alive(firstHeld));
    EXPECT_EQ(manager->getScriptEngine(), second);
    // The replacement is not told either: the old engine's probe was never known to it.
    EXPECT_TRUE(second->forgotten.empty());

    ScriptEngineManager::destroyInstance();
    EXPECT_FALSE(Probe::alive(secondHeld));
    EXPECT_EQ(ScriptEngineManager::currentScriptEngine(), nullptr);
    Ref late;  // dies after the manager: must not recreate it
    (void)late;
}

TEST(ScriptAssertHook, WithoutAnEngineItIsNotTaken) {
    // Clears whatever engine an earlier test may have left, so the result does not depend on the
    // order of the tests.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    EXPECT_FALSE(tv_assert_script_compatible("lost"));
}

TEST_F(WithRecordingEngine, TheEngineDecidesWhetherAnAssertionIsTaken) {
    EXPECT_TRUE(tv_assert_script_compatible("Task already exists."));
    engine->takesAssertions = false;
    EXPECT_FALSE(tv_assert_script_compatible(nullptr));
    // Both messages are recorded, including the one the engine declined, and a null message
    // arrives as the text "(null)".
    EXPECT_EQ(engine->assertions, (std::vector<std::string>{"Task already exists.", "(null)"}));
}

TEST(ScriptEngineBase, OperationsAnswerZeroAndCalledFromScriptIsKept) {
    // The base class can be created as it stands, so an engine need override only the operations
    // it supports.
    ScriptEngineProtocol base;
    ScriptEventRecord record{ScriptEventKind::NamedEvent, nullptr};
    EXPECT_EQ(base.languageKind(), kScriptLanguageNone);
    EXPECT_EQ(base.deliverScriptEvent(&record), 0);
    EXPECT_EQ(base.dispatchHandlerKindWithResults(27, nullptr, 1, nullptr), 0);
    EXPECT_FALSE(base.isCalledFromScript());
    base.setCalledFromScript(true);
    EXPECT_TRUE(base.isCalledFromScript());
}

TEST(ScriptEventPayloads, NamedEventTextsAreTruncatedAndTerminated) {
    std::string longName(100, 'n');
    Ref source;
    CommonEventPayload payload = CommonEventPayload::make(9, longName.c_str(), &source, nullptr);
    EXPECT_EQ(payload.handlerId, 9);
    // Of 100 characters the first 63 are kept. Building a std::string from the field also relies
    // on the terminator being there.
    EXPECT_EQ(std::string(payload.eventName), std::string(63, 'n'));
    EXPECT_EQ(payload.source, &source);
    // A null class name becomes an empty string, so readers of the payload need no null check for
    // it.
    EXPECT_STREQ(payload.sourceClassName, "");
    // Pins the numeric value of the kind, so reordering the enumerators fails here. It has nothing
    // to do with the handler id 9 above.
    EXPECT_EQ(static_cast<int>(ScriptEventKind::NamedEvent), 9);
}
