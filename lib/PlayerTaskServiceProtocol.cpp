// The route of task end events to the engine.
#include "lib/PlayerTaskServiceProtocol.h"

namespace player {

namespace {

TaskEndEventDispatcher& currentDispatcher() {
    static TaskEndEventDispatcher dispatcher;
    return dispatcher;
}

void dispatchToEngine(const std::string& eventName) {
    // The engine's event dispatcher is not part of the build yet; the event has no listener.
    (void)eventName;
}

} // namespace

TaskEndEventDispatcher setTaskEndEventDispatcher(TaskEndEventDispatcher dispatcher) {
    TaskEndEventDispatcher previous = std::move(currentDispatcher());
    currentDispatcher() = std::move(dispatcher);
    return previous;
}

void dispatchTaskEndEvent(const std::string& eventName) {
    if (const TaskEndEventDispatcher& dispatcher = currentDispatcher())
        dispatcher(eventName);
    else
        dispatchToEngine(eventName);
}

} // namespace player
