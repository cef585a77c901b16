// Textures from images and data, texture atlases and the texture cache.
#include "engine/renderer/Texture.h"

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Pixel formats

namespace {

// What the texture code knows of a pixel format. Bits are per pixel, and a compressed format may
// take less than a byte.
struct FormatInfo {
    Texture2DPixelFormat format;
    const char* name;
    unsigned int bits;
    bool alpha;
};

// The one table behind the size, name and alpha queries. A format without a row here is refused by
// initWithImage and initWithData, so a new format needs a row before textures can use it.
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

const FormatInfo* infoOf(Texture2DPixelFormat format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

// One setting shared by all textures, reached through the static accessors of Texture2D.
Texture2DPixelFormat defaultAlphaPixelFormat = Texture2DPixelFormat::RGBA8888;

// The bit test alone would accept 0. For 64, 64 & 63 is 0; for 96, 96 & 95 leaves 64.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

float contentScaleFactor() {
    const float scale = Director::getInstance()->getContentScaleFactor();
    // getContentSize divides by this, so a factor of zero or less falls back to 1.
    return scale > 0 ? scale : 1.f;
}

// Width 0.6 em per character of the longest line, 1.2 em per line: the estimate the labels use.
Size estimateTextSize(const char* text, float fontSize) {
    size_t longest = 0, current = 0, lines = 1;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '\n') {
            ++lines;
            // UTF-8 continuation bytes are skipped, so characters are counted and not bytes.
            // "ab\ncde" at size 20 has a longest line of 3 and 2 lines, giving 36 x 48.
            current = 0;
        } else if ((*p & 0xC0) != 0x80) {
            longest = std::max(longest, ++current);
        }
    }
    return Size(0.6f * fontSize * static_cast<float>(longest), 1.2f * fontSize * static_cast<float>(lines));
}

} // namespace

// An unlisted format yields 0 bits, which makes any byte size computed from it 0.
unsigned int bitsPerPixelOf(Texture2DPixelFormat format) {
    const FormatInfo* info = infoOf(format);
    return info ? info->bits : 0;
}

// Null for an unlisted format, so a caller must check before printing the name.
const char* nameOfPixelFormat(Texture2DPixelFormat format) {
    const FormatInfo* info = infoOf(format);
    return info ? info->name : nullptr;
}

bool pixelFormatHasAlpha(Texture2DPixelFormat format) {
    const FormatInfo* info = infoOf(format);
    return info && info->alpha;
}

// ---------------------------------------------------------------------------------------------
// Texture2D

Texture2D::~Texture2D() {
    // Gives back the reference to the program that setGLProgram stored.
    safeRelease(_glProgram);
}

std::string Texture2D::getDescription() const {
    char text[160];
    std::snprintf(text, sizeof text, "<Texture2D | Name = %u | Dimensions = %d x %d | Coordinates = (%.2f, %.2f)>",
                  _name, _pixelsWide, _pixelsHigh, _maxS, _maxT);
    return text;
}

// The common end of the init methods. Content may cover just part of the pixels: a width of 100 in
// a texture 128 wide gives a _maxS of 0.78125. A zero pixel size gives 0 and avoids the division.
// New contents make earlier mipmaps stale, so that flag is reset.
void Texture2D::setSizes(int pixelsWide, int pixelsHigh, const Size& contentSize) {
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _contentSize = contentSize;
    _maxS = pixelsWide > 0 ? contentSize.width / static_cast<float>(pixelsWide) : 0;
    _maxT = pixelsHigh > 0 ? contentSize.height / static_cast<float>(pixelsHigh) : 0;
    _hasMipmaps = false;
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, PixelFormat::AUTO);
}

// Both checks come before the first write, so a failed call leaves the texture's old pixels and
// sizes intact. reloadTexture depends on this.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image || !image->getData()) {
        log("Texture2D: cannot make a texture from an empty image");
        return false;
    }
    // The pixels stay as decoded; a requested format is recorded as the texture's.
    const PixelFormat chosen = format == PixelFormat::AUTO ? image->getRenderFormat() : format;
    if (!infoOf(chosen)) {
        log("Texture2D: unknown pixel format %d", static_cast<int>(chosen));
        return false;
    }
    // The bytes are copied, so the caller may release the image as soon as this returns.
    _pixels.assign(image->getData(), image->getData() + image->getDataLen());
    setSizes(image->getWidth(), image->getHeight(),
             Size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())));
    _pixelFormat = chosen;
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return true;
}

