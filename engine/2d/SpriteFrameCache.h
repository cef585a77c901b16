// The sprite-frame cache: frames by name, read from sprite-sheet property lists.
#pragma once

#include "engine/base/Map.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>

namespace tavik2d {

class SpriteFrame;
class Texture2D;

// Frames by name, loaded from sprite-sheet property lists. The cache holds one reference to
// each frame; a frame nobody else holds is "unused".
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();
    ~SpriteFrameCache() override;

    bool init();

    // The sheet's texture is the one its metadata names (relative to the sheet), else the sheet's
    // name with ".png". A sheet already loaded is not read again. Missing or malformed sheets are
    // logged and add nothing.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Null (logged) when there is no frame of that name (nor an alias of one).
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    size_t getSpriteFrameCount() const { return static_cast<size_t>(_spriteFrames.size()); }

protected:
    SpriteFrameCache() = default;
    // The dictionary of a sheet file not loaded yet; false (logged when the file is the fault)
    // when there is nothing to add.
    bool readSheet(const std::string& plist, std::string* fullPath, ValueMap* dictionary) const;
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                       const std::string& texturePath);
    void removeSpriteFramesFromDictionary(const ValueMap& dictionary);

    Map<std::string, SpriteFrame*> _spriteFrames;
    std::unordered_map<std::string, std::string> _aliases;  // alias -> frame name
    std::set<std::string> _loadedFileNames;                 // full paths
};

} // namespace tavik2d
