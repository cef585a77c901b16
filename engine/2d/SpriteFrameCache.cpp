// The sprite-frame cache: frames by name, read from sprite-sheet property lists.
#include "engine/2d/SpriteFrameCache.h"

#include "engine/2d/SpriteFrame.h"
#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <cstdlib>
#include <vector>

namespace tavik2d {

namespace {

// Keeps sprite frames by name and fills the table from sprite-sheet property lists. Loading from a
// file goes through readSheet, then a texture, then addSpriteFramesWithDictionary, which decodes
// four sheet formats into frames; sheet text skips the path steps. Lookups try frame names first
// and aliases second. _loadedFileNames holds the full paths of sheets already read, so a sheet is
// not read twice, and several of the removals clear it to allow loading again. This pointer is the
// shared instance, made on demand by getInstance.
SpriteFrameCache* sharedCache = nullptr;

// The numbers of a "{{x,y},{w,h}}", "{x,y}" or "{w,h}" text, in order.
std::vector<float> numbersIn(const std::string& text) {
    std::vector<float> numbers;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const float n = std::strtof(p, &end);
        // strtof leaves end at p when no number starts there, and then one character is skipped.
        // "{{2,3},{4,5}}" thus gives 2, 3, 4, 5, with braces and commas passed over.
        if (end != p) {
            numbers.push_back(n);
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

Rect rectFromString(const std::string& text) {
    const auto n = numbersIn(text);
    // Any other count of numbers gives the zero rect rather than a partly filled one. The point
    // and size readers do the same with two numbers.
    return n.size() == 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect::ZERO;
}

Vec2 pointFromString(const std::string& text) {
    const auto n = numbersIn(text);
    return n.size() == 2 ? Vec2(n[0], n[1]) : Vec2::ZERO;
}

Size sizeFromString(const std::string& text) {
    const auto n = numbersIn(text);
    return n.size() == 2 ? Size(n[0], n[1]) : Size::ZERO;
}

// The dictionary of sheet text handed over by a script.
ValueMap dictionaryFromText(const std::string& text) {
    std::string error;
    Value value = parsePropertyList(text, &error);
    // The type is tested rather than the error text, since text can parse well and still hold
    // something other than a dictionary.
    if (value.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: the sheet text is no property list holding a dictionary%s%s",
            error.empty() ? "" : ": ", error.c_str());
        return ValueMap();
    }
    return std::move(value.asValueMap());
}

const Value& field(const ValueMap& map, const char* key) {
    // A missing key gives the shared null value, so callers can chain a conversion without testing
    // first. The result is a reference into the map, which has to outlive it.
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!sharedCache) {
        sharedCache = new SpriteFrameCache();
        sharedCache->init();
    }
    return sharedCache;
}

void SpriteFrameCache::destroyInstance() {
    SpriteFrameCache* cache = sharedCache;
    // Cleared before the release, so that a getInstance call made during destruction does not hand
    // out the dying cache.
    sharedCache = nullptr;
    safeRelease(cache);
}

SpriteFrameCache::~SpriteFrameCache() {
    // Covers a shared cache that is destroyed by some other release; any other instance leaves the
    // pointer alone.
    if (sharedCache == this) sharedCache = nullptr;
}

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(20);
    _aliases.clear();
    _loadedFileNames.clear();
    return true;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                                     const std::string& texturePath) {
    const ValueMap& frames = field(dictionary, "frames").asValueMap();
    int format = 0;
    const Value& metadata = field(dictionary, "metadata");
    // A sheet without a metadata dictionary is read as format 0.
    if (metadata.getType() == Value::Type::MAP) format = field(metadata.asValueMap(), "format").asInt();
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: sprite sheet format %d is not supported", format);
        return;
    }
    for (const auto& entry : frames) {
        const std::string& name = entry.first;
        // The first frame of a name stays, and the aliases of a skipped entry are not read either.
        // Loading a sheet again therefore only fills in the names that are gone.
        if (_spriteFrames.contains(name)) continue;
        const ValueMap& frame = entry.second.asValueMap();
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
        if (format == 0) {
            // Format 0 has a separate number for each value and no rotation. The original size is
            // taken without its sign, so -64 counts as 64.
            rect = Rect(field(frame, "x").asFloat(), field(frame, "y").asFloat(), field(frame, "width").asFloat(),
                        field(frame, "height").asFloat());
            offset = Vec2(field(frame, "offsetX").asFloat(), field(frame, "offsetY").asFloat());
            original = Size(static_cast<float>(std::abs(field(frame, "originalWidth").asInt())),
                            static_cast<float>(std::abs(field(frame, "originalHeight").asInt())));
        } else if (format == 1 || format == 2) {
            // Formats 1 and 2 pack the numbers into texts; only format 2 looks at the rotated
            // flag.
            rect = rectFromString(field(frame, "frame").asString());
            rotated = format == 2 && field(frame, "rotated").asBool();
            offset = pointFromString(field(frame, "offset").asString());
            original = sizeFromString(field(frame, "sourceSize").asString());
        } else {
            const Size spriteSize = sizeFromString(field(frame, "spriteSize").asString());
            const Rect textureRect = rectFromString(field(frame, "textureRect").asString());
            // Format 3 takes just the position from textureRect and the size from spriteSize:
            // {{10,20},{32,64}} with {64,32} gives (10, 20, 64, 32).
            rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            rotated = field(frame, "textureRotated").asBool();
            offset = pointFromString(field(frame, "spriteOffset").asString());
            original = sizeFromString(field(frame, "spriteSourceSize").asString());
            for (const Value& alias : field(frame, "aliases").asValueVector()) {
                const std::string aliasName = alias.asString();
                // The message does not stop the change: the alias points to the newest frame from
                // here on.
                if (_aliases.count(aliasName)) log("SpriteFrameCache: the alias '%s' is already taken", aliasName.c_str());
                _aliases[aliasName] = name;
            }
        }
        // The rect is in pixels in both cases. Without a texture the frame keeps only the path,
        // and SpriteFrame::getTexture asks the texture cache when needed.
        SpriteFrame* spriteFrame = texture ? SpriteFrame::createWithTexture(texture, rect, rotated, offset, original)
                                           : SpriteFrame::create(texturePath, rect, rotated, offset, original);
        _spriteFrames.insert(name, spriteFrame);
    }
}