// Null or empty data is accepted: the texture gets its size and format while _pixels stays empty.
// Bad sizes and unlisted formats are refused before anything changes.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& contentSize) {
    if (pixelsWide <= 0 || pixelsHigh <= 0 || !infoOf(pixelFormat)) return false;
    _pixels.clear();
    // Widened to size_t before multiplying, and divided by 8 last so that formats under 8 bits
    // keep their size: 64 x 64 at 4 bits is 2048 bytes.
    const size_t needed = static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) *
                          bitsPerPixelOf(pixelFormat) / 8;
    if (data && dataLen > 0) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        // Bytes beyond the needed size are ignored. Shorter data is kept at its own length and not
        // padded, so _pixels can hold less than the size implies.
        _pixels.assign(bytes, bytes + std::min(needed, static_cast<size_t>(dataLen)));
    }
    setSizes(pixelsWide, pixelsHigh, contentSize);
    _pixelFormat = pixelFormat;
    _hasPremultipliedAlpha = false;
    return true;
}

// Packs the arguments into a FontDefinition for the overload below. The font size loses its
// fraction, so 18.9 becomes 18.
bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, int hAlignment, int vAlignment) {
    FontDefinition definition;
    definition.fontName = fontName;
    definition.fontSize = static_cast<int>(fontSize);
    definition.dimensions = dimensions;
    definition.alignment = hAlignment;
    definition.vertAlignment = vAlignment;
    return initWithString(text, definition);
}

// Settles size and format and leaves _pixels empty. Each dimension that is zero or less is
// replaced by the estimate on its own: "Hi" at size 20 with no dimensions becomes 24 x 24.
bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    if (!text || !*text) return false;
    const Size estimate = estimateTextSize(text, static_cast<float>(textDefinition.fontSize));
    const float width = textDefinition.dimensions.width > 0 ? textDefinition.dimensions.width : estimate.width;
    const float height = textDefinition.dimensions.height > 0 ? textDefinition.dimensions.height : estimate.height;
    // At least one pixel each way, since a tiny font or dimension would otherwise truncate to 0.
    const int wide = std::max(1, static_cast<int>(width));
    const int high = std::max(1, static_cast<int>(height));
    _pixels.clear();
    setSizes(wide, high, Size(static_cast<float>(wide), static_cast<float>(high)));
    _pixelFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = true;
    return true;
}

// Records that mipmaps exist but leaves the filters alone. Call setAntiAliasTexParameters or
// setAliasTexParameters afterwards to get a minification filter that uses them.
void Texture2D::generateMipmap() {
    if (!isPowerOfTwo(_pixelsWide) || !isPowerOfTwo(_pixelsHigh)) {
        log("Texture2D: mipmaps need a power-of-two texture, not %d x %d", _pixelsWide, _pixelsHigh);
        return;
    }
    _hasMipmaps = true;
}

void Texture2D::setTexParameters(const TexParams& texParams) {
    _texParams = texParams;
}

// The minification filter depends on _hasMipmaps at the time of the call, so a later change of
// that flag does not update it. The wrap modes stay as they are.
void Texture2D::setAntiAliasTexParameters() {
    _antialiasEnabled = true;
    const unsigned int linear = 0x2601;                 // GL_LINEAR
    const unsigned int linearMipmap = 0x2703;           // GL_LINEAR_MIPMAP_LINEAR
    _texParams.minFilter = _hasMipmaps ? linearMipmap : linear;
    // GL has no mipmap variants for magnification, so the plain filter is used in both cases.
    _texParams.magFilter = linear;
}

// The nearest-pixel counterpart, with the same dependence on _hasMipmaps when it is called.
void Texture2D::setAliasTexParameters() {
    _antialiasEnabled = false;
    const unsigned int nearest = 0x2600;                // GL_NEAREST
    const unsigned int nearestMipmap = 0x2702;          // GL_NEAREST_MIPMAP_LINEAR
    _texParams.minFilter = _hasMipmaps ? nearestMipmap : nearest;
    _texParams.magFilter = nearest;
}

