// Plain file-system access for the configuration readers.
#include "lib/FileAccess.h"

#include "engine/platform/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace fileaccess {

std::string fullPathForFilename(const std::string& name) {
    tavik2d::FileUtils* files = tavik2d::FileUtils::getInstance();
    // Asked first, so a missing file is no "not found" line in the log.
    return files->isFileExist(name) ? files->fullPathForFilename(name) : std::string();
}

bool isFileExist(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool isDirectoryExist(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string currentDirectory() {
    std::error_code ec;
    fs::path dir = fs::current_path(ec);
    return ec ? std::string() : dir.string();
}

std::string getStringFromFile(const std::string& path) {
    if (!isFileExist(path)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fileaccess
