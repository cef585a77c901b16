// Font atlases and their cache: glyph pages rendered through FreeType, bitmap-font pages and
// character-map grids.
#include "engine/2d/FontAtlas.h"

#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tavik2d {

namespace {

// Transparent pixels kept around every rendered glyph, so filtering and a blurred shadow never
// pick up a neighbour.
constexpr int kGlyphPadding = 2;
// Upper bound for the doubling in getFontAtlasTTF: a page starts at 256 or 512 pixels and stops
// growing here even if fewer than 16 nominal glyph boxes fit.
constexpr int kMaxPageSize = 2048;

float pointsPerPixel() {
    const float scale = Stage::get()->getContentScaleFactor();
    return scale > 0.001f ? 1.f / scale : 1.f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FontAtlas

FontAtlas::~FontAtlas() {
    // The cache holds plain pointers without a reference of its own, so a dying atlas must take
    // itself out. The entry is compared with this because an atlas that failed to load has a key
    // but was never registered, and another atlas may hold that key by the time the pool ends the
    // failed one.
    auto& all = FontAtlasCache::atlases();
    auto it = all.find(_key);
    if (it != all.end() && it->second == this) all.erase(it);
    for (Page& page : _pages) safeRelease(page.texture);
}

// Leaves out untouched when it returns false. Letters of a TTF atlas are found only after
// prepareLetters has rendered them.
bool FontAtlas::getLetterDefinition(char32_t c, FontLetterDefinition* out) const {
    auto it = _letters.find(c);
    if (it == _letters.end() || !it->second.validDefinition) return false;
    *out = it->second;
    return true;
}

// Null for an id out of range, and also for a bitmap-font page whose image did not load, since
// such pages keep their place in the list.
Texture2D* FontAtlas::getTexture(int id) const {
    return id >= 0 && id < static_cast<int>(_pages.size()) ? _pages[static_cast<size_t>(id)].texture : nullptr;
}

// Both font kinds give kerning in pixels, which _scale turns into points. A character map has
// neither font and so never kerns.
float FontAtlas::getKerning(char32_t left, char32_t right) const {
    if (_font) return _font->kerning(left, right) * _scale;
    if (_bmfont) return static_cast<float>(_bmfont->kerningOf(left, right)) * _scale;
    return 0;
}

// Only TTF atlases render on demand; the other kinds get their letters when they are made. A
// character that fails goes into _missing, so later texts neither try it again nor repeat its log
// line.
void FontAtlas::prepareLetters(const std::u32string& text) {
    if (!_font) return;
    for (char32_t c : text) {
        if (c == U'\n' || _letters.count(c) || _missing.count(c)) continue;
        if (!addGlyph(c)) _missing[c] = true;
    }
}

// Adds an empty page and moves the shelf position to its top left corner. There is only one shelf
// position and it belongs to the last page, so room left on earlier pages is not used again.
FontAtlas::Page* FontAtlas::newPage() {
    // Plain glyphs are white with their coverage as alpha: luminance and alpha give GL the same
    // texels as RGBA would, in half the memory.
    const auto format = _effectChannel ? Texture2D::PixelFormat::RGBA8888 : Texture2D::PixelFormat::AI88;
    const float side = static_cast<float>(_pageSize);
    Page page;
    page.texture = new Texture2D();
    page.texture->initWithData(nullptr, 0, format, _pageSize, _pageSize, Size(side, side));
    // The buffer is sized here because the texture was set up without data; addGlyph writes
    // straight into it. Zeros make the padding between glyphs transparent without writing it again
    // later.
    page.texture->getPixels().assign(
        static_cast<size_t>(_pageSize) * static_cast<size_t>(_pageSize) * (_effectChannel ? 4 : 2), 0);
    page.texture->pixelRowsChanged(0, _pageSize);
    _pages.push_back(std::move(page));
    _shelfX = _shelfY = _shelfHeight = 0;
    return &_pages.back();
}

// Packs glyphs left to right on shelves as high as their tallest glyph. On a 256 pixel page with
// _shelfX at 240, a box 20 wide would end at 260, so it starts a new shelf at x 0, below the
// current one. The definition is stored last, so a failure leaves no half-made letter.
bool FontAtlas::addGlyph(char32_t c) {
    GlyphBitmap glyph;
    if (!_font->renderGlyph(c, &glyph)) {
        log("Label: the font has no glyph for U+%04X", static_cast<unsigned>(c));
        return false;
    }
    FontLetterDefinition def;
    def.xAdvance = glyph.advance * _scale;
    def.validDefinition = true;
    // A glyph without pixels, such as a space, takes no room on a page but still gets a valid
    // definition with its advance.
    if (glyph.width > 0 && glyph.height > 0) {
        const int w = glyph.width + 2 * kGlyphPadding;
        const int h = glyph.height + 2 * kGlyphPadding;
        // Must come before the placing: a box larger than the page would not fit on a fresh one
        // either, and the copy below would write past the buffer.
        if (w > _pageSize || h > _pageSize) {
            log("Label: the glyph U+%04X (%d x %d) is larger than a glyph texture", static_cast<unsigned>(c), w, h);
            return false;
        }
        if (_pages.empty()) newPage();
        if (_shelfX + w > _pageSize) {
            _shelfX = 0;
            _shelfY += _shelfHeight;
            _shelfHeight = 0;
        }
        if (_shelfY + h > _pageSize) newPage();
        // Taken after the possible newPage calls, so that it is the page the shelf position refers
        // to.
        Page& page = _pages.back();
        std::vector<unsigned char>& pixels = page.texture->getPixels();
        const size_t bytes = _effectChannel ? 4 : 2;
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                const size_t from = static_cast<size_t>(y * glyph.width + x);
                // Row times page width plus column, times the bytes of a pixel. The first pixel of
                // a glyph at shelf position (10, 0) on a 256 pixel page with 2 bytes goes to (2 *
                // 256 + 12) * 2 = 1048.
                const size_t to = (static_cast<size_t>(_shelfY + kGlyphPadding + y) * static_cast<size_t>(_pageSize) +
                                   static_cast<size_t>(_shelfX + kGlyphPadding + x)) * bytes;
                const unsigned char fill = glyph.fill[from];
                if (_effectChannel) {
                    const unsigned char effect = glyph.effect.empty() ? 0 : glyph.effect[from];
                    // Red carries the coverage of the glyph and green that of its effect, so the
                    // two can be coloured separately. Alpha is the larger one: fill 0 with effect
                    // 200 gives 200, which keeps the effect visible outside the glyph.
                    pixels[to] = fill;
                    pixels[to + 1] = effect;
                    pixels[to + 2] = 0;
                    pixels[to + 3] = std::max(fill, effect);
                } else {
                    // Luminance equals alpha, which is white premultiplied by its coverage: 128 is
                    // stored as 128, 128.
                    pixels[to] = pixels[to + 1] = fill;
                }
            }
        }
        // Only the rows just written are marked; the padding rows have not changed since newPage
        // marked the whole page.
        page.texture->pixelRowsChanged(_shelfY + kGlyphPadding, glyph.height);
        // Position and size in the page stay in pixels and leave out the padding, while the
        // advance and the offsets are in points.
        def.U = static_cast<float>(_shelfX + kGlyphPadding);
        def.V = static_cast<float>(_shelfY + kGlyphPadding);
        def.width = static_cast<float>(glyph.width);
        def.height = static_cast<float>(glyph.height);
        def.textureID = static_cast<int>(_pages.size()) - 1;
        _shelfX += w;
        _shelfHeight = std::max(_shelfHeight, h);
    }
    def.offsetX = static_cast<float>(glyph.left) * _scale;
    // Distance from the top of the line down to the top of the glyph: an ascender of 20 and a top
    // of 15 at scale 0.5 give 2.5 points.
    def.offsetY = static_cast<float>(_font->getAscender() - glyph.top) * _scale;
    _letters[c] = def;
    return true;
}

