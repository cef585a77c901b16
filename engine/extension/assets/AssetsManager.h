// The assets manager: a version file and one package fetched over HTTP into a storage folder.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

#include <functional>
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
    // version and reports progress 100 and success. The node's frame update stays as it is.
    using Node::update;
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

} // namespace extension
} // namespace tavik2d
