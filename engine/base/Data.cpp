// The owned byte buffer.
#include "engine/base/Data.h"

#include <cstdlib>
#include <cstring>

namespace tavik2d {

// Owns one malloc'd block and its length. Copies duplicate the bytes through copy(), while moves,
// fastSet() and takeBuffer() hand over the pointer itself. The old block is released through
// clear(), which also resets the fields so that a second call frees nothing.
const Data Data::Null;

Data::Data(const Data& other) {
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    // Without this reset both destructors would free the same block.
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data() {
    clear();
}

Data& Data::operator=(const Data& other) {
    if (this != &other) copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
    unsigned char* fresh = nullptr;
    if (bytes && size > 0) {
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        // A failed allocation ends as an empty buffer, which isNull() reveals.
        if (!fresh) size = 0;
        else std::memcpy(fresh, bytes, static_cast<size_t>(size));
    } else {
        size = 0;
    }
    // Copying from our own bytes must read them before they are freed.
    clear();
    _bytes = fresh;
    _size = size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    // Given the block already held, only the length changes: clear() would free the very bytes
    // being set.
    if (bytes == _bytes) {
        _size = bytes ? size : 0;
        return;
    }
    clear();
    _bytes = bytes;
    // A non-null block of size 0 is still owned and freed later, though isNull() says true.
    _size = bytes && size > 0 ? size : 0;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

unsigned char* Data::takeBuffer(ssize_t* size) {
    unsigned char* bytes = _bytes;
    if (size) *size = _size;
    _bytes = nullptr;
    _size = 0;
    return bytes;
}

bool Data::operator==(const Data& other) const {
    if (_size != other._size) return false;
    // Size 0 is settled first because memcmp must not receive null pointers.
    return _size == 0 || std::memcmp(_bytes, other._bytes, static_cast<size_t>(_size)) == 0;
}

} // namespace tavik2d
