// File utilities: search paths and file access.
#pragma once


namespace tavik2d {

class FileUtils {
public:
    virtual ~FileUtils() = default;
};

} // namespace tavik2d
