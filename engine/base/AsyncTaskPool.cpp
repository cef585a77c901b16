// Pools of background task queues: one worker per task type, callbacks through the scheduler.
#include "engine/base/AsyncTaskPool.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"

#include <exception>

namespace tavik2d {

// Runs queued work on one thread per task type and passes each callback to the scheduler that was
// current when the task was queued. A task goes from enqueue through push into the type's deque,
// is taken out by run, and ends as a function on the scheduler's queue. Each task carries the
// generation of its type; stop raises that number, so callbacks of older tasks find a mismatch and
// are skipped. One mutex guards the deque and the quit flag, another the generation, which
// callbacks reach through shared ownership.
AsyncTaskPool* AsyncTaskPool::getInstance() {
    static AsyncTaskPool* shared = new AsyncTaskPool();
    return shared;
}

void AsyncTaskPool::destoryInstance() { getInstance()->shutdown(); }

AsyncTaskPool::AsyncTaskPool() = default;

AsyncTaskPool::~AsyncTaskPool() = default;

void AsyncTaskPool::stopTasks(TaskType type) {
    const int index = static_cast<int>(type);
    // TASK_MAX_TYPE itself is refused too: it is the array's size, one past the last worker.
    if (index < 0 || index >= int(TaskType::TASK_MAX_TYPE)) return;
    _threads[index].stop();
}

void AsyncTaskPool::shutdown() {
    for (ThreadTasks& threads : _threads) threads.shutdown();
}

void AsyncTaskPool::enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam,
                            const std::function<void()>& task) {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= int(TaskType::TASK_MAX_TYPE)) {
        log("AsyncTaskPool: no task type %d", index);
        return;
    }
    if (!task && !callback) return;
    Scheduler* scheduler = Stage::get()->getScheduler();
    // Keeps the scheduler alive until the callback's turn. stop gives the reference back for
    // dropped tasks, the queued function for tasks that ran.
    if (scheduler) scheduler->retain();
    ThreadTasks& threads = _threads[index];
    threads.push({task, callback, callbackParam, scheduler, threads.generation()});
}

// ---------------------------------------------------------------------------------------------
// One worker

AsyncTaskPool::ThreadTasks::ThreadTasks() : _shared(std::make_shared<Shared>()) {}

AsyncTaskPool::ThreadTasks::~ThreadTasks() { shutdown(); }

unsigned AsyncTaskPool::ThreadTasks::generation() {
    std::lock_guard<std::mutex> lock(_shared->mutex);
    return _shared->generation;
}

void AsyncTaskPool::ThreadTasks::push(Task task) {
    std::lock_guard<std::mutex> lock(_mutex);
    // True before the first task and again after shutdown has joined the worker.
    if (!_thread.joinable()) {
        _quit = false;
        _thread = std::thread(&ThreadTasks::run, this);
    }
    _tasks.push_back(std::move(task));
    _wake.notify_one();
}

void AsyncTaskPool::ThreadTasks::stop() {
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Taken out under the lock but released after it, so that no scheduler or captured object
        // is destroyed while the mutex is held.
        dropped.swap(_tasks);
    }
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        // Reaches the task the worker has already taken: queued at generation 3, it finds 4 when
        // its callback is due and is dropped.
        ++_shared->generation;
    }
    for (Task& task : dropped)
        if (task.scheduler) task.scheduler->release();
}

void AsyncTaskPool::ThreadTasks::shutdown() {
    stop();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the mutex, so the worker cannot miss the wake between testing its condition
        // and going to sleep.
        _quit = true;
        _wake.notify_all();
    }
    // Joined without the mutex, which the worker needs in order to see _quit.
    if (_thread.joinable()) _thread.join();
    // Tasks that arrived while the worker was leaving wait for the next one.
    std::lock_guard<std::mutex> lock(_mutex);
    _quit = false;
    if (!_tasks.empty()) _thread = std::thread(&ThreadTasks::run, this);
}

void AsyncTaskPool::ThreadTasks::run() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _quit || !_tasks.empty(); });
            // Quitting comes before any tasks still queued; shutdown starts a new worker for
            // those.
            if (_quit) return;
            task = std::move(_tasks.front());
            _tasks.pop_front();
        }
        if (task.work) {
            // An exception leaving a thread's function would terminate the program. After a failed
            // task the callback is still queued.
            try {
                task.work();
            } catch (const std::exception& error) {
                log("AsyncTaskPool: a task failed: %s", error.what());
            } catch (...) {
                log("AsyncTaskPool: a task failed");
            }
        }
        Scheduler* scheduler = task.scheduler;
        if (!scheduler) continue;
        // The callback, the check against stopTasks and the scheduler's release all happen on
        // the main thread; the scheduler is running this queue, so it is only autoreleased.
        scheduler->performFunctionInCodeThread(
            [shared = _shared, callback = std::move(task.callback), param = task.callbackParam,
             generation = task.generation, scheduler] {
                bool current;
                {
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    current = shared->generation == generation;
                }
                // Called with the mutex released, so a callback may itself enqueue or stop tasks
                // of this type, which lock it again.
                if (current && callback) callback(param);
                scheduler->autorelease();
            });
    }
}

} // namespace tavik2d
