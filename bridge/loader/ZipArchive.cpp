// Zip archives read from memory through minizip's unzip API with an in-memory stream.
#include "bridge/loader/ZipArchive.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>

namespace tavik2d {

namespace {

// The in-memory stream minizip reads through.
struct MemoryStream {
    // A copy of the caller's buffer, so the caller may free its own as soon as openBuffer returns,
    // as loadChunksFromZipWorker does.
    std::vector<unsigned char> bytes;
    ZPOS64_T position = 0;
};

// The stream already exists, so opening hands back the opaque pointer set in openBuffer; a null
// result refuses write modes.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int mode) {
    return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

// Near the end it gives fewer bytes than asked: with 10 bytes held and position 8, a request for 4
// copies 2 and returns 2.
uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    const ZPOS64_T left = s->position < s->bytes.size() ? s->bytes.size() - s->position : 0;
    const uLong count = size < left ? size : uLong(left);
    if (count) std::memcpy(buffer, s->bytes.data() + s->position, count);
    s->position += count;
    return count;
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

// Landing exactly on the end is allowed, one past it is not: with 100 bytes, SEEK_END with offset
// 0 gives position 100, offset 1 gives -1 and leaves the position alone.
long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->bytes.size(); break;
    default: return -1;
    }
    if (base + offset > s->bytes.size()) return -1;
    s->position = base + offset;
    return 0;
}

// Nothing to free here: the stream belongs to Impl.
int ZCALLBACK memoryClose(voidpf, voidpf) { return 0; }

int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

// The bytes of the open entry, or none when they cannot be read or their count differs from the
// size the archive declares. Memory grows with the bytes that actually come, never with the
// declared size alone.
std::vector<unsigned char> readCurrentEntry(unzFile file, ZPOS64_T declaredSize) {
    std::vector<unsigned char> data;
    if (unzOpenCurrentFile(file) != UNZ_OK) return data;
    constexpr size_t kPiece = 64 * 1024;
    bool whole = true;
    for (;;) {
        const size_t at = data.size();
        // Cannot wrap below zero, since no read asks for more than what is left. A declared 150000
        // bytes takes full reads of 65536, 65536 and 18928, then reaches 0.
        const ZPOS64_T left = declaredSize - at;
        if (left == 0) {
            unsigned char probe;
            whole = unzReadCurrentFile(file, &probe, 1) == 0;  // nothing past the declared size
            break;
        }
        data.resize(at + size_t(std::min<ZPOS64_T>(left, kPiece)));
        const int read = unzReadCurrentFile(file, data.data() + at, unsigned(data.size() - at));
        // Zero means the data ended before the declared size, a negative result is a read error.
        if (read <= 0) {
            whole = false;
            break;
        }
        data.resize(at + size_t(read));
    }
    // The close comes first in the condition so that it runs even after a failed read; it also
    // reports a CRC mismatch once all the data was read.
    if (unzCloseCurrentFile(file) != UNZ_OK || !whole) data.clear();
    return data;
}

} // namespace

struct ZipArchive::Impl {
    // minizip keeps a pointer to this member, so Impl stays at one heap address while its
    // unique_ptr is moved.
    MemoryStream stream;
    unzFile file = nullptr;
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

ZipArchive::~ZipArchive() {
    // Runs before _impl is destroyed, so the stream is still there while minizip closes.
    if (_impl->file) unzClose(_impl->file);
}

std::unique_ptr<ZipArchive> ZipArchive::openBuffer(const unsigned char* data, size_t size) {
    if (!data || !size) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->stream.bytes.assign(data, data + size);
    zlib_filefunc64_def functions{};
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    functions.opaque = &impl->stream;
    impl->file = unzOpen2_64("", &functions);
    if (!impl->file) return nullptr;
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(impl)));
}

void ZipArchive::forEachEntry(const EntryVisitor& visit) {
    unzFile file = _impl->file;
    for (int status = unzGoToFirstFile(file); status == UNZ_OK; status = unzGoToNextFile(file)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // The name is read whole: the library leaves a name that fills the buffer unterminated.
        std::string name(info.size_filename, '\0');
        if (!name.empty() &&
            unzGetCurrentFileInfo64(file, &info, &name[0], uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        name.resize(std::strlen(name.c_str()));
        // An entry that cannot be read is still visited, with empty bytes, just like an empty one.
        visit(name, readCurrentEntry(file, info.uncompressed_size));
    }
}

} // namespace tavik2d
