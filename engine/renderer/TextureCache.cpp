// The texture cache: textures by key, loaded at once or handed to callbacks in a later frame.
#include "engine/renderer/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <cstdio>

namespace tavik2d {

namespace {

// Holds one reference for as long as a queued function exists, run or not.
class RetainedRef {
public:
    explicit RetainedRef(Ref* object) : _object(object) { safeRetain(object); }
    // A function object may be copied while it is queued; each copy takes its own reference, so
    // every destructor has one to give back.
    RetainedRef(const RetainedRef& other) : _object(other._object) { safeRetain(_object); }
    RetainedRef& operator=(const RetainedRef&) = delete;
    ~RetainedRef() { safeRelease(_object); }

private:
    Ref* _object;
};

// Whether a cached texture serves a picture asked for now: one made under another content scale
// factor keeps its size in points for what shows it already, and the picture is made again
// for what asks now.
bool servesNow(const Texture2D* texture) {
    // A scale factor of zero or less counts as 1.
    const float scale = Stage::get()->getContentScaleFactor();
    return texture->getContentScale() == (scale > 0 ? scale : 1.f);
}

} // namespace

TextureCache::~TextureCache() {
    for (auto& entry : _textures) entry.second->release();
}

std::string TextureCache::getDescription() const {
    return "<TextureCache | Number of textures = " + std::to_string(_textures.size()) + ">";
}

std::string TextureCache::keyFor(const std::string& path) const {
    return FileUtils::getInstance()->fullPathForFilename(path);
}

// Tries the path as a key, then the full path, and decodes the file only when neither gives a
// texture made for the current scale factor. The returned pointer is borrowed: a caller that keeps
// it must retain it, as the cache may drop its own reference later.
Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    // Images added under a key of their own are found by that key.
    auto byKey = _textures.find(path);
    if (byKey != _textures.end() && servesNow(byKey->second)) return byKey->second;
    const std::string key = keyFor(path);
    if (key.empty()) {
        if (byKey != _textures.end()) return byKey->second;  // an image's: nothing to make it again from
        log("TextureCache: no texture from the file '%s'", path.c_str());
        return nullptr;
    }
    auto cached = _textures.find(key);
    if (cached != _textures.end() && servesNow(cached->second)) return cached->second;

    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(key)) {
        texture = new Texture2D();
        // The new texture carries its creator's reference, so a failed one must be released here.
        if (!texture->initWithImage(image)) {
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    cached = _textures.find(key);
    if (!texture) {
        // The file is gone or spoilt since: the texture made before still shows it.
        if (cached != _textures.end()) return cached->second;
        log("TextureCache: no texture from the file '%s'", path.c_str());
        return nullptr;
    }
    // The cache keeps the creator's reference, and lets go of the texture made before.
    if (cached != _textures.end()) {
        Texture2D* before = cached->second;
        // The entry points to the new texture before the old one is released, so the map never
        // holds a pointer to a texture it has let go of.
        cached->second = texture;
        before->release();
    } else {
        _textures.emplace(key, texture);
    }
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (!image) return nullptr;
    // Unlike the file version, this does not compare scale factors: whatever is under the key is
    // returned and the image is ignored.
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

// Only the full path is looked up here. A texture stored under another key is still found by
// addImage on delivery, so its callback comes in a later frame. An empty path is queued too and
// calls back with null.
void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    const std::string key = path.empty() ? std::string() : keyFor(path);
    auto cached = key.empty() ? _textures.end() : _textures.find(key);
    if (cached != _textures.end() && servesNow(cached->second)) {
        // Runs before addImageAsync returns, so the caller must be ready for its callback by then.
        if (callback) callback(cached->second);
        return;
    }
    _pending.push_back({path, callback, _nextTicket++});
    schedulePendingDelivery();
}

void TextureCache::schedulePendingDelivery() {
    // One queued delivery serves every waiting request, so no second one is scheduled while it is
    // outstanding.
    if (_deliveryScheduled) return;
    Scheduler* scheduler = Stage::get()->getScheduler();
    // Without a scheduler the requests stay in the list with the flag unset, and the next
    // addImageAsync that queues a request tries again.
    if (!scheduler) return;
    _deliveryScheduled = true;
    RetainedRef keep(this);
    // The captured reference keeps the cache alive until the queued function is destroyed, so the
    // raw this stays valid inside it.
    scheduler->performFunctionInTavikThread([this, keep]() {
        (void)keep;
        deliverPending();
    });
}

void TextureCache::deliverPending() {
    // Cleared before the callbacks run, so that a request made by one of them can schedule the
    // next delivery.
    _deliveryScheduled = false;
    // Requests that the callbacks below make wait for a later frame; an unbind made by one of
    // them still takes out the requests not yet delivered.
    const unsigned int last = _nextTicket;
    // Tickets rise along the list. With tickets 1 and 2 waiting, last is 3; a request made by the
    // first callback gets ticket 3 and stops the loop after 2.
    while (!_pending.empty() && _pending.front().ticket < last) {
        // Taken out of the list before its callback runs, because the callback may add or unbind
        // requests and so change the vector.
        Pending request = std::move(_pending.front());
        _pending.erase(_pending.begin());
        Texture2D* texture = addImage(request.path);
        if (request.callback) request.callback(texture);
    }
    // Does nothing when a callback's own request has scheduled the delivery already.
    if (!_pending.empty()) schedulePendingDelivery();
}

void TextureCache::unbindImageAsync(const std::string& path) {
    // Compares the path as it was passed to addImageAsync, not the full path, so the same spelling
    // is needed to cancel a request.
    _pending.erase(std::remove_if(_pending.begin(), _pending.end(),
                                  [&](const Pending& p) { return p.path == path; }),
                   _pending.end());
}

void TextureCache::unbindAllImageAsync() {
    _pending.clear();
}

// Returns what is cached without checking its scale factor and never loads a file. The pointer is
// borrowed.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it == _textures.end() && !key.empty()) it = _textures.find(keyFor(key));
    return it == _textures.end() ? nullptr : it->second;
}

