// The assets manager of manifests: assets whose checksums differ from the remote manifest, fetched
// over HTTP into a storage folder.
#pragma once

#include "engine/base/Ref.h"
#include "engine/extension/assets/EventAssetsManagerEx.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tavik2d {
namespace extension {

class AssetDownload;
class Manifest;

// Keeps a local manifest and compares it with the remote one it names; an update downloads each
// asset whose checksum differs into the storage folder, refusing asset paths that would leave it
// and files whose MD5 does not match the manifest's; an asset may bring 256 MB at most (more is
// refused, logged, as the other manager refuses a package). An asset is never held in memory: it
// goes to a file in the storage folder as it arrives, which takes its place once checked. Events go through the director's dispatcher
// under the manager's own event name, on the main thread.
class AssetsManagerEx : public Ref {
public:
    enum class State : int {
        UNCHECKED = 0,
        PREDOWNLOAD_VERSION,
        DOWNLOADING_VERSION,
        VERSION_LOADED,
        PREDOWNLOAD_MANIFEST,
        DOWNLOADING_MANIFEST,
        MANIFEST_LOADED,
        NEED_UPDATE,
        UPDATING,
        UNZIPPING,
        UP_TO_DATE,
        FAIL_TO_UPDATE,
    };

    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;
    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);

    void checkUpdate();
    void update();
    // Downloads again the assets that failed in the last update.
    void downloadFailedAssets();

    State getState() const { return _state; }
    const std::string& getStoragePath() const { return _storagePath; }
    Manifest* getLocalManifest() const { return _localManifest; }
    // Null until a check has fetched it.
    Manifest* getRemoteManifest() const { return _remoteManifest; }
    // The event name that its listeners hear.
    std::string getEventName() const;

protected:
    // curlCode: the transfer library's code of a failed download.
    void dispatch(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                  const std::string& message = "", float percent = 0, int curlCode = 0);
    void fetchRemoteManifest(bool thenUpdate);
    void remoteManifestArrived(bool ok, int curlCode, const std::string& text, bool thenUpdate);
    void downloadAssets(const std::vector<std::string>& ids);
    void assetArrived(const std::string& id, bool ok, int curlCode, AssetDownload& download);

    std::string _manifestUrl;
    std::string _storagePath;
    State _state = State::UNCHECKED;
    Manifest* _localManifest = nullptr;   // owned
    Manifest* _remoteManifest = nullptr;  // owned
    std::vector<std::string> _failedAssets;
    size_t _pending = 0;
    size_t _total = 0;
};

} // namespace extension
} // namespace tavik2d
