// The assets managers and manifests: version checks, package and asset downloads, and the manifests
// they compare.
#include "engine/extension/assets/AssetsManager.h"
#include "engine/extension/assets/AssetsManagerEx.h"
#include "engine/extension/assets/EventAssetsManagerEx.h"
#include "engine/extension/assets/Manifest.h"
#include "engine/extension/assets/PackageFiles.h"

#include "engine/base/AsyncTaskPool.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/base/UserDefault.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace tavik2d {
namespace extension {

namespace {

// A package download whose script set no connection timeout gives up after this long without a
// byte.
constexpr long kPackageStallSeconds = 60;
// Version files and manifests are small; anything larger is refused.
constexpr size_t kMaxVersionFileBytes = 64 * 1024;
// The version file's fetch ends after the script's connection timeout, or this when it set none.
constexpr long kVersionFetchSeconds = 30;
// The most a package or a manifest's asset may bring (it is held whole before it is written).
constexpr size_t kMaxPackageBytes = size_t(256) << 20;

bool isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// How a fetch may go: a limit on its time (0: the client's) and on its body (0: none); an
// immediate fetch runs on a thread of its own instead of waiting behind the queued ones. A fetch
// with a stall limit has no limit on its time: it ends when connecting takes longer than the
// connection limit (0: the client's) or no byte arrives for the stall limit; its progress goes
// to `progress` once a frame at most.
struct FetchLimits {
    long milliseconds = 0;
    long connectSeconds = 0;
    long stallSeconds = 0;
    size_t maxBytes = 0;
    bool immediate = false;
    network::HttpRequest::ProgressCallback progress;
    network::HttpRequest::BodySink sink;  // takes the body as it arrives (`done` then gets none)
};

// An asynchronous GET through the engine's HTTP client; `done` runs on the main thread with
// whether a 2xx response arrived whole, the transfer library's code and the body.
using FetchDone = std::function<void(bool ok, int curlCode, const std::vector<char>& data)>;

void fetchAsync(const std::string& url, const FetchLimits& limits, FetchDone done) {
    if (!isHttpUrl(url)) {
        done(false, CURLE_UNSUPPORTED_PROTOCOL, {});
        return;
    }
    auto* request = new network::HttpRequest();
    request->setUrl(url);
    request->setRequestType(network::HttpRequest::Type::GET);
    request->setTimeoutMilliseconds(limits.milliseconds);
    request->setConnectTimeoutSeconds(limits.connectSeconds);
    request->setStallTimeoutSeconds(limits.stallSeconds);
    request->setProgressCallback(limits.progress);
    request->setMaxResponseBytes(limits.maxBytes);
    request->setBodySink(limits.sink);
    request->setResponseCallback([done](network::HttpClient*, network::HttpResponse* response) {
        const bool ok = response && response->isSucceed() && response->getResponseCode() >= 200 &&
                        response->getResponseCode() < 300;
        static const std::vector<char> none;
        done(ok, response ? response->getCurlCode() : 0, ok ? *response->getResponseData() : none);
    });
    if (limits.immediate) network::HttpClient::getInstance()->sendImmediate(request);
    else network::HttpClient::getInstance()->send(request);
    request->release();
}

void fetchAsync(const std::string& url, FetchDone done) {
    fetchAsync(url, FetchLimits(), std::move(done));
}

// The last part of a URL's path, reduced to letters, digits, '.', '-' and '_'; never empty, never
// a name that starts with a dot.
std::string safeFileName(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) path = path.substr(slash + 1);
    std::string name;
    for (char c : path) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') name += c;
    }
    while (!name.empty() && name[0] == '.') name.erase(0, 1);
    return name.empty() ? "package" : name;
}

} // namespace

