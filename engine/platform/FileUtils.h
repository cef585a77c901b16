// The engine's file utilities: search paths and resolution orders over a resource root, full-path
// lookup, and whole-file reads and writes on the real file system.
#pragma once

#include "engine/base/Data.h"
#include "engine/base/Value.h"

#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace tavik2d {

// A relative file name is looked up in each search path (in order), and within a search path in
// each resolution-order folder (in order); the first existing file wins. An absolute name is
// taken as it is. Directories in the lists always end with '/'.
class FileUtils {
public:
    static FileUtils* getInstance();
    // Puts the shared object back to its first state (search paths, orders, lookups, writable
    // path); the object itself stays, so pointers to it remain valid.
    static void destroyInstance();
    virtual ~FileUtils();

    // The full path of an existing file, the name itself when it is absolute, "" when nothing
    // is found. Results are cached until the search lists change or purgeCachedEntries.
    virtual std::string fullPathForFilename(const std::string& filename) const;
    // The file name resolved next to another file (the directory of relativeFile).
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);
    virtual void purgeCachedEntries();

    // Relative search paths are taken below the default resource root; the root itself always
    // stays the last search path.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual void addSearchPath(const std::string& path, bool front = false);
    virtual const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& order);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const { return _resolutionsOrder; }
    // Sets the root that relative search paths hang from (the working directory by default).
    virtual void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }
    // Optional renames applied to every looked-up name: each entry maps a name to the name that
    // is looked up instead (string values; other entries are ignored).
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // Reads the renames from a property list whose "filenames" dict holds them; its "metadata"
    // dict must say "version" 1. A file that does not say so changes nothing (logged).
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);

    virtual std::string getWritablePath() const;
    virtual void setWritablePath(const std::string& path);

    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool createDirectory(const std::string& dirPath);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    virtual bool renameFile(const std::string& oldFullPath, const std::string& newFullPath);
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    // Size in bytes; -1 when the file cannot be found.
    virtual long getFileSize(const std::string& filepath);
    // The extension from the last '.', lower-cased ("" when there is none).
    virtual std::string getFileExtension(const std::string& filePath) const;

    // Whole-file reads of the resolved name; empty when the file cannot be read.
    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);
    // A new buffer (malloc; the caller frees it) with the file's bytes and their count; null
    // when the file cannot be read. The mode is that of fopen ("rb" for bytes).
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);

    // Property lists (XML): the root dict or array of the resolved file; empty when the file
    // cannot be read or its root is of the other kind.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    // The same from size bytes in memory; a null pointer or a size of 0 or less gives an empty map.
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);
    // Writes a property list to fullPath, replacing the file; false when it cannot be written.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath);
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);

    // Whether a failed lookup is logged.
    virtual void setPopupNotify(bool notify) { _popupNotify = notify; }
    virtual bool isPopupNotify() const { return _popupNotify; }
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const { return filenameUtf8; }

protected:
    FileUtils();
    void resetState();
    std::string lookupName(const std::string& filename) const;

    std::vector<std::string> _searchPaths;
    std::vector<std::string> _resolutionsOrder;
    std::string _defaultResRootPath;
    std::string _writablePath;
    ValueMap _filenameLookup;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    bool _popupNotify = true;
};

} // namespace tavik2d
