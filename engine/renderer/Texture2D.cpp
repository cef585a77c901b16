// Textures from images and data, uploaded to GL on first use.
#include <GL/glew.h>

#include "engine/renderer/Texture2D.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/OwnGLState.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextImage.h"
#include "engine/renderer/VisitTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tavik2d {

namespace {

Texture2DPixelFormat defaultAlphaPixelFormat = Texture2DPixelFormat::RGBA8888;

// Subtracting 1 flips the lowest set bit and those below it, so the test gives 0 just when a
// single bit is set: 64 & 63 is 0, 48 & 47 is 32. Zero would pass the bit test, hence the check
// for a positive size first.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// A factor that is zero, negative or NaN becomes 1, so the value setSizes stores in _contentScale
// can be divided by in getContentSize.
float contentScaleFactor() {
    const float scale = Stage::get()->getContentScaleFactor();
    return scale > 0 ? scale : 1.f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Texture2D

void Texture2D::setMaxS(float maxS) {
    // A NaN or infinite share would go straight into the texture coordinates drawInRect builds;
    // the previous value is kept instead.
    if (!std::isfinite(maxS)) return log("Texture2D: maxS %f is refused", maxS);
    _maxS = maxS;
}

void Texture2D::setMaxT(float maxT) {
    if (!std::isfinite(maxT)) return log("Texture2D: maxT %f is refused", maxT);
    _maxT = maxT;
}

// Content of 64 x 32 pixels given under a content scale factor of 2 covers a rectangle 32 x 16 in
// size, with the point as its origin.
void Texture2D::drawAtPoint(const Vec2& point) {
    drawInRect(Rect(point, getContentSize()));
}

// Queues a single quad with the renderer of the current visit. Without such a renderer it returns
// before the rectangle is looked at, so a bad rectangle is then not logged either.
void Texture2D::drawInRect(const Rect& rect) {
    Renderer* target = currentVisitTarget();
    if (!target) return;
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height))
        return log("Texture2D: drawInRect with a rectangle that is not finite is refused");
    V3F_C4B_T2F_Quad quad;
    const Color4B white(255, 255, 255, 255);
    // Rows of the texture run from its top.
    quad.bl = {Vec3(rect.getMinX(), rect.getMinY(), 0), white, {0, _maxT}};
    quad.br = {Vec3(rect.getMaxX(), rect.getMinY(), 0), white, {_maxS, _maxT}};
    quad.tl = {Vec3(rect.getMinX(), rect.getMaxY(), 0), white, {0, 0}};
    quad.tr = {Vec3(rect.getMaxX(), rect.getMaxY(), 0), white, {_maxS, 0}};
    if (!_drawCommand) _drawCommand = new QuadCommand();
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Premultiplied colours already carry their alpha; blending them as plain ones would multiply
    // by it twice and darken translucent edges. Text textures are premultiplied, those from
    // initWithData are not.
    const BlendFunc blend = _hasPremultipliedAlpha ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // In the space the matrix stack gives, as the draw primitives draw: the world, or a GL node's
    // own space once its draw handler loaded the node's transform.
    const Mat4& modelView = Stage::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // A command that init turns down is not queued, so the renderer does not get a half-prepared
    // one.
    if (!_drawCommand->init(0, this, state, blend, &quad, 1, modelView)) return;
    target->addCommand(_drawCommand);
    if (visitTargetDrawsAtOnce()) target->render();
}

Texture2D::~Texture2D() {
    delete _drawCommand;
    deleteGLTexture();
    safeRelease(_glProgram);
}

std::string Texture2D::getDescription() const {
    // Two very large coordinates printed in full can be longer than this buffer; snprintf then
    // cuts the text short and still ends it with a zero.
    char text[160];
    std::snprintf(text, sizeof text, "<Texture2D | Name = %u | Dimensions = %d x %d | Coordinates = (%.2f, %.2f)>",
                  _name, _pixelsWide, _pixelsHigh, _maxS, _maxT);
    return text;
}

