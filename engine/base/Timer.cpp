// Timers: delays, intervals and repeats, and firing the callback.
#include "engine/base/Timer.h"

#include "engine/base/Scheduler.h"
#include "engine/base/ScriptSupport.h"

namespace tavik2d {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = 0;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0;
    _repeat = repeat;
    _runForever = repeat == TV_REPEAT_FOREVER;
    _timesExecuted = 0;
    _exhausted = false;
}

void Timer::update(float dt) {
    if (_exhausted) return;
    _elapsed += dt;

    // Fires once more; false when that used up the repeats or the firing removed the timer.
    auto fire = [this](float elapsed) {
        trigger(elapsed);
        ++_timesExecuted;
        if (_exhausted) return false;
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            return false;
        }
        return true;
    };

    if (_useDelay) {
        if (_elapsed < _delay) return;
        _elapsed -= _delay;
        _useDelay = false;
        if (!fire(_delay)) return;
        // The delay's firing stands for this update when the timer runs every frame.
        if (_interval <= 0) {
            _elapsed = 0;
            return;
        }
    }

    if (_interval <= 0) {
        float elapsed = _elapsed;
        _elapsed = 0;
        fire(elapsed);
        return;
    }
    while (_elapsed >= _interval) {
        _elapsed -= _interval;
        if (!fire(_interval)) return;
    }
}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const SchedulerFunc& callback,
                                           void* target, const std::string& key, float seconds,
                                           unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float elapsed) {
    if (_callback) _callback(elapsed);
}

void TimerTargetCallback::cancel() {
    Timer::cancel();
    if (_scheduler) _scheduler->unschedule(_key, _target);
}

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds) {
    _scriptHandler = handler;
    setupTimerWithInterval(seconds, TV_REPEAT_FOREVER, 0);
    return true;
}

void TimerScriptHandler::trigger(float elapsed) {
    if (_scriptHandler == 0) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!engine) return;
    SchedulePayload payload{_scriptHandler, elapsed, nullptr};
    ScriptEventRecord record{ScriptEventKind::ScheduleTick, &payload};
    engine->deliverScriptEvent(&record);
}

} // namespace tavik2d