// ---------------------------------------------------------------------------------------------
// FontAtlasCache

std::unordered_map<std::string, FontAtlas*>& FontAtlasCache::atlases() {
    static std::unordered_map<std::string, FontAtlas*> all;
    return all;
}

std::string FontAtlasCache::systemFontFile(const std::string& fontName) {
    return fontFileFor(fontName);
}

// Goes through the file path, so a system font and the same file asked for by path share one
// atlas.
FontAtlas* FontAtlasCache::getFontAtlasSystem(const std::string& fontName, float fontSize, Effect effect,
                                              int effectSize) {
    const std::string file = systemFontFile(fontName);
    if (file.empty()) {
        log("Label: no installed font matches '%s'", fontName.c_str());
        return nullptr;
    }
    return getFontAtlasTTF(file, fontSize, effect, effectSize);
}

// Returns the cached atlas or a new autoreleased one, null on failure. The cache does not keep
// atlases alive, so a caller must retain the result to hold on to it.
FontAtlas* FontAtlasCache::getFontAtlasTTF(const std::string& fontFile, float fontSize, Effect effect,
                                           int effectSize) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = fontFile.empty() ? std::string() : files->fullPathForFilename(fontFile);
    if (path.empty() || !files->isFileExist(path)) {
        log("Label: no font file '%s'", fontFile.c_str());
        return nullptr;
    }
    const float scale = pointsPerPixel();
    // Written as a negated comparison so that NaN is refused too. The upper limit applies to
    // pixels: 24 points at scale 0.5 are 48.
    if (!(fontSize > 0) || fontSize / scale > static_cast<float>(FontFreeType::kMaxPixelSize)) {
        log("Label: the font size %g of '%s' cannot be drawn (1 to %d pixels)", static_cast<double>(fontSize),
            fontFile.c_str(), FontFreeType::kMaxPixelSize);
        return nullptr;
    }
    // The key uses the rounded pixel size, so 12.1 and 12.2 points at scale 1 share an atlas of 12
    // pixels. A tiny size that rounds to 0 is drawn at 1.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize / scale)));
    // Brings equal requests to one key: NONE with size 3 becomes size 0, and an effect of size 0
    // becomes NONE.
    if (effect == Effect::NONE) effectSize = 0;
    if (effectSize <= 0) effect = Effect::NONE;
    std::ostringstream key;
    // An atlas serves the content scale factor it was made under (its letters' sizes in points).
    key << "ttf|" << path << "|" << pixelSize << "|" << static_cast<int>(effect) << "|" << effectSize << "|" << scale;
    auto& all = atlases();
    auto found = all.find(key.str());
    if (found != all.end()) return found->second;

    std::string error;
    auto font = FontFreeType::create(files->getDataFromFile(path), pixelSize, effect,
                                     static_cast<int>(std::lround(static_cast<float>(effectSize) / scale)), &error);
    if (!font) {
        log("Label: cannot use the font '%s': %s", fontFile.c_str(), error.c_str());
        return nullptr;
    }
    auto* atlas = new FontAtlas();
    atlas->autorelease();
    atlas->_kind = FontAtlas::Kind::TTF;
    atlas->_key = key.str();
    atlas->_scale = scale;
    atlas->_lineHeight = static_cast<float>(font->getLineHeight()) * scale;
    atlas->_ascender = static_cast<float>(font->getAscender()) * scale;
    // Must be settled before the first page is made, since newPage takes the pixel format from it
    // and addGlyph the bytes per pixel.
    atlas->_effectChannel = font->getEffect() != Effect::NONE;
    // A nominal box, used only to choose the page size; addGlyph checks the real one. With no
    // effect padding, 32 pixels give 36, and 36 * 6 = 216 fits a 256 page; 200 pixels give 204,
    // and 204 * 4 = 816 raises 512 to 1024.
    const int glyphBox = pixelSize + 2 * font->getEffectPadding() + 2 * kGlyphPadding;
    // Pages of 256 pixels for small sizes (36 glyphs a page at least), many projects showing a
    // few words of a font; else of 512 or more (16 glyphs at least).
    atlas->_pageSize = glyphBox * 6 <= 256 ? 256 : 512;
    while (atlas->_pageSize < glyphBox * 4 && atlas->_pageSize < kMaxPageSize) atlas->_pageSize *= 2;
    atlas->_font = std::move(font);
    // Registered once complete, under the same _key the destructor uses to remove it.
    all[atlas->_key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fntFile, const Vec2& imageOffset) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = fntFile.empty() ? std::string() : files->fullPathForFilename(fntFile);
    if (path.empty() || !files->isFileExist(path)) {
        log("Label: no bitmap-font file '%s'", fntFile.c_str());
        return nullptr;
    }
    std::ostringstream key;
    // The image offset and the scale are worked into the stored letters, so each combination needs
    // its own atlas.
    key << "fnt|" << path << "|" << imageOffset.x << "," << imageOffset.y << "|" << pointsPerPixel();
    auto& all = atlases();
    auto found = all.find(key.str());
    if (found != all.end()) return found->second;

    const Data data = files->getDataFromFile(path);
    auto config = std::make_unique<BMFontConfiguration>();
    std::string error;
    // A negative size is raised to 0, as the cast to size_t would turn it into a huge length.
    if (!parseBMFont(data.getBytes(), static_cast<size_t>(std::max<ssize_t>(0, data.getSize())), config.get(), &error)) {
        log("Label: '%s' is no bitmap font this build can read: %s", fntFile.c_str(), error.c_str());
        return nullptr;
    }
    auto* atlas = new FontAtlas();
    atlas->autorelease();
    atlas->_kind = FontAtlas::Kind::BMFONT;
    atlas->_key = key.str();
    const float scale = pointsPerPixel();
    atlas->_scale = scale;
    atlas->_lineHeight = static_cast<float>(config->lineHeight) * scale;
    atlas->_ascender = static_cast<float>(config->base) * scale;
    bool anyPage = false;
    for (const std::string& file : config->pages) {
        FontAtlas::Page page;
        if (!file.empty()) {
            page.texture = Stage::get()->getTextureCache()->addImage(files->fullPathFromRelativeFile(file, path));
            if (!page.texture) log("Label: the bitmap font '%s' misses its page '%s'", fntFile.c_str(), file.c_str());
        }
        // Balances the release in the destructor. The page is added even without a texture,
        // because characters refer to pages by index and a gap would shift the later ones.
        safeRetain(page.texture);
        anyPage = anyPage || page.texture;
        atlas->_pages.push_back(std::move(page));
    }
    if (!anyPage) {
        log("Label: the bitmap font '%s' has no page image that loads", fntFile.c_str());
        return nullptr;  // the autorelease pool ends the atlas
    }
    // One flag serves the whole atlas, taken from the first page that loaded.
    for (const FontAtlas::Page& page : atlas->_pages) {
        if (page.texture) {
            atlas->_premultiplied = page.texture->hasPremultipliedAlpha();
            break;
        }
    }
    for (const auto& entry : config->chars) {
        const BMFontChar& c = entry.second;
        FontLetterDefinition def;
        Texture2D* texture = atlas->getTexture(c.page);
        // Characters on a page that did not load get no definition, so they count as absent from
        // the font.
        if (!texture) continue;
        // A rectangle reaching outside its page is cut to the page.
        const float pw = static_cast<float>(texture->getPixelsWide());
        const float ph = static_cast<float>(texture->getPixelsHigh());
        // With no offset on a page 256 wide, x 250 and width 10 give u 250 and width 6; x 300
        // gives u 256 and width 0. As u never exceeds pw, the upper bound for the width cannot be
        // negative.
        const float u = std::clamp(static_cast<float>(c.x) + imageOffset.x, 0.f, pw);
        const float v = std::clamp(static_cast<float>(c.y) + imageOffset.y, 0.f, ph);
        def.U = u;
        def.V = v;
        def.width = std::clamp(static_cast<float>(c.width), 0.f, pw - u);
        def.height = std::clamp(static_cast<float>(c.height), 0.f, ph - v);
        def.offsetX = static_cast<float>(c.xoffset) * scale;
        def.offsetY = static_cast<float>(c.yoffset) * scale;
        def.xAdvance = static_cast<float>(c.xadvance) * scale;
        def.textureID = c.page;
        def.validDefinition = true;
        atlas->_letters[entry.first] = def;
    }
    // Moved only after the pages and characters have been read; getKerning needs it from here on.
    atlas->_bmfont = std::move(config);
    all[atlas->_key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture || itemWidth <= 0 || itemHeight <= 0) {
        log("Label: a character map needs a texture and a positive item size");
        return nullptr;
    }
    std::ostringstream key;
    // Identifies the texture by its object id rather than by a file, so the same image in two
    // textures with different ids makes two atlases.
    key << "map|" << texture->_objectId << "|" << itemWidth << "|" << itemHeight << "|" << startCharMap;
    auto& all = atlases();
    auto found = all.find(key.str());
    if (found != all.end()) return found->second;

    auto* atlas = new FontAtlas();
    atlas->autorelease();
    atlas->_kind = FontAtlas::Kind::CHARMAP;
    atlas->_key = key.str();
    // Follows the content scale of the texture itself, not that of the stage: at 2 the scale is
    // 0.5, and an item of 16 points covers 32 pixels.
    const float scale = 1.f / texture->getContentScale();
    atlas->_scale = scale;
    atlas->_lineHeight = static_cast<float>(itemHeight);
    atlas->_ascender = static_cast<float>(itemHeight);
    atlas->_premultiplied = texture->hasPremultipliedAlpha();
    FontAtlas::Page page;
    page.texture = texture;
    texture->retain();
    atlas->_pages.push_back(std::move(page));
    // Items are in points; the grid is cut from the texture's pixels.
    const float pixelW = static_cast<float>(itemWidth) / scale;
    const float pixelH = static_cast<float>(itemHeight) / scale;
    // Truncation drops a partial cell at the edge: 100 pixels with cells of 32 give 3 columns. A
    // texture smaller than one item gives 0 cells, so the loop below never divides by zero
    // columns.
    const int columns = static_cast<int>(static_cast<float>(texture->getPixelsWide()) / pixelW);
    const int rows = static_cast<int>(static_cast<float>(texture->getPixelsHigh()) / pixelH);
    // Character maps index with a byte, as the atlas labels do: 256 cells at most.
    const int cells = std::min(columns * rows, 256);
    for (int i = 0; i < cells; ++i) {
        const long code = static_cast<long>(startCharMap) + i;
        // A code outside the Unicode range is skipped but its cell still counts: with a start of
        // -2, code 0 is the third cell.
        if (code < 0 || code > 0x10FFFF) continue;
        FontLetterDefinition def;
        // Cells run row by row from the top left: with 3 columns, cell 4 is column 1 of row 1.
        def.U = static_cast<float>(i % columns) * pixelW;
        def.V = static_cast<float>(i / columns) * pixelH;
        def.width = pixelW;
        def.height = pixelH;
        def.xAdvance = static_cast<float>(itemWidth);
        def.validDefinition = true;
        atlas->_letters[static_cast<char32_t>(code)] = def;
    }
    all[atlas->_key] = atlas;
    return atlas;
}

} // namespace tavik2d
