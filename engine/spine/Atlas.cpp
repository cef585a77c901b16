// Reading the atlas text and loading its page images.
#include "engine/spine/SkeletonData.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace spine {

namespace {

// Sizes and places beyond this are no atlas's: they are refused rather than carried into the
// texture coordinates.
constexpr long kMaxPixels = 1L << 20;

// Strips blanks at both ends, and with them the carriage return left on each line of a CRLF text
// when it is split at the line feed. Blank text gives an empty string.
std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return text.substr(begin, end - begin);
}

// Gives at least one value, an empty one for empty text, so read can look at values[0] without a
// check. The text "a,,b" gives three, the middle one empty.
std::vector<std::string> splitValues(const std::string& text) {
    std::vector<std::string> values;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        values.push_back(trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values;
}

// The first `count` values as integers within the limits; false when one is not such a number.
bool readInts(const std::vector<std::string>& values, size_t count, int* out) {
    if (values.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
        const char* text = values[i].c_str();
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old value would fail a good
        // number.
        errno = 0;
        const long v = std::strtol(text, &end, 10);
        // The whole value has to be a number: an end still at the start means no digits, as in an
        // empty value, and anything left over, as in "12px", is refused too.
        if (end == text || *end != '\0' || errno == ERANGE || v < -kMaxPixels || v > kMaxPixels) return false;
        out[i] = static_cast<int>(v);
    }
    return true;
}

bool lowerEquals(std::string text, const char* expected) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == expected;
}

// Gives 0 for a name it does not know, which load takes as keeping the texture's own filter. The
// mipmaps flag is left alone for nearest and linear, so the caller sets it to false beforehand.
unsigned int filterOf(const std::string& name, bool* mipmaps) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "nearest") return 0x2600;                  // GL_NEAREST
    if (lower == "linear") return 0x2601;                   // GL_LINEAR
    *mipmaps = true;
    if (lower == "mipmapnearestnearest") return 0x2700;     // GL_NEAREST_MIPMAP_NEAREST
    if (lower == "mipmaplinearnearest") return 0x2701;      // GL_LINEAR_MIPMAP_NEAREST
    if (lower == "mipmapnearestlinear") return 0x2702;      // GL_NEAREST_MIPMAP_LINEAR
    if (lower == "mipmap" || lower == "mipmaplinearlinear") return 0x2703;  // GL_LINEAR_MIPMAP_LINEAR
    *mipmaps = false;
    return 0;
}

} // namespace

Atlas::~Atlas() {
    for (AtlasPage& page : _pages) tavik2d::safeRelease(page.texture);
}

