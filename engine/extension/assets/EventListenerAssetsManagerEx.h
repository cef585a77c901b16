// The assets manager event listener: hears the events of one assets manager of manifests.
#pragma once

#include "engine/events/EventListener.h"

#include <functional>

namespace tavik2d {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

// Hears the events of one assets manager of manifests.
class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    EventListenerAssetsManagerEx() = default;
    ~EventListenerAssetsManagerEx() override;
    static EventListenerAssetsManagerEx* create(AssetsManagerEx* assetsManager,
                                                const std::function<void(EventAssetsManagerEx*)>& callback);

    // Retains the manager; false without one.
    bool init(const AssetsManagerEx* assetsManager, const std::function<void(EventAssetsManagerEx*)>& callback);
    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

protected:
    std::function<void(EventAssetsManagerEx*)> _onAssetsManagerExEvent;
    AssetsManagerEx* _assetsManager = nullptr;  // retained
};

} // namespace extension
} // namespace tavik2d