// Sets what follows from a new size. The coordinates become the share of the pixels the content
// fills: content 48 wide in 64 pixels gives a _maxS of 0.75. This overwrites values from setMaxS
// and setMaxT and drops mipmaps, so callers set those again after giving new pixels.
void Texture2D::setSizes(int pixelsWide, int pixelsHigh, const Size& contentSize) {
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _contentSize = contentSize;
    _contentScale = contentScaleFactor();
    _maxS = pixelsWide > 0 ? contentSize.width / static_cast<float>(pixelsWide) : 0;
    _maxT = pixelsHigh > 0 ? contentSize.height / static_cast<float>(pixelsHigh) : 0;
    _hasMipmaps = false;
    _mipmapsDirty = false;
}

// Forgets what was derived from the old pixels: the translucency answer, a refusal by GL and the
// range of changed rows, which a whole upload covers anyway. It makes no GL call, so it works
// without a context.
void Texture2D::pixelsChanged() {
    _translucentPixels = -1;
    _needsUpload = true;
    _refused = false;
    _paramsDirty = true;
    _changedFirstRow = _changedEndRow = 0;
}

void Texture2D::pixelRowsChanged(int y, int height) {
    // The range is clipped to the texture: y = -3 with height 5 gives rows [0, 2). A height of
    // zero or less gives an empty range, and nothing is marked.
    const int first = std::max(0, y), end = std::min(_pixelsHigh, height > 0 ? y + height : y);
    if (end <= first) return;
    // GL holds no usable copy to patch in these states, so the whole texture is marked. This also
    // lifts a refusal, giving the edited pixels a new try.
    if (_needsUpload || _refused || !_name) {
        pixelsChanged();
        return;
    }
    _translucentPixels = -1;
    if (_changedEndRow <= _changedFirstRow) {
        _changedFirstRow = first;
        _changedEndRow = end;
    } else {
        // One range is kept, not a list. Rows [2, 5) followed by [10, 12) become [2, 12), so the
        // unchanged rows between them are sent too.
        _changedFirstRow = std::min(_changedFirstRow, first);
        _changedEndRow = std::max(_changedEndRow, end);
    }
    // The smaller mipmap levels are made from the full-size one and would show the old pixels if
    // they were not generated again.
    _mipmapsDirty = _mipmapsDirty || _hasMipmaps;
}


// Scans the pixels once and keeps the answer in _translucentPixels until pixelsChanged or
// pixelRowsChanged resets it. Code that writes through getPixels() must therefore call
// pixelRowsChanged, or the old answer stands.
bool Texture2D::hasTranslucentPixels() const {
    if (_translucentPixels < 0) {
        _translucentPixels = 0;
        // Where each pixel's alpha is: its byte and the pixel's size.
        size_t alpha = 0, step = 0;
        if (_dataFormat == PixelFormat::RGBA8888) alpha = 3, step = 4;
        else if (_dataFormat == PixelFormat::AI88) alpha = 1, step = 2;
        else if (_dataFormat == PixelFormat::A8) alpha = 0, step = 1;
        // A step of 0 marks a layout without an alpha byte handled here, and ends the loop before
        // it starts; the answer is then false.
        for (size_t i = alpha; step && i < _pixels.size(); i += step) {
            if (_pixels[i] < 255) {
                _translucentPixels = 1;
                break;
            }
        }
    }
    return _translucentPixels == 1;
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, PixelFormat::AUTO);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image || !image->getData()) {
        log("Texture2D: cannot make a texture from an empty image");
        return false;
    }
    // The pixels stay as decoded; a requested format is recorded as the texture's.
    const PixelFormat chosen = format == PixelFormat::AUTO ? image->getRenderFormat() : format;
    if (!nameOfPixelFormat(chosen)) {
        log("Texture2D: unknown pixel format %d", static_cast<int>(chosen));
        return false;
    }
    // Both checks that can fail come before this point, so a refused image leaves the earlier
    // pixels and sizes in place.
    _pixels.assign(image->getData(), image->getData() + image->getDataLen());
    setSizes(image->getWidth(), image->getHeight(),
             Size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())));
    _pixelFormat = chosen;
    // _dataFormat describes the bytes in _pixels, _pixelFormat the layout wanted in GL. When they
    // differ, upload() converts, so an RGBA8888 image requested as RGB565 keeps its four bytes per
    // pixel here.
    _dataFormat = image->getRenderFormat();
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    pixelsChanged();
    return true;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& contentSize) {
    if (pixelsWide <= 0 || pixelsHigh <= 0 || !nameOfPixelFormat(pixelFormat)) return false;
    _pixels.clear();
    // Widening to size_t before multiplying keeps large sizes from overflowing int. A 10 x 10
    // RGB565 texture needs 10 * 10 * 16 / 8 = 200 bytes.
    const size_t needed = static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) *
                          bitsPerPixelOf(pixelFormat) / 8;
    if (data && dataLen > 0) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // Bytes beyond the needed ones are dropped. Fewer are accepted and kept as they are;
        // upload() fills the gap with zeros.
        _pixels.assign(bytes, bytes + std::min(needed, static_cast<size_t>(dataLen)));
    }
    setSizes(pixelsWide, pixelsHigh, contentSize);
    _pixelFormat = _dataFormat = pixelFormat;
    _hasPremultipliedAlpha = false;
    pixelsChanged();
    return true;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, int hAlignment, int vAlignment) {
    FontDefinition definition;
    definition.fontName = fontName;
    // A size no int holds (NaN, huge) becomes one the text path refuses with its own message.
    definition.fontSize = std::isfinite(fontSize) && std::fabs(fontSize) < 1e6f ? static_cast<int>(fontSize) : 0;
    definition.dimensions = dimensions;
    definition.alignment = hAlignment;
    definition.vertAlignment = vAlignment;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    std::vector<unsigned char> pixels;
    int wide = 0, high = 0;
    // The text is drawn into local storage first, so a text or font that fails leaves the texture
    // as it was.
    if (!text || !renderTextToImage(text, textDefinition, &pixels, &wide, &high)) return false;
    if (!initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, wide, high,
                      Size(static_cast<float>(wide), static_cast<float>(high))))
        return false;
    // This has to follow initWithData, which resets the flag to false.
    _hasPremultipliedAlpha = true;
    return true;
}

