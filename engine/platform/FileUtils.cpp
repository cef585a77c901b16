// File utilities on the real file system.
#include "engine/platform/FileUtils.h"

#include "engine/base/Log.h"
#include "engine/platform/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tavik2d {

namespace {

// Created by the first getInstance() and never deleted in this file; destroyInstance() only resets
// what it points to.
FileUtils* sharedFileUtils = nullptr;

// An empty string stays empty on purpose: in the resolution order "" means no subfolder, and a
// lone "/" would put a double slash in the candidate path. "hd" becomes "hd/", "hd/" is unchanged.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// The error_code overload makes a missing or unreachable path answer false instead of throwing.
// Folders answer false too.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(fs::path(path), error);
}

// A variable that is set but empty counts as unset. With XDG_DATA_HOME=/data the result is
// /data/tavik-simulator/; without it the path goes below $HOME/.local/share, or /tmp/.local/share
// when HOME is missing too. Nothing here creates the folder.
std::string defaultWritablePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base = data && *data ? data : "";
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    return base + "/tavik-simulator/";
}

} // namespace

FileUtils* FileUtils::getInstance() {
    if (!sharedFileUtils) sharedFileUtils = new FileUtils();
    return sharedFileUtils;
}

void FileUtils::destroyInstance() {
    // The object stays: scripts keep its pointer in a userdata that nothing can null, so it
    // is put back to its first state instead of being deleted.
    if (sharedFileUtils) sharedFileUtils->resetState();
}

// Leaves both lists with one entry each. The lookups are nested loops over the two, so an empty
// list would make every relative name unfindable. The root has to be computed before it is pushed
// as a search path.
void FileUtils::resetState() {
    _searchPaths.clear();
    _resolutionsOrder.clear();
    _writablePath.clear();
    _filenameLookup.clear();
    _fullPathCache.clear();
    _popupNotify = true;
    std::error_code error;
    const fs::path cwd = fs::current_path(error);
    // When the working directory cannot be read, "./" still lets relative names resolve against
    // it.
    _defaultResRootPath = error ? std::string("./") : withTrailingSlash(cwd.generic_string());
    _searchPaths.push_back(_defaultResRootPath);
    _resolutionsOrder.push_back("");
}

FileUtils::FileUtils() { resetState(); }

FileUtils::~FileUtils() = default;

// ---------------------------------------------------------------------------------------------
// Lookup

std::string FileUtils::lookupName(const std::string& filename) const {
    // One step only, not a chain: with a->b and b->c, looking up a gives b. An entry that is not a
    // string leaves the name as it was.
    const auto found = _filenameLookup.find(filename);
    if (found == _filenameLookup.end() || found->second.getType() != Value::Type::STRING) return filename;
    return found->second.asString();
}

// With search paths /game/res/ and /game/ and orders hd/ and "", a.png is tried as
// /game/res/hd/a.png, /game/res/a.png, /game/hd/a.png, then /game/a.png. An absolute name skips
// the renames, the cache and the existence check.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    if (isAbsolutePath(filename)) return filename;
    const auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) return cached->second;

    const std::string name = lookupName(filename);
    for (const std::string& searchPath : _searchPaths) {
        for (const std::string& resolution : _resolutionsOrder) {
            const std::string candidate = searchPath + resolution + name;
            if (isRegularFile(candidate)) {
                // Keyed by the name asked for, not the renamed one, so the next call skips the
                // rename as well. A hit is not checked against the disk again: after a file is
                // deleted or moved its old path is returned until the cache is cleared.
                _fullPathCache[filename] = candidate;
                return candidate;
            }
        }
    }
    // Misses are not cached, so a file created later is found, and each repeated miss is logged
    // again.
    if (_popupNotify) log("fullPathForFilename: No file found at %s. Possible missing file.", filename.c_str());
    return "";
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the folder part is empty.
    // "ui/menu.plist" with "a.png" gives "ui/a.png"; whether that file exists is not checked.
    return relativeFile.substr(0, relativeFile.rfind('/') + 1) + lookupName(filename);
}

void FileUtils::purgeCachedEntries() { _fullPathCache.clear(); }

// With root /game/, "res" becomes /game/res/ and "" becomes the root itself. If the caller lists
// the root it keeps that position; otherwise it is appended as the last fallback. Duplicates are
// kept.
void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    _fullPathCache.clear();
    _searchPaths.clear();
    bool hasRoot = false;
    for (const std::string& path : searchPaths) {
        const std::string full = withTrailingSlash(isAbsolutePath(path) ? path : _defaultResRootPath + path);
        if (full == _defaultResRootPath) hasRoot = true;
        _searchPaths.push_back(full);
    }
    if (!hasRoot) _searchPaths.push_back(_defaultResRootPath);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    const std::string full = withTrailingSlash(isAbsolutePath(path) ? path : _defaultResRootPath + path);
    // A path already listed is not moved, even when front is true. The lists are then unchanged,
    // so the cache may stay.
    if (std::find(_searchPaths.begin(), _searchPaths.end(), full) != _searchPaths.end()) return;
    // A new path, above all one at the front, can hide files that earlier lookups found elsewhere.
    _fullPathCache.clear();
    if (front) _searchPaths.insert(_searchPaths.begin(), full);
    else _searchPaths.push_back(full);
}

