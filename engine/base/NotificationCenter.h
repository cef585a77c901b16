// The older notification centre: named notifications delivered to native and script observers.
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace tavik2d {

class NotificationCenter : public Ref {
public:
    static NotificationCenter* getInstance();
    static void destroyInstance();

    using Callback = std::function<void(Ref* object)>;
    // A native observer; one per (target, name).
    void addObserver(Ref* target, const std::string& name, const Callback& callback);
    void removeObserver(Ref* target, const std::string& name);
    // A script observer holds a handler id; the current script engine calls it with the name.
    void registerScriptObserver(Ref* target, const std::string& name, int handler);
    void unregisterScriptObserver(Ref* target, const std::string& name);
    // The handler id of the first script observer of the name, 0 when there is none.
    int getObserverHandlerByName(const std::string& name) const;
    // Calls the native observers of the name with the object, then hands the name to the
    // script engine when a script observer exists.
    void postNotification(const std::string& name, Ref* object = nullptr);

private:
    struct Observer {
        Ref* target;
        std::string name;
        Callback callback;
        int handler;
    };
    std::vector<Observer> _observers;
};

} // namespace tavik2d