// Records the wish and makes no GL call; the levels are generated by the next prepareForDrawing or
// upload(). New pixels clear the flag through setSizes, so this must be called again after an
// init.
void Texture2D::generateMipmap() {
    if (!isPowerOfTwo(_pixelsWide) || !isPowerOfTwo(_pixelsHigh)) {
        log("Texture2D: mipmaps need a power-of-two texture, not %d x %d", _pixelsWide, _pixelsHigh);
        return;
    }
    _hasMipmaps = true;
    _mipmapsDirty = true;
}

void Texture2D::setTexParameters(const TexParams& texParams) {
    _texParams = texParams;
    _paramsDirty = true;
}

void Texture2D::setAntiAliasTexParameters() {
    _antialiasEnabled = true;
    const unsigned int linear = 0x2601;                 // GL_LINEAR
    const unsigned int linearMipmap = 0x2703;           // GL_LINEAR_MIPMAP_LINEAR
    // The filter is picked from the mipmap state at the time of the call and then stored as an
    // explicit parameter. A later generateMipmap does not change it, so call that first when the
    // mipmaps are to be used.
    _texParams.minFilter = _hasMipmaps ? linearMipmap : linear;
    _texParams.magFilter = linear;
    _paramsDirty = true;
}

void Texture2D::setAliasTexParameters() {
    _antialiasEnabled = false;
    const unsigned int nearest = 0x2600;                // GL_NEAREST
    const unsigned int nearestMipmap = 0x2702;          // GL_NEAREST_MIPMAP_LINEAR
    _texParams.minFilter = _hasMipmaps ? nearestMipmap : nearest;
    _texParams.magFilter = nearest;
    _paramsDirty = true;
}

// Uses the factor stored by setSizes, not the current one: 100 pixels given under a factor of 2
// stay 50 points wide.
Size Texture2D::getContentSize() const {
    return Size(_contentSize.width / _contentScale, _contentSize.height / _contentScale);
}

void Texture2D::setGLProgram(GLProgram* program) {
    setRetained(_glProgram, program);
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return defaultAlphaPixelFormat;
}

// ---------------------------------------------------------------------------------------------
// Uploading

