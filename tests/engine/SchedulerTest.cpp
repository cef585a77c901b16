// The scheduler: per-frame order, timed callbacks, pausing, script entries and the main-thread queue.
#include "engine/base/Scheduler.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

// Stands in for a node: something with an update.
struct Target {
    // Borrowed from the test and shared by its targets, so the order of the entries is the order
    // of the calls across all of them. It must outlive the scheduling.
    std::vector<std::string>* journal;
    std::string name;
    void update(float) { journal->push_back(name); }
};

} // namespace

using SchedulerTest = EngineTest;

TEST_F(SchedulerTest, UpdatesRunByPriorityThenOrderOfScheduling) {
    Scheduler* scheduler = Scheduler::create();
    std::vector<std::string> journal;
    Target late{&journal, "late"}, early{&journal, "early"}, first{&journal, "first"}, second{&journal, "second"};
    // The targets are scheduled out of order on purpose. Lower priorities run first, and the two
    // at 0 keep the order in which they were added.
    scheduler->scheduleUpdate(&late, 5, false);
    scheduler->scheduleUpdate(&first, 0, false);
    scheduler->scheduleUpdate(&early, -5, false);
    scheduler->scheduleUpdate(&second, 0, false);
    scheduler->update(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"early", "first", "second", "late"}));
}

TEST_F(SchedulerTest, TimedCallbacksFireAsOftenAsTheElapsedTimeAllows) {
    struct Case {
        const char* what;
        float interval;
        // Counts the runs after the first, so 1 means two calls and 0 means one.
        unsigned int repeat;
        // Replaces the interval for the first call, which is handed the delay as its elapsed time.
        // With a delay of 1 and frames of 0.75, 0.5, 0.25 and 0.5, the calls come at 1.0, 1.5 and
        // 2.0; the last frame of 5 adds none because both repeats are used up.
        float delay;
        // One long frame can hold several firings. In the interval case the frames sum to 1.75,
        // which gives calls at 0.5, 1.0 and 1.5, two of them in the last frame, and 0.25 is left
        // over.
        std::vector<float> frames;
        std::vector<float> firings;  // the elapsed time handed to each call
    } cases[] = {
        {"every frame", 0, TV_REPEAT_FOREVER, 0, {0.1f, 0.25f}, {0.1f, 0.25f}},
        {"interval", 0.5f, TV_REPEAT_FOREVER, 0, {0.25f, 0.25f, 0.25f, 1.0f}, {0.5f, 0.5f, 0.5f}},
        {"repeat counts extra runs", 0.5f, 1, 0, {2.0f}, {0.5f, 0.5f}},
        {"delay first", 0.5f, 2, 1.0f, {0.75f, 0.5f, 0.25f, 0.5f, 5.0f}, {1.0f, 0.5f, 0.5f}},
        {"once after a delay", 0, 0, 0.5f, {0.25f, 0.25f, 0.25f}, {0.5f}},
    };
    for (const Case& c : cases) {
        // A new scheduler for each case, since they all use the same key and the endless timers
        // would otherwise go on into the next case.
        Scheduler* scheduler = Scheduler::create();
        // Only the address counts: it identifies the owner of the timer, and the value is never
        // read.
        int target = 0;
        std::vector<float> firings;
        scheduler->schedule([&](float dt) { firings.push_back(dt); }, &target, c.interval, c.repeat, c.delay,
                            false, "key");
        for (float dt : c.frames) scheduler->update(dt);
        EXPECT_EQ(firings, c.firings) << c.what;
        // A timer with a limited number of runs has to be gone after its last one, while an
        // endless one is still scheduled.
        bool forever = c.repeat == TV_REPEAT_FOREVER;
        EXPECT_EQ(scheduler->isScheduled("key", &target), forever) << c.what;
    }
}