// An asset on its way into the storage folder: its bytes go to a file of their own there as they
// arrive (on the transfer's thread), their MD5 taken on the way, so that no asset is held in
// memory, whatever its size. Kept, the file takes the asset's place; otherwise it goes.
class AssetDownload {
public:
    explicit AssetDownload(std::string storage) : _storage(std::move(storage)), _md5(EVP_MD_CTX_new()) {
        if (!_md5 || !EVP_DigestInit_ex(_md5, EVP_md5(), nullptr)) _failed = true;
    }
    ~AssetDownload() {
        if (_file >= 0) ::close(_file);
        if (!_staged.empty()) ::unlink(_staged.c_str());
        EVP_MD_CTX_free(_md5);
    }
    AssetDownload(const AssetDownload&) = delete;
    AssetDownload& operator=(const AssetDownload&) = delete;

    // The transfer's thread. With no storage folder the bytes go nowhere (the asset is refused
    // once it arrived).
    bool take(const char* data, size_t size) {
        if (_failed) return false;
        if (_storage.empty()) return true;
        if (!open() || !EVP_DigestUpdate(_md5, data, size)) return fail();
        while (size > 0) {
            const ssize_t n = ::write(_file, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail();
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    // Whether the bytes could not be kept (a write error of the disk, not of the size bound).
    bool failed() const { return _failed; }

    // The main thread, once the transfer ended.
    std::string md5Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (_failed || !EVP_DigestFinal_ex(_md5, digest, &length)) return "";
        static const char* hex = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text += hex[digest[i] >> 4];
            text += hex[digest[i] & 15];
        }
        return text;
    }
    bool keepAs(const std::string& target) {
        if (_failed || !open()) return false;
        const bool closed = ::close(_file) == 0;
        _file = -1;
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
        if (!closed || ::rename(_staged.c_str(), target.c_str()) != 0) return false;
        _staged.clear();
        return true;
    }

private:
    // The file the bytes go to, made on the first of them (or when an empty asset is kept).
    bool open() {
        if (_file >= 0) return true;
        if (!_staged.empty() || _storage.empty()) return false;
        std::error_code error;
        std::filesystem::create_directories(_storage, error);
        std::string name = _storage + ".asset-XXXXXX";
        _file = ::mkostemp(name.data(), O_CLOEXEC);
        if (_file < 0) return false;
        ::fchmod(_file, 0644);
        _staged = name;
        return true;
    }
    bool fail() {
        _failed = true;
        return false;
    }

    std::string _storage;
    std::string _staged;
    int _file = -1;
    EVP_MD_CTX* _md5;
    bool _failed = false;
};

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Assets manager

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath) {
    setPackageUrl(packageUrl);
    setVersionFileUrl(versionFileUrl);
    setStoragePath(storagePath);
}

AssetsManager::~AssetsManager() {
    setDelegate(nullptr);
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate) {
    if (_delegate == delegate) return;
    if (Ref* ref = dynamic_cast<Ref*>(delegate)) ref->retain();
    AssetsManagerDelegateProtocol* old = _delegate;
    _delegate = delegate;
    if (Ref* ref = dynamic_cast<Ref*>(old)) ref->release();
}

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     ErrorCallback errorCallback, ProgressCallback progressCallback,
                                     SuccessCallback successCallback) {
    auto* manager = new (std::nothrow) AssetsManager(packageUrl, versionFileUrl, storagePath);
    if (!manager) return nullptr;
    if (!manager->init()) {
        delete manager;
        return nullptr;
    }
    manager->_errorCallback = std::move(errorCallback);
    manager->_progressCallback = std::move(progressCallback);
    manager->_successCallback = std::move(successCallback);
    manager->autorelease();
    return manager;
}

const char* AssetsManager::getPackageUrl() const { return _hasPackageUrl ? _packageUrl.c_str() : nullptr; }
const char* AssetsManager::getStoragePath() const { return _hasStoragePath ? _storagePath.c_str() : nullptr; }
const char* AssetsManager::getVersionFileUrl() const { return _hasVersionFileUrl ? _versionFileUrl.c_str() : nullptr; }

void AssetsManager::setPackageUrl(const char* packageUrl) {
    _hasPackageUrl = packageUrl != nullptr;
    _packageUrl = packageUrl ? packageUrl : "";
}

void AssetsManager::setStoragePath(const char* storagePath) {
    _hasStoragePath = storagePath != nullptr;
    _storagePath = storagePath ? withSlash(storagePath) : "";
}