// The "" entry keeps files directly in a search path reachable; it is appended last unless the
// order already names it, which lets a caller give it a higher rank.
void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order) {
    _fullPathCache.clear();
    _resolutionsOrder.clear();
    bool hasEmpty = false;
    for (const std::string& entry : order) {
        const std::string folder = withTrailingSlash(entry);
        if (folder.empty()) hasEmpty = true;
        _resolutionsOrder.push_back(folder);
    }
    if (!hasEmpty) _resolutionsOrder.push_back("");
}

// As in addSearchPath, a folder already listed keeps its place and front is ignored.
void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    const std::string folder = withTrailingSlash(order);
    if (std::find(_resolutionsOrder.begin(), _resolutionsOrder.end(), folder) != _resolutionsOrder.end()) return;
    _fullPathCache.clear();
    if (front) _resolutionsOrder.insert(_resolutionsOrder.begin(), folder);
    else _resolutionsOrder.push_back(folder);
}

// Search paths were made full when they were added, so those below the old root keep pointing
// there; only the root's own entry is exchanged. The new root goes to the end of the list,
// wherever the old one stood, unless it is already listed.
void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    const std::string root = withTrailingSlash(path);
    if (root == _defaultResRootPath) return;
    // The old root leaves the search paths with its role.
    const auto old = std::find(_searchPaths.begin(), _searchPaths.end(), _defaultResRootPath);
    // Has to happen before _defaultResRootPath is overwritten, since the entry is found by the old
    // value.
    if (old != _searchPaths.end()) _searchPaths.erase(old);
    _defaultResRootPath = root;
    if (std::find(_searchPaths.begin(), _searchPaths.end(), root) == _searchPaths.end())
        _searchPaths.push_back(root);
    _fullPathCache.clear();
}

// Replaces all earlier renames instead of merging. Cached paths were found under the old names, so
// they go too.
void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    _fullPathCache.clear();
    _filenameLookup = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    // The renames in force now still apply to this file's own name.
    const std::string full = fullPathForFilename(filename);
    if (full.empty()) return;
    const ValueMap dict = getValueMapFromFile(full);
    const auto metadata = dict.find("metadata");
    const auto filenames = dict.find("filenames");
    // No "metadata" or no "version" counts as version 0, so a file that yields an empty dictionary
    // is refused below as well.
    const int version = metadata == dict.end() ? 0 : [&] {
        const ValueMap& meta = metadata->second.asValueMap();
        const auto found = meta.find("version");
        return found == meta.end() ? 0 : found->second.asInt();
    }();
    if (version != 1 || filenames == dict.end()) {
        log("FileUtils: %s is no file name lookup of version 1; nothing changed", full.c_str());
        return;
    }
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

// The default is worked out on each call, so it follows the environment until a path is set.
// Setting "" returns to it.
std::string FileUtils::getWritablePath() const {
    return _writablePath.empty() ? defaultWritablePath() : _writablePath;
}

void FileUtils::setWritablePath(const std::string& path) { _writablePath = withTrailingSlash(path); }

// ---------------------------------------------------------------------------------------------
// Queries and changes

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

// Walks the same candidates as fullPathForFilename but asks the disk each time, neither reading
// nor filling the cache and logging nothing, so it suits probing for optional files.
bool FileUtils::isFileExist(const std::string& filename) const {
    if (isAbsolutePath(filename)) return isRegularFile(filename);
    if (filename.empty()) return false;
    const std::string name = lookupName(filename);
    for (const std::string& searchPath : _searchPaths)
        for (const std::string& resolution : _resolutionsOrder)
            if (isRegularFile(searchPath + resolution + name)) return true;
    return false;
}

// Relative folders are searched like files, but without the renames.
bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    std::error_code error;
    if (isAbsolutePath(dirPath)) return fs::is_directory(fs::path(dirPath), error);
    for (const std::string& searchPath : _searchPaths)
        for (const std::string& resolution : _resolutionsOrder)
            if (fs::is_directory(fs::path(searchPath + resolution + dirPath), error)) return true;
    return false;
}

// The path is taken as it stands, relative to the working directory and not to the search paths.
// create_directories returns false when nothing had to be made, so an existing folder is answered
// first.
bool FileUtils::createDirectory(const std::string& dirPath) {
    std::error_code error;
    if (fs::is_directory(fs::path(dirPath), error)) return true;
    return fs::create_directories(fs::path(dirPath), error) && !error;
}

// Deletes the whole tree. remove_all counts what it removed and gives -1 on failure; a missing
// path counts 0 and therefore succeeds.
bool FileUtils::removeDirectory(const std::string& dirPath) {
    std::error_code error;
    return fs::remove_all(fs::path(dirPath), error) != static_cast<std::uintmax_t>(-1) && !error;
}