namespace {

// How GL takes pixels of a format; 0 bytes for formats GL is not given (compressed ones: the
// decoded pixels never are).
struct GLFormat {
    GLint internal;
    GLenum format;
    GLenum type;
    int bytes;
};

// The 16-bit formats use packed types, where GL reads a pixel as one unsigned short; the rest are
// read byte by byte. The byte counts must agree with what convertPixels writes, since row and
// buffer sizes are computed from them.
GLFormat glFormatOf(Texture2DPixelFormat format) {
    switch (format) {
    case Texture2DPixelFormat::RGBA8888: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case Texture2DPixelFormat::BGRA8888: return {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case Texture2DPixelFormat::RGB888: return {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3};
    case Texture2DPixelFormat::RGB565: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case Texture2DPixelFormat::A8: return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1};
    case Texture2DPixelFormat::I8: return {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1};
    case Texture2DPixelFormat::AI88: return {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2};
    case Texture2DPixelFormat::RGBA4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2};
    case Texture2DPixelFormat::RGB5A1: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2};
    default: return {0, 0, 0, 0};
    }
}

// Writes the value in the machine's own byte order, as GL reads its packed short types by default.
// memcpy avoids any demand on the alignment of the output pointer.
void store16(unsigned char* out, unsigned int value) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(out, &v, 2);
}

// Decoded pixels (RGBA8888 or RGB888) in the layout GL takes for the target format.
std::vector<unsigned char> convertPixels(const unsigned char* in, size_t count, int inBytes,
                                         Texture2DPixelFormat target, int outBytes) {
    // The caller must supply count * inBytes readable bytes, and an outBytes that matches the
    // target's entry in glFormatOf.
    std::vector<unsigned char> out(count * size_t(outBytes));
    unsigned char* o = out.data();
    for (size_t i = 0; i < count; ++i, in += inBytes, o += outBytes) {
        // Three-byte input has no alpha, so it counts as fully opaque.
        const unsigned int r = in[0], g = in[1], b = in[2], a = inBytes == 4 ? in[3] : 255;
        switch (target) {
        case Texture2DPixelFormat::RGBA8888: o[0] = r, o[1] = g, o[2] = b, o[3] = a; break;
        case Texture2DPixelFormat::BGRA8888: o[0] = b, o[1] = g, o[2] = r, o[3] = a; break;
        case Texture2DPixelFormat::RGB888: o[0] = r, o[1] = g, o[2] = b; break;
        // The low bits of each channel are dropped. Red 255, green 128, blue 0 become 31 << 11 |
        // 32 << 5 | 0, which is 0xFC00.
        case Texture2DPixelFormat::RGB565: store16(o, (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); break;
        case Texture2DPixelFormat::A8: o[0] = a; break;
        // Weighted brightness in thousandths; the 500 rounds to nearest. The weights add up to
        // 1000, so white stays 255 and the result fits a byte, while pure red gives 76.
        case Texture2DPixelFormat::I8: o[0] = (r * 299 + g * 587 + b * 114 + 500) / 1000; break;
        case Texture2DPixelFormat::AI88: o[0] = (r * 299 + g * 587 + b * 114 + 500) / 1000, o[1] = a; break;
        case Texture2DPixelFormat::RGBA4444: store16(o, (r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4)); break;
        // One bit of alpha remains: 128 and above become opaque, 127 and below fully transparent.
        case Texture2DPixelFormat::RGB5A1: store16(o, (r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a >> 7)); break;
        default: break;
        }
    }
    return out;
}

} // namespace

unsigned int Texture2D::getName() {
    unsigned int name = _name;
    // A failed preparation leaves the local name at 0, so the result then comes from the member
    // instead.
    if (hasGLContext() && prepareForDrawing(&name)) return name;
    return _name;
}

// Brings the GL side up to date in a fixed order: context, whole pixels, changed rows, then
// mipmaps and parameters. The later steps need a valid _name, which the earlier ones provide.
bool Texture2D::prepareForDrawing(unsigned int* name) {
    *name = 0;
    if (!hasGLContext()) return true;
    if (_context != currentGLContext()) {
        // A name from another context (gone, or not this one) is nothing here.
        _name = 0;
        // The pixels kept in memory make this possible: the texture is simply uploaded again under
        // a new name in the new context.
        _context = currentGLContext();
        _needsUpload = true;
    }
    if (_refused) return false;
    // Remembering the failure keeps a texture that is drawn each frame from repeating the upload
    // and its log message.
    if (_needsUpload && !upload()) {
        _refused = true;
        return false;
    }
    // After a successful upload() the range is empty, so the same rows are not sent twice.
    if (_changedEndRow > _changedFirstRow && !uploadChangedRows()) {
        _refused = true;
        return false;
    }
    // The parameters are applied for a mipmap change as well, because the default minifying filter
    // depends on whether there are mipmaps.
    if (_paramsDirty || _mipmapsDirty) {
        GL::bindTexture2D(_name, true);
        if (_mipmapsDirty && glGenerateMipmap) glGenerateMipmap(GL_TEXTURE_2D);
        _mipmapsDirty = false;
        applyTexParameters();
    }
    *name = _name;
    return true;
}