void AssetsManager::setVersionFileUrl(const char* versionFileUrl) {
    _hasVersionFileUrl = versionFileUrl != nullptr;
    _versionFileUrl = versionFileUrl ? versionFileUrl : "";
}

std::string AssetsManager::versionKey() const {
    return "assets-manager.version." + _versionFileUrl;
}

std::string AssetsManager::getVersion() {
    return UserDefault::getInstance()->getStringForKey(versionKey().c_str());
}

void AssetsManager::deleteVersion() {
    UserDefault::getInstance()->deleteValueForKey(versionKey().c_str());
}

void AssetsManager::reportError(ErrorCode code) {
    retain();
    if (_errorCallback) _errorCallback(static_cast<int>(code));
    if (_delegate) _delegate->onUpdateError(static_cast<int>(code));
    release();
}

void AssetsManager::reportProgress(int percent) {
    retain();
    if (_progressCallback) _progressCallback(percent);
    if (_delegate) _delegate->onUpdateProgress(percent);
    release();
}

void AssetsManager::reportSuccess() {
    retain();
    if (_successCallback) _successCallback();
    if (_delegate) _delegate->onUpdateSuccess();
    release();
}

bool AssetsManager::checkUpdate() {
    if (_checking || _downloading) return false;
    if (!isHttpUrl(_versionFileUrl)) {
        log("AssetsManager: cannot fetch the version file '%s'", _versionFileUrl.c_str());
        reportError(ErrorCode::NETWORK);
        return false;
    }
    _checking = true;
    removeLeftStaging();
    FetchLimits limits;
    limits.milliseconds = 1000 * (_connectionTimeout > 0 ? std::min<long>(_connectionTimeout, kVersionFetchSeconds)
                                                         : kVersionFetchSeconds);
    limits.maxBytes = kMaxVersionFileBytes;
    limits.immediate = true;  // never behind a package on the client's queue
    retain();  // until the version file arrives
    fetchAsync(_versionFileUrl, limits, [this](bool ok, int, const std::vector<char>& data) {
        versionArrived(ok, std::string(data.begin(), data.end()));
        release();
    });
    return true;
}

void AssetsManager::removeLeftStaging() {
    if (!_hasStoragePath || _storagePath.empty()) return;
    const std::string storage = _storagePath;
    auto removeNow = [storage] {
        std::vector<std::string> notes;
        extension::removeLeftStaging(storage, notes);
        for (const std::string& note : notes) log("AssetsManager: %s", note.c_str());
    };
    // Off the frame: what is left may be large.
    if (Stage::get()->getScheduler()) AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_IO, removeNow);
    else removeNow();
}

void AssetsManager::versionArrived(bool ok, const std::string& version) {
    _checking = false;
    const bool thenUpdate = _updateAfterCheck;
    _updateAfterCheck = false;
    if (!ok) {
        log("AssetsManager: cannot fetch the version file '%s'", _versionFileUrl.c_str());
        reportError(ErrorCode::NETWORK);
        return;
    }
    if (version == getVersion()) {
        reportError(ErrorCode::NO_NEW_VERSION);
        return;
    }
    _remoteVersion = version;
    if (thenUpdate) {
        downloadPackage();
    } else {
        reportProgress(0);
    }
}

void AssetsManager::update() {
    if (_downloading) return;
    if (!_hasStoragePath || _storagePath.empty()) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    if (_checking || checkUpdate()) _updateAfterCheck = true;
}

void AssetsManager::downloadPackage() {
    if (!_hasStoragePath || _storagePath.empty()) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    _downloading = true;
    _packagePercent = 0;
    reportProgress(0);
    // A large package on a slow link takes as long as it takes: the script's timeout bounds
    // connecting and a stalled transfer, not one that keeps moving.
    FetchLimits limits;
    limits.maxBytes = kMaxPackageBytes;
    limits.connectSeconds = static_cast<long>(_connectionTimeout);
    limits.stallSeconds = _connectionTimeout > 0 ? static_cast<long>(_connectionTimeout) : kPackageStallSeconds;
    limits.progress = [this](long long received, long long total) { packageProgressed(received, total); };
    retain();  // until the package arrives
    fetchAsync(_packageUrl, limits, [this](bool ok, int, const std::vector<char>& data) {
        packageArrived(ok, data);
        release();
    });
}