bool SpriteFrameCache::readSheet(const std::string& plist, std::string* fullPath, ValueMap* dictionary) const {
    *fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    if (fullPath->empty()) {
        log("SpriteFrameCache: cannot find the sprite sheet '%s'", plist.c_str());
        return false;
    }
    // A sheet already loaded is no error, so this returns without a message. The full path is the
    // key, so different names that resolve to one file count as the same sheet.
    if (_loadedFileNames.count(*fullPath)) return false;
    *dictionary = readPropertyListDictionary(*fullPath);
    // An empty dictionary is treated like an unreadable file.
    if (dictionary->empty()) {
        log("SpriteFrameCache: cannot read the sprite sheet '%s'", plist.c_str());
        return false;
    }
    return true;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    std::string fullPath;
    ValueMap dictionary;
    if (!readSheet(plist, &fullPath, &dictionary)) return;

    std::string texturePath;
    const Value& metadata = field(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP) texturePath = field(metadata.asValueMap(), "textureFileName").asString();
    if (!texturePath.empty()) {
        // A texture name in the metadata is resolved relative to the sheet's own path.
        texturePath = FileUtils::getInstance()->fullPathFromRelativeFile(texturePath, fullPath);
    } else {
        // Without such a name the image is expected beside the sheet: "ui/menu.plist" leads to
        // "ui/menu.png". A path with no dot just gets the ending added.
        const size_t dot = fullPath.find_last_of('.');
        texturePath = (dot == std::string::npos ? fullPath : fullPath.substr(0, dot)) + ".png";
    }
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(texturePath);
    if (!texture) {
        log("SpriteFrameCache: cannot load the texture '%s' of '%s'", texturePath.c_str(), plist.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture, texturePath);
    // Recorded only at the end, so a sheet whose texture failed to load can be tried again.
    _loadedFileNames.insert(fullPath);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    // The texture comes first: if it fails, the sheet is neither read nor marked as loaded.
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(textureFileName);
    if (!texture) {
        log("SpriteFrameCache: cannot load the texture '%s'", textureFileName.c_str());
        return;
    }
    addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    std::string fullPath;
    ValueMap dictionary;
    if (!readSheet(plist, &fullPath, &dictionary)) return;
    // The path argument is used only when there is no texture.
    addSpriteFramesWithDictionary(dictionary, texture, "");
    _loadedFileNames.insert(fullPath);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
    // Text has no path to record, so the same text is parsed again on each call; names already
    // present are then skipped one by one.
    const ValueMap dictionary = dictionaryFromText(plistContent);
    if (!dictionary.empty()) addSpriteFramesWithDictionary(dictionary, texture, "");
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (!frame) {
        log("SpriteFrameCache: cannot add a null frame as '%s'", frameName.c_str());
        return;
    }
    _spriteFrames.insert(frameName, frame);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    // Answers from the recorded paths, not from the frames. After removeSpriteFrameByName it is
    // false for every sheet, even if most of their frames are still here.
    return !fullPath.empty() && _loadedFileNames.count(fullPath) > 0;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    // A frame hides an alias of the same name.
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame) return frame;
    auto alias = _aliases.find(name);
    if (alias != _aliases.end()) {
        // Some removals take out frames and leave their aliases, so an alias may lead to no frame;
        // that is logged and gives null.
        frame = _spriteFrames.at(alias->second);
        if (!frame) log("SpriteFrameCache: the frame '%s' of the alias '%s' is gone", alias->second.c_str(), name.c_str());
        return frame;
    }
    log("SpriteFrameCache: no frame named '%s'", name.c_str());
    return nullptr;
}

