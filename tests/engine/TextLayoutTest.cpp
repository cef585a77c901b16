// Text layout, UTF-8 decoding, the .fnt reader and font atlases of TTF fonts.
#include "engine/2d/BMFontConfiguration.h"
#include "engine/2d/FontAtlas.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextLayout.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/NodeTestSupport.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace tavik2d;

namespace {

// Checks the way from font data to placed letters: wrapping and alignment, strict UTF-8 decoding,
// both forms of .fnt files, and glyphs drawn into atlas textures. The layout tests use the made-up
// font mono() through lay(), so that each expected position can be worked out by hand. The atlas
// tests use a real font and need the file at this path to be installed. They run on the engine
// fixture and get their atlases from FontAtlasCache, which hands out the same atlas again for the
// same font and size.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A monospace font of 10 per letter whose glyph boxes are 8 x 12, 2 right of the pen and 3 below
// the line's top; '#' has no glyph; spaces have no box.
GlyphMetrics mono(char32_t c) {
    GlyphMetrics m;
    // The metrics are returned with exists unset, and the layout then gives the character no
    // advance: "ab#c" is 30 wide, not 40.
    if (c == U'#') return m;
    m.exists = true;
    m.advance = 10;
    // A space keeps its advance of 10 but has a box of zero size, so it takes room without
    // anything to draw.
    if (c != U' ') {
        m.offsetX = 2;
        m.offsetY = 3;
        m.width = 8;
        m.height = 12;
    }
    return m;
}

TextLayout lay(const std::u32string& text, const TextLayoutSettings& settings, const KerningLookup& kerning = nullptr) {
    return layoutText(text, mono, kerning, settings);
}

// Finds a letter by its index among the letters, which does not count newlines: in "ab\nc" the
// letter c has index 2. The result is null when there is no such letter, and the callers use it
// unchecked.
const PlacedLetter* letterAt(const TextLayout& layout, int index) {
    for (const PlacedLetter& l : layout.letters)
        if (l.index == index) return &l;
    return nullptr;
}

} // namespace

TEST(TextLayout, LinesBreakAtNewlinesSpacesAndTheWidthLimit) {
    struct Case {
        const char32_t* text;
        float boxWidth, maxLineWidth;
        bool anywhere;
        int lines;
        Size size;
    } cases[] = {
        {U"", 0, 0, false, 0, Size(0, 0)},
        {U"abc", 0, 0, false, 1, Size(30, 20)},
        {U"ab\nabcd", 0, 0, false, 2, Size(40, 40)},
        {U"ab\n\nc", 0, 0, false, 3, Size(20, 60)},
        {U"aaa bbb ccc", 70, 0, false, 2, Size(70, 40)},   // "aaa bbb" fits exactly
        {U"aaa bbb ccc", 0, 65, false, 3, Size(30, 60)},   // the maximum line width wraps too
        {U"aaaaaaaaaa", 35, 0, false, 4, Size(35, 80)},    // a word wider than the line is cut
        {U"aaa bbbbbb", 0, 50, true, 2, Size(50, 40)},     // breaks inside the word
        {U"ab#c", 0, 0, false, 1, Size(30, 20)},           // a missing glyph takes no room
        {U"\u4e00\u4e01\u4e02\u4e03", 0, 25, false, 2, Size(20, 40)},  // ideographs break anywhere
    };
    for (const Case& c : cases) {
        // The row's number in the table is added to a failure message to tell which case failed.
        SCOPED_TRACE(&c - cases);
        TextLayoutSettings s;
        s.lineHeight = 20;
        // Zero stands for no limit here and for the maximum line width; rows with both at zero
        // break at newlines alone.
        s.boxWidth = c.boxWidth;
        s.maxLineWidth = c.maxLineWidth;
        s.breakWithoutSpaces = c.anywhere;
        const TextLayout layout = lay(c.text, s);
        EXPECT_EQ(layout.lines, c.lines);
        EXPECT_EQ(layout.contentSize, c.size);
    }
}

