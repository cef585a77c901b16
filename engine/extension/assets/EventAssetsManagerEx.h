// The assets manager event: what an assets manager of manifests reports to its listeners.
#pragma once

#include "engine/events/Event.h"

#include <string>

namespace tavik2d {
namespace extension {

class AssetsManagerEx;

// What an assets manager of manifests reports, as a custom event for its listeners.
class EventAssetsManagerEx : public EventCustom {
public:
    enum class EventCode : int {
        ERROR_NO_LOCAL_MANIFEST = 0,
        ERROR_DOWNLOAD_MANIFEST = 1,
        ERROR_PARSE_MANIFEST = 2,
        NEW_VERSION_FOUND = 3,
        ALREADY_UP_TO_DATE = 4,
        UPDATE_PROGRESSION = 5,
        ASSET_UPDATED = 6,
        ERROR_UPDATING = 7,
        UPDATE_FINISHED = 8,
        UPDATE_FAILED = 9,
        ERROR_DECOMPRESS = 10,
    };

    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, const EventCode& code,
                         float percent = 0, float percentByFile = 0, const std::string& assetId = "",
                         const std::string& message = "", int curle_code = 0, int curlm_code = 0);

    EventCode getEventCode() const { return _code; }
    int getCURLECode() const { return _curle_code; }
    int getCURLMCode() const { return _curlm_code; }
    std::string getMessage() const { return _message; }
    std::string getAssetId() const { return _assetId; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

protected:
    ~EventAssetsManagerEx() override;

private:
    EventCode _code;
    AssetsManagerEx* _manager;  // retained
    std::string _message;
    std::string _assetId;
    int _curle_code;
    int _curlm_code;
    float _percent;
    float _percentByFile;
};

} // namespace extension
} // namespace tavik2d