// False can also mean that opacity is not established: RGB888 pixels uploaded as RGBA8888 get an
// alpha of 255, yet the answer is false because just RGBA8888 data is scanned.
bool Texture2D::isOpaque() const {
    if (_pixelsWide <= 0 || _pixelsHigh <= 0) return false;
    // The layout GL holds, as upload() picks it.
    const PixelFormat held = glFormatOf(_pixelFormat).bytes ? _pixelFormat : _dataFormat;
    if (held == PixelFormat::RGB888 || held == PixelFormat::RGB565) return true;
    // Pixels short of the size upload() pads with transparent zeros.
    return held == PixelFormat::RGBA8888 && _dataFormat == PixelFormat::RGBA8888 &&
           _pixels.size() >= size_t(_pixelsWide) * size_t(_pixelsHigh) * 4 && !hasTranslucentPixels();
}

bool Texture2D::upload() {
    if (_pixelsWide <= 0 || _pixelsHigh <= 0) {
        log("Texture2D: a texture of %d x %d pixels cannot be drawn", _pixelsWide, _pixelsHigh);
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (_pixelsWide > maxSize || _pixelsHigh > maxSize) {
        log("Texture2D: %d x %d pixels are more than GL takes (%d at most); the texture is not drawn",
            _pixelsWide, _pixelsHigh, maxSize);
        return false;
    }
    // A zero byte count means the texture's own format cannot be sent, and the layout of the
    // stored pixels is tried instead. If that has no GL layout either, the upload fails.
    GLFormat target = glFormatOf(_pixelFormat);
    PixelFormat uploadFormat = _pixelFormat;
    if (target.bytes == 0) {
        // Nothing here compresses pixels: the decoded ones go as they are.
        log("Texture2D: %s pixels are uploaded as %s", nameOfPixelFormat(_pixelFormat) ? nameOfPixelFormat(_pixelFormat) : "unknown",
            nameOfPixelFormat(_dataFormat) ? nameOfPixelFormat(_dataFormat) : "nothing");
        uploadFormat = _dataFormat;
        target = glFormatOf(_dataFormat);
        if (target.bytes == 0) return false;
    }
    const size_t count = size_t(_pixelsWide) * size_t(_pixelsHigh);
    std::vector<unsigned char> converted;
    const unsigned char* data = nullptr;
    if (!_pixels.empty()) {
        const GLFormat source = glFormatOf(_dataFormat);
        if (source.bytes == 0) return false;
        if (_dataFormat == uploadFormat) {
            data = _pixels.data();
            if (_pixels.size() < count * size_t(source.bytes)) {
                // Data shorter than the size it claims: the rest is blank rather than read past.
                converted.assign(_pixels.begin(), _pixels.end());
                // A 4 x 4 RGBA8888 texture needs 64 bytes; given 40, it gets 24 zero bytes, which
                // are transparent black. glTexImage2D would otherwise read past the end of the
                // vector.
                converted.resize(count * size_t(source.bytes), 0);
                data = converted.data();
            }
        } else if ((_dataFormat == PixelFormat::RGBA8888 || _dataFormat == PixelFormat::RGB888) &&
                   _pixels.size() >= count * size_t(source.bytes)) {
            converted = convertPixels(_pixels.data(), count, source.bytes, uploadFormat, target.bytes);
            data = converted.data();
        } else {
            log("Texture2D: no conversion from %s to %s", nameOfPixelFormat(_dataFormat), nameOfPixelFormat(uploadFormat));
            return false;
        }
    }

    // An existing name is reused, so its storage is replaced and code holding that name sees the
    // new pixels.
    if (!_name) glGenTextures(1, &_name);
    if (!_name) return false;
    GL::bindTexture2D(_name, true);
    // Rows packed as laid out here, from client memory, whatever a script set for its own uploads.
    const PixelTransfer transfer(PixelTransfer::Direction::Unpack);
    // GL keeps errors until they are read. Emptying the queue first ensures that the error checked
    // after glTexImage2D comes from that call.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, target.internal, _pixelsWide, _pixelsHigh, 0, target.format, target.type, data);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("Texture2D: GL refused %d x %d pixels (error 0x%04x); the texture is not drawn", _pixelsWide,
            _pixelsHigh, error);
        deleteGLTexture();
        return false;
    }
    if (!data) {
        // GL leaves a texture made without pixels undefined: blank it, a band of rows at a time.
        const size_t rowBytes = size_t(_pixelsWide) * size_t(target.bytes);
        // A band is at most 1 MiB, but at least one row. For 1024 x 1024 RGBA8888 a row has 4096
        // bytes, so 256 rows go at a time, in four calls; std::min shortens the last band when the
        // height is no multiple.
        const int rows = int(std::max<size_t>(1, std::min<size_t>(size_t(_pixelsHigh), (1u << 20) / rowBytes)));
        const std::vector<unsigned char> blank(rowBytes * size_t(rows), 0);
        for (int y = 0; y < _pixelsHigh; y += rows)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, _pixelsWide, std::min(rows, _pixelsHigh - y), target.format,
                            target.type, blank.data());
    }
    _needsUpload = false;
    // The whole texture was just sent, so rows marked earlier are covered.
    _changedFirstRow = _changedEndRow = 0;
    _mipmapsDirty = _hasMipmaps;
    if (_mipmapsDirty && glGenerateMipmap) glGenerateMipmap(GL_TEXTURE_2D);
    _mipmapsDirty = false;
    // This relies on the texture still being bound from above, since glTexParameteri acts on the
    // bound one.
    applyTexParameters();
    return true;
}