TEST_F(SchedulerTest, PausedTargetsAndTimeScale) {
    Scheduler* scheduler = Scheduler::create();
    int target = 0;
    std::vector<float> firings;
    scheduler->schedule([&](float dt) { firings.push_back(dt); }, &target, 0, false, "key");
    scheduler->pauseTarget(&target);
    EXPECT_TRUE(scheduler->isTargetPaused(&target));
    // Time that passes during the pause is lost and not made up for after the resume: the only
    // firing recorded is the one from the later update.
    scheduler->update(1);
    scheduler->resumeTarget(&target);
    // The scale applies before the timers see the time, so an update of 1 reaches this every-frame
    // callback as 0.5.
    scheduler->setTimeScale(0.5f);
    scheduler->update(1);
    EXPECT_EQ(firings, std::vector<float>{0.5f});

    // The returned set is what resumeTargets needs later to wake the same targets.
    std::set<void*> paused = scheduler->pauseAllTargets();
    EXPECT_EQ(paused, std::set<void*>{&target});
    // This update must not fire. The count of two below is made up of the scaled call above and
    // the one after the resume.
    scheduler->update(1);
    scheduler->resumeTargets(paused);
    scheduler->update(1);
    EXPECT_EQ(firings.size(), 2u);
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleThemselvesAndOthers) {
    Scheduler* scheduler = Scheduler::create();
    int a = 0, b = 0;
    int aCalls = 0, bCalls = 0, addedCalls = 0;
    scheduler->schedule([&](float) {
        ++aCalls;
        // The timer removes itself while its own callback is still running, so the scheduler has
        // to keep the function alive until it returns.
        scheduler->unschedule("a", &a);
        // The timer of b was scheduled after this one and has not had its turn in this update.
        // Removing it now must keep it from running at all, hence zero calls.
        scheduler->unscheduleAllForTarget(&b);
        // Added during the update: starts with the next one.
        scheduler->schedule([&](float) { ++addedCalls; }, &b, 0, false, "added");
    }, &a, 0, false, "a");
    scheduler->schedule([&](float) { ++bCalls; }, &b, 0, false, "b");
    scheduler->update(1);
    scheduler->update(1);
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);
    EXPECT_EQ(addedCalls, 1);
    EXPECT_FALSE(scheduler->isScheduled("a", &a));
}

TEST_F(SchedulerTest, WhatATargetKeepsAfterLosingPartOfItsSchedulesStaysInReach) {
    // Each case leaves the target with one timer "kept" after removing other schedules in its
    // own way; pausing, resuming and removing everything must still reach that timer.
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture and get the
        // scheduler and target as arguments.
        void (*removePart)(Scheduler* scheduler, void* target);
    } cases[] = {
        {"its update removed", [](Scheduler* s, void* t) { s->unscheduleUpdate(t); }},
        {"another timer removed", [](Scheduler* s, void* t) { s->unschedule("other", t); }},
        {"both removed while updating",
         [](Scheduler* s, void* t) {
             // A separate owner for the remover, so that it is not one of the target's own
             // schedules. It lives on this lambda's stack, and the unschedule at the end makes
             // sure that no timer refers to it after the return.
             int host = 0;
             s->schedule([s, t](float) {
                 s->unscheduleUpdate(t);
                 s->unschedule("other", t);
             }, &host, 0, 0, 0, false, "remover");
             // Runs the remover, so that both removals happen inside an update and not between
             // two.
             s->update(0);
             s->unschedule("remover", &host);
         }},
    };
    for (const Case& c : cases) {
        Scheduler* scheduler = Scheduler::create();
        int target = 0, kept = 0;
        std::vector<std::string> journal;
        Target updater{&journal, "update"};
        // The update of another target stays scheduled in each case, so the target's update is not
        // the only one when it is removed.
        scheduler->scheduleUpdate(&updater, 0, false);
        scheduler->schedulePerFrame([](float) {}, &target, 0, false);
        scheduler->schedule([](float) {}, &target, 0, false, "other");
        c.removePart(scheduler, &target);
        // Added only after the removal, so it has to join whatever record of the target the
        // removal left behind. If that record were out of reach, the pause below would miss this
        // timer.
        scheduler->schedule([&](float) { ++kept; }, &target, 0, false, "kept");
        scheduler->pauseTarget(&target);
        EXPECT_TRUE(scheduler->isTargetPaused(&target)) << c.what;
        scheduler->update(1);
        EXPECT_EQ(kept, 0) << c.what;
        scheduler->resumeTarget(&target);
        scheduler->update(1);
        EXPECT_EQ(kept, 1) << c.what;
        // Removing everything must find the timer as well: the count stays at 1 through the last
        // update.
        scheduler->unscheduleAllForTarget(&target);
        EXPECT_FALSE(scheduler->isScheduled("kept", &target)) << c.what;
        scheduler->update(1);
        EXPECT_EQ(kept, 1) << c.what;
    }
}

