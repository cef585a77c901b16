// Assets manager event listeners: the events named after one manager, handed to the callback.
#include "engine/extension/assets/EventListenerAssetsManagerEx.h"

#include "engine/base/CreateFunc.h"
#include "engine/base/RetainedSlot.h"
#include "engine/extension/assets/AssetsManagerEx.h"
#include "engine/extension/assets/EventAssetsManagerEx.h"

namespace tavik2d {
namespace extension {

// Binds a custom-event listener to one manager: init keeps a reference to the manager and
// registers under its event name, so the base class's handler passes that manager's events to the
// stored callback; the destructor drops the reference.
EventListenerAssetsManagerEx::~EventListenerAssetsManagerEx() {
    safeRelease(_assetsManager);
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(
    AssetsManagerEx* assetsManager, const std::function<void(EventAssetsManagerEx*)>& callback) {
    return createWith<EventListenerAssetsManagerEx>(
        [&](EventListenerAssetsManagerEx* l) { return l->init(assetsManager, callback); });
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* assetsManager,
                                        const std::function<void(EventAssetsManagerEx*)>& callback) {
    if (!assetsManager) return false;
    auto* manager = const_cast<AssetsManagerEx*>(assetsManager);
    // Retaining before the release keeps the manager alive when init runs again with the one
    // already held.
    manager->retain();
    safeRelease(_assetsManager);
    _assetsManager = manager;
    _onAssetsManagerExEvent = callback;
    return EventListenerCustom::init(manager->getEventName(), [this](EventCustom* event) {
        // The cast yields null for a custom event of another type sent under the same name, and
        // the callback receives that null.
        if (_onAssetsManagerExEvent) _onAssetsManagerExEvent(dynamic_cast<EventAssetsManagerEx*>(event));
    });
}

bool EventListenerAssetsManagerEx::checkAvailable() {
    // init accepts an empty callback; it is refused here.
    return EventListenerCustom::checkAvailable() && _assetsManager && _onAssetsManagerExEvent;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
    // Going through init gives the copy its own reference and a handler that captures the copy,
    // not this listener.
    return create(_assetsManager, _onAssetsManagerExEvent);
}

} // namespace extension
} // namespace tavik2d