TEST(TextLayout, LettersArePlacedByAlignmentKerningAndLineHeight) {
    TextLayoutSettings s;
    s.lineHeight = 20;
    // Left and top: the first glyph box sits 2 right of the origin and 3 below the top.
    TextLayout layout = lay(U"ab\nc", s);
    ASSERT_EQ(layout.letters.size(), 3u);
    // The y axis points up from the bottom of the text: two lines make 40, and the box starts 3
    // below the top and is 12 high, so its lower edge is at 25.
    EXPECT_EQ(letterAt(layout, 0)->box, Rect(2, 40 - 3 - 12, 8, 12));
    EXPECT_EQ(letterAt(layout, 1)->box.origin.x, 12);
    EXPECT_EQ(letterAt(layout, 2)->box, Rect(2, 20 - 3 - 12, 8, 12)) << "the newline is not a letter";
    EXPECT_EQ(letterAt(layout, 2)->line, 1);

    // "c" is one letter of 10 in a width of 60, so its line starts at 0, 25 or 50, plus the
    // glyph's offset of 2. The two lines are 40 high, so their top is at 100, 70 or 40; one line
    // of 20 and then 3 + 12 lead down to the box's lower edge at 65, 35 or 5.
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float x, y;  // the box origin of "c" in a 60 x 100 box
    } cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 2, 100 - 20 - 15},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 25 + 2, 50 + 20 - 20 - 15},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 50 + 2, 40 - 20 - 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h));
        s.boxWidth = 60;
        s.boxHeight = 100;
        s.hAlignment = c.h;
        s.vAlignment = c.v;
        layout = lay(U"ab\nc", s);
        // With both box sides set, the content size is the box itself and not the 20 x 40 of the
        // text.
        EXPECT_EQ(layout.contentSize, Size(60, 100));
        EXPECT_EQ(letterAt(layout, 2)->box.origin, Vec2(c.x, c.y));
    }

    TextLayoutSettings spaced;
    spaced.lineHeight = 30;
    spaced.additionalKerning = 5;
    // The lookup is asked for the left and the right letter of a pair; here "a" before "b" moves
    // closer by 4 and other pairs are unchanged.
    layout = lay(U"abc", spaced, [](char32_t a, char32_t b) { return a == U'a' && b == U'b' ? -4.f : 0.f; });
    EXPECT_EQ(letterAt(layout, 1)->pen.x, 10 + 5 - 4);
    // The pen of "b" is at 11; its advance of 10 and the spacing of 5 put "c" at 26, and the
    // advance of "c" makes the width 36.
    EXPECT_EQ(letterAt(layout, 2)->pen.x, 11 + 10 + 5);
    EXPECT_EQ(layout.contentSize, Size(36, 30)) << "no extra spacing after the last letter";
}

TEST(TextLayout, Utf8IsDecodedStrictly) {
    // On bad input the decoder returns false but keeps what it had read before the fault, so "a"
    // followed by a stray byte still gives "a". No replacement character is put in.
    struct Case {
        const char* bytes;
        bool valid;
        std::u32string codes;
    } cases[] = {
        {"abc", true, U"abc"},
        {"h\xC3\xA9", true, U"h\u00e9"},
        {"\xE2\x82\xAC", true, U"\u20ac"},
        {"\xF0\x9F\x98\x80", true, U"\U0001F600"},
        {"a\x80", false, U"a"},                // a stray continuation byte
        {"\xC3", false, U""},                  // cut short
        {"\xE2\x82", false, U""},
        {"\xC0\xAF", false, U""},              // over-long
        {"\xED\xA0\x80", false, U""},          // a surrogate
        {"\xF4\x90\x80\x80", false, U""},      // beyond U+10FFFF
        {"\xFF", false, U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::u32string out;
        EXPECT_EQ(decodeUtf8Strict(c.bytes, &out), c.valid);
        EXPECT_EQ(out, c.codes);
    }
}

TEST(BMFontReader, ReadsTheTextForm) {
    // The line endings are mixed on purpose of the check, and the page name holds a space inside
    // its quotes. Character 67 names page 7 although pages 0 and 1 are the ones defined, and 68
    // has a width of -5, so two of the four characters remain.
    const std::string text =
        "info face=\"My Font\" size=32 bold=0\r\n"
        "common lineHeight=36 base=29 scaleW=256 scaleH=128 pages=2\r\n"
        "page id=0 file=\"with space.png\"\n"
        "page id=1 file=\"second.png\"\n"
        "chars count=4\n"
        "char id=65 x=1 y=2 width=20 height=25 xoffset=-1 yoffset=4 xadvance=19 page=0 chnl=15\n"
        "char id=66 x=30 y=2 width=18 height=25 xoffset=1 yoffset=4 xadvance=20 page=1 chnl=15\n"
        "char id=67 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=5 page=7 chnl=15\n"
        "char id=68 x=0 y=0 width=-5 height=5 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
        "kerning first=65 second=66 amount=-3\n";
    BMFontConfiguration config;
    std::string error;
    ASSERT_TRUE(parseBMFont(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &config, &error)) << error;
    EXPECT_EQ(config.fontSize, 32);
    EXPECT_EQ(config.lineHeight, 36);
    EXPECT_EQ(config.base, 29);
    ASSERT_EQ(config.pages.size(), 2u);
    EXPECT_EQ(config.pages[0], "with space.png");
    ASSERT_EQ(config.chars.size(), 2u) << "a character on an unnamed page or of negative size is left out";
    const BMFontChar& a = config.chars.at(U'A');
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.width, 20);
    EXPECT_EQ(a.xoffset, -1);
    EXPECT_EQ(a.yoffset, 4);
    EXPECT_EQ(a.xadvance, 19);
    EXPECT_EQ(config.chars.at(U'B').page, 1);
    EXPECT_EQ(config.kerningOf(U'A', U'B'), -3);
    // Kerning depends on the order of the pair, and a pair that is not listed gives 0.
    EXPECT_EQ(config.kerningOf(U'B', U'A'), 0);
}