bool Texture2D::uploadChangedRows() {
    const int first = _changedFirstRow, rows = _changedEndRow - _changedFirstRow;
    // The range is copied to locals and cleared before sending, so the fallback to upload() starts
    // without pending rows too.
    _changedFirstRow = _changedEndRow = 0;
    const GLFormat layout = glFormatOf(_dataFormat);
    const size_t rowBytes = size_t(_pixelsWide) * size_t(layout.bytes);
    // Pixels that upload() converts or pads go whole, as upload() sends them.
    if (_pixelFormat != _dataFormat || layout.bytes == 0 || _pixels.size() < rowBytes * size_t(_pixelsHigh))
        return upload();
    GL::bindTexture2D(_name, true);
    // Rows must be read without padding. With GL's default alignment of 4, an RGB888 row of 3
    // pixels would be taken as 12 bytes instead of 9, and the following rows would be skewed.
    const PixelTransfer transfer(PixelTransfer::Direction::Unpack);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, _pixelsWide, rows, layout.format, layout.type,
                    _pixels.data() + rowBytes * size_t(first));
    return true;
}

// Works on the currently bound texture, so callers bind _name first. Without mipmaps the minifying
// filter must not be a mipmap one: GL's own default is, and such a texture would count as
// incomplete.
void Texture2D::applyTexParameters() {
    // Parameters never set (0) take what the texture's filtering mode implies.
    const GLint linear = _hasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    const GLint nearest = _hasMipmaps ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST;
    const GLint minFilter = _texParams.minFilter ? GLint(_texParams.minFilter) : (_antialiasEnabled ? linear : nearest);
    const GLint magFilter = _texParams.magFilter ? GLint(_texParams.magFilter) : (_antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    // GL's own default is to repeat; clamping keeps texels of the opposite edge from bleeding in
    // under linear filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, _texParams.wrapS ? GLint(_texParams.wrapS) : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, _texParams.wrapT ? GLint(_texParams.wrapT) : GL_CLAMP_TO_EDGE);
    _paramsDirty = false;
}

void Texture2D::deleteGLTexture() {
    // Names are numbers local to a context, so under a different one the same number may belong to
    // another texture. In that case the name is just forgotten, not deleted.
    if (_name && _context && _context == currentGLContext()) {
        GL::deleteTexture(_name);
        glDeleteTextures(1, &_name);
    }
    _name = 0;
    // The next use with a context uploads from _pixels again, under a newly generated name.
    _needsUpload = true;
}

void Texture2D::releaseGLTexture() {
    deleteGLTexture();
}

} // namespace tavik2d