TEST_F(SchedulerTest, UpdatesScheduledWhileUpdatingTakeTheirPlaceByPriority) {
    Scheduler* scheduler = Scheduler::create();
    std::vector<std::string> journal;
    Target late{&journal, "late"}, early{&journal, "early"}, adder{&journal, "adder"};
    scheduler->scheduleUpdate(&late, 5, false);
    scheduler->schedulePerFrame([&](float) {
        journal.push_back("adder");
        // Runs again in the second update, when the target is already scheduled. It must not be
        // entered twice, so "early" appears only once in the journal.
        scheduler->scheduleUpdate(&early, -5, false);
    }, &adder, 0, false);
    scheduler->update(1);
    // The first update is dropped because the new entry's place had already passed when it was
    // added. Its priority shows from the second one on.
    journal.clear();
    scheduler->update(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"early", "adder", "late"}));
}

TEST_F(SchedulerTest, SchedulingAnExistingKeyOnlyChangesItsInterval) {
    Scheduler* scheduler = Scheduler::create();
    int target = 0, calls = 0;
    scheduler->schedule([&](float) { ++calls; }, &target, 1, false, "key");
    // The second function is discarded and only the interval of 0.5 is taken over. An update of 1
    // then calls the first function twice, giving 2; a replaced function would give 200.
    scheduler->schedule([&](float) { calls += 100; }, &target, 0.5f, false, "key");
    scheduler->update(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(SchedulerTest, ScriptEntriesTickThroughTheScriptEngineAndGiveTheirHandlerBack) {
    auto* scripts = installScriptEngine();
    Scheduler* scheduler = Scheduler::create();
    unsigned int entry = scheduler->scheduleScriptFunc(7, 0.5f, false);
    unsigned int pausedEntry = scheduler->scheduleScriptFunc(8, 0, true);
    EXPECT_NE(entry, 0u);
    EXPECT_NE(entry, pausedEntry);
    // One interval of 0.5 fits into 0.75, and the tick carries that interval, not the frame time.
    // Handler 8 would tick on every frame but is paused, so there is only one tick.
    scheduler->update(0.75f);
    auto ticks = scripts->ofKind(ScriptEventKind::ScheduleTick);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].number, 7);
    EXPECT_FLOAT_EQ(ticks[0].elapsed, 0.5f);
    EXPECT_EQ(ticks[0].object, nullptr);

    scheduler->unscheduleScriptEntry(entry);
    EXPECT_FALSE(scheduler->isScriptEntryScheduled(entry));
    // The handler goes back to the script engine as soon as its entry is removed, and only once:
    // the list after unscheduleAll still has a single 7.
    EXPECT_EQ(scripts->released, std::vector<int>{7});
    scheduler->update(10);
    EXPECT_EQ(scripts->ofKind(ScriptEventKind::ScheduleTick).size(), 1u);
    // The paused entry never ticked, but its handler has to be given back all the same.
    scheduler->unscheduleAll();
    EXPECT_EQ(scripts->released, (std::vector<int>{7, 8}));
}

TEST_F(SchedulerTest, FunctionsHandedOverFromOtherThreadsRunInTheNextUpdate) {
    Scheduler* scheduler = Scheduler::create();
    std::vector<int> ran;
    std::thread worker([&] {
        // The index is captured by value because the function runs after the loop and the worker
        // have ended.
        for (int i = 0; i < 3; ++i) scheduler->performFunctionInTavikThread([&ran, i] { ran.push_back(i); });
    });
    // Joining first means that all three functions are queued, and that reading the vector here
    // cannot race with the worker.
    worker.join();
    EXPECT_TRUE(ran.empty());
    scheduler->update(0);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    // Queued while the queue runs: waits for the next update.
    scheduler->performFunctionInCodeThread([&] {
        scheduler->performFunctionInCodeThread([&] { ran.push_back(99); });
    });
    // Runs the outer function, which only queues the inner one, so the size stays at 3 until the
    // update after it.
    scheduler->update(0);
    EXPECT_EQ(ran.size(), 3u);
    scheduler->update(0);
    EXPECT_EQ(ran.back(), 99);
}