TEST(BMFontReader, ReadsTheBinaryForm) {
    // The binary form opens with the letters BMF and a version byte, here 3; the blocks follow
    // directly.
    std::string bytes("BMF\x03", 4);
    // Appends one block: a type byte, the body's length in four bytes with the lowest first, then
    // the body. The length is taken from the body, so a block always agrees with its own header.
    auto block = [&](int type, const std::string& body) {
        bytes.push_back(static_cast<char>(type));
        const uint32_t n = static_cast<uint32_t>(body.size());
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
        bytes += body;
    };
    // Writes the low n bytes of v, lowest first. The cast to unsigned makes negative values come
    // out in two's complement: le(-2, 2) gives FE FF, which the reader must take as a signed
    // offset.
    auto le = [](long v, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out.push_back(static_cast<char>((static_cast<unsigned long>(v) >> (8 * k)) & 0xFF));
        return out;
    };
    // The font size fills the first two bytes, and the face name comes after twelve more and ends
    // with a zero byte.
    block(1, le(24, 2) + std::string(12, '\0') + "Face" + std::string(1, '\0'));
    block(2, le(30, 2) + le(24, 2) + le(128, 2) + le(64, 2) + le(1, 2) + std::string(5, '\0'));
    block(3, std::string("page.png") + std::string(1, '\0'));
    // One character record is 20 bytes: the code in four, seven two-byte values for position,
    // size, offsets and advance, then one byte each for page and channel.
    block(4, le(0x41, 4) + le(3, 2) + le(4, 2) + le(10, 2) + le(12, 2) + le(-2, 2) + le(5, 2) + le(11, 2) +
                 le(0, 1) + le(15, 1));
    block(5, le(0x41, 4) + le(0x41, 4) + le(-1, 2));
    BMFontConfiguration config;
    std::string error;
    ASSERT_TRUE(parseBMFont(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &config, &error)) << error;
    EXPECT_EQ(config.fontSize, 24);
    EXPECT_EQ(config.lineHeight, 30);
    ASSERT_EQ(config.pages, std::vector<std::string>{"page.png"});
    ASSERT_EQ(config.chars.count(U'A'), 1u);
    EXPECT_EQ(config.chars.at(U'A').xoffset, -2);
    EXPECT_EQ(config.chars.at(U'A').height, 12);
    EXPECT_EQ(config.kerningOf(U'A', U'A'), -1);

    // Damaged forms are refused with a reason, never read past their end.
    struct Bad {
        // A std::string carries its length, so the cut binary file keeps its zero bytes. Its first
        // 20 bytes are the 4 of the header, the 5 that open the first block and 11 of that block's
        // 19, so the declared length runs past the end.
        std::string bytes;
        const char* reason;
    } bad[] = {
        {"", "empty"},
        {"hello world", "common"},
        {"common lineHeight=0\npage id=0 file=\"a.png\"\n", "line height"},
        {"common lineHeight=10\n", "page"},
        {"common lineHeight=10\npage id=99999999 file=\"a.png\"\n", "page"},
        {bytes.substr(0, 20), "truncated"},
        {std::string("BMF\x02", 4), "version"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.reason);
        std::string why;
        EXPECT_FALSE(parseBMFont(reinterpret_cast<const unsigned char*>(b.bytes.data()), b.bytes.size(), &config, &why));
        // The reason has to occur somewhere in the message, so the wording around it is free.
        EXPECT_NE(why.find(b.reason), std::string::npos) << why;
    }
}

using FontAtlases = nodetest::EngineTest;

