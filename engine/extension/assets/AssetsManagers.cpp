// The assets managers and manifests: version checks, package and asset downloads, and the manifests
// they compare.
#include "engine/extension/assets/AssetsManager.h"
#include "engine/extension/assets/AssetsManagerEx.h"
#include "engine/extension/assets/EventAssetsManagerEx.h"
#include "engine/extension/assets/Manifest.h"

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
#include <fcntl.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <sys/file.h>
#include <unistd.h>
#include <unzip.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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
// The most a package or a manifest's asset may bring (it is held whole before it is written),
// and all a package's entries unpacked.
constexpr size_t kMaxPackageBytes = size_t(256) << 20;
constexpr uint64_t kMaxUnpackedBytes = uint64_t(1) << 30;
// A package is unpacked into a staging folder of this name (and six characters more) in the
// storage folder.
constexpr char kStagingPrefix[] = ".unpacking-";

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

// ---------------------------------------------------------------------------------------------
// Unpacking a package (on a worker: it only touches its own arguments)

// Whether path names something in the folder, once links already on the disk are followed.
bool resolvesInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code error;
    const auto base = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    auto b = base.begin(), r = resolved.begin();
    for (; b != base.end() && !b->empty(); ++b, ++r) {
        if (r == resolved.end() || *r != *b) return false;
    }
    return true;
}

// Copies the open entry into `target`, never following a link there; false (with *error set to
// the library's code, or left 0 for a file problem) when it cannot.
bool copyEntry(unzFile zip, const std::string& target, uint64_t* unpacked, int* error, std::string* problem) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *problem = "cannot write " + target;
        return false;
    }
    std::vector<char> piece(64 * 1024);
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, piece.data(), static_cast<unsigned>(piece.size()));
        if (n == 0) break;
        if (n < 0) {
            *error = n;
            ok = false;
            break;
        }
        *unpacked += static_cast<uint64_t>(n);
        if (*unpacked > kMaxUnpackedBytes) {
            *error = UNZ_BADZIPFILE;
            *problem = "the entries unpack to more than the package may hold";
            ok = false;
            break;
        }
        if (::write(fd, piece.data(), static_cast<size_t>(n)) != n) {
            *problem = "cannot write " + target;
            ok = false;
            break;
        }
    }
    if (::close(fd) != 0 && ok) {
        *problem = "cannot write " + target;
        ok = false;
    }
    return ok;
}

// What unpacking a package came to: whether every file could be written, the library's error
// code (UNZ_OK when every entry was read whole), and the entries left out. Either failure leaves
// the storage folder as it was.
struct Unpacked {
    bool written = false;
    int error = UNZ_OK;
    std::vector<std::string> notes;  // logged on the main thread
};

// Moves files into the storage folder so that the moves can be undone: a file that a move
// replaces is first moved aside into the staging folder.
class Placing {
public:
    explicit Placing(std::filesystem::path aside) : _aside(std::move(aside)) {}

    // Makes the folder and those above it inside the storage folder that are missing.
    bool makeFolder(const std::filesystem::path& folder, const std::filesystem::path& storage) {
        std::vector<std::filesystem::path> missing;
        std::error_code error;
        for (auto at = folder; !at.empty() && at != storage && !std::filesystem::exists(std::filesystem::symlink_status(at, error));
             at = at.parent_path())
            missing.push_back(at);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!std::filesystem::create_directory(*it, error) || error) return false;
            _madeFolders.push_back(*it);
        }
        return std::filesystem::is_directory(folder, error);
    }

    // Moves `from` to `to`, the file there moved aside first.
    bool place(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::error_code error;
        Move move{to, {}};
        if (std::filesystem::exists(std::filesystem::symlink_status(to, error))) {
            if (std::filesystem::is_directory(std::filesystem::symlink_status(to, error))) return false;
            move.aside = _aside / std::to_string(_moves.size());
            std::filesystem::rename(to, move.aside, error);
            if (error) return false;
        }
        std::filesystem::rename(from, to, error);
        if (error) {
            if (!move.aside.empty()) std::filesystem::rename(move.aside, to, error);
            return false;
        }
        _moves.push_back(std::move(move));
        return true;
    }

    // Puts back what the moves replaced and removes the folders made, latest first.
    void undo() {
        std::error_code error;
        for (auto it = _moves.rbegin(); it != _moves.rend(); ++it) {
            std::filesystem::remove(it->to, error);
            if (!it->aside.empty()) std::filesystem::rename(it->aside, it->to, error);
        }
        for (auto it = _madeFolders.rbegin(); it != _madeFolders.rend(); ++it) std::filesystem::remove(*it, error);
        _moves.clear();
        _madeFolders.clear();
    }

