// FreeType faces and their glyph bitmaps; fontconfig look-ups of installed fonts.
#include "engine/renderer/FontFreeType.h"

#include "engine/platform/FileUtils.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

namespace tavik2d {

namespace {

// One library for every face; it lives as long as the process (faces are made on the main thread).
FT_Library library() {
    // The initialiser runs once, so a failed start of FreeType is remembered as null and create
    // then refuses each font.
    static FT_Library lib = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) made = nullptr;
        return made;
    }();
    return lib;
}

// A rendered bitmap glyph's coverage copied out, rows top-down; mono bitmaps are widened to bytes.
void copyBitmap(const FT_Bitmap& bitmap, std::vector<uint8_t>* out) {
    const int w = static_cast<int>(bitmap.width);
    const int h = static_cast<int>(bitmap.rows);
    out->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        // Rows are pitch bytes apart, which can be more than the width because of padding, so the
        // source cannot be copied as one block.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < w; ++x) {
            uint8_t v = 0;
            // Mono rows hold eight pixels a byte, highest bit first: x = 10 is byte 1, mask 0x20.
            // Formats other than mono and gray stay 0.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                v = row[x];
            (*out)[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = v;
        }
    }
}

// Renders an outline glyph (consumed) to a bitmap with its placement.
bool renderToBitmap(FT_Glyph glyph, std::vector<uint8_t>* pixels, int* w, int* h, int* left, int* top) {
    // The last argument makes FreeType destroy the outline glyph once it is converted. On failure
    // the glyph is left as it was, so it is released here; the caller must not free it in either
    // case.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    copyBitmap(bitmapGlyph->bitmap, pixels);
    *w = static_cast<int>(bitmapGlyph->bitmap.width);
    *h = static_cast<int>(bitmapGlyph->bitmap.rows);
    *left = bitmapGlyph->left;
    *top = bitmapGlyph->top;
    FT_Done_Glyph(glyph);
    return true;
}

// One pass of a horizontal then vertical box blur of the given radius.
void boxBlur(std::vector<uint8_t>* pixels, int w, int h, int radius) {
    std::vector<uint8_t> tmp(pixels->size());
    // Pixels outside the bitmap count as 0 but the divisor stays the full span, so edges fade.
    // With radius 1 a row of 0, 255, 0 becomes 85, 85, 85, and a sum over the span cannot exceed
    // 255 after the division.
    const int span = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int xx = x + k;
                if (xx >= 0 && xx < w) sum += (*pixels)[static_cast<size_t>(y * w + xx)];
            }
            tmp[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(sum / span);
        }
    }
    // The second pass reads the rows blurred into tmp and writes back to pixels; working in one
    // buffer would blur values that were already blurred.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int yy = y + k;
                if (yy >= 0 && yy < h) sum += tmp[static_cast<size_t>(yy * w + x)];
            }
            (*pixels)[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(sum / span);
        }
    }
}

} // namespace

// Owns the FreeType handles, so each early return in create releases whatever was made up to then.
struct FontFreeType::Face {
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    ~Face() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
    }
};

