// Assets manager events: the code, progress and message of a report, and the manager it came from.
#include "engine/extension/assets/EventAssetsManagerEx.h"

#include "engine/extension/assets/AssetsManagerEx.h"

namespace tavik2d {
namespace extension {

EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager,
                                           const EventCode& code, float percent, float percentByFile,
                                           const std::string& assetId, const std::string& message, int curle_code,
                                           int curlm_code)
    : EventCustom(eventName), _code(code), _manager(manager), _message(message), _assetId(assetId),
      _curle_code(curle_code), _curlm_code(curlm_code), _percent(percent), _percentByFile(percentByFile) {
    if (_manager) _manager->retain();
}

EventAssetsManagerEx::~EventAssetsManagerEx() {
    if (_manager) _manager->release();
}

} // namespace extension
} // namespace tavik2d