// Goes through the text line by line: the first line, or the first after a blank one, names a
// page, a line without a colon starts a region of that page, and a line with a colon sets a value
// of the open region, or of the page when none is open. Bad values are logged and skipped, and the
// result is never null. Texture coordinates are left to computeUVs.
std::shared_ptr<Atlas> Atlas::read(const std::string& text, const std::string& source) {
    auto atlas = std::make_shared<Atlas>();
    bool expectPage = true;
    AtlasRegion* region = nullptr;
    bool hasOriginal = false;
    int lineNumber = 0;
    auto refuseRegion = [&](const char* why) {
        tavik2d::log("skeleton atlas %s:%d: the region \"%s\" %s; it is left out", source.c_str(), lineNumber,
                     region->name.c_str(), why);
        // The open region is the last in the list, so pop_back takes the right one. It goes after
        // the log, which reads its name.
        atlas->_regions.pop_back();
        region = nullptr;
    };
    // A region is complete when the next block starts: its original size defaults to its size.
    auto finishRegion = [&]() {
        if (!region) return;
        if (!hasOriginal) {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        if (region->width < 0 || region->height < 0 || region->originalWidth < 0 || region->originalHeight < 0)
            refuseRegion("has a negative size");
        region = nullptr;
    };
    size_t start = 0;
    // With the limit included, a text that ends in a line feed gets one more, empty line, which
    // closes the last region; otherwise the call after the loop does.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty()) {
            finishRegion();
            expectPage = true;
            continue;
        }
        if (expectPage) {
            finishRegion();
            AtlasPage page;
            page.name = line;
            atlas->_pages.push_back(page);
            expectPage = false;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            finishRegion();
            AtlasRegion made;
            made.name = line;
            made.page = static_cast<int>(atlas->_pages.size()) - 1;
            atlas->_regions.push_back(made);
            region = &atlas->_regions.back();
            hasOriginal = false;
            continue;
        }
        const std::string key = trim(line.substr(0, colon));
        const std::vector<std::string> values = splitValues(line.substr(colon + 1));
        int n[4] = {};
        bool known = true, good = true;
        if (!region) {
            AtlasPage& page = atlas->_pages.back();
            if (key == "size") {
                good = readInts(values, 2, n) && n[0] >= 0 && n[1] >= 0;
                if (good) page.width = n[0], page.height = n[1];
            } else if (key == "filter") {
                bool minMipmaps = false, magMipmaps = false;
                page.minFilter = filterOf(values[0], &minMipmaps);
                page.magFilter = values.size() > 1 ? filterOf(values[1], &magMipmaps) : page.minFilter;
                // Magnification has no mipmap filters.
                if (magMipmaps) page.magFilter = 0x2601;
                page.mipmaps = minMipmaps;
            } else if (key == "repeat") {
                page.repeatX = values[0].find('x') != std::string::npos;
                page.repeatY = values[0].find('y') != std::string::npos;
            } else if (key == "pma") {
                page.premultipliedAlpha = lowerEquals(values[0], "true");
            } else if (key != "format" && key != "scale") {
                known = false;
            }
        } else if (key == "rotate") {
            if (lowerEquals(values[0], "true")) {
                region->degrees = 90;
            } else if (lowerEquals(values[0], "false")) {
                region->degrees = 0;
            } else if ((good = readInts(values, 1, n))) {
                if (n[0] % 90 == 0) {
                    // Brings the angle into 0 to 270: -90 gives 270 and 450 gives 90.
                    region->degrees = ((n[0] % 360) + 360) % 360;
                } else {
                    refuseRegion("is turned by other than a quarter");
                    continue;
                }
            }
        } else if (key == "xy" || key == "size" || key == "orig" || key == "offset" || key == "bounds" ||
                   key == "offsets" || key == "index") {
            // The key bounds is xy and size in one, and offsets is offset and orig in one, hence
            // their four values.
            const size_t count = key == "bounds" || key == "offsets" ? 4 : key == "index" ? 1 : 2;
            good = readInts(values, count, n);
            if (good) {
                if (key == "xy") region->x = n[0], region->y = n[1];
                if (key == "size") region->width = n[0], region->height = n[1];
                if (key == "orig") region->originalWidth = n[0], region->originalHeight = n[1], hasOriginal = true;
                if (key == "offset") region->offsetX = float(n[0]), region->offsetY = float(n[1]);
                if (key == "bounds") region->x = n[0], region->y = n[1], region->width = n[2], region->height = n[3];
                if (key == "offsets") {
                    region->offsetX = float(n[0]), region->offsetY = float(n[1]);
                    region->originalWidth = n[2], region->originalHeight = n[3], hasOriginal = true;
                }
                if (key == "index") region->index = n[0];
            }
        } else {
            known = false;  // nine-slice splits, pads and later keys: not used
        }
        if (known && !good)
            tavik2d::log("skeleton atlas %s:%d: \"%s\" is not a value of %s; it is skipped", source.c_str(),
                         lineNumber, line.c_str(), key.c_str());
    }
    finishRegion();
    // Filled after the loop, when refused regions are gone and the indexes are final. emplace
    // keeps the first of several regions with one name.
    for (size_t i = 0; i < atlas->_regions.size(); ++i) atlas->_regionByName.emplace(atlas->_regions[i].name, i);
    return atlas;
}