private:
    struct Move {
        std::filesystem::path to;
        std::filesystem::path aside;  // empty when nothing was there
    };
    std::filesystem::path _aside;
    std::vector<Move> _moves;
    std::vector<std::filesystem::path> _madeFolders;
};

// Holds a storage folder while a package is unpacked into it: every unpack under way, in this
// process or another, holds it shared (a lock on the folder itself, which the system lets go of
// with the process). Held alone, it shows that none is under way: a staging folder found then was
// left by a player closed in the middle of an unpack, and is removed.
class StorageHold {
public:
    explicit StorageHold(const std::string& storage)
        : _storage(storage), _fd(::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~StorageHold() {
        if (_fd >= 0) ::close(_fd);
    }
    StorageHold(const StorageHold&) = delete;
    StorageHold& operator=(const StorageHold&) = delete;

    // Removes the staging folders earlier unpacks left, when none is under way; then holds the
    // folder shared (`share`) or lets it go.
    void removeLeftStaging(std::vector<std::string>& notes, bool share) {
        if (_fd < 0) return;
        if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(_storage, error)) {
                if (entry.path().filename().string().rfind(kStagingPrefix, 0) != 0 || !entry.is_directory(error) ||
                    entry.is_symlink(error))
                    continue;
                std::filesystem::remove_all(entry.path(), error);
                notes.push_back("removed " + entry.path().string() + ", left by an unpack that did not end");
            }
        }
        while (::flock(_fd, share ? LOCK_SH : LOCK_UN) != 0 && errno == EINTR) {
        }
    }

private:
    std::string _storage;
    int _fd;
};

