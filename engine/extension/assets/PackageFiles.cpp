// Storing what the assets managers fetch: packages unpacked through a staging folder, whole or not
// at all, and files kept inside the storage folder.
#include "engine/extension/assets/PackageFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_set>

namespace tavik2d {
namespace extension {

namespace {

// All a package's entries unpacked may come to this much.
constexpr uint64_t kMaxUnpackedBytes = uint64_t(1) << 30;
// A package is unpacked into a staging folder of this name (and six characters more) in the
// storage folder.
constexpr char kStagingPrefix[] = ".unpacking-";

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

} // namespace

bool writeFile(const std::string& path, const std::vector<char>& data) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(file);
}

std::string pathInside(const std::string& storage, const std::string& relative) {
    const std::filesystem::path path(relative);
    if (relative.empty() || path.is_absolute() || relative.find('\\') != std::string::npos) return "";
    for (const auto& part : path) {
        if (part == "..") return "";
    }
    return storage + path.lexically_normal().string();
}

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
        files.push_back(relative);
    }
    unzClose(zip);
    // An entry named twice goes into place once, where its last copy stands; dropping the earlier
    // copies as each came in took time in the square of the entries.
    std::unordered_set<std::string> later;
    std::vector<std::string> lastCopies;
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (later.insert(*it).second) lastCopies.push_back(*it);
    files.assign(lastCopies.rbegin(), lastCopies.rend());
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

void removeLeftStaging(const std::string& storage, std::vector<std::string>& notes) {
    StorageHold(storage).removeLeftStaging(notes, false);
}

} // namespace extension
} // namespace tavik2d
