// Images decoded from and written to real files, textures made from them and the texture cache.
#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/NodeTestSupport.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

using namespace tavik2d;

namespace {

using PixelFn = std::function<std::vector<unsigned char>(int x, int y)>;

// A PNG of w x h pixels with `channels` bytes each, as pixel(x, y) gives them.
std::string writePng(const TempFolder& folder, const std::string& name, int w, int h, int channels,
                     const PixelFn& pixel) {
    // Rows are packed top to bottom with no padding, each w * channels bytes long, which is the
    // stride handed to the writer below.
    std::vector<unsigned char> data;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = pixel(x, y);
            // The callback must return exactly `channels` bytes: the writer reads w * h * channels
            // bytes whatever was collected here, so a 3 x 2 picture with 4 channels needs 24.
            data.insert(data.end(), p.begin(), p.end());
        }
    const std::string path = folder.path(name);
    // The result is not checked; a write that failed shows up later, when the test tries to decode
    // the returned path.
    stbi_write_png(path.c_str(), w, h, channels, data.data(), w * channels);
    return path;
}

// Copies one pixel out of the decoded bytes, as many bytes as the image's own format has. The
// image must hold data and (x, y) must lie inside it, since nothing is checked here.
std::vector<unsigned char> pixelAt(const Image& image, int x, int y) {
    const int bytes = image.getBitPerPixel() / 8;
    // Rows are taken as tightly packed: in an image 3 wide, pixel (2, 1) is number 1 * 3 + 2 = 5,
    // so with 4 bytes per pixel it starts at byte 20.
    const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * bytes;
    return std::vector<unsigned char>(p, p + bytes);
}

// GoogleTest constructs the fixture anew for each test, so each has its own TempFolder object and
// the names used in one test need not differ from those in another.
class ImageFiles : public nodetest::EngineTest {
protected:
    TempFolder folder;
};

} // namespace

// Grey input has no format of its own after decoding: the grey byte is repeated into red, green
// and blue, and a second channel becomes the alpha.
TEST_F(ImageFiles, PngOfEveryChannelCountDecodesToRgbOrRgba) {
    struct Case {
        int channels;
        std::vector<unsigned char> written;
        Texture2DPixelFormat format;
        std::vector<unsigned char> read;
    } cases[] = {
        {1, {90}, Texture2DPixelFormat::RGB888, {90, 90, 90}},
        {2, {90, 40}, Texture2DPixelFormat::RGBA8888, {90, 90, 90, 40}},
        {3, {10, 20, 30}, Texture2DPixelFormat::RGB888, {10, 20, 30}},
        {4, {10, 20, 30, 40}, Texture2DPixelFormat::RGBA8888, {10, 20, 30, 40}},
    };
    // The channel count goes into the file name, so each case reads its own file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        // The written pixel at (2, 1); every other pixel is zero.
        const std::string path = writePng(folder, "c" + std::to_string(c.channels) + ".png", 3, 2, c.channels,
                                          [&](int x, int y) {
                                              // The vector built from a size alone is zero-filled
                                              // and has the right length for the channel count.
                                              // The marked pixel is the last of a 3 x 2 picture,
                                              // so swapped coordinates or a wrong row length would
                                              // not find it.
                                              return x == 2 && y == 1 ? c.written
                                                                      : std::vector<unsigned char>(size_t(c.channels));
                                          });
        Image image;
        ASSERT_TRUE(image.initWithImageFile(path));
        EXPECT_EQ(image.getWidth(), 3);
        EXPECT_EQ(image.getHeight(), 2);
        EXPECT_EQ(image.getFileType(), Image::Format::PNG);
        EXPECT_EQ(image.getRenderFormat(), c.format);
        EXPECT_EQ(image.hasAlpha(), c.format == Texture2DPixelFormat::RGBA8888);
        // Six pixels at 24 bits make 18 bytes, and at 32 bits 24 bytes.
        EXPECT_EQ(image.getDataLen(), 6 * image.getBitPerPixel() / 8);
        EXPECT_EQ(pixelAt(image, 2, 1), c.read);
        EXPECT_EQ(image.getFilePath(), path);
    }
}