// Converts the stored pixel size to points: 200 pixels at a scale of 2 are 100. The factor is read
// on each call, so a changed scale applies at once.
Size Texture2D::getContentSize() const {
    const float scale = contentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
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
// TextureCache

namespace {

// Holds one reference for as long as a queued function exists, run or not.
class RetainedRef {
public:
    explicit RetainedRef(Ref* object) : _object(object) { safeRetain(object); }
    // A std::function copies its captures when it is copied, so each copy must take a reference of
    // its own to balance its destructor.
    RetainedRef(const RetainedRef& other) : _object(other._object) { safeRetain(_object); }
    RetainedRef& operator=(const RetainedRef&) = delete;
    ~RetainedRef() { safeRelease(_object); }

private:
    Ref* _object;
};

} // namespace

TextureCache::~TextureCache() {
    // The cache owns one reference per entry. A texture that others have retained outlives the
    // cache.
    for (auto& entry : _textures) entry.second->release();
}

std::string TextureCache::getDescription() const {
    return "<TextureCache | Number of textures = " + std::to_string(_textures.size()) + ">";
}

// Resolves a path to its full form, so that different spellings of one file share a single entry.
// The callers treat an empty result as a file that was not found.
std::string TextureCache::keyFor(const std::string& path) const {
    return FileUtils::getInstance()->fullPathForFilename(path);
}

// Looks up the path as given, then its full path, and loads the file if both miss. The returned
// texture belongs to the cache; a caller that needs it beyond its removal must retain it.
Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    // Images added under a key of their own are found by that key.
    auto byKey = _textures.find(path);
    if (byKey != _textures.end()) return byKey->second;
    const std::string key = keyFor(path);
    if (key.empty()) {
        log("TextureCache: no texture from the file '%s'", path.c_str());
        return nullptr;
    }
    auto cached = _textures.find(key);
    if (cached != _textures.end()) return cached->second;

    auto* image = new Image();
    Texture2D* texture = nullptr;
    // Keyed and loaded by the full path. A failed load stores nothing, so the next call for the
    // same file tries again.
    if (image->initWithImageFile(key)) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            _textures.emplace(key, texture);  // the cache keeps the creator's reference
        } else {
            texture->release();
            texture = nullptr;
        }
    }
    // The texture has its own copy of the pixels, so the decoded image can go, whether or not the
    // load worked.
    image->release();
    if (!texture) log("TextureCache: no texture from the file '%s'", path.c_str());
    return texture;
}

// An existing entry wins and the new image is ignored, so remove the key first to replace its
// texture. The key is used as given, without resolving it to a path.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (!image) return nullptr;
    auto cached = _textures.find(key);
    if (cached != _textures.end()) return cached->second;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    return texture;
}

// A texture cached under its full path is handed over before this returns; otherwise the callback
// runs from a later delivery. Callers must cope with both orders.
void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    const std::string key = path.empty() ? std::string() : keyFor(path);
    auto cached = key.empty() ? _textures.end() : _textures.find(key);
    if (cached != _textures.end()) {
        if (callback) callback(cached->second);
        return;
    }
    // A path that resolves to nothing is queued too, so its callback still gets an answer, a null
    // texture. The ticket marks the request's place in the order of arrival.
    _pending.push_back({path, callback, _nextTicket++});
    schedulePendingDelivery();
}

void TextureCache::schedulePendingDelivery() {
    // One queued delivery serves all waiting requests, so a second is not scheduled while the flag
    // is set.
    if (_deliveryScheduled) return;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Without a scheduler the requests stay queued, and the next addImageAsync that has to queue
    // tries again.
    if (!scheduler) return;
    _deliveryScheduled = true;
    // The queued function calls back into this cache, so it carries a reference that keeps the
    // cache alive until the function is destroyed.
    RetainedRef keep(this);
    scheduler->performFunctionInTavikThread([this, keep]() {
        (void)keep;
        deliverPending();
    });
}

void TextureCache::deliverPending() {
    // Cleared first so that a callback which queues another image can schedule the next delivery.
    _deliveryScheduled = false;
    // Requests that the callbacks below make wait for a later frame; an unbind made by one of
    // them still takes out the requests not yet delivered.
    const unsigned int last = _nextTicket;
    // With tickets 5 and 6 waiting, last is 7. A request added by a callback gets ticket 7 and
    // ends the loop, so callbacks that keep asking for images cannot hold up this call forever.
    while (!_pending.empty() && _pending.front().ticket < last) {
        // Taken out of the list before its callback runs, because the callback may add or unbind
        // requests and so change _pending.
        Pending request = std::move(_pending.front());
        _pending.erase(_pending.begin());
        // The file is read and decoded here, during the delivery. Repeated requests for one file
        // load it once, as the later ones find it in the cache.
        Texture2D* texture = addImage(request.path);
        if (request.callback) request.callback(texture);
    }
    if (!_pending.empty()) schedulePendingDelivery();
}

