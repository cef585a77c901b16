// Byte codecs that file readers share: base64 text and zlib or gzip streams.
#pragma once

#include <cstddef>
#include <string>

namespace tavik2d {

// Standard base64; whitespace is skipped, decoding stops at '=', any other character outside
// the alphabet fails.
bool decodeBase64(const std::string& text, std::string* out);

// zlib or gzip data (told apart by its header), inflated to at most `limit` bytes: what goes
// past the limit is cut off. False for data that is neither or is corrupt.
bool inflateBytes(const std::string& in, size_t limit, std::string* out);

} // namespace tavik2d
