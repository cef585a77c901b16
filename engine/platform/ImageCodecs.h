// Decoding PNG and JPEG files into 8-bit RGB or RGBA pixels, the picture's declared size checked
// before any pixel is decoded.
#pragma once

#include <cstddef>
#include <vector>

namespace tavik2d {
namespace imagecodec {

struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 (RGB) or 4 (RGBA, straight alpha): grey widens to RGB
    std::vector<unsigned char> pixels;  // rows from the top
};

enum class Outcome {
    Decoded,
    NotDecodable,  // damaged, cut short or of a kind this build does not read
    TooLarge,      // a side larger than the most asked for: `out` holds the declared size only
};

bool isPng(const unsigned char* data, size_t length);
bool isJpeg(const unsigned char* data, size_t length);

// Decodes the file's bytes; a picture with a side larger than mostSide pixels is refused from its
// header. A damaged file fails, whatever it holds; it never ends the process.
Outcome decodePng(const unsigned char* data, size_t length, int mostSide, Decoded* out);
Outcome decodeJpeg(const unsigned char* data, size_t length, int mostSide, Decoded* out);

} // namespace imagecodec
} // namespace tavik2d