void SpriteFrameCache::removeSpriteFrames() {
    _spriteFrames.clear();
    _aliases.clear();
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // Names are gathered first and erased afterwards, because erasing inside the loop would
    // disturb the iteration. A reference count of 1 means that only the cache still holds the
    // frame.
    std::vector<std::string> unused;
    for (const auto& entry : _spriteFrames)
        if (entry.second->getReferenceCount() == 1) unused.push_back(entry.first);
    _spriteFrames.erase(unused);
    // A sheet that lost frames can be loaded again.
    if (!unused.empty()) _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    auto alias = _aliases.find(name);
    if (alias != _aliases.end()) {
        // The frame goes first, since its name is read from the alias entry that the next line
        // erases.
        _spriteFrames.erase(alias->second);
        _aliases.erase(alias);
    } else {
        _spriteFrames.erase(name);
    }
    // Nothing records which sheet a frame came from, so all paths are forgotten and any sheet may
    // be loaded again.
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(const ValueMap& dictionary) {
    std::vector<std::string> names;
    // Frames are matched by name alone, so one that came from another sheet under the same name
    // goes as well.
    for (const auto& entry : field(dictionary, "frames").asValueMap())
        if (_spriteFrames.contains(entry.first)) names.push_back(entry.first);
    _spriteFrames.erase(names);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    // The sheet is read again to learn its frame names, so the file must still be there for the
    // removal to work.
    const ValueMap dictionary = fullPath.empty() ? ValueMap() : readPropertyListDictionary(fullPath);
    if (dictionary.empty()) {
        log("SpriteFrameCache: cannot read the sprite sheet '%s' to remove its frames", plist.c_str());
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    // Only this sheet's path is forgotten; the others stay marked as loaded.
    _loadedFileNames.erase(fullPath);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
    const ValueMap dictionary = dictionaryFromText(plistContent);
    if (!dictionary.empty()) removeSpriteFramesFromDictionary(dictionary);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    std::vector<std::string> names;
    // A frame known only by file name asks the texture cache for its texture here, which may load
    // the image just to compare pointers.
    for (const auto& entry : _spriteFrames)
        if (entry.second->getTexture() == texture) names.push_back(entry.first);
    _spriteFrames.erase(names);
}

} // namespace tavik2d
