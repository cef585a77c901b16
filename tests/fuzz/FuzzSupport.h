// What the fuzz targets share: a quiet engine log and a scratch folder for readers that take a
// file name.
#pragma once

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

// Readers log every fault they refuse; printing each line would slow a run to a crawl.
inline void quietLog() {
    tavik2d::setLogSink([](const std::string&) {});
}

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder of this process's own, removed at a normal exit, for the readers that are given a file
// name.
class Scratch {
public:
    static Scratch& get() {
        static Scratch scratch;
        return scratch;
    }
    const std::string& folder() const { return root; }

    // Writes the bytes to the named file (replacing it) and returns its full path.
    std::string write(const std::string& name, const uint8_t* data, size_t size) const {
        const std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                      static_cast<std::streamsize>(size));
        return path;
    }
    std::string write(const std::string& name, const std::string& content) const {
        return write(name, reinterpret_cast<const uint8_t*>(content.data()), content.size());
    }

private:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "simfuzz-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) root = made;
    }
    ~Scratch() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

} // namespace fuzz
