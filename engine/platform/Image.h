// Decoded images: PNG and JPEG files read into 8-bit pixels, and PNG or JPEG files written back.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/platform/PixelFormat.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace tavik2d {

// An image in memory: rows from the top, each pixel 3 bytes (RGB888) or 4 (RGBA8888). Alpha is
// kept as the file holds it (straight), so an image saved again gives back the same pixels.
class Image : public Ref {
public:
    // The file kinds as scripts number them.
    enum class Format {
        JPG,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW_DATA,
        UNKNOWN,
    };

    TV_CREATE_PLAIN(Image)
    Image() = default;

    // Reads the file through the file utilities (search paths apply). False, with the image left
    // empty, when the file is missing or is no PNG or JPEG the decoder accepts. A file whose
    // header gives a side larger than mostSide pixels (0: the largest texture side GL takes) is
    // refused, logged, before it is decoded: a file of a few kilobytes can declare gigabytes.
    bool initWithImageFile(const std::string& path, int mostSide = 0);
    // The bytes of a PNG or JPEG file, refused by their declared size as above.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen, int mostSide = 0);
    // Pixels handed over as they are: width x height pixels of 4 bytes (8 bits per component);
    // false unless dataLen covers them.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    const unsigned char* getData() const { return _data.empty() ? nullptr : _data.data(); }
    ssize_t getDataLen() const { return static_cast<ssize_t>(_data.size()); }
    Format getFileType() const { return _fileType; }
    Texture2DPixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    int getBitPerPixel() const;
    bool hasAlpha() const;
    // Decoded pixels are never compressed.
    bool isCompressed() const { return false; }

    // Writes a PNG (".png") or JPEG (".jpg", ".jpeg") file at the path as given; isToRGB drops
    // the alpha channel of a PNG (a JPEG never has one). False for another extension, an empty
    // image or a file that cannot be written.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    // Kept for compressed formats, which this build does not decode.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool isPVRImagesHavePremultipliedAlpha();

protected:
    void reset();
    // The decoding both inits share; a picture refused for its declared size says so in
    // `tooLarge` (left empty for bytes that are no picture).
    bool decode(const unsigned char* data, ssize_t dataLen, int mostSide, std::string* tooLarge);

    std::vector<unsigned char> _data;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    Texture2DPixelFormat _renderFormat = Texture2DPixelFormat::NONE;
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;
};

} // namespace tavik2d
