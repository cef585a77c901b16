// The assets managers and manifests: version checks, package and asset downloads, and the manifests
// they compare.
#include "engine/extension/assets/AssetsManager.h"
#include "engine/extension/assets/AssetsManagerEx.h"
#include "engine/extension/assets/EventAssetsManagerEx.h"
#include "engine/extension/assets/Manifest.h"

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

#include <cctype>
#include <filesystem>
#include <fstream>

namespace tavik2d {
namespace extension {

namespace {

// Version files and manifests are small; anything larger is refused.
constexpr size_t kMaxVersionFileBytes = 64 * 1024;
// The version file is fetched while the frame waits: the script's connection timeout bounds the
// whole fetch, and this when it set none.
constexpr long kVersionFetchSeconds = 30;

bool isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    auto* text = static_cast<std::string*>(out);
    const size_t bytes = size * count;
    if (text->size() + bytes > kMaxVersionFileBytes) return 0;  // ends the transfer with an error
    text->append(data, bytes);
    return bytes;
}

// A blocking GET of a small text over http or https (certificates verified); false on any error
// or a status other than 2xx.
bool fetchText(const std::string& url, unsigned int connectTimeout, std::string* out) {
    if (!isHttpUrl(url)) return false;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const long seconds = connectTimeout > 0 ? std::min<long>(connectTimeout, kVersionFetchSeconds) : kVersionFetchSeconds;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return code == CURLE_OK && status >= 200 && status < 300;
}

// An asynchronous GET through the engine's HTTP client; `done` runs on the main thread.
void fetchAsync(const std::string& url, std::function<void(bool ok, const std::vector<char>& data)> done) {
    if (!isHttpUrl(url)) {
        done(false, {});
        return;
    }
    auto* request = new network::HttpRequest();
    request->setUrl(url);
    request->setRequestType(network::HttpRequest::Type::GET);
    request->setResponseCallback([done](network::HttpClient*, network::HttpResponse* response) {
        const bool ok = response && response->isSucceed() && response->getResponseCode() >= 200 &&
                        response->getResponseCode() < 300;
        static const std::vector<char> none;
        done(ok, ok ? *response->getResponseData() : none);
    });
    network::HttpClient::getInstance()->send(request);
    request->release();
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

bool writeFile(const std::string& path, const std::vector<char>& data) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(file);
}

std::string md5Hex(const std::vector<char>& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr)) return "";
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The asset's path inside the storage folder, or "" for a path that is absolute or climbs out.
std::string pathInside(const std::string& storage, const std::string& relative) {
    const std::filesystem::path path(relative);
    if (relative.empty() || path.is_absolute() || relative.find('\\') != std::string::npos) return "";
    for (const auto& part : path) {
        if (part == "..") return "";
    }
    return storage + path.lexically_normal().string();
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
    std::string version;
    if (!fetchText(_versionFileUrl, _connectionTimeout, &version)) {
        log("AssetsManager: cannot fetch the version file '%s'", _versionFileUrl.c_str());
        reportError(ErrorCode::NETWORK);
        return false;
    }
    if (version == getVersion()) {
        reportError(ErrorCode::NO_NEW_VERSION);
        return false;
    }
    _remoteVersion = version;
    return true;
}

void AssetsManager::update() {
    if (_downloading) return;
    if (!checkUpdate()) return;
    if (!_hasStoragePath || _storagePath.empty()) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    _downloading = true;
    reportProgress(0);
    retain();  // until the package arrives
    fetchAsync(_packageUrl, [this](bool ok, const std::vector<char>& data) {
        packageArrived(ok, data);
        release();
    });
}

void AssetsManager::packageArrived(bool ok, const std::vector<char>& data) {
    _downloading = false;
    if (!ok) {
        reportError(ErrorCode::NETWORK);
        return;
    }
    const std::string file = _storagePath + safeFileName(_packageUrl);
    if (!writeFile(file, data)) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    _packageFile = file;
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
                               const std::string& message, float percent) {
    auto* event = new (std::nothrow) EventAssetsManagerEx(getEventName(), this, code, percent, percent, assetId,
                                                          message);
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
    fetchAsync(url, [this, thenUpdate](bool ok, const std::vector<char>& data) {
        remoteManifestArrived(ok, std::string(data.begin(), data.end()), thenUpdate);
        release();
    });
}

void AssetsManagerEx::remoteManifestArrived(bool ok, const std::string& text, bool thenUpdate) {
    if (!ok) {
        _state = State::FAIL_TO_UPDATE;
        dispatch(EventAssetsManagerEx::EventCode::ERROR_DOWNLOAD_MANIFEST);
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
        retain();  // until this asset arrives
        fetchAsync(base + path, [this, id](bool ok, const std::vector<char>& data) {
            assetArrived(id, ok, data);
            release();
        });
    }
}

void AssetsManagerEx::assetArrived(const std::string& id, bool ok, const std::vector<char>& data) {
    if (_pending > 0) --_pending;
    const Manifest::Asset* asset = nullptr;
    if (_remoteManifest) {
        auto it = _remoteManifest->getAssets().find(id);
        if (it != _remoteManifest->getAssets().end()) asset = &it->second;
    }
    std::string message;
    const std::string target = asset ? pathInside(_storagePath, asset->path) : "";
    if (!ok) {
        message = "download failed";
    } else if (!asset || target.empty() || _storagePath.empty()) {
        message = "asset path outside the storage folder";
    } else if (!asset->md5.empty() && lower(asset->md5) != md5Hex(data)) {
        message = "checksum mismatch";
    } else if (!writeFile(target, data)) {
        message = "cannot write the asset";
    }
    const float percent = _total > 0 ? 100.0f * static_cast<float>(_total - _pending) / static_cast<float>(_total) : 100;
    if (message.empty()) {
        dispatch(EventAssetsManagerEx::EventCode::ASSET_UPDATED, id);
        dispatch(EventAssetsManagerEx::EventCode::UPDATE_PROGRESSION, id, "", percent);
    } else {
        _failedAssets.push_back(id);
        dispatch(EventAssetsManagerEx::EventCode::ERROR_UPDATING, id, message);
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
