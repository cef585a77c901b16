// The assets managers: a version file and one package, or a manifest of assets, fetched over HTTP
// into a storage folder.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/events/Event.h"
#include "engine/events/EventListener.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tavik2d {
namespace extension {

// Told how an assets manager's update goes.
class AssetsManagerDelegateProtocol {
public:
    virtual ~AssetsManagerDelegateProtocol() = default;
    virtual void onUpdateError(int /*errorCode*/) {}
    virtual void onUpdateProgress(int /*percent*/) {}
    virtual void onUpdateSuccess() {}
};

// Compares a remote version file with the version it stored last, and downloads the package into
// the storage folder when they differ. The package is stored as it arrives, under a file name of
// its own (the last part of its URL, reduced to safe characters); it is never unpacked or run,
// and the storage folder is not added to the search paths. Only http:// and https:// URLs are
// fetched. Reports go to the callbacks given to create() and then to the delegate, on the main
// thread.
class AssetsManager : public Node {
public:
    enum class ErrorCode : int {
        CREATE_FILE = 0,
        NETWORK = 1,
        NO_NEW_VERSION = 2,
        UNCOMPRESS = 3,
    };
    using ErrorCallback = std::function<void(int)>;
    using ProgressCallback = std::function<void(int)>;
    using SuccessCallback = std::function<void()>;

    // Null texts leave the URL or the storage folder unset.
    explicit AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                           const char* storagePath = nullptr);
    ~AssetsManager() override;
    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 ErrorCallback errorCallback, ProgressCallback progressCallback,
                                 SuccessCallback successCallback);

    // Fetches the version file (blocking, within the connection timeout and a short overall
    // limit); true when it names a version other than the stored one. Reports NETWORK or
    // NO_NEW_VERSION otherwise.
    virtual bool checkUpdate();
    // Checks, then downloads the package in the background; the package's arrival stores the new
    // version and reports progress 100 and success.
    virtual void update();
    // Forgets the stored version, so that the next check finds the remote one new.
    void deleteVersion();
    // The stored version ("" when none).
    std::string getVersion();

    // Null when unset.
    const char* getPackageUrl() const;
    void setPackageUrl(const char* packageUrl);
    const char* getStoragePath() const;
    // A folder path; a trailing '/' is added.
    void setStoragePath(const char* storagePath);
    const char* getVersionFileUrl() const;
    void setVersionFileUrl(const char* versionFileUrl);
    // Seconds; 0 uses the library's default.
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }
    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }

    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }
    // A delegate that is also a Ref is retained while it serves.
    void setDelegate(AssetsManagerDelegateProtocol* delegate);

    // Whether a package download is under way.
    bool isDownloading() const { return _downloading; }
    // The file the last package went into ("" before one arrived).
    const std::string& getPackageFile() const { return _packageFile; }

    // The report helpers (callbacks first, then the delegate).
    void reportError(ErrorCode code);
    void reportProgress(int percent);
    void reportSuccess();

protected:
    std::string versionKey() const;
    void packageArrived(bool ok, const std::vector<char>& data);

    std::string _packageUrl, _versionFileUrl, _storagePath;
    bool _hasPackageUrl = false, _hasVersionFileUrl = false, _hasStoragePath = false;
    unsigned int _connectionTimeout = 0;
    std::string _remoteVersion;
    std::string _packageFile;
    bool _downloading = false;
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    ErrorCallback _errorCallback;
    ProgressCallback _progressCallback;
    SuccessCallback _successCallback;
};

// A manifest: a JSON file naming the package URL, the remote manifest and version files, the
// version, the search paths and the assets with their checksums.
class Manifest : public Ref {
public:
    struct Asset {
        std::string md5;
        std::string path;
    };

    Manifest() = default;
    // Reads the file through the file utilities; an unreadable or malformed file leaves the
    // manifest unloaded.
    explicit Manifest(const std::string& manifestUrl);
    // Reads the JSON text; false (and nothing loaded) when it is not a manifest.
    bool parseText(const std::string& text);

    bool isLoaded() const { return _loaded; }
    bool isVersionLoaded() const { return _versionLoaded; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getVersion() const { return _version; }
    std::vector<std::string> getSearchPaths() const { return _searchPaths; }
    const std::map<std::string, Asset>& getAssets() const { return _assets; }

private:
    bool _loaded = false;
    bool _versionLoaded = false;
    std::string _packageUrl, _remoteManifestUrl, _remoteVersionUrl, _version;
    std::vector<std::string> _searchPaths;
    std::map<std::string, Asset> _assets;
};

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
    ~EventAssetsManagerEx() override;

    EventCode getEventCode() const { return _code; }
    int getCURLECode() const { return _curle_code; }
    int getCURLMCode() const { return _curlm_code; }
    std::string getMessage() const { return _message; }
    std::string getAssetId() const { return _assetId; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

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

// Keeps a local manifest and compares it with the remote one it names; an update downloads each
// asset whose checksum differs into the storage folder, refusing asset paths that would leave it
// and files whose MD5 does not match the manifest's. Events go through the director's dispatcher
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
    void dispatch(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                  const std::string& message = "", float percent = 0);
    void fetchRemoteManifest(bool thenUpdate);
    void remoteManifestArrived(bool ok, const std::string& text, bool thenUpdate);
    void downloadAssets(const std::vector<std::string>& ids);
    void assetArrived(const std::string& id, bool ok, const std::vector<char>& data);

    std::string _manifestUrl;
    std::string _storagePath;
    State _state = State::UNCHECKED;
    Manifest* _localManifest = nullptr;   // owned
    Manifest* _remoteManifest = nullptr;  // owned
    std::vector<std::string> _failedAssets;
    size_t _pending = 0;
    size_t _total = 0;
};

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
