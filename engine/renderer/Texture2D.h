// The 2D texture: an image's pixels, uploaded to GL on first use, with their size and format.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/platform/PixelFormat.h"
#include "engine/renderer/FontRecords.h"
#include "engine/renderer/TexParams.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace tavik2d {

class GLProgram;
class Image;

// A texture: its size in pixels and in points, its pixel format and a copy of its pixels. The
// pixels go to GL on first use with a current context (drawn, or its name asked for), in the
// texture's pixel format (converted from the decoded pixels where they differ), with its
// parameters and mipmaps; until then, and without a context, its GL name is 0.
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
    // Text textures: the text drawn with an installed font (premultiplied RGBA), sized by the
    // dimensions or, when they are zero, by the text. False (logged) for an empty or malformed
    // text, a font that cannot be read, or a text image too large.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), int hAlignment = 1,
                        int vAlignment = 0);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Draw the texture (the part from 0 to maxS across and 0 to maxT down) at a point, at its
    // content size, or stretched over a rectangle of the matrix stack's model-view space, where a
    // script's visit draws (VisitTarget.h): into the render texture open between begin and end,
    // or in a GL node's draw handler at its place among the handler's GL calls; nothing
    // elsewhere.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    // Mipmaps exist only for power-of-two sizes (logged otherwise).
    void generateMipmap();
    bool hasMipmaps() const { return _hasMipmaps; }
    void setTexParameters(const TexParams& texParams);
    const TexParams& getTexParameters() const { return _texParams; }
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    bool isAntialiased() const { return _antialiasEnabled; }
    // Deletes the GL texture; the pixels stay, and go to GL again on the next use.
    void releaseGLTexture();

    unsigned int getBitsPerPixelForFormat() const { return bitsPerPixelOf(_pixelFormat); }
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const { return bitsPerPixelOf(format); }
    // Null for a texture without pixels.
    const char* getStringForFormat() const { return nameOfPixelFormat(_pixelFormat); }

    // Points are pixels divided by the director's content scale factor as it was when the pixels
    // were given (getContentScale): a texture keeps its size in points when the factor changes
    // later, and so does whatever shows it.
    Size getContentSize() const;
    float getContentScale() const { return _contentScale; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    // The GL name: 0 until uploaded. The non-const form uploads first when a context is current
    // (a script asking for the name means to use it).
    unsigned int getName() const { return _name; }
    unsigned int getName();
    // The GL texture to draw with, uploaded first when needed: true with its name, or with 0
    // when no context is current. False when GL cannot hold the texture (no size, larger than
    // GL's maximum, or an upload GL refused): logged once, and whatever uses it draws nothing.
    bool prepareForDrawing(unsigned int* name);
    // GL refused these pixels (see prepareForDrawing); false again once the pixels change.
    bool isRefused() const { return _refused; }
    float getMaxS() const { return _maxS; }
    // The share of the texture's width and height its content fills; drawAtPoint and drawInRect
    // draw that share. Not finite values are refused.
    void setMaxS(float maxS);
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT);
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // Retained.
    GLProgram* getGLProgram() const { return _glProgram; }
    void setGLProgram(GLProgram* program);

    // The pixels the texture was made from (empty for text and data-less textures).
    const std::vector<unsigned char>& getPixels() const { return _pixels; }
    std::vector<unsigned char>& getPixels() { return _pixels; }
    // The rows from y to y + height - 1 of the pixels were written through getPixels() (in the
    // layout they have): the next use sends those rows to GL, or every pixel when GL holds none
    // of this texture's yet. Pixels resized since the last upload are sent whole.
    void pixelRowsChanged(int y, int height);
    // Whether a pixel lets the background through: an alpha below full in RGBA8888, AI88 or A8
    // pixels (the other layouts count as opaque). Read once for the pixels it has.
    bool hasTranslucentPixels() const;
    // Whether every texel GL samples has a full alpha: pixels uploaded without alpha (RGB888,
    // RGB565), or RGBA8888 pixels that all have it. False for a texture without pixels (a render
    // target's, a text's). (The gl table writes no texture of the engine's.)
    bool isOpaque() const;

    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

protected:
    void setSizes(int pixelsWide, int pixelsHigh, const Size& contentSize);
    // New pixels or a new format: the next use uploads again.
    void pixelsChanged();
    bool upload();
    // Sends the rows pixelRowsChanged named to the GL texture.
    bool uploadChangedRows();
    void applyTexParameters();
    void deleteGLTexture();

    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    PixelFormat _pixelFormat = PixelFormat::NONE;
    unsigned int _name = 0;
    float _maxS = 0;
    float _maxT = 0;
    class QuadCommand* _drawCommand = nullptr;  // owned: drawAtPoint's and drawInRect's
    Size _contentSize;
    float _contentScale = 1;  // the content scale factor the pixels were given under
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    bool _antialiasEnabled = true;
    TexParams _texParams;
    GLProgram* _glProgram = nullptr;
    std::vector<unsigned char> _pixels;
    PixelFormat _dataFormat = PixelFormat::NONE;  // how _pixels are laid out
    const void* _context = nullptr;               // the context _name belongs to
    bool _needsUpload = true;
    bool _refused = false;         // GL cannot hold these pixels: not tried again until they change
    bool _paramsDirty = true;
    bool _mipmapsDirty = false;
    mutable int _translucentPixels = -1;  // hasTranslucentPixels once read; -1 until then
    int _changedFirstRow = 0;  // rows changed since the upload: [first, end)
    int _changedEndRow = 0;
};

} // namespace tavik2d
