// An owned byte buffer, the engine's form for file contents and binary blobs.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace tavik2d {

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();
    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }
    // True when there are no bytes.
    bool isNull() const { return _bytes == nullptr || _size <= 0; }

    // Copies size bytes; a null source or a size of 0 or less leaves the buffer empty.
    void copy(const unsigned char* bytes, ssize_t size);
    // Takes ownership of a buffer allocated with malloc (it is freed with free).
    void fastSet(unsigned char* bytes, ssize_t size);
    void clear();
    // Hands the buffer to the caller (to free with free) and leaves this empty.
    unsigned char* takeBuffer(ssize_t* size);

    bool operator==(const Data& other) const;
    bool operator!=(const Data& other) const { return !(*this == other); }

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

} // namespace tavik2d
