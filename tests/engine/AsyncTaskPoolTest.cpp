// The task pool: work on a worker thread, callbacks on the main thread through the scheduler.
#include "engine/app/Director.h"
#include "engine/base/AsyncTaskPool.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace tavik2d;
using Type = AsyncTaskPool::TaskType;

namespace {

// Checks the pool by queueing small tasks with enqueue and pumping the Director's scheduler, since
// a finished task's callback reaches the test only while update runs. The tests share
// runFramesUntil for that pumping, and use promises where they must know that a worker has got to
// a certain point. Counters touched only in callbacks are plain ints, as those callbacks run on
// the pumping thread. TearDown calls destoryInstance so that no test leaves shared-pool work to
// the next one.
class TaskPool : public ::testing::Test {
protected:
    void TearDown() override { AsyncTaskPool::destoryInstance(); }

    // Runs frames until done() or a deadline (a failing test must not hang the run).
    template <class Done>
    bool runFramesUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Director::getInstance()->getScheduler()->update(0);
            std::this_thread::yield();
        }
        return true;
    }

    AutoreleasePool pool;
};

} // namespace

TEST_F(TaskPool, TasksRunOnAWorkerAndCallbacksOnTheMainThread) {
    const std::thread::id main = std::this_thread::get_id();
    std::vector<int> order;
    std::thread::id workerId;
    std::thread::id callbackThread;
    int callbacks = 0;
    int param = 5;
    AsyncTaskPool* tasks = AsyncTaskPool::getInstance();
    // All three tasks have the same type, which is what lets the test demand the order 0, 1, 2
    // further down.
    for (int i = 0; i < 3; ++i) {
        tasks->enqueue(
            Type::TASK_IO,
            [&, i](void* data) {
                callbackThread = std::this_thread::get_id();
                // The pointer given to enqueue has to come back unchanged.
                EXPECT_EQ(data, &param);
                order.push_back(i);
                ++callbacks;
            },
            &param, [&] { workerId = std::this_thread::get_id(); });
    }
    ASSERT_TRUE(runFramesUntil([&] { return callbacks == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2})) << "one type runs in order";
    EXPECT_NE(workerId, main);
    EXPECT_EQ(callbackThread, main);
}

TEST_F(TaskPool, StoppedTasksCallNothing) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    int called = 0;
    // Atomic because the worker raises it, unlike the counters that only callbacks touch.
    std::atomic<int> ran{0};
    AsyncTaskPool tasks;
    tasks.enqueue(Type::TASK_OTHER, [&](void*) { ++called; }, nullptr, [&] {
        started.set_value();
        gate.wait();
        ++ran;
    });
    tasks.enqueue(Type::TASK_OTHER, [&](void*) { ++called; }, nullptr, [&] { ++ran; });
    // Without this wait stopTasks could find the first task still queued and drop it too, and ran
    // would end at 1.
    started.get_future().wait();
    tasks.stopTasks(Type::TASK_OTHER);  // the second task is dropped, the first one's callback too
    release.set_value();

    int after = 0;
    tasks.enqueue(Type::TASK_OTHER, [&](void*) { ++after; }, nullptr, [&] { ++ran; });
    // This task has the same type, so its callback shows that the earlier ones are dealt with: ran
    // is then 1 + 1 = 2.
    ASSERT_TRUE(runFramesUntil([&] { return after == 1; }));
    EXPECT_EQ(called, 0);
    EXPECT_EQ(ran.load(), 2) << "the running task finished; the waiting one never ran";
    tasks.stopTasks(static_cast<Type>(99));  // outside the enumeration: nothing
}

TEST_F(TaskPool, TheSharedPoolWorksOnAfterDestroyInstance) {
    AsyncTaskPool* tasks = AsyncTaskPool::getInstance();
    AsyncTaskPool::destoryInstance();
    EXPECT_EQ(AsyncTaskPool::getInstance(), tasks) << "the same object";
    int called = 0;
    // Uses the pointer taken before the destroy call, so work must still run on that very object.
    tasks->enqueue(Type::TASK_NETWORK, [&](void*) { ++called; }, nullptr, [] {});
    ASSERT_TRUE(runFramesUntil([&] { return called == 1; }));
}

TEST_F(TaskPool, APoolDestroyedWithCallbacksPendingDropsThem) {
    int called = 0;
    std::promise<void> done;
    {
        AsyncTaskPool tasks;
        tasks.enqueue(Type::TASK_IO, [&](void*) { ++called; }, nullptr, [&] { done.set_value(); });
        done.get_future().wait();
    }  // joins the worker; its callback may already wait in the scheduler
    // Gives a callback left in the scheduler its chance to run; called is declared outside the
    // block and outlives the pool.
    Director::getInstance()->getScheduler()->update(0);
    EXPECT_EQ(called, 0);
}