// Unlike removeDirectory, a missing path gives false, because fs::remove reports whether something
// was deleted.
bool FileUtils::removeFile(const std::string& filepath) {
    std::error_code error;
    return fs::remove(fs::path(filepath), error) && !error;
}

// An existing file at the new path is replaced. Both paths are used without any lookup.
bool FileUtils::renameFile(const std::string& oldFullPath, const std::string& newFullPath) {
    std::error_code error;
    fs::rename(fs::path(oldFullPath), fs::path(newFullPath), error);
    return !error;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    const std::string dir = withTrailingSlash(path);
    return renameFile(dir + oldname, dir + name);
}

// A name that is not found resolves to "", for which file_size reports an error, hence -1.
long FileUtils::getFileSize(const std::string& filepath) {
    const std::string full = fullPathForFilename(filepath);
    std::error_code error;
    const auto size = fs::file_size(fs::path(full), error);
    return error ? -1 : static_cast<long>(size);
}

std::string FileUtils::getFileExtension(const std::string& filePath) const {
    const size_t dot = filePath.rfind('.');
    // A dot that is followed by a slash belongs to a folder: "v1.2/readme" has no extension, while
    // "a.tar.GZ" gives ".gz".
    if (dot == std::string::npos || filePath.find('/', dot) != std::string::npos) return "";
    std::string extension = filePath.substr(dot);
    // tolower is undefined for negative values, which a plain char holds for non-ASCII bytes,
    // hence the cast.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// ---------------------------------------------------------------------------------------------
// Whole-file reads and writes

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    // Set first, so every failing return leaves the count at 0.
    if (size) *size = 0;
    if (filename.empty() || !mode) return nullptr;
    const std::string full = fullPathForFilename(filename);
    // A folder opens, but its "size" is no size: only regular files are read.
    if (!full.empty() && !isRegularFile(full)) {
        log("FileUtils: %s is not a file", full.c_str());
        return nullptr;
    }
    FILE* file = full.empty() ? nullptr : std::fopen(full.c_str(), mode);
    if (!file) return nullptr;
    unsigned char* buffer = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        // The extra byte keeps the request above zero, so an empty file gives a non-null buffer
        // with size 0 and stays distinct from a failed read. The byte is not set, so callers must
        // go by the size and not expect a terminator.
        buffer = static_cast<unsigned char*>(std::malloc(size_t(length) + 1));
        // A short read is a failure as a whole; no partial content is returned.
        if (buffer && std::fread(buffer, 1, size_t(length), file) != size_t(length)) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    std::fclose(file);
    if (buffer && size) *size = length;
    return buffer;
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    Data data;
    ssize_t size = 0;
    unsigned char* bytes = getFileData(filename, "rb", &size);
    // On this branch data takes over the malloc buffer, so it must not be freed here. An empty
    // file has a buffer but size 0 and is freed on the other one.
    if (bytes && size > 0) data.fastSet(bytes, size);
    else std::free(bytes);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    ssize_t size = 0;
    unsigned char* bytes = getFileData(filename, "rb", &size);
    // Built with the explicit size, so zero bytes inside the file are kept. An empty file and an
    // unreadable one both give "".
    std::string text = bytes ? std::string(reinterpret_cast<char*>(bytes), size_t(size)) : std::string();
    std::free(bytes);
    return text;
}

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) {
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(dataStr.data()), ssize_t(dataStr.size()));
    // Empty text still creates the file, or cuts an existing one to nothing, as opening with "wb"
    // does.
    if (dataStr.empty()) {
        FILE* file = std::fopen(fullPath.c_str(), "wb");
        if (!file) return false;
        return std::fclose(file) == 0;
    }
    return writeDataToFile(data, fullPath);
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    FILE* file = std::fopen(fullPath.c_str(), "wb");
    if (!file) return false;
    const size_t size = data.isNull() ? 0 : size_t(data.getSize());
    const bool written = size == 0 || std::fwrite(data.getBytes(), 1, size, file) == size;
    // fclose comes first so the file is closed even after a failed write. Its result counts
    // because buffered bytes may reach the disk only then, for instance when it is full.
    return std::fclose(file) == 0 && written;
}

// ---------------------------------------------------------------------------------------------
// Property lists

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) {
    return readPropertyListDictionary(filename);
}

ValueMap FileUtils::getValueMapFromData(const char* filedata, int filesize) {
    if (!filedata || filesize <= 0) return {};
    std::string error;
    // A parse error is only logged; what is returned depends on the root's type alone, and a root
    // that is not a dictionary gives an empty map.
    Value root = parsePropertyList(filedata, size_t(filesize), &error);
    if (!error.empty()) log("FileUtils::getValueMapFromData: %s", error.c_str());
    return root.getType() == Value::Type::MAP ? std::move(root.asValueMap()) : ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) {
    return readPropertyListArray(filename);
}

bool FileUtils::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeValueMapToFile(dict, fullPath);
}

// The list is built as text in memory before the file is opened. fullPath is used as given,
// without search paths.
bool FileUtils::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeStringToFile(writePropertyList(Value(dict)), fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) {
    return writeStringToFile(writePropertyList(Value(vecData)), fullPath);
}

} // namespace tavik2d
