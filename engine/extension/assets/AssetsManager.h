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

// Compares a remote version file with the version it stored last, and when they differ downloads
// the package (a zip archive) and unpacks it into the storage folder. Everything that waits on
// the network or the disk runs off the frame; the outcome is reported, on the main thread, to the
// callbacks given to create() and then to the delegate. The package is also kept as it arrived,
// under a file name of its own (the last part of its URL, reduced to safe characters). A package
// is applied whole or not at all: one that does not unpack whole (a damaged entry, a file that
// cannot be written) leaves the storage folder as it was; what a player closed in the middle of
// an unpack left there is removed by the next check or unpack. Entries whose paths would leave the
// storage folder are left out; the folder is not added to the search paths. Only http:// and
// https:// URLs are fetched.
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

    // Starts fetching the version file and returns at once: true when the fetch started, false
    // while a check or an update is under way, or when the URL is not one it fetches (then
    // NETWORK is reported at once). A version other than the stored one is reported as progress
    // 0 (an update is there, none of it downloaded); otherwise NETWORK or NO_NEW_VERSION. The
    // fetch ends at the connection timeout (30 seconds when none is set).
    virtual bool checkUpdate();
    // Checks (joining a check under way), then downloads and unpacks the package in the
    // background: progress 0, the percentage of the package downloaded as it arrives (once a
    // frame at most, rising, below 100; none when the server announces no length), then 100 and
    // success once it is unpacked and the new version stored; NETWORK, CREATE_FILE or UNCOMPRESS
    // (a damaged archive) otherwise. The download has no limit on its time: it fails when
    // connecting, or a transfer that no longer moves, outlasts the connection timeout (60 seconds
    // without a byte when none is set). The node's frame update stays as it is.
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
    // Seconds: the most the version file's fetch takes (30 at most), and for the package the
    // most that connecting or a stalled transfer takes; 0 uses the defaults.
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }
    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }

    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }
    // A delegate that is also a Ref is retained while it serves.
    void setDelegate(AssetsManagerDelegateProtocol* delegate);

    // Whether a package download (or its unpacking) is under way.
    bool isDownloading() const { return _downloading; }
    // The file the last package went into ("" before one arrived).
    const std::string& getPackageFile() const { return _packageFile; }

    // The report helpers (callbacks first, then the delegate).
    void reportError(ErrorCode code);
    void reportProgress(int percent);
    void reportSuccess();

protected:
    std::string versionKey() const;
    // Removes, off the frame, the staging folders that unpacks in the storage folder left when
    // their player was closed in the middle (none while an unpack is under way anywhere).
    void removeLeftStaging();
    void versionArrived(bool ok, const std::string& version);
    void downloadPackage();
    void packageProgressed(long long received, long long total);
    void packageArrived(bool ok, const std::vector<char>& data);
    void packageUnpacked(bool written, int unzipError);

    std::string _packageUrl, _versionFileUrl, _storagePath;
    bool _hasPackageUrl = false, _hasVersionFileUrl = false, _hasStoragePath = false;
    unsigned int _connectionTimeout = 0;
    std::string _remoteVersion;
    std::string _packageFile;
    bool _checking = false;
    bool _updateAfterCheck = false;  // the check under way was asked for by update()
    bool _downloading = false;
    int _packagePercent = 0;  // the last percentage of the download reported
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    ErrorCallback _errorCallback;
    ProgressCallback _progressCallback;
    SuccessCallback _successCallback;
};

} // namespace extension
} // namespace tavik2d
