// The timer family: one scheduled callback, and its function and script-handler kinds.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"

#include <string>

namespace tavik2d {

// One scheduled callback: fires after an optional delay, then every interval, repeat + 1 times in
// all (or forever). Only the time that passes after the timer was set up counts. An update that
// holds several intervals fires that often, up to kMostFiringsPerUpdate; the time beyond that (a
// stalled frame) is dropped.
class Timer : public Ref {
public:
    // The shortest interval a timer takes: below it an interval means nothing a frame can show
    // (0 and below mean every update).
    static constexpr float kLeastInterval = 1e-6f;
    static constexpr int kMostFiringsPerUpdate = 100;

    Timer() = default;

    // interval 0 fires on every update with the update's time. An interval that is not a
    // number, or above 0 but below kLeastInterval, is refused (logged): the timer fires on every
    // update.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);
    float getInterval() const { return _interval; }
    // A refused interval (see setupTimerWithInterval) leaves the timer's own.
    void setInterval(float interval);
    bool isExhausted() const { return _exhausted; }

    // Advances the timer by dt and fires it as often as the elapsed time allows.
    void update(float dt);
    // Runs the timer's work once; elapsed is the time the firing stands for.
    virtual void trigger(float elapsed) { (void)elapsed; }
    // Stops the timer for good; subclasses also remove it from its scheduler.
    virtual void cancel() { _exhausted = true; }

protected:
    friend class Scheduler;

    Scheduler* _scheduler = nullptr;
    // Set up while its scheduler was updating: it starts with the next update.
    bool _fresh = false;
    float _elapsed = 0;
    float _interval = 0;
    float _delay = 0;
    unsigned int _repeat = 0;
    unsigned int _timesExecuted = 0;
    bool _runForever = false;
    bool _useDelay = false;
    bool _exhausted = false;
    bool _droppedTimeReported = false;
};

// A timer that calls a std::function for a (target, key) pair.
class TimerTargetCallback : public Timer {
public:
    bool initWithCallback(Scheduler* scheduler, const SchedulerFunc& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);
    void trigger(float elapsed) override;
    void cancel() override;

    void* getTarget() const { return _target; }
    const std::string& getKey() const { return _key; }
    const SchedulerFunc& getCallback() const { return _callback; }

private:
    void* _target = nullptr;
    SchedulerFunc _callback;
    std::string _key;
};

// A timer that sends the script schedule event for a handler id.
class TimerScriptHandler : public Timer {
public:
    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }
    void trigger(float elapsed) override;

private:
    int _scriptHandler = 0;
};

} // namespace tavik2d
