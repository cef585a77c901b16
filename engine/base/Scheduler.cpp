// The scheduler: per-frame updates, timed callbacks and script entries.
#include "engine/base/Scheduler.h"

#include "engine/base/CreateFunc.h"
#include "engine/base/Finite.h"
#include "engine/base/Log.h"
#include "engine/base/ScriptSupport.h"
#include "engine/base/Timer.h"

#include <algorithm>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Scheduler: lookups

Scheduler* Scheduler::create() {
    return createAutoreleased<Scheduler>();
}

Scheduler::Scheduler() = default;

void Scheduler::setTimeScale(float timeScale) {
    // A NaN scale would turn every running action's state into NaN for good.
    if (takesValue("Scheduler::setTimeScale", timeScale >= 0 && allFinite(timeScale))) _timeScale = timeScale;
}

Scheduler::~Scheduler() {
    for (TargetTimers& entry : _targets)
        for (TimerTargetCallback* timer : entry.timers) safeRelease(timer);
    // Entries already marked removed gave up their timer and handler in releaseScriptEntry, so
    // going over them again would release both twice.
    for (ScriptEntry& entry : _scriptEntries)
        if (!entry.removed) releaseScriptEntry(entry);
}

// Finds the target's record, asking the _scheduledTargets set first so that a target with nothing
// scheduled costs one hash lookup instead of a scan. The pointer leads into _targets, so it holds
// only until that vector next grows or is collected.
Scheduler::TargetTimers* Scheduler::findTargetTimers(void* target) {
    if (!hasEntries(target)) return nullptr;
    for (TargetTimers& entry : _targets)
        if (entry.target == target) return &entry;
    return nullptr;
}

const Scheduler::TargetTimers* Scheduler::findTargetTimers(void* target) const {
    return const_cast<Scheduler*>(this)->findTargetTimers(target);
}

// An entry marked removed is passed over, so a target whose update was unscheduled during a frame
// counts as having none and can be given a new entry in that same frame.
Scheduler::UpdateEntry* Scheduler::findUpdate(void* target) {
    if (!hasEntries(target)) return nullptr;
    for (UpdateEntry& entry : _updates)
        if (entry.target == target && !entry.removed) return &entry;
    return nullptr;
}

const Scheduler::UpdateEntry* Scheduler::findUpdate(void* target) const {
    return const_cast<Scheduler*>(this)->findUpdate(target);
}

// ---------------------------------------------------------------------------------------------
// Scheduler: timed callbacks

void Scheduler::schedule(const SchedulerFunc& callback, void* target, float interval,
                         unsigned int repeat, float delay, bool paused, const std::string& key) {
    if (!target || key.empty()) {
        log("Scheduler: a schedule needs a target and a key");
        return;
    }
    TargetTimers* entry = findTargetTimers(target);
    // The record carries one pause flag for the target's timers, so paused matters only for the
    // call that creates the record; later calls for the same target leave the flag alone.
    if (!entry) {
        _targets.push_back(TargetTimers{target, {}, paused});
        _scheduledTargets.insert(target);
        entry = &_targets.back();
    }
    for (TimerTargetCallback* timer : entry->timers) {
        if (timer && timer->getKey() == key && !timer->isExhausted()) {
            timer->setInterval(interval);
            return;
        }
    }
    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    // A timer added during an update is skipped until collectGarbage clears this mark, so the flag
    // below must be set even though nothing was removed; otherwise the timer would stay fresh and
    // not fire.
    timer->_fresh = _updating;
    _needsCollect |= _updating;
    entry->timers.push_back(timer);
}

void Scheduler::schedule(const SchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, TV_REPEAT_FOREVER, 0, paused, key);
}