// Walks the whole cache, as the map is indexed by key and not by texture.
std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures)
        if (entry.second == texture) return entry.first;
    return "";
}

bool TextureCache::reloadTexture(const std::string& fileName) {
    const std::string key = fileName.empty() ? std::string() : keyFor(fileName);
    if (key.empty()) return false;
    auto cached = _textures.find(key);
    if (cached == _textures.end()) return addImage(fileName) != nullptr;
    auto* image = new Image();
    // The cached texture object is filled again in place, so whoever holds it keeps the same
    // pointer. When the file cannot be decoded, the second call is skipped and the texture is left
    // untouched.
    const bool ok = image->initWithImageFile(key) && cached->second->initWithImage(image);
    image->release();
    return ok;
}

void TextureCache::removeAllTextures() {
    // The entries are moved out first, so the cache is already empty when the textures are
    // released.
    auto old = std::move(_textures);
    _textures.clear();
    for (auto& entry : old) entry.second->release();
}

void TextureCache::removeUnusedTextures() {
    std::vector<Texture2D*> unused;
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference: nobody else holds the texture.
        if (it->second->getReferenceCount() == 1) {
            unused.push_back(it->second);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
    // Released after the walk, when no iterator into the map is in use any more.
    for (Texture2D* texture : unused) texture->release();
}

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

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end() && !key.empty()) it = _textures.find(keyFor(key));
    if (it == _textures.end()) return;
    // The pointer is copied out because erasing the entry destroys the place it was read from.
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
        // Width times height times bits per pixel, over 8: 256 x 256 at 32 bpp is 262144 bytes,
        // shown as 256 KB.
        const unsigned long bytes = static_cast<unsigned long>(texture->getPixelsWide()) *
                                    static_cast<unsigned long>(texture->getPixelsHigh()) * bpp / 8;
        // Whole bytes are summed, so a texture shown as 0 KB, such as 10 x 10 at 32 bpp with its
        // 400 bytes, still counts in the total.
        totalBytes += bytes;
        std::snprintf(line, sizeof line, "\"%s\" rc=%u id=%u %d x %d @ %u bpp => %lu KB\n",
                      entry.first.c_str(), texture->getReferenceCount(), texture->getName(),
                      texture->getPixelsWide(), texture->getPixelsHigh(), bpp, bytes / 1024);
        info += line;
    }
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %zu textures, for %lu KB (%.2f MB)\n",
                  _textures.size(), totalBytes / 1024, static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    info += line;
    return info;
}

} // namespace tavik2d
