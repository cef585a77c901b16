// Pools of background task queues: work on worker threads, callbacks on the main thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tavik2d {

class Scheduler;

// One worker thread per task type, started on the first task of that type. Tasks of a type run
// one after another in the order they were queued; when a task has run, its callback is queued
// on the main thread through the scheduler's main-thread queue (the director's scheduler at the
// time the task was queued) and runs at the end of a later frame.
//
// Everything but the task itself runs on the main thread: enqueue, stopTasks, the destructor.
class AsyncTaskPool {
public:
    enum class TaskType {
        TASK_IO,
        TASK_NETWORK,
        TASK_OTHER,
        TASK_MAX_TYPE,
    };
    using TaskCallBack = std::function<void(void*)>;

    // The shared pool. It is never deleted, so pointers to it stay usable: destoryInstance
    // stops it instead (every worker joins, queued tasks and pending callbacks are dropped), and
    // a later task starts its worker again.
    static AsyncTaskPool* getInstance();
    static void destoryInstance();

    AsyncTaskPool();
    // Drops queued tasks and pending callbacks and waits for running tasks to end.
    virtual ~AsyncTaskPool();

    // Drops the tasks of the type that have not started and the callbacks of all its tasks that
    // have not run; a running task finishes, but its callback is not called. A type outside the
    // enumeration does nothing.
    void stopTasks(TaskType type);

    // Queues task on the type's worker; then callback(callbackParam) runs on the main thread.
    // An empty task or callback is skipped (the other still runs).
    void enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam,
                 const std::function<void()>& task);
    void enqueue(TaskType type, const std::function<void()>& task) { enqueue(type, nullptr, nullptr, task); }

    // Stops every worker (see destoryInstance); the pool stays usable.
    void shutdown();

private:
    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

    struct Task {
        std::function<void()> work;
        TaskCallBack callback;
        void* callbackParam;
        Scheduler* scheduler;  // retained; released on the main thread
        unsigned generation;
    };

    // The shared part outlives the pool while callbacks that refer to it wait in a scheduler.
    struct Shared {
        std::mutex mutex;
        unsigned generation = 0;  // raised by stopTasks: older callbacks are dropped
    };

    class ThreadTasks {
    public:
        ThreadTasks();
        ~ThreadTasks();
        void push(Task task);
        void stop();      // drops what waits; running work finishes
        void shutdown();  // stop, then the worker joins
        unsigned generation();

    private:
        void run();

        std::shared_ptr<Shared> _shared;
        std::mutex _mutex;
        std::condition_variable _wake;
        std::deque<Task> _tasks;
        std::thread _thread;
        bool _quit = false;
    };

    ThreadTasks _threads[int(TaskType::TASK_MAX_TYPE)];
};

} // namespace tavik2d