// Ends one timer and gives up the scheduler's reference to it. While an update runs the slot is
// only emptied, because update walks the same vector by index and an erase would make it skip the
// next timer. Outside an update the slot goes at once, so the indices after it shift down by one.
void Scheduler::removeTimer(TargetTimers& entry, size_t index) {
    TimerTargetCallback* timer = entry.timers[index];
    if (!timer) return;
    timer->Timer::cancel();  // marks it exhausted, so a firing loop in progress stops
    _needsCollect = true;    // the target's record may be left empty
    if (_updating) {
        entry.timers[index] = nullptr;
    } else {
        entry.timers.erase(entry.timers.begin() + static_cast<std::ptrdiff_t>(index));
    }
    timer->release();
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (!target || key.empty()) return;
    TargetTimers* entry = findTargetTimers(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->timers.size(); ++i) {
        if (entry->timers[i] && entry->timers[i]->getKey() == key) {
            removeTimer(*entry, i);
            break;
        }
    }
    if (!_updating) collectGarbage();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    const TargetTimers* entry = findTargetTimers(target);
    if (!entry) return false;
    for (const TimerTargetCallback* timer : entry->timers)
        if (timer && timer->getKey() == key && !timer->isExhausted()) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Scheduler: per-frame updates

void Scheduler::schedulePerFrame(const SchedulerFunc& callback, void* target, int priority,
                                 bool paused) {
    if (!target) return;
    // A target has at most one live update. With the same priority only the callback changes, and
    // the place in the order and the pause flag stay as they were.
    if (UpdateEntry* existing = findUpdate(target)) {
        if (existing->priority == priority) {
            existing->callback = callback;
            return;
        }
        // A new priority means a new place in the order.
        unscheduleUpdate(target);
    }
    // The order number breaks ties between equal priorities: with priorities 0, 0, 5 already
    // listed, a new entry of priority 0 has the highest order among the zeros and lands at index
    // 2, before the 5.
    UpdateEntry entry{callback, target, priority, _nextUpdateOrder++, paused, false, _updating};
    auto at = std::upper_bound(_updates.begin(), _updates.end(), entry,
                               [](const UpdateEntry& a, const UpdateEntry& b) {
                                   return a.priority < b.priority ||
                                          (a.priority == b.priority && a.order < b.order);
                               });
    _scheduledTargets.insert(target);
    if (_updating) {
        // Inserting would move the entries the running loop indexes; append and sort later.
        _updates.push_back(entry);
        _needsCollect = true;
        _updatesUnsorted = true;
    } else {
        _updates.insert(at, entry);
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!hasEntries(target)) return;
    for (size_t i = 0; i < _updates.size(); ++i) {
        UpdateEntry& entry = _updates[i];
        if (entry.target != target || entry.removed) continue;
        // Marking keeps the indices of the running loop valid. The target also stays in
        // _scheduledTargets until collectGarbage finds that it has nothing left.
        if (_updating) {
            entry.removed = true;
            _needsCollect = true;
        } else {
            _updates.erase(_updates.begin() + static_cast<std::ptrdiff_t>(i));
            // Timers share the set with updates, so the target leaves it only when it has no timer
            // record either; dropping it earlier would hide those timers from lookups that ask
            // hasEntries first.
            if (!findTargetTimers(target)) _scheduledTargets.erase(target);
        }
        return;
    }
}

bool Scheduler::isUpdateScheduled(void* target) const {
    return findUpdate(target) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scheduler: bulk removal and pausing

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target || !hasEntries(target)) return;
    if (TargetTimers* entry = findTargetTimers(target)) {
        // Goes backwards because outside an update removeTimer erases the slot: with three timers
        // it removes indices 2, 1, 0, whereas a forward walk would skip the one that moved into
        // the gap.
        for (size_t i = entry->timers.size(); i-- > 0;) removeTimer(*entry, i);
    }
    unscheduleUpdate(target);
    if (!_updating) collectGarbage();
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(PRIORITY_NON_SYSTEM_MIN);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    for (size_t t = 0; t < _targets.size(); ++t) {
        for (size_t i = _targets[t].timers.size(); i-- > 0;) removeTimer(_targets[t], i);
    }
    std::vector<void*> doomed;
    for (const UpdateEntry& entry : _updates)
        if (!entry.removed && entry.priority >= minPriority) doomed.push_back(entry.target);
    for (void* target : doomed) unscheduleUpdate(target);
    for (ScriptEntry& entry : _scriptEntries)
        if (!entry.removed) releaseScriptEntry(entry);
    if (!_updating) collectGarbage();
}