TEST_F(FontAtlases, TtfGlyphsAreRenderedIntoTheAtlasOnDemand) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(kDejaVu, 32);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(kDejaVu, 32), atlas) << "one atlas per font and size";
    // The size is part of the cache's key, so 33 gets an atlas of its own.
    EXPECT_NE(FontAtlasCache::getFontAtlasTTF(kDejaVu, 33), atlas);
    EXPECT_GT(atlas->getLineHeight(), 32);
    EXPECT_LT(atlas->getLineHeight(), 48);
    FontLetterDefinition def;
    // Asking for a definition does not render the letter; prepareLetters has to be called first.
    EXPECT_FALSE(atlas->getLetterDefinition(U'W', &def)) << "not rendered before it is needed";
    atlas->prepareLetters(U"W i");
    ASSERT_TRUE(atlas->getLetterDefinition(U'W', &def));
    EXPECT_GT(def.width, 25);
    EXPECT_GT(def.xAdvance, 25);
    EXPECT_LT(def.offsetY, 10) << "a capital reaches near the line's top";
    FontLetterDefinition i;
    ASSERT_TRUE(atlas->getLetterDefinition(U'i', &i));
    EXPECT_LT(i.width, def.width);
    FontLetterDefinition space;
    ASSERT_TRUE(atlas->getLetterDefinition(U' ', &space));
    // A space is known to the atlas with an advance but no width, so a missing definition and an
    // empty glyph are told apart.
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.xAdvance, 0);

    // The glyph's box in the texture has ink; the padding around it has none.
    Texture2D* texture = atlas->getTexture(def.textureID);
    ASSERT_NE(texture, nullptr);
    const auto& pixels = texture->getPixels();
    const int wide = texture->getPixelsWide();
    // Alpha is a texel's last byte (luminance and alpha, or RGBA).
    const size_t bytes = texture->getBitsPerPixelForFormat() / 8;
    ASSERT_EQ(pixels.size(), static_cast<size_t>(wide) * static_cast<size_t>(texture->getPixelsHigh()) * bytes);
    // Rows are stored one after another without gaps. With two bytes per texel and a width of 512,
    // the texel at x 3, y 1 starts at (512 + 3) x 2 = 1030, and its alpha is the byte at 1031.
    auto alphaAt = [&](int x, int y) {
        return pixels[(static_cast<size_t>(y) * static_cast<size_t>(wide) + static_cast<size_t>(x)) * bytes + bytes - 1];
    };
    int ink = 0;
    // U and V are used as texel positions of the glyph's corner, not as fractions of the texture.
    // Texels more than half opaque count as ink.
    for (int y = 0; y < static_cast<int>(def.height); ++y)
        for (int x = 0; x < static_cast<int>(def.width); ++x) ink += alphaAt(static_cast<int>(def.U) + x, static_cast<int>(def.V) + y) > 128;
    EXPECT_GT(ink, 50);
    // The column just left of the box must be fully clear.
    for (int y = 0; y < static_cast<int>(def.height); ++y) EXPECT_EQ(alphaAt(static_cast<int>(def.U) - 1, static_cast<int>(def.V) + y), 0);

    // An outline atlas keeps the glyph in red and the grown ring in green.
    FontAtlas* outlined = FontAtlasCache::getFontAtlasTTF(kDejaVu, 32, FontAtlasCache::Effect::OUTLINE, 3);
    ASSERT_NE(outlined, nullptr);
    EXPECT_TRUE(outlined->hasEffectChannel());
    outlined->prepareLetters(U"W");
    FontLetterDefinition ring;
    ASSERT_TRUE(outlined->getLetterDefinition(U'W', &ring));
    // An outline of 3 grows the box on both sides, so it is at least 6 wider, while the advance
    // below stays the same and outlined text keeps its spacing.
    EXPECT_GE(ring.width, def.width + 6);
    EXPECT_FLOAT_EQ(ring.xAdvance, def.xAdvance);
}

TEST_F(FontAtlases, FontsThatCannotBeUsedAreRefusedWithALogLine) {
    TempFolder folder;
    { std::ofstream(folder.path("bad.ttf")) << "this is no font at all"; }
    struct Case {
        std::string file;
        float size;
        const char* logged;
    } cases[] = {
        {folder.path("bad.ttf"), 20, "cannot use the font"},
        {folder.path("missing.ttf"), 20, "no font file"},
        {kDejaVu, 100000, "cannot be drawn"},
        {kDejaVu, 0, "cannot be drawn"},
        {kDejaVu, -5, "cannot be drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.size));
        // A new capture for each case keeps a message from an earlier font from satisfying a later
        // check.
        LogCapture log;
        EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(c.file, c.size), nullptr);
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
    EXPECT_FALSE(FontAtlasCache::systemFontFile("Arial").empty()) << "an installed substitute";
    EXPECT_NE(FontAtlasCache::getFontAtlasSystem("Arial", 20), nullptr);
}
