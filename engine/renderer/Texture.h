// Textures, the texture cache and texture atlases.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/renderer/FontRecords.h"
#include "engine/renderer/PixelFormat.h"
#include "engine/renderer/TexParams.h"
#include "engine/renderer/TextureAtlas.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class GLProgram;
class Image;

// A texture: its size in pixels and in points, its pixel format and a copy of its pixels. The
// stand-in uploads nothing to GL, so its GL name stays 0; sizes, formats and parameters behave
// as the engine's do.
class Texture2D : public Ref {
public:
    using PixelFormat = Texture2DPixelFormat;
    using _TexParams = TexParams;

    TV_CREATE_PLAIN(Texture2D)
    Texture2D() = default;
    ~Texture2D() override;

    // "<Texture2D | Name = 0 | Dimensions = 64 x 32 | Coordinates = (1.00, 1.00)>".
    std::string getDescription() const;

    // AUTO takes the image's own format. False for a null or empty image.
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);
    // Pixels of the given format (null data gives a texture of that size without pixels).
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // Text textures: no glyphs are drawn; the size is the given dimensions or, when they are
    // zero, an estimate from the font size. False for an empty text.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), int hAlignment = 1,
                        int vAlignment = 0);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    void drawAtPoint(const Vec2& point) { (void)point; }
    void drawInRect(const Rect& rect) { (void)rect; }

    // Mipmaps exist only for power-of-two sizes (logged otherwise).
    void generateMipmap();
    bool hasMipmaps() const { return _hasMipmaps; }
    void setTexParameters(const TexParams& texParams);
    const TexParams& getTexParameters() const { return _texParams; }
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    bool isAntialiased() const { return _antialiasEnabled; }
    void releaseGLTexture() { _name = 0; }

    unsigned int getBitsPerPixelForFormat() const { return bitsPerPixelOf(_pixelFormat); }
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const { return bitsPerPixelOf(format); }
    // Null for a texture without pixels.
    const char* getStringForFormat() const { return nameOfPixelFormat(_pixelFormat); }

    // Points are pixels divided by the director's content scale factor.
    Size getContentSize() const;
    const Size& getContentSizeInPixels() const { return _contentSize; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    unsigned int getName() const { return _name; }
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // Retained.
    GLProgram* getGLProgram() const { return _glProgram; }
    void setGLProgram(GLProgram* program);

    // The pixels the texture was made from (empty for text and data-less textures).
    const std::vector<unsigned char>& getPixels() const { return _pixels; }
    std::vector<unsigned char>& getPixels() { return _pixels; }

    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

protected:
    void setSizes(int pixelsWide, int pixelsHigh, const Size& contentSize);

    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    PixelFormat _pixelFormat = PixelFormat::NONE;
    unsigned int _name = 0;
    float _maxS = 0;
    float _maxT = 0;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    bool _antialiasEnabled = true;
    TexParams _texParams;
    GLProgram* _glProgram = nullptr;
    std::vector<unsigned char> _pixels;
};

// The textures made from files and images, by key. The cache holds one reference to each; a
// texture nobody else holds is "unused".
class TextureCache : public Ref {
public:
    TextureCache() = default;
    ~TextureCache() override;

    // "<TextureCache | Number of textures = 2>".
    std::string getDescription() const;

    // The texture of a file, keyed by its full path; made on first use. Null (logged) when the
    // file cannot be found or decoded.
    Texture2D* addImage(const std::string& path);
    // The texture of an image under a key of the caller's (used as given); the texture already
    // under the key when there is one. Null for a null image.
    Texture2D* addImage(Image* image, const std::string& key);
    // Loads as addImage does; the callback runs in a later frame (at once when the texture is
    // cached already). A file that cannot be loaded calls back with null.
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Drops the pending callbacks of the path, or of every path; their textures stay cached.
    void unbindImageAsync(const std::string& path);
    void unbindAllImageAsync();
    // Nothing loads in the background, so nothing waits.
    void waitForQuit() {}

    // Looks the key up as given, then as its full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    // The key of a cached texture; empty when it is not cached.
    std::string getTextureFilePath(Texture2D* texture) const;
    // Decodes the file again into its cached texture, or adds it. False when it cannot be read.
    bool reloadTexture(const std::string& fileName);

    void removeAllTextures();
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    // One line per texture ("key" rc=.. id=.. w x h @ bpp bpp => n KB) and a total line.
    std::string getCachedTextureInfo() const;

    // For tests and callers that walk the cache.
    size_t getTextureCount() const { return _textures.size(); }

protected:
    struct Pending {
        std::string path;
        std::function<void(Texture2D*)> callback;
        unsigned int ticket;
    };
    void schedulePendingDelivery();
    void deliverPending();
    std::string keyFor(const std::string& path) const;

    std::unordered_map<std::string, Texture2D*> _textures;  // retained
    std::vector<Pending> _pending;
    unsigned int _nextTicket = 1;
    bool _deliveryScheduled = false;
};

} // namespace tavik2d
