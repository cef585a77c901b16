// Timers: delays, intervals and repeats, and firing the callback.
#include "engine/base/Timer.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptSupport.h"

#include <cmath>

namespace tavik2d {

namespace {

// Whether a timer can take the interval; logs the refusal when it cannot.
bool takesInterval(float seconds) {
    // NaN would fail both range tests anyway. Negative values pass and behave as 0, because update
    // tests _interval <= 0.
    if (!std::isnan(seconds) && (seconds <= 0 || seconds >= Timer::kLeastInterval)) return true;
    log("Timer: an interval of %g s is refused (0 or less for every update, else at least %g s)",
        static_cast<double>(seconds), static_cast<double>(Timer::kLeastInterval));
    return false;
}

} // namespace

// Resets the counters and the exhausted flag, so a finished timer can be set up again. The flag
// for the dropped-time log is left as it is, which keeps that log to once per timer. A NaN delay
// counts as none, since it is not above 0.
void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = 0;
    _interval = takesInterval(seconds) ? seconds : 0;
    _delay = delay;
    _useDelay = delay > 0;
    _repeat = repeat;
    _runForever = repeat == TV_REPEAT_FOREVER;
    _timesExecuted = 0;
    _exhausted = false;
}

// The time already gathered is kept and counts toward the new interval: with 0.8 s gathered, a
// change from 1 s to 0.5 s fires once on an update of 0.1 s and leaves about 0.4 s.
void Timer::setInterval(float interval) {
    if (takesInterval(interval)) _interval = interval;
}

void Timer::update(float dt) {
    // Time that is not finite would stop the timer for good.
    if (_exhausted || !std::isfinite(dt)) return;
    _elapsed += dt;

    // Fires once more; false when that used up the repeats or the firing removed the timer.
    auto fire = [this](float elapsed) {
        // The callback may cancel this timer, so _exhausted is read only afterwards. The object
        // has to outlive its own callback, because its members are used after the call.
        trigger(elapsed);
        ++_timesExecuted;
        if (_exhausted) return false;
        // The count already includes this firing: with _repeat 2 the third firing makes 3 > 2 and
        // cancels, and with 0 the first one does.
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            return false;
        }
        return true;
    };

    if (_useDelay) {
        if (_elapsed < _delay) return;
        // The time beyond the delay carries over to the intervals: delay 0.5, interval 0.25 and an
        // update of 1 s fire once for the delay and twice more for the 0.5 s left.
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
    for (int fired = 0; _elapsed >= _interval; ++fired) {
        // Tested before the next firing, so exactly 100 can happen: an interval of 0.01 s and an
        // update of 2 s fire 100 times, and about 1 s is dropped.
        if (fired == kMostFiringsPerUpdate) {
            if (!_droppedTimeReported) {
                _droppedTimeReported = true;
                log("Timer: an update held more than %d intervals of %g s; the rest of its time is dropped "
                    "(reported once per timer)",
                    kMostFiringsPerUpdate, static_cast<double>(_interval));
            }
            _elapsed = 0;
            return;
        }
        // Subtracting, rather than zeroing, keeps the remainder for the next update, so the rhythm
        // does not drift with the frame length.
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

// A firing with an empty callback does nothing but still counts toward the repeats.
void TimerTargetCallback::trigger(float elapsed) {
    if (_callback) _callback(elapsed);
}

// The exhausted flag is set first, so update stops firing even when there is no scheduler to
// remove the timer from.
void TimerTargetCallback::cancel() {
    Timer::cancel();
    if (_scheduler) _scheduler->unschedule(_key, _target);
}

// Repeats forever without a delay. Since cancel is not overridden for this kind, cancelling only
// sets the exhausted flag.
bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds) {
    _scriptHandler = handler;
    setupTimerWithInterval(seconds, TV_REPEAT_FOREVER, 0);
    return true;
}

void TimerScriptHandler::trigger(float elapsed) {
    if (_scriptHandler == 0) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!engine) return;
    // The payload and the record live on this stack frame, so their pointers are good only until
    // deliverScriptEvent returns.
    SchedulePayload payload{_scriptHandler, elapsed, nullptr};
    ScriptEventRecord record{ScriptEventKind::ScheduleTick, &payload};
    engine->deliverScriptEvent(&record);
}

} // namespace tavik2d
