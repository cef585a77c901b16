// The few file-system calls the configuration readers make, kept in one place so they can be
// pointed at the engine's file utilities.
#pragma once

#include <string>

namespace fileaccess {

// The full path of a file looked up through the engine's search paths (the project and its
// parent, then the executable's folder, once the shell has set them up); an absolute path as
// it is. Empty when no such file exists.
std::string fullPathForFilename(const std::string& name);

bool isFileExist(const std::string& path);
bool isDirectoryExist(const std::string& path);

// The process's current directory; empty when it cannot be read.
std::string currentDirectory();

// The whole content of a file; empty when it is missing or cannot be read.
std::string getStringFromFile(const std::string& path);

} // namespace fileaccess
