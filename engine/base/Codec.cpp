// Base64 decoding and zlib/gzip inflation.
#include "engine/base/Codec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace tavik2d {

bool decodeBase64(const std::string& text, std::string* out) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out->clear();
    unsigned int bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        const size_t v = alphabet.find(c);
        if (v == std::string::npos) return false;
        bits = (bits << 6) | static_cast<unsigned int>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out->push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return true;
}

bool inflateBytes(const std::string& in, size_t limit, std::string* out) {
    out->clear();
    if (in.size() > UINT_MAX) return false;
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    // The output grows as it fills, so a small stream with a large limit stays small.
    int result = Z_OK;
    size_t produced = 0;
    while (produced < limit) {
        const size_t room = std::min<size_t>({std::max<size_t>(out->size() * 2, 4096), limit, UINT_MAX});
        if (room > out->size()) out->resize(room);
        const size_t chunk = std::min<size_t>(out->size() - produced, UINT_MAX);
        stream.next_out = reinterpret_cast<Bytef*>(&(*out)[produced]);
        stream.avail_out = static_cast<uInt>(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        produced += chunk - stream.avail_out;
        if (result != Z_OK) break;
        if (stream.avail_in == 0 && stream.avail_out != 0) break;  // input ran out mid-stream
    }
    inflateEnd(&stream);
    out->resize(produced);
    // Z_OK or Z_BUF_ERROR: the limit was reached or the input ended early; keep what came out.
    return result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR;
}

} // namespace tavik2d