void AssetsManager::packageProgressed(long long received, long long total) {
    if (!_downloading || total <= 0 || received <= 0) return;
    // 100 is the package unpacked and its version stored.
    const int percent = static_cast<int>(std::min<long long>(99, received * 100 / total));
    if (percent <= _packagePercent) return;
    _packagePercent = percent;
    reportProgress(percent);
}

void AssetsManager::packageArrived(bool ok, const std::vector<char>& data) {
    if (!ok) {
        _downloading = false;
        reportError(ErrorCode::NETWORK);
        return;
    }
    // Stored and unpacked on a worker. The callback holds the manager; should it be dropped
    // unrun (the task pool stopped), letting go of it ends the download all the same.
    struct Hold {
        AssetsManager* manager;
        bool told = false;
        explicit Hold(AssetsManager* m) : manager(m) { manager->retain(); }
        ~Hold() {
            if (!told) manager->packageUnpacked(false, UNZ_OK);
            manager->release();
        }
    };
    const std::string name = safeFileName(_packageUrl);
    const std::string file = _storagePath + name;
    const std::string storage = _storagePath;
    if (!Stage::get()->getScheduler()) {  // no frames to report in: done here
        const Unpacked outcome = storeAndUnpack(data, name, storage);
        for (const std::string& note : outcome.notes) log("AssetsManager: %s", note.c_str());
        if (outcome.written && outcome.error == UNZ_OK) _packageFile = file;
        packageUnpacked(outcome.written, outcome.error);
        return;
    }
    auto hold = std::make_shared<Hold>(this);
    auto package = std::make_shared<std::vector<char>>(data);
    auto outcome = std::make_shared<Unpacked>();
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO,
        [hold, outcome, file](void*) {
            for (const std::string& note : outcome->notes) log("AssetsManager: %s", note.c_str());
            if (outcome->written && outcome->error == UNZ_OK) hold->manager->_packageFile = file;
            hold->told = true;
            hold->manager->packageUnpacked(outcome->written, outcome->error);
        },
        nullptr, [package, outcome, name, storage] { *outcome = storeAndUnpack(*package, name, storage); });
}

void AssetsManager::packageUnpacked(bool written, int unzipError) {
    _downloading = false;
    if (!written) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    if (unzipError != UNZ_OK) {
        log("AssetsManager: the package from '%s' cannot be unpacked (error %d); nothing of it was applied",
            _packageUrl.c_str(), unzipError);
        reportError(ErrorCode::UNCOMPRESS);
        return;
    }
    UserDefault::getInstance()->setStringForKey(versionKey().c_str(), _remoteVersion);
    UserDefault::getInstance()->flush();
    reportProgress(100);
    reportSuccess();
}

// ---------------------------------------------------------------------------------------------
// Manifest

Manifest::Manifest(const std::string& manifestUrl) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(manifestUrl);
    if (!manifestUrl.empty() && files->isFileExist(path)) parseText(files->getStringFromFile(path));
}