// The extension alone chooses the file type, in either case of letters; the flag decides whether a
// PNG drops its alpha, while a JPEG comes back without alpha for both values of the flag.
TEST_F(ImageFiles, SavedFilesReadBackAsWrittenWithAlphaOnlyWhereKept) {
    // All four pixels are equal, so the picture has no edges for JPEG to blur and a small
    // tolerance is enough.
    const unsigned char rgba[] = {200, 100, 50, 128, 200, 100, 50, 128, 200, 100, 50, 128, 200, 100, 50, 128};
    Image source;
    // The 16 bytes are exactly 2 x 2 pixels of 4 components with 8 bits each.
    ASSERT_TRUE(source.initWithRawData(rgba, sizeof rgba, 2, 2, 8));

    struct Case {
        const char* name;
        bool toRGB;
        Image::Format type;
        Texture2DPixelFormat format;
        int tolerance;  // JPEG is lossy
    } cases[] = {
        {"keep.png", false, Image::Format::PNG, Texture2DPixelFormat::RGBA8888, 0},
        {"drop.png", true, Image::Format::PNG, Texture2DPixelFormat::RGB888, 0},
        {"photo.JPG", false, Image::Format::JPG, Texture2DPixelFormat::RGB888, 8},
        {"photo.jpeg", true, Image::Format::JPG, Texture2DPixelFormat::RGB888, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(source.saveToFile(folder.path(c.name), c.toRGB));
        Image back;
        ASSERT_TRUE(back.initWithImageFile(folder.path(c.name)));
        EXPECT_EQ(back.getFileType(), c.type);
        EXPECT_EQ(back.getRenderFormat(), c.format);
        const auto p = pixelAt(back, 1, 1);
        // The loop runs over the components read back, so the alpha of 128 is compared only when
        // the file kept it; an RGB file ends after three.
        for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], rgba[i], c.tolerance) << "component " << i;
    }
}

TEST_F(ImageFiles, WhatCannotBeReadOrWrittenFailsAndSaysSo) {
    const std::string png = writePng(folder, "ok.png", 4, 4, 4, [](int, int) {
        return std::vector<unsigned char>{1, 2, 3, 4};
    });
    std::string truncated;
    {
        // The stream has its own block so that it is closed before the tests go on. Half of the
        // bytes still begin like a real PNG, so this case fails later in decoding than plain text
        // does.
        std::ifstream in(png, std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), {});
        truncated.resize(truncated.size() / 2);
    }
    const std::string unreadable[] = {
        folder.path("missing.png"),
        folder.write("text.png", "not an image at all"),
        folder.write("half.png", truncated),
    };
    for (const std::string& path : unreadable) {
        SCOPED_TRACE(path);
        // A new capture for each path makes the check for a logged line count for this file alone.
        LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithImageFile(path));
        // A failed load leaves an image without pixels or size, so callers can tell it from a
        // loaded one.
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_FALSE(log.lines().empty());
    }

    Image image;
    ASSERT_TRUE(image.initWithImageFile(png));
    LogCapture log;
    // From here on the image is valid, so the refusals come from the target: first an extension
    // that cannot be written, then a folder that does not exist.
    EXPECT_FALSE(image.saveToFile(folder.path("picture.bmp")));
    EXPECT_TRUE(log.contains("only .png and .jpg"));
    EXPECT_FALSE(image.saveToFile(folder.path("no/such/folder/x.png")));
    // The path is good this time, but an image that was never filled has nothing to save.
    EXPECT_FALSE(Image().saveToFile(folder.path("empty.png")));
    EXPECT_FALSE(image.initWithRawData(nullptr, 0, 1, 1, 8));
    const unsigned char short_[3] = {};
    // One pixel takes 4 bytes at 8 bits per component, and only 3 are offered; the length must be
    // checked before the bytes are read.
    EXPECT_FALSE(image.initWithRawData(short_, sizeof short_, 1, 1, 8)) << "fewer bytes than the pixels need";
}