// Stores the package under `fileName` in `storage` (which ends in '/') and unpacks every entry
// there, whole or not at all: the package and its entries are first written into a staging
// folder inside the storage folder, and only once every entry was read whole and written are
// they moved into place (the files they replace moved aside, and back should a move fail).
Unpacked storeAndUnpack(const std::vector<char>& package, const std::string& fileName, const std::string& storage) {
    namespace fs = std::filesystem;
    Unpacked result;
    std::error_code error;
    const bool storageExisted = fs::is_directory(storage, error);
    fs::create_directories(storage, error);
    StorageHold hold(storage);  // until the staging folder is gone
    hold.removeLeftStaging(result.notes, true);
    std::string pattern = storage + kStagingPrefix + "XXXXXX";
    if (error || !::mkdtemp(&pattern[0])) {
        result.notes.push_back("cannot make a folder to unpack into in " + storage);
        return result;
    }
    const fs::path staging(pattern);
    const fs::path staged = staging / "files";
    const std::string stagingName = staging.filename().string();
    auto finish = [&](bool applied) {
        fs::remove_all(staging, error);
        if (!applied && !storageExisted) fs::remove(storage, error);  // only when it is empty again
        return result;
    };
    const std::string packageCopy = (staging / "package").string();
    if (!writeFile(packageCopy, package)) {
        result.notes.push_back("cannot write " + packageCopy);
        return finish(false);
    }
    unzFile zip = unzOpen64(packageCopy.c_str());
    if (!zip) {
        result.written = true;
        result.error = UNZ_BADZIPFILE;
        return finish(false);
    }
    // What goes into place, in the package's order (an entry named twice: its last copy).
    std::vector<std::string> folders, files;
    bool written = true;
    uint64_t unpacked = 0;
    int status = unzGoToFirstFile(zip);
    for (; status == UNZ_OK && written; status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        if ((status = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0)) != UNZ_OK) break;
        // The name is read whole: the library leaves a name that fills the buffer unterminated.
        std::string name(info.size_filename, '\0');
        if (!name.empty() &&
            (status = unzGetCurrentFileInfo64(zip, &info, &name[0], uLong(name.size()), nullptr, 0, nullptr, 0)) != UNZ_OK)
            break;
        name.resize(std::strlen(name.c_str()));
        const bool folder = !name.empty() && name.back() == '/';
        const std::string target = pathInside(storage, folder ? name.substr(0, name.size() - 1) : name);
        // The folder the entry lands in must lie inside the storage folder, links followed.
        const fs::path into = folder ? fs::path(target) : fs::path(target).parent_path();
        const std::string relative = target.empty() ? "" : fs::path(target).lexically_relative(storage).string();
        if (target.empty() || !resolvesInside(storage, into) || relative.empty() || relative == "." ||
            *fs::path(relative).begin() == stagingName) {
            result.notes.push_back("the entry '" + name + "' would leave the storage folder and is left out");
            continue;
        }
        if (folder) {
            folders.push_back(relative);
            continue;
        }
        const fs::path copy = staged / relative;
        fs::create_directories(copy.parent_path(), error);
        if (error || fs::is_directory(fs::symlink_status(copy, error))) {
            result.notes.push_back("cannot unpack '" + name + "'");
            written = false;
            break;
        }
        if ((status = unzOpenCurrentFile(zip)) != UNZ_OK) break;
        int readError = UNZ_OK;
        std::string problem;
        const bool copied = copyEntry(zip, copy.string(), &unpacked, &readError, &problem);
        const int closed = unzCloseCurrentFile(zip);  // UNZ_CRCERROR for bytes that do not match
        if (!problem.empty()) result.notes.push_back(problem);
        if (!copied && readError == UNZ_OK) {
            written = false;
            break;
        }
        status = readError != UNZ_OK ? readError : closed;
        if (status != UNZ_OK) break;
        files.erase(std::remove(files.begin(), files.end(), relative), files.end());
        files.push_back(relative);
    }
    unzClose(zip);
    result.written = written;
    result.error = status == UNZ_END_OF_LIST_OF_FILE || status == UNZ_OK ? UNZ_OK : status;
    if (!written || result.error != UNZ_OK) return finish(false);

    // Everything unpacked: into place, the package first (an entry of the same name replaces it).
    Placing placing(staging / "aside");
    fs::create_directories(staging / "aside", error);
    const fs::path root(storage);
    auto place = [&](const std::string& relative, const fs::path& from) {
        const fs::path to = root / relative;
        if (!resolvesInside(storage, to.parent_path()) || !placing.makeFolder(to.parent_path(), root) ||
            !placing.place(from, to)) {
            result.notes.push_back("cannot put " + to.string() + " in place");
            return false;
        }
        return true;
    };
    bool placed = place(fileName, packageCopy);
    for (const std::string& relative : folders) {
        if (!placed) break;
        placed = resolvesInside(storage, root / relative) && placing.makeFolder(root / relative, root);
        if (!placed) result.notes.push_back("cannot make the folder " + (root / relative).string());
    }
    for (const std::string& relative : files) {
        if (!placed) break;
        placed = place(relative, staged / relative);
    }
    if (!placed) {
        placing.undo();
        result.written = false;
        return finish(false);
    }
    return finish(true);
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
        StorageHold(storage).removeLeftStaging(notes, false);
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
        // An asset is held whole until it is checked and written: bounded as a package is.
        FetchLimits limits;
        limits.maxBytes = kMaxPackageBytes;
        retain();  // until this asset arrives
        fetchAsync(base + path, limits, [this, id](bool ok, int curlCode, const std::vector<char>& data) {
            assetArrived(id, ok, curlCode, data);
            release();
        });
    }
}

void AssetsManagerEx::assetArrived(const std::string& id, bool ok, int curlCode, const std::vector<char>& data) {
    if (_pending > 0) --_pending;
    const Manifest::Asset* asset = nullptr;
    if (_remoteManifest) {
        auto it = _remoteManifest->getAssets().find(id);
        if (it != _remoteManifest->getAssets().end()) asset = &it->second;
    }
    std::string message;
    const std::string target = asset ? pathInside(_storagePath, asset->path) : "";
    if (!ok && curlCode == CURLE_WRITE_ERROR) {
        message = "the asset is larger than " + std::to_string(kMaxPackageBytes) + " bytes";
        log("AssetsManagerEx: the asset '%s' is larger than %zu bytes, the most one may bring; it is not kept", id.c_str(),
            kMaxPackageBytes);
    } else if (!ok) {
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
