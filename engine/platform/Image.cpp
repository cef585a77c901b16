// Images decoded from and encoded to PNG and JPEG files.
#include "engine/platform/Image.h"

#include "engine/base/Data.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/ImageCodecs.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace tavik2d {

namespace {

// Turns PNG and JPEG bytes, or raw RGBA pixels, into one tightly packed pixel buffer with its size
// and format, and writes such a buffer back out as PNG or JPEG. Loading from a file or from memory
// ends in the same decode step, which picks the codec from the bytes themselves. Each load clears
// the image first and fills it only on success, so a failed load leaves it empty rather than
// holding the old picture. Saving picks the encoder from the file name's extension instead, and
// relies on the pixel format to know how many bytes a pixel takes.
bool pvrImagesHavePremultipliedAlpha = false;

// Gives the extension with its dot, in lower case: "a/Pic.PNG" gives ".png". A dot before the last
// slash belongs to a folder, so "v1.2/pic" gives an empty string.
std::string lowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The encoder's write callback: context is the output vector, and since the encoder may deliver
// its output in several pieces, each is added at the end.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

void Image::reset() {
    _data.clear();
    _width = _height = 0;
    _fileType = Format::UNKNOWN;
    _renderFormat = Texture2DPixelFormat::NONE;
    _hasPremultipliedAlpha = false;
    _filePath.clear();
}

bool Image::initWithImageFile(const std::string& path, int mostSide) {
    // Needed although decode resets too: an unreadable file returns before decode is reached.
    reset();
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    const Data data = fullPath.empty() ? Data() : files->getDataFromFile(fullPath);
    if (data.isNull()) {
        log("Image: cannot read the file '%s'", path.c_str());
        return false;
    }
    std::string tooLarge;
    if (!decode(data.getBytes(), data.getSize(), mostSide, &tooLarge)) {
        if (tooLarge.empty()) log("Image: '%s' is no PNG or JPEG image this build can decode", path.c_str());
        else log("Image: '%s' is %s", path.c_str(), tooLarge.c_str());
        return false;
    }
    // Set only after decode, whose reset would clear it.
    _filePath = fullPath;
    return true;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen, int mostSide) {
    std::string tooLarge;
    if (decode(data, dataLen, mostSide, &tooLarge)) return true;
    // Bytes that are no picture say so by failing; a picture refused for its size is told.
    if (!tooLarge.empty()) log("Image: the picture is %s", tooLarge.c_str());
    return false;
}

// Expects tooLarge to be non-null; it is written only when the picture is refused for its size,
// which is how callers tell that from bytes that cannot be decoded.
bool Image::decode(const unsigned char* data, ssize_t dataLen, int mostSide, std::string* tooLarge) {
    reset();
    if (!data || dataLen <= 0) return false;
    const size_t length = static_cast<size_t>(dataLen);
    const bool png = imagecodec::isPng(data, length);
    if (!png && !imagecodec::isJpeg(data, length)) return false;
    // Refused from the header alone: decoding would take memory and time for the whole declared
    // picture before the data was found short, or make a picture nothing can draw.
    const int most = mostSide > 0 ? mostSide : largestTextureSide();
    imagecodec::Decoded decoded;
    const imagecodec::Outcome outcome = png ? imagecodec::decodePng(data, length, most, &decoded)
                                            : imagecodec::decodeJpeg(data, length, most, &decoded);
    if (outcome == imagecodec::Outcome::TooLarge) {
        *tooLarge = std::to_string(decoded.width) + " x " + std::to_string(decoded.height) + " pixels, more than " +
                    (mostSide > 0 ? "its reader takes" : "GL takes") + " (" + std::to_string(most) +
                    " a side); it is not decoded";
        return false;
    }
    if (outcome != imagecodec::Outcome::Decoded) return false;
    _data = std::move(decoded.pixels);
    _width = decoded.width;
    _height = decoded.height;
    _fileType = png ? Format::PNG : Format::JPG;
    // Grey widens to RGB; an alpha channel or a transparent colour keeps RGBA.
    _renderFormat = decoded.channels == 4 ? Texture2DPixelFormat::RGBA8888 : Texture2DPixelFormat::RGB888;
    return true;
}

// Takes four bytes a pixel: a 2 x 3 picture needs 24, fewer are refused and extra ones ignored.
// preMulti is only recorded; the colours are stored as given.
bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    reset();
    (void)bitsPerComponent;  // the engine hands 8-bit components only
    if (!data || width <= 0 || height <= 0) return false;
    const size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The sign is tested before the cast, as a negative length would turn into a huge one and
    // pass.
    if (dataLen < 0 || static_cast<size_t>(dataLen) < needed) return false;
    _data.assign(data, data + needed);
    _width = width;
    _height = height;
    _fileType = Format::RAW_DATA;
    _renderFormat = Texture2DPixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMulti;
    return true;
}

int Image::getBitPerPixel() const {
    return static_cast<int>(bitsPerPixelOf(_renderFormat));
}

// Judged by the format, not the pixels: a fully opaque RGBA picture still counts as having alpha.
bool Image::hasAlpha() const {
    return pixelFormatHasAlpha(_renderFormat);
}

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    if (_data.empty() || _width <= 0 || _height <= 0) {
        log("Image: nothing to save to '%s'", filename.c_str());
        return false;
    }
    const std::string ext = lowerExtension(filename);
    const int channels = hasAlpha() ? 4 : 3;
    // JPEG has no alpha; a PNG loses it when asked for RGB.
    const bool dropAlpha = channels == 4 && (isToRGB || ext != ".png");
    std::vector<unsigned char> rgb;
    const unsigned char* pixels = _data.data();
    int outChannels = channels;
    if (dropAlpha) {
        const size_t count = static_cast<size_t>(_width) * static_cast<size_t>(_height);
        rgb.resize(count * 3);
        // Copies the colour bytes and skips the fourth: pixel 1 goes from bytes 4-6 to bytes 3-5.
        for (size_t i = 0; i < count; ++i) std::memcpy(&rgb[i * 3], &_data[i * 4], 3);
        pixels = rgb.data();
        outChannels = 3;
    }

    std::vector<unsigned char> encoded;
    int ok = 0;
    if (ext == ".png") {
        // The last argument is the bytes from one row to the next; rows have no padding, so 10 RGB
        // pixels make 30.
        ok = stbi_write_png_to_func(appendBytes, &encoded, _width, _height, outChannels, pixels,
                                    _width * outChannels);
    } else if (ext == ".jpg" || ext == ".jpeg") {
        ok = stbi_write_jpg_to_func(appendBytes, &encoded, _width, _height, outChannels, pixels, 90);
    } else {
        log("Image: cannot save '%s': only .png and .jpg files are written", filename.c_str());
        return false;
    }
    if (!ok) return false;

    // Opened only once encoding has succeeded, because truncating would otherwise destroy an
    // existing file for nothing.
    std::ofstream out(filename, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
    // Closing flushes what is still buffered, so the check below also catches a write that fails
    // this late.
    out.close();
    if (!out) {
        log("Image: cannot write the file '%s'", filename.c_str());
        return false;
    }
    return true;
}

// One setting shared by all images; loading here does not consult it.
void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    pvrImagesHavePremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::isPVRImagesHavePremultipliedAlpha() {
    return pvrImagesHavePremultipliedAlpha;
}

} // namespace tavik2d