TEST_F(ImageFiles, TexturesTakeTheImageSizeAndFormatAndScaleToPoints) {
    const std::string png = writePng(folder, "t.png", 8, 4, 4, [](int, int) {
        return std::vector<unsigned char>{9, 9, 9, 9};
    });
    Image image;
    ASSERT_TRUE(image.initWithImageFile(png));
    auto* texture = Texture2D::create();
    ASSERT_TRUE(texture->initWithImage(&image));
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_EQ(texture->getPixelsHigh(), 4);
    EXPECT_EQ(texture->getPixelFormat(), Texture2DPixelFormat::RGBA8888);
    EXPECT_STREQ(texture->getStringForFormat(), "RGBA8888");
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 32u);
    // With an argument the method answers for that format and not for the texture's own, which is
    // still RGBA8888.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(Texture2DPixelFormat::RGB565), 16u);
    EXPECT_EQ(texture->getName(), 0u) << "nothing is uploaded";
    // The pixels stay readable in memory: 8 x 4 pixels of 4 bytes are 128 bytes.
    EXPECT_EQ(texture->getPixels().size(), 8u * 4 * 4);
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1);
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = 0 | Dimensions = 8 x 4 | Coordinates = (1.00, 1.00)>");

    // Changed only after the texture has its pixels, because the scale that counts is the one in
    // force when the pixels are given.
    director()->setContentScaleFactor(2);
    EXPECT_EQ(texture->getContentSize(), Size(8, 4)) << "made at 1, it keeps its size in points";
    EXPECT_EQ(texture->getContentSizeInPixels(), Size(8, 4));

    // Initialising the same texture again takes over the new format and the current scale, so 8 x
    // 4 pixels become 8 / 2 by 4 / 2 points.
    EXPECT_TRUE(texture->initWithImage(&image, Texture2DPixelFormat::RGB565));
    EXPECT_EQ(texture->getPixelFormat(), Texture2DPixelFormat::RGB565);
    EXPECT_EQ(texture->getContentSize(), Size(4, 2)) << "given its pixels at 2";
    EXPECT_FALSE(texture->initWithImage(nullptr));
    texture->generateMipmap();
    EXPECT_TRUE(texture->hasMipmaps());
    texture->setAliasTexParameters();
    EXPECT_EQ(texture->getTexParameters().magFilter, 0x2600u);

    auto* text = Texture2D::create();
    EXPECT_TRUE(text->initWithString("ab\nc", "Arial", 10));
    EXPECT_EQ(text->getContentSizeInPixels(), Size(12, 24)) << "two characters wide, two lines high";
    // A size passed in replaces the measured one, and the same texture is simply filled again.
    EXPECT_TRUE(text->initWithString("ab", "Arial", 10, Size(50, 30)));
    EXPECT_EQ(text->getContentSizeInPixels(), Size(50, 30));
    EXPECT_FALSE(text->initWithString("", "Arial", 10));
}

