// A read-only zip archive held in memory, for loading script bundles.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavik2d {

class ZipArchive {
public:
    // Opens an archive from bytes the archive copies; null when they are not a zip archive.
    static std::unique_ptr<ZipArchive> openBuffer(const unsigned char* data, size_t size);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Visits the entries in archive order with their names ('/' or '\\' as stored) and their
    // uncompressed bytes. An entry that cannot be read is visited with no bytes.
    using EntryVisitor = std::function<void(const std::string& name, const std::vector<unsigned char>& data)>;
    void forEachEntry(const EntryVisitor& visit);

private:
    struct Impl;
    explicit ZipArchive(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace tavik2d