// Drops every waiting request whose path is spelled exactly like this one; paths are not resolved
// for the comparison. The callbacks of dropped requests do not run.
void TextureCache::unbindImageAsync(const std::string& path) {
    _pending.erase(std::remove_if(_pending.begin(), _pending.end(),
                                  [&](const Pending& p) { return p.path == path; }),
                   _pending.end());
}

// A delivery already scheduled still runs and finds nothing to do.
void TextureCache::unbindAllImageAsync() {
    _pending.clear();
}

// Tries the key as given, then as a file path. It does not load, so a miss returns null.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it == _textures.end() && !key.empty()) it = _textures.find(keyFor(key));
    return it == _textures.end() ? nullptr : it->second;
}

// A linear search by pointer. The result is the entry's key, which for a texture added from an
// Image is whatever key the caller chose, not necessarily a path.
std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures)
        if (entry.second == texture) return entry.first;
    return "";
}

// Refills the cached Texture2D object in place, so everyone holding it gets the new pixels without
// fetching it again. A file that is not cached yet is loaded through addImage.
bool TextureCache::reloadTexture(const std::string& fileName) {
    const std::string key = fileName.empty() ? std::string() : keyFor(fileName);
    if (key.empty()) return false;
    auto cached = _textures.find(key);
    if (cached == _textures.end()) return addImage(fileName) != nullptr;
    auto* image = new Image();
    // If decoding fails, the second call is skipped and the texture keeps its old contents.
    const bool ok = image->initWithImageFile(key) && cached->second->initWithImage(image);
    image->release();
    return ok;
}

void TextureCache::removeAllTextures() {
    // The entries are moved out before any release, so code that runs when a texture is destroyed
    // meets an empty cache and not a map in the middle of a loop. The clear gives the moved-from
    // map a definite state.
    auto old = std::move(_textures);
    _textures.clear();
    for (auto& entry : old) entry.second->release();
}

void TextureCache::removeUnusedTextures() {
    std::vector<Texture2D*> unused;
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 means the cache's own reference is the last one, so nobody else holds the
        // texture.
        if (it->second->getReferenceCount() == 1) {
            unused.push_back(it->second);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
    // Released after the loop, so that destroying a texture cannot disturb the iteration over the
    // map.
    for (Texture2D* texture : unused) texture->release();
}

// Drops each entry that holds this texture and gives back one reference per entry. The object
// lives on while others retain it.
void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    std::vector<Texture2D*> removed;
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second == texture) {
            removed.push_back(it->second);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
    for (Texture2D* t : removed) t->release();
}

// Accepts the same two forms of key as getTextureForKey; an unknown key is ignored.
void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end() && !key.empty()) it = _textures.find(keyFor(key));
    if (it == _textures.end()) return;
    // The pointer is saved first because erasing invalidates the iterator, and the release comes
    // last, once the map no longer refers to the texture.
    Texture2D* texture = it->second;
    _textures.erase(it);
    texture->release();
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    unsigned long totalBytes = 0;
    char line[512];
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const unsigned int bpp = texture->getBitsPerPixelForFormat();
        // Computed from size and format, not from the bytes held: 256 x 256 at 32 bits is 262144
        // bytes, shown as 256 KB. Sizes in KB are rounded down.
        const unsigned long bytes = static_cast<unsigned long>(texture->getPixelsWide()) *
                                    static_cast<unsigned long>(texture->getPixelsHigh()) * bpp / 8;
        totalBytes += bytes;
        // snprintf bounds each entry to the buffer, so a very long key is cut and does not
        // overflow it.
        std::snprintf(line, sizeof line, "\"%s\" rc=%u id=%u %d x %d @ %u bpp => %lu KB\n",
                      entry.first.c_str(), texture->getReferenceCount(), texture->getName(),
                      texture->getPixelsWide(), texture->getPixelsHigh(), bpp, bytes / 1024);
        info += line;
    }
    // The total is summed in bytes and divided once, so the rounding of the single entries does
    // not add up.
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %zu textures, for %lu KB (%.2f MB)\n",
                  _textures.size(), totalBytes / 1024, static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    info += line;
    return info;
}

} // namespace tavik2d