void Scheduler::pauseTarget(void* target) {
    if (!hasEntries(target)) return;
    if (TargetTimers* entry = findTargetTimers(target)) entry->paused = true;
    if (UpdateEntry* entry = findUpdate(target)) entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (!hasEntries(target)) return;
    if (TargetTimers* entry = findTargetTimers(target)) entry->paused = false;
    if (UpdateEntry* entry = findUpdate(target)) entry->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    if (const TargetTimers* entry = findTargetTimers(target)) return entry->paused;
    if (const UpdateEntry* entry = findUpdate(target)) return entry->paused;
    return false;
}

std::set<void*> Scheduler::pauseAllTargets() {
    return pauseAllTargetsWithMinPriority(PRIORITY_SYSTEM);
}

std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority) {
    std::set<void*> paused;
    // Timers count as priority 0, so a threshold of 1 leaves them running, while PRIORITY_SYSTEM,
    // the lowest int, takes them in.
    if (minPriority <= 0) {
        for (TargetTimers& entry : _targets) {
            if (!entry.paused) paused.insert(entry.target);
            entry.paused = true;
        }
    }
    for (UpdateEntry& entry : _updates) {
        if (entry.removed || entry.priority < minPriority) continue;
        if (!entry.paused) paused.insert(entry.target);
        entry.paused = true;
    }
    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targets) {
    for (void* target : targets) resumeTarget(target);
}

// ---------------------------------------------------------------------------------------------
// Scheduler: script entries

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    auto* timer = new TimerScriptHandler();
    timer->initWithScriptHandler(static_cast<int>(handler), interval);
    // Ids count up from 1. When the counter wraps from its largest value to 0, the second step
    // makes the id 1, which keeps 0 free as a value that names no entry.
    unsigned int id = ++_nextScriptEntryId;
    if (id == 0) id = ++_nextScriptEntryId;
    _scriptEntries.push_back(ScriptEntry{id, timer, paused, false, _updating});
    _needsCollect |= _updating;
    return id;
}

void Scheduler::releaseScriptEntry(ScriptEntry& entry) {
    // Marked first, so that code reached from the calls below finds the entry already ended and
    // does not release it a second time.
    entry.removed = true;
    _needsCollect = true;
    int handler = entry.timer ? entry.timer->getScriptHandler() : 0;
    if (entry.timer) entry.timer->Timer::cancel();
    safeRelease(entry.timer);
    // The entry owned the handler: give it back to the script engine.
    if (handler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
            engine->releaseHandler(handler);
    }
}

void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID) {
    for (ScriptEntry& entry : _scriptEntries) {
        if (entry.id == scheduleScriptEntryID && !entry.removed) {
            releaseScriptEntry(entry);
            break;
        }
    }
    if (!_updating) collectGarbage();
}