// Null only when the text cannot be read or is empty. A page image that fails to load leaves its
// page without a texture, and the atlas is still returned.
std::shared_ptr<Atlas> Atlas::load(const std::string& file) {
    tavik2d::FileUtils* files = tavik2d::FileUtils::getInstance();
    const std::string path = file.empty() ? std::string() : files->fullPathForFilename(file);
    const std::string text = path.empty() ? std::string() : files->getStringFromFile(path);
    if (text.empty()) {
        tavik2d::log("skeleton: cannot read the atlas \"%s\"; the skeleton's attachments are not drawn", file.c_str());
        return nullptr;
    }
    std::shared_ptr<Atlas> atlas = read(text, file);
    const size_t slash = path.find_last_of('/');
    // Page images are looked for next to the atlas: "a/b/hero.atlas" gives "a/b/", and a path
    // without a slash gives an empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    tavik2d::TextureCache* cache = tavik2d::Stage::get()->getTextureCache();
    for (AtlasPage& page : atlas->_pages) {
        const std::string image = folder + page.name;
        tavik2d::Texture2D* texture = cache && files->isFileExist(image) ? cache->addImage(image) : nullptr;
        if (!texture) {
            tavik2d::log("skeleton atlas %s: cannot load the page image \"%s\"; its regions are not drawn",
                         file.c_str(), page.name.c_str());
            continue;
        }
        tavik2d::setRetained(page.texture, texture);
        if (page.mipmaps) {
            texture->generateMipmap();
            // A mipmap filter on a texture without mipmaps makes it incomplete in OpenGL, and it
            // would be sampled as black.
            if (!texture->hasMipmaps()) page.minFilter = 0x2601;  // GL_LINEAR
        }
        // Starts from the texture's present parameters, so a page filter of 0 keeps the one the
        // texture has.
        tavik2d::TexParams params = texture->getTexParameters();
        if (page.minFilter) params.minFilter = page.minFilter;
        if (page.magFilter) params.magFilter = page.magFilter;
        params.wrapS = page.repeatX ? 0x2901 : 0x812F;  // GL_REPEAT, GL_CLAMP_TO_EDGE
        params.wrapT = page.repeatY ? 0x2901 : 0x812F;
        texture->setTexParameters(params);
    }
    // Has to follow the loop, as a page without a size in the text takes it from the loaded image.
    atlas->computeUVs();
    return atlas;
}

void Atlas::computeUVs() {
    for (AtlasRegion& region : _regions) {
        // Stays false when the region has no page or the page's size is unknown, so old
        // coordinates are not taken for good ones.
        region.hasUVs = false;
        if (region.page < 0 || region.page >= static_cast<int>(_pages.size())) continue;
        const AtlasPage& page = _pages[size_t(region.page)];
        const float w = float(page.width > 0 ? page.width : page.texture ? page.texture->getPixelsWide() : 0);
        const float h = float(page.height > 0 ? page.height : page.texture ? page.texture->getPixelsHigh() : 0);
        if (w <= 0 || h <= 0) continue;
        // Turned a quarter either way, the region's box in the page is as wide as it is high.
        const bool across = region.degrees == 90 || region.degrees == 270;
        // A 30 by 10 region turned by 90 takes up a box 10 wide and 30 high.
        const float boxW = float(across ? region.height : region.width);
        const float boxH = float(across ? region.width : region.height);
        const float u = float(region.x) / w, v = float(region.y) / h;
        const float u2 = (float(region.x) + boxW) / w, v2 = (float(region.y) + boxH) / h;
        // The box's corners bottom-left, top-left, top-right, bottom-right; each quarter turn
        // counter-clockwise moves the image's corners one place back along them.
        const float box[8] = {u, v2, u, v, u2, v, u2, v2};
        // Each image corner reads the box corner that many turns before it; the 4 added keeps the
        // index from going negative. For that region at 20, 40 in a page of 100 by 100 the box
        // runs from 0.2, 0.4 to 0.3, 0.7, and with one turn the image's bottom-left takes corner
        // 3, at 0.3, 0.7.
        const int turns = region.degrees / 90;
        for (int corner = 0; corner < 4; ++corner) {
            const int at = (corner - turns + 4) % 4;
            region.uvs[corner * 2] = box[at * 2];
            region.uvs[corner * 2 + 1] = box[at * 2 + 1];
        }
        region.hasUVs = true;
    }
}

// The pointer leads into the atlas's own list, so it must not outlive the atlas. A region found
// may still have hasUVs false.
const AtlasRegion* Atlas::findRegion(const std::string& name) const {
    auto it = _regionByName.find(name);
    return it == _regionByName.end() ? nullptr : &_regions[it->second];
}

} // namespace spine
