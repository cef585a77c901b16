// The older reference-counted boxes read from files.
#include "engine/platform/ContainerFiles.h"

#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"

#include <cstdlib>

namespace tavik2d {

String* createStringWithContentsOfFile(const std::string& path) {
    // Through the file utilities, which read regular files only (a folder is no text).
    FileUtils* files = FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) return nullptr;
    ssize_t size = 0;
    unsigned char* bytes = files->getFileData(path, "rb", &size);
    if (!bytes) return nullptr;
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    std::free(bytes);
    return makeAutoreleased<String>(std::move(text));
}

Array* createArrayWithContentsOfFile(const std::string& filename) {
    return Array::createWithValues(readPropertyListArray(filename));
}

} // namespace tavik2d