TEST_F(ImageFiles, TheCacheKeepsOneTextureperFileUntilItIsUnused) {
    auto* cache = director()->getTextureCache();
    const std::string png = writePng(folder, "a.png", 2, 2, 3, [](int, int) {
        return std::vector<unsigned char>{1, 2, 3};
    });
    Texture2D* a = cache->addImage(png);
    ASSERT_NE(a, nullptr);
    // The path is the key, so a second request returns the very same pointer.
    EXPECT_EQ(cache->addImage(png), a);
    EXPECT_EQ(cache->getTextureForKey(png), a);
    EXPECT_EQ(cache->getTextureFilePath(a), png);
    {
        LogCapture log;
        EXPECT_EQ(cache->addImage(folder.path("missing.png")), nullptr);
        EXPECT_TRUE(log.contains("no texture from the file"));
    }

    Image image;
    ASSERT_TRUE(image.initWithImageFile(png));
    // An image added under a key of its own makes a second entry, even though the picture came
    // from a file that is cached already.
    Texture2D* keyed = cache->addImage(&image, "my key");
    EXPECT_EQ(cache->getTextureForKey("my key"), keyed);
    EXPECT_EQ(cache->addImage(&image, "my key"), keyed) << "the key's texture stays";
    EXPECT_EQ(cache->addImage(nullptr, "other"), nullptr);
    // The file and \"my key\" are the two entries; the missing file and the null image added none.
    EXPECT_EQ(cache->getTextureCount(), 2u);

    // The cache holds one reference and this adds another, which is what separates a texture in
    // use from an unused one in the next call.
    keyed->retain();
    cache->removeUnusedTextures();
    // The cache's reference was the last one, so `a` must not be used after this point.
    EXPECT_EQ(cache->getTextureForKey(png), nullptr) << "only the cache held it";
    EXPECT_EQ(cache->getTextureForKey("my key"), keyed);
    EXPECT_NE(cache->getCachedTextureInfo().find("\"my key\" rc=2"), std::string::npos);
    cache->removeTextureForKey("my key");
    EXPECT_EQ(cache->getTextureCount(), 0u);
    // Removing the entry gives up the cache's reference only; the one left is the test's, returned
    // by the release below.
    EXPECT_EQ(keyed->getReferenceCount(), 1u);
    keyed->release();

    // Reloading reads the file again into the same texture.
    Texture2D* b = cache->addImage(png);
    // The same path now holds a picture 5 wide where it was 2, so the width proves that the file
    // was read again while the pointer stays `b`.
    writePng(folder, "a.png", 5, 3, 3, [](int, int) { return std::vector<unsigned char>{1, 2, 3}; });
    EXPECT_TRUE(cache->reloadTexture(png));
    EXPECT_EQ(cache->addImage(png), b);
    EXPECT_EQ(b->getPixelsWide(), 5);
    EXPECT_FALSE(cache->reloadTexture(folder.path("missing.png")));
    cache->removeTexture(b);
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

TEST_F(ImageFiles, AsyncLoadsCallBackInALaterFrameUnlessUnbound) {
    auto* cache = director()->getTextureCache();
    const std::string a = writePng(folder, "a.png", 2, 2, 3, [](int, int) { return std::vector<unsigned char>{1, 2, 3}; });
    const std::string b = writePng(folder, "b.png", 2, 2, 3, [](int, int) { return std::vector<unsigned char>{1, 2, 3}; });
    std::vector<std::string> calls;
    auto record = [&](const std::string& what) {
        // The list is captured by reference, as all callbacks append to it, but the name by value:
        // the parameter is gone when the callback runs in a later frame.
        return [&calls, what](Texture2D* texture) { calls.push_back(what + (texture ? " texture" : " null")); };
    };
    cache->addImageAsync(a, record("a"));
    cache->addImageAsync(b, record("b"));
    cache->addImageAsync(folder.path("missing.png"), record("missing"));
    // Withdraws the callback of b by its path before a frame has run; the requests on either side
    // of it still report.
    cache->unbindImageAsync(b);
    EXPECT_TRUE(calls.empty()) << "nothing before the next frame";
    {
        // Takes up what the missing file logs while the frame finishes the loads.
        LogCapture quiet;
        frame();
    }
    // Callbacks come in the order of the requests, and a failed load still calls back, with a null
    // texture.
    EXPECT_EQ(calls, (std::vector<std::string>{"a texture", "missing null"}));
    cache->addImageAsync(a, record("cached"));
    EXPECT_EQ(calls.back(), "cached texture") << "a cached texture calls back at once";
    // The count below relies on b not being cached: had the unbound load stored it, this callback
    // would run at once, as it did for a.
    cache->addImageAsync(b, record("b again"));
    cache->unbindAllImageAsync();
    frame();
    // Still the two calls from the first frame and the one for the cached texture.
    EXPECT_EQ(calls.size(), 3u);
}
