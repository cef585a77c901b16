// The texture cache: the textures made from files and images, by key.
#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class Image;
class Texture2D;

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
