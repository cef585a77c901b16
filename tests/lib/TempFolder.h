// A temporary folder for file-reading tests, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Creates a uniquely named folder under the system's temporary directory and deletes it with the
// object. Names given to its methods are taken relative to that folder.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "libtest-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer.
        if (char* made = mkdtemp(pattern.data())) root = made;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing from the destructor.
        std::filesystem::remove_all(root, ec);
    }
    // A copy would delete the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& name) const { return (root / name).string(); }

    // Writes a file (parent folders included) and returns its path.
    std::string write(const std::string& name, const std::string& content) const {
        std::filesystem::path file = root / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(root / name);
        return (root / name).string();
    }

private:
    std::filesystem::path root;
};
