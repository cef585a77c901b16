// The older notification centre.
#include "engine/base/NotificationCenter.h"

#include "engine/base/ScriptSupport.h"

#include <algorithm>

namespace tavik2d {

namespace {

// Keeps a list of observers and delivers named notifications to them. Native and script observers
// share the one list, and a nonzero handler marks a script entry, so the same target and name may
// appear once as each kind. Posting calls the native callbacks directly, in the order they were
// added, and leaves script handlers to the script engine. The shared centre is made on first use
// and kept here until destroyInstance.
NotificationCenter* sharedCenter = nullptr;

} // namespace

NotificationCenter* NotificationCenter::getInstance() {
    if (!sharedCenter) sharedCenter = new NotificationCenter();
    return sharedCenter;
}

// Gives up the reference held since construction; the next getInstance makes a new centre with no
// observers.
void NotificationCenter::destroyInstance() {
    if (sharedCenter) sharedCenter->release();
    sharedCenter = nullptr;
}

void NotificationCenter::addObserver(Ref* target, const std::string& name, const Callback& callback) {
    // A repeated target and name keeps the first callback; the new one is dropped.
    for (const Observer& o : _observers)
        if (o.target == target && o.name == name && !o.handler) return;
    _observers.push_back({target, name, callback, 0});
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [&](const Observer& o) { return o.target == target && o.name == name && !o.handler; }),
                     _observers.end());
}

void NotificationCenter::registerScriptObserver(Ref* target, const std::string& name, int handler) {
    for (const Observer& o : _observers)
        if (o.target == target && o.name == name && o.handler) return;
    _observers.push_back({target, name, nullptr, handler});
}

void NotificationCenter::unregisterScriptObserver(Ref* target, const std::string& name) {
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [&](const Observer& o) { return o.target == target && o.name == name && o.handler; }),
                     _observers.end());
}

int NotificationCenter::getObserverHandlerByName(const std::string& name) const {
    for (const Observer& o : _observers)
        if (o.handler && o.name == name) return o.handler;
    return 0;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // A copy: observers may add or remove observers while they run.
    const std::vector<Observer> observers = _observers;
    bool scripted = false;
    for (const Observer& o : observers) {
        if (o.name != name) continue;
        // The script engine is called once after the loop, however many script observers matched,
        // and gets the name but not the object.
        if (o.handler) scripted = true;
        else if (o.callback) o.callback(object);
    }
    if (scripted)
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
            engine->runNotificationHandler(this, name.c_str());
}

} // namespace tavik2d
