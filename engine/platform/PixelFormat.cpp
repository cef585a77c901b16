// The pixel formats' names, sizes and alpha.
#include "engine/platform/PixelFormat.h"

namespace tavik2d {

namespace {

// One row per format. Sizes are in bits because compressed formats go below a byte per pixel: 64 x
// 64 pixels at PVRTC2's 2 bits come to 64 * 64 * 2 / 8 = 1024 bytes.
struct FormatInfo {
    Texture2DPixelFormat format;
    const char* name;
    unsigned int bits;
    bool alpha;
};

// Rows are found by comparing the format, not by position, so their order is free. AUTO and NONE
// have no row, which is how the functions below come to answer 0, null or false for them.
const FormatInfo kFormats[] = {
    {Texture2DPixelFormat::BGRA8888, "BGRA8888", 32, true},
    {Texture2DPixelFormat::RGBA8888, "RGBA8888", 32, true},
    {Texture2DPixelFormat::RGB888, "RGB888", 24, false},
    {Texture2DPixelFormat::RGB565, "RGB565", 16, false},
    {Texture2DPixelFormat::A8, "A8", 8, true},
    {Texture2DPixelFormat::I8, "I8", 8, false},
    {Texture2DPixelFormat::AI88, "AI88", 16, true},
    {Texture2DPixelFormat::RGBA4444, "RGBA4444", 16, true},
    {Texture2DPixelFormat::RGB5A1, "RGB5A1", 16, true},
    {Texture2DPixelFormat::PVRTC4, "PVRTC4", 4, false},
    {Texture2DPixelFormat::PVRTC4A, "PVRTC4A", 4, true},
    {Texture2DPixelFormat::PVRTC2, "PVRTC2", 2, false},
    {Texture2DPixelFormat::PVRTC2A, "PVRTC2A", 2, true},
    {Texture2DPixelFormat::ETC, "ETC", 4, false},
    {Texture2DPixelFormat::S3TC_DXT1, "S3TC_DXT1", 4, false},
    {Texture2DPixelFormat::S3TC_DXT3, "S3TC_DXT3", 8, false},
    {Texture2DPixelFormat::S3TC_DXT5, "S3TC_DXT5", 8, false},
    {Texture2DPixelFormat::ATC_RGB, "ATC_RGB", 4, false},
    {Texture2DPixelFormat::ATC_EXPLICIT_ALPHA, "ATC_EXPLICIT_ALPHA", 8, false},
    {Texture2DPixelFormat::ATC_INTERPOLATED_ALPHA, "ATC_INTERPOLATED_ALPHA", 8, false},
};

// Null when no row matches, so callers must test the result. The pointer leads into the constant
// table and stays valid after the call.
const FormatInfo* infoOf(Texture2DPixelFormat format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

} // namespace

unsigned int bitsPerPixelOf(Texture2DPixelFormat format) {
    const FormatInfo* info = infoOf(format);
    return info ? info->bits : 0;
}

const char* nameOfPixelFormat(Texture2DPixelFormat format) {
    const FormatInfo* info = infoOf(format);
    return info ? info->name : nullptr;
}

// The null test comes first, so a format without a row counts as having no alpha.
bool pixelFormatHasAlpha(Texture2DPixelFormat format) {
    const FormatInfo* info = infoOf(format);
    return info && info->alpha;
}

} // namespace tavik2d