bool Manifest::parseText(const std::string& text) {
    rapidjson::Document json;
    tavik2d::parseJson(json, text);
    if (json.HasParseError() || !json.IsObject()) return false;
    auto string = [&](const char* key) {
        auto it = json.FindMember(key);
        return it != json.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString()) : std::string();
    };
    _packageUrl = withSlash(string("packageUrl"));
    _remoteManifestUrl = string("remoteManifestUrl");
    _remoteVersionUrl = string("remoteVersionUrl");
    _version = string("version");
    _searchPaths.clear();
    _assets.clear();
    auto paths = json.FindMember("searchPaths");
    if (paths != json.MemberEnd() && paths->value.IsArray()) {
        for (const auto& path : paths->value.GetArray()) {
            if (path.IsString()) _searchPaths.emplace_back(path.GetString());
        }
    }
    auto assets = json.FindMember("assets");
    if (assets != json.MemberEnd() && assets->value.IsObject()) {
        for (const auto& entry : assets->value.GetObject()) {
            if (!entry.value.IsObject()) continue;
            Asset asset;
            auto md5 = entry.value.FindMember("md5");
            if (md5 != entry.value.MemberEnd() && md5->value.IsString()) asset.md5 = md5->value.GetString();
            auto path = entry.value.FindMember("path");
            asset.path = path != entry.value.MemberEnd() && path->value.IsString() ? path->value.GetString()
                                                                                   : entry.name.GetString();
            _assets[entry.name.GetString()] = asset;
        }
    }
    _versionLoaded = !_version.empty();
    _loaded = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Assets manager of manifests

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _manifestUrl(manifestUrl), _storagePath(withSlash(storagePath)) {
    _localManifest = new Manifest(manifestUrl);
}

AssetsManagerEx::~AssetsManagerEx() {
    safeRelease(_localManifest);
    safeRelease(_remoteManifest);
}

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    auto* manager = new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath);
    if (manager) manager->autorelease();
    return manager;
}

std::string AssetsManagerEx::getEventName() const {
    return "assets-manager-event." + std::to_string(_objectId);
}

void AssetsManagerEx::dispatch(EventAssetsManagerEx::EventCode code, const std::string& assetId,
                               const std::string& message, float percent, int curlCode) {
    // Transfers use the library's single-transfer interface: its multi-transfer code is always 0.
    auto* event = new (std::nothrow) EventAssetsManagerEx(getEventName(), this, code, percent, percent, assetId,
                                                          message, curlCode, 0);
    if (!event) return;
    event->autorelease();
    if (EventDispatcher* dispatcher = Stage::get()->getEventDispatcher()) dispatcher->dispatchEvent(event);
}