bool Scheduler::isScriptEntryScheduled(unsigned int scheduleScriptEntryID) const {
    for (const ScriptEntry& entry : _scriptEntries)
        if (entry.id == scheduleScriptEntryID && !entry.removed) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Scheduler: the frame

void Scheduler::collectGarbage() {
    if (!_needsCollect) return;
    _needsCollect = false;
    // Targets that lose an entry here; those left with none are no longer scheduled.
    std::vector<void*> losing;

    for (const UpdateEntry& entry : _updates)
        if (entry.removed) losing.push_back(entry.target);
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(),
                                  [](const UpdateEntry& e) { return e.removed; }),
                   _updates.end());
    // Entries appended during the update sit at the end whatever their priority. For example -1,
    // 0, 5 followed by a new 2 becomes -1, 0, 2, 5, a sorted order that the upper_bound in
    // schedulePerFrame depends on.
    if (_updatesUnsorted) {
        _updatesUnsorted = false;
        std::stable_sort(_updates.begin(), _updates.end(),
                         [](const UpdateEntry& a, const UpdateEntry& b) {
                             return a.priority < b.priority ||
                                    (a.priority == b.priority && a.order < b.order);
                         });
    }
    for (UpdateEntry& entry : _updates) entry.fresh = false;

    for (TargetTimers& entry : _targets) {
        entry.timers.erase(std::remove(entry.timers.begin(), entry.timers.end(), nullptr),
                           entry.timers.end());
        for (TimerTargetCallback* timer : entry.timers) timer->_fresh = false;
        if (entry.timers.empty()) losing.push_back(entry.target);
    }
    _targets.erase(std::remove_if(_targets.begin(), _targets.end(),
                                  [](const TargetTimers& e) { return e.timers.empty(); }),
                   _targets.end());

    _scriptEntries.erase(std::remove_if(_scriptEntries.begin(), _scriptEntries.end(),
                                        [](const ScriptEntry& e) { return e.removed; }),
                         _scriptEntries.end());
    for (ScriptEntry& entry : _scriptEntries) entry.fresh = false;

    for (void* target : losing) {
        // Losing one entry need not leave the target idle: it may keep timers after its update
        // went, or may have been unscheduled and scheduled again in the same frame. A target
        // listed twice does no harm, because the second erase finds nothing.
        if (findTargetTimers(target) || findUpdate(target)) continue;
        _scheduledTargets.erase(target);
    }
}

void Scheduler::update(float dt) {
    if (_updating) return;  // a callback drove the scheduler again: ignore the nested frame
    _updating = true;
    dt *= _timeScale;

    // Entries are only appended or marked while the loops run, so indices stay valid; entries
    // added meanwhile are fresh and wait for the next update.
    for (size_t i = 0; i < _updates.size(); ++i) {
        if (_updates[i].removed || _updates[i].paused || _updates[i].fresh) continue;
        SchedulerFunc callback = _updates[i].callback;  // the entry may go while it runs
        if (callback) callback(dt);
    }

    // The count is taken once, so targets added by a timer callback are not visited in this frame.
    // _targets[t] is looked up anew at each use because such a schedule can grow the vector and
    // move its records, which would leave a held reference dangling.
    size_t targetCount = _targets.size();
    for (size_t t = 0; t < targetCount; ++t) {
        if (_targets[t].paused) continue;
        for (size_t i = 0; i < _targets[t].timers.size(); ++i) {
            TimerTargetCallback* timer = _targets[t].timers[i];
            if (!timer || timer->isExhausted() || timer->_fresh) continue;
            // The callback may unschedule its own timer, which drops the scheduler's reference;
            // this one keeps the timer alive until its update has returned.
            timer->retain();
            timer->update(dt);
            timer->release();
        }
    }

    size_t scriptCount = _scriptEntries.size();
    for (size_t i = 0; i < scriptCount; ++i) {
        ScriptEntry& entry = _scriptEntries[i];
        if (entry.removed || entry.paused || entry.fresh || !entry.timer) continue;
        // Copied out because the handler may schedule another script function, which can move the
        // entries and leave entry dangling; after the call only this pointer is used.
        TimerScriptHandler* timer = entry.timer;
        timer->retain();
        timer->update(dt);
        timer->release();
    }

    collectGarbage();
    _updating = false;

    // Queued functions run with _updating off, so what they schedule goes in directly, not as
    // fresh, and what they remove is collected at once.
    runFunctionsInCodeThread();
}

void Scheduler::performFunctionInTavikThread(const std::function<void()>& function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(_functionsMutex);
    _functionsToPerform.push_back(function);
}

void Scheduler::runFunctionsInCodeThread() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_functionsMutex);
        // The queue is taken under the lock but run outside it. A function that queues another
        // would otherwise lock the same mutex twice on one thread, and the new one would change
        // the vector being walked; this way it waits for the next run.
        functions.swap(_functionsToPerform);
    }
    for (auto& function : functions) function();
}

void Scheduler::removeAllFunctionsToBePerformedInCodeThread() {
    std::lock_guard<std::mutex> lock(_functionsMutex);
    // Functions that runFunctionsInCodeThread has already taken out of the queue are not affected
    // and still run.
    _functionsToPerform.clear();
}

} // namespace tavik2d
