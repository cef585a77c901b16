// The scheduler: per-frame updates and timed callbacks.
#pragma once

#include "engine/base/Ref.h"

#include <climits>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace tavik2d {

class Scheduler;
class TimerScriptHandler;
class TimerTargetCallback;

// A repeat count that never runs out.
constexpr unsigned int TV_REPEAT_FOREVER = UINT_MAX - 1;

// A callback the scheduler calls with the seconds since its previous call.
using SchedulerFunc = std::function<void(float)>;

// The engine's scheduler. Targets are opaque pointers (normally nodes); the scheduler neither
// retains nor calls them except through the callbacks given. Per-frame updates run in priority
// order (lower first, then by order of scheduling); timed callbacks run per target in the order
// the targets were first scheduled; script entries run last, then the main-thread queue.
class Scheduler : public Ref {
public:
    // The priority that nodes' own update uses.
    static const int PRIORITY_SYSTEM = INT_MIN;
    static const int PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

    static Scheduler* create();
    Scheduler();
    ~Scheduler() override;

    // Multiplies every dt the scheduler hands out; 1 is real time, 0 stops time. A scale that
    // is negative or not finite is refused with a log line.
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale);

    // Advances every schedule by dt (scaled); also runs the main-thread queue.
    void update(float dt);

    // Timed callbacks keyed by (target, key). Scheduling an existing pair only changes its
    // interval. A null target or an empty key schedules nothing.
    void schedule(const SchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const SchedulerFunc& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // Per-frame updates: one per target, called every frame with dt.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(void* target) const;

    // Removes every timed callback and the update of the target.
    void unscheduleAllForTarget(void* target);
    // Removes everything except the updates of priority PRIORITY_SYSTEM (the engine's own).
    void unscheduleAll();
    // Removes everything of a priority at or above minPriority (timed callbacks count as
    // priority 0), and every script entry.
    void unscheduleAllWithMinPriority(int minPriority);

    // Paused targets keep their schedules but get no calls.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;
    // Pauses every target (of any priority) and returns the ones that were not paused.
    std::set<void*> pauseAllTargets();
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targets);

    // Script functions by handler id, fired through the script engine's schedule event. The
    // entry owns the handler from now on and gives it back to the script engine when it ends.
    // Returns the entry id (never 0).
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);
    bool isScriptEntryScheduled(unsigned int scheduleScriptEntryID) const;

    // Queues a function to run on the main thread at the end of the next update. Safe to call
    // from any thread.
    void performFunctionInTavikThread(const std::function<void()>& function);
    // The same queue under its other name.
    void performFunctionInCodeThread(const std::function<void()>& function) {
        performFunctionInTavikThread(function);
    }
    // Runs (and empties) the main-thread queue now; functions queued meanwhile wait.
    void runFunctionsInCodeThread();
    // Drops every queued function.
    void removeAllFunctionsToBePerformedInCodeThread();

private:
    friend class TimerTargetCallback;

    struct UpdateEntry {
        SchedulerFunc callback;
        void* target;
        int priority;
        unsigned long order;
        bool paused;
        bool removed;
        bool fresh;  // scheduled during the current update: starts with the next one
    };
    struct TargetTimers {
        void* target;
        std::vector<TimerTargetCallback*> timers;  // retained
        bool paused;
    };
    struct ScriptEntry {
        unsigned int id;
        TimerScriptHandler* timer;  // retained
        bool paused;
        bool removed;
        bool fresh;
    };

    TargetTimers* findTargetTimers(void* target);
    const TargetTimers* findTargetTimers(void* target) const;
    UpdateEntry* findUpdate(void* target);
    const UpdateEntry* findUpdate(void* target) const;
    // Whether anything is scheduled for the target: nodes die by the thousand with nothing
    // scheduled, and their clean-up must not scan every entry.
    bool hasEntries(void* target) const { return _scheduledTargets.count(target) != 0; }
    void removeTimer(TargetTimers& entry, size_t index);
    // Drops removed entries and ends the freshness of new ones; nothing when neither happened.
    void collectGarbage();
    void releaseScriptEntry(ScriptEntry& entry);

    float _timeScale = 1;
    // Sorted by (priority, order); removed entries wait for the end of the update.
    std::vector<UpdateEntry> _updates;
    std::vector<TargetTimers> _targets;
    std::vector<ScriptEntry> _scriptEntries;
    // Every target with timers or an update entry (one marked removed included).
    std::unordered_set<void*> _scheduledTargets;
    // Something was removed, or added while updating, since the last collectGarbage.
    bool _needsCollect = false;
    // Updates appended out of order while updating.
    bool _updatesUnsorted = false;
    unsigned long _nextUpdateOrder = 0;
    unsigned int _nextScriptEntryId = 0;
    bool _updating = false;

    std::mutex _functionsMutex;
    std::vector<std::function<void()>> _functionsToPerform;
};

} // namespace tavik2d
