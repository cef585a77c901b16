// The few file-system calls the configuration readers make, kept in one place so they can be
// pointed at the engine's file utilities.
#pragma once

#include <string>

namespace fileaccess {

// The path under which a bare file name such as "config.json" is looked for. Names are taken
// relative to the process's current directory.
std::string fullPathForFilename(const std::string& name);

bool isFileExist(const std::string& path);
bool isDirectoryExist(const std::string& path);

// The process's current directory; empty when it cannot be read.
std::string currentDirectory();

// The whole content of a file; empty when it is missing or cannot be read.
std::string getStringFromFile(const std::string& path);

} // namespace fileaccess