std::unique_ptr<FontFreeType> FontFreeType::create(Data bytes, int pixelSize, Effect effect, int effectSize,
                                                   std::string* error) {
    // On each failure *error is written without a check, so it must point to a string; on success
    // it is left alone.
    if (pixelSize <= 0 || pixelSize > kMaxPixelSize) {
        *error = "the font size " + std::to_string(pixelSize) + " is outside 1.." + std::to_string(kMaxPixelSize);
        return nullptr;
    }
    if (bytes.isNull() || !library()) {
        *error = "no font data";
        return nullptr;
    }
    std::unique_ptr<FontFreeType> font(new FontFreeType());
    // Stored before the face is opened, because FreeType does not copy the buffer and goes on
    // reading from it.
    font->_bytes = std::move(bytes);
    font->_face = std::make_unique<Face>();
    // Index 0 opens the first face, which for a .ttc collection means its other fonts are not
    // reachable here.
    if (FT_New_Memory_Face(library(), font->_bytes.getBytes(), static_cast<FT_Long>(font->_bytes.getSize()), 0,
                           &font->_face->face) != 0) {
        font->_face->face = nullptr;
        *error = "no font FreeType can read";
        return nullptr;
    }
    FT_Face face = font->_face->face;
    // A font without a Unicode map, such as some symbol fonts, falls back to its first map, and
    // characters are then looked up by that map's own codes.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        *error = "the font has no size " + std::to_string(pixelSize);
        return nullptr;
    }
    font->_pixelSize = pixelSize;
    // FreeType gives metrics in 1/64 pixel: a height of 1210 is 18.9 and rounds to 19.
    font->_lineHeight = static_cast<int>(std::lround(static_cast<double>(face->size->metrics.height) / 64.0));
    font->_ascender = static_cast<int>(std::lround(static_cast<double>(face->size->metrics.ascender) / 64.0));
    if (font->_lineHeight <= 0) font->_lineHeight = pixelSize;
    // A size of 0 or less switches the effect off, and one above the pixel size is cut to it.
    font->_effectSize = std::clamp(effectSize, 0, pixelSize);
    font->_effect = font->_effectSize > 0 ? effect : Effect::NONE;
    if (font->_effect == Effect::OUTLINE) {
        // Without a stroker the font still works, drawn plain, and getEffect reports NONE.
        if (FT_Stroker_New(library(), &font->_face->stroker) != 0) {
            font->_face->stroker = nullptr;
            font->_effect = Effect::NONE;
        } else {
            // The radius is in 1/64 pixel too, so an outline of 3 pixels is passed as 192.
            FT_Stroker_Set(font->_face->stroker, static_cast<FT_Fixed>(font->_effectSize) * 64, FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }
    return font;
}

// Defined here because unique_ptr needs the complete Face type to delete it.
FontFreeType::~FontFreeType() = default;

// Renders the fill, then for an effect places fill and ring in one common, larger box. The advance
// is written before rendering, so after a false return *out may be partly changed.
bool FontFreeType::renderGlyph(char32_t c, GlyphBitmap* out) const {
    FT_Face face = _face->face;
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    // Index 0 is the font's missing-character glyph, so it is refused for each character but 0
    // itself.
    if (index == 0 && c != 0) return false;
    // Embedded bitmaps are skipped because the stroker needs an outline to work on.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return false;
    out->advance = static_cast<float>(face->glyph->advance.x) / 64.f;

    FT_Glyph strokeGlyph = nullptr;
    // The stroke works on a copy, since the plain glyph is still needed for the fill. If stroking
    // fails the copy is released and the ring stays blank.
    if (_effect == Effect::OUTLINE && glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
        FT_Glyph_Copy(glyph, &strokeGlyph) == 0 &&
        FT_Glyph_StrokeBorder(&strokeGlyph, _face->stroker, 0, 1) != 0) {
        FT_Done_Glyph(strokeGlyph);
        strokeGlyph = nullptr;
    }

    std::vector<uint8_t> fill;
    int fw = 0, fh = 0, fl = 0, ft = 0;
    if (!renderToBitmap(glyph, &fill, &fw, &fh, &fl, &ft)) {
        if (strokeGlyph) FT_Done_Glyph(strokeGlyph);
        return false;
    }
    out->fill.clear();
    out->effect.clear();
    // A blank glyph such as a space leaves effect empty even on a face with an effect; its advance
    // is still set.
    if (_effect == Effect::NONE || fw == 0 || fh == 0) {
        if (strokeGlyph) FT_Done_Glyph(strokeGlyph);
        out->fill = std::move(fill);
        out->width = fw;
        out->height = fh;
        out->left = fl;
        out->top = ft;
        return true;
    }

    // The effect needs a larger box: the stroke's own box, or the fill grown by the glow radius.
    std::vector<uint8_t> ring;
    int rw = 0, rh = 0, rl = 0, rt = 0;
    if (strokeGlyph) {
        if (!renderToBitmap(strokeGlyph, &ring, &rw, &rh, &rl, &rt)) rw = rh = 0;
    }
    const int pad = _effectSize;
    // y grows upwards, so top is the larger value. A 10 x 12 fill at left 1, top 12 with pad 2
    // gives left -1, top 14, right 13 and bottom -2, a box of 14 x 16.
    int left = fl - pad, top = ft + pad, right = fl + fw + pad, bottom = ft - fh - pad;
    // blit does not check bounds, so the box must also cover a ring that rounding pushes past the
    // padding.
    if (rw > 0 && rh > 0) {
        left = std::min(left, rl);
        top = std::max(top, rt);
        right = std::max(right, rl + rw);
        bottom = std::min(bottom, rt - rh);
    }
    const int w = right - left;
    const int h = top - bottom;
    out->width = w;
    out->height = h;
    out->left = left;
    out->top = top;
    out->fill.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    out->effect.assign(out->fill.size(), 0);
    auto blit = [&](const std::vector<uint8_t>& src, int sw, int sh, int sl, int st, std::vector<uint8_t>* dst) {
        // Offsets count from the box's top-left corner: in the example above the fill starts at 2,
        // 2.
        const int ox = sl - left;
        const int oy = top - st;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                (*dst)[static_cast<size_t>((oy + y) * w + ox + x)] = src[static_cast<size_t>(y * sw + x)];
    };
    blit(fill, fw, fh, fl, ft, &out->fill);
    if (_effect == Effect::OUTLINE) {
        if (rw > 0 && rh > 0) blit(ring, rw, rh, rl, rt, &out->effect);
    } else {
        // Glow: the glyph blurred twice over the radius and brightened, so it reaches the edge softly.
        out->effect = out->fill;
        // Two passes spread twice the radius: pad 4 gives radius 2 and a reach of 4 pixels, the
        // edge of the box. The minimum keeps pad 1 from giving no blur.
        const int radius = std::max(1, pad / 2);
        boxBlur(&out->effect, w, h, radius);
        boxBlur(&out->effect, w, h, radius);
        for (uint8_t& v : out->effect) v = static_cast<uint8_t>(std::min(255, v * 2));
    }
    return true;
}

float FontFreeType::kerning(char32_t left, char32_t right) const {
    FT_Face face = _face->face;
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                       &delta) != 0)
        return 0;
    // Kerning comes in 1/64 pixel at the size set in create, so -64 moves the right glyph one
    // pixel closer.
    return static_cast<float>(delta.x) / 64.f;
}

