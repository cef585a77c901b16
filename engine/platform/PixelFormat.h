// The pixel formats of textures and images, numbered as scripts pass them.
#pragma once

namespace tavik2d {

// Texture2D names this Texture2D::PixelFormat.
enum class Texture2DPixelFormat {
    AUTO,
    BGRA8888,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC,
    S3TC_DXT1,
    S3TC_DXT3,
    S3TC_DXT5,
    ATC_RGB,
    ATC_EXPLICIT_ALPHA,
    ATC_INTERPOLATED_ALPHA,
    DEFAULT = AUTO,
    NONE = -1,
};

// Bits per pixel of a format; 0 for AUTO, NONE and values outside the list.
unsigned int bitsPerPixelOf(Texture2DPixelFormat format);
// The format's name ("RGBA8888"); null for AUTO, NONE and values outside the list.
const char* nameOfPixelFormat(Texture2DPixelFormat format);
// Whether pixels of the format carry alpha.
bool pixelFormatHasAlpha(Texture2DPixelFormat format);

} // namespace tavik2d