void AssetsManagerEx::checkUpdate() {
    if (!_localManifest || !_localManifest->isLoaded()) {
        dispatch(EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    if (_state == State::UNCHECKED || _state == State::UP_TO_DATE || _state == State::FAIL_TO_UPDATE ||
        _state == State::NEED_UPDATE) {
        fetchRemoteManifest(false);
    }
}

void AssetsManagerEx::update() {
    if (!_localManifest || !_localManifest->isLoaded()) {
        dispatch(EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    if (_state == State::NEED_UPDATE && _remoteManifest) {
        std::vector<std::string> ids;
        const auto& local = _localManifest->getAssets();
        for (const auto& entry : _remoteManifest->getAssets()) {
            auto it = local.find(entry.first);
            if (it == local.end() || lower(it->second.md5) != lower(entry.second.md5)) ids.push_back(entry.first);
        }
        downloadAssets(ids);
    } else if (_state != State::UPDATING && _state != State::DOWNLOADING_MANIFEST) {
        fetchRemoteManifest(true);
    }
}

void AssetsManagerEx::downloadFailedAssets() {
    if (_state == State::UPDATING || _failedAssets.empty() || !_remoteManifest) return;
    const std::vector<std::string> ids = _failedAssets;
    downloadAssets(ids);
}

void AssetsManagerEx::fetchRemoteManifest(bool thenUpdate) {
    const std::string url = _localManifest->getManifestFileUrl();
    _state = State::DOWNLOADING_MANIFEST;
    retain();  // until the manifest arrives
    fetchAsync(url, [this, thenUpdate](bool ok, int curlCode, const std::vector<char>& data) {
        remoteManifestArrived(ok, curlCode, std::string(data.begin(), data.end()), thenUpdate);
        release();
    });
}

void AssetsManagerEx::remoteManifestArrived(bool ok, int curlCode, const std::string& text, bool thenUpdate) {
    if (!ok) {
        _state = State::FAIL_TO_UPDATE;
        dispatch(EventAssetsManagerEx::EventCode::ERROR_DOWNLOAD_MANIFEST, "", "", 0, curlCode);
        return;
    }
    auto* manifest = new Manifest();
    if (!manifest->parseText(text)) {
        manifest->release();
        _state = State::FAIL_TO_UPDATE;
        dispatch(EventAssetsManagerEx::EventCode::ERROR_PARSE_MANIFEST);
        return;
    }
    safeRelease(_remoteManifest);
    _remoteManifest = manifest;
    if (_remoteManifest->getVersion() == _localManifest->getVersion()) {
        _state = State::UP_TO_DATE;
        dispatch(EventAssetsManagerEx::EventCode::ALREADY_UP_TO_DATE);
        return;
    }
    _state = State::NEED_UPDATE;
    dispatch(EventAssetsManagerEx::EventCode::NEW_VERSION_FOUND);
    if (thenUpdate && _state == State::NEED_UPDATE) update();
}

void AssetsManagerEx::downloadAssets(const std::vector<std::string>& ids) {
    _failedAssets.clear();
    if (ids.empty()) {
        _state = State::UP_TO_DATE;
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_FINISHED);
        return;
    }
    _state = State::UPDATING;
    _total = ids.size();
    _pending = ids.size();
    const std::string base = _remoteManifest->getPackageUrl();
    for (const std::string& id : ids) {
        auto it = _remoteManifest->getAssets().find(id);
        const std::string path = it == _remoteManifest->getAssets().end() ? id : it->second.path;
        // An asset goes to the disk as it arrives, checked there before it takes its place;
        // bounded as a package is.
        auto download = std::make_shared<AssetDownload>(_storagePath);
        FetchLimits limits;
        limits.maxBytes = kMaxPackageBytes;
        limits.sink = [download](const char* data, size_t size) { return download->take(data, size); };
        retain();  // until this asset arrives
        fetchAsync(base + path, limits, [this, id, download](bool ok, int curlCode, const std::vector<char>&) {
            assetArrived(id, ok, curlCode, *download);
            release();
        });
    }
}

void AssetsManagerEx::assetArrived(const std::string& id, bool ok, int curlCode, AssetDownload& download) {
    if (_pending > 0) --_pending;
    const Manifest::Asset* asset = nullptr;
    if (_remoteManifest) {
        auto it = _remoteManifest->getAssets().find(id);
        if (it != _remoteManifest->getAssets().end()) asset = &it->second;
    }
    std::string message;
    const std::string target = asset ? pathInside(_storagePath, asset->path) : "";
    if (!ok && curlCode == CURLE_WRITE_ERROR && download.failed()) {
        message = "cannot write the asset";
    } else if (!ok && curlCode == CURLE_WRITE_ERROR) {
        message = "the asset is larger than " + std::to_string(kMaxPackageBytes) + " bytes";
        log("AssetsManagerEx: the asset '%s' is larger than %zu bytes, the most one may bring; it is not kept", id.c_str(),
            kMaxPackageBytes);
    } else if (!ok) {
        message = "download failed";
    } else if (!asset || target.empty() || _storagePath.empty()) {
        message = "asset path outside the storage folder";
    } else if (!asset->md5.empty() && lower(asset->md5) != download.md5Hex()) {
        message = "checksum mismatch";
    } else if (!download.keepAs(target)) {
        message = "cannot write the asset";
    }
    const float percent = _total > 0 ? 100.0f * static_cast<float>(_total - _pending) / static_cast<float>(_total) : 100;
    if (message.empty()) {
        dispatch(EventAssetsManagerEx::EventCode::ASSET_UPDATED, id);
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION, id, "", percent);
    } else {
        _failedAssets.push_back(id);
        dispatch(EventAssetsManagerEx::EventCode::ERROR_UPDATING, id, message, 0, ok ? 0 : curlCode);
    }
    if (_pending > 0) return;
    if (_failedAssets.empty()) {
        // The remote manifest now describes what the storage folder holds.
        _remoteManifest->retain();
        safeRelease(_localManifest);
        _localManifest = _remoteManifest;
        _state = State::UP_TO_DATE;
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_FINISHED);
    } else {
        _state = State::FAIL_TO_UPDATE;
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_FAILED);
    }
}

} // namespace extension
} // namespace tavik2d