std::string findSystemFontFile(const std::string& familyName) {
    // Misses are stored as empty strings too, so a font installed while the program runs is not
    // found under a name already asked for.
    static std::unordered_map<std::string, std::string> found;
    auto cached = found.find(familyName);
    if (cached != found.end()) return cached->second;
    std::string file;
    if (FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(familyName.c_str()));
        if (pattern) {
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            // The configured rules and defaults have to be filled in before FcFontMatch, which
            // then picks the closest font, not necessarily the named family.
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, pattern, &result);
            FcChar8* path = nullptr;
            // The path belongs to match, so it is copied into file before match is destroyed.
            if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            if (match) FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
    }
    found[familyName] = file;
    return file;
}

namespace {

bool hasFontExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    // tolower is undefined for negative values, hence the unsigned char; "Arial.TTF" passes like
    // "arial.ttf".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

} // namespace

std::string fontFileFor(const std::string& fontName) {
    if (hasFontExtension(fontName)) {
        FileUtils* files = FileUtils::getInstance();
        const std::string path = files->fullPathForFilename(fontName);
        if (!path.empty() && files->isFileExist(path)) return path;
    }
    // A font file name that does not exist also ends up here, extension included, as a family
    // name, so the result may be a substitute font.
    return findSystemFontFile(fontName);
}

} // namespace tavik2d
