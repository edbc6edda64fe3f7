/*
 * Checks how picture files become cached textures, and what happens when a picture is missing,
 * damaged or lies about its size. The fixture points the process-wide asset source at a fresh
 * temporary folder, its helpers write pictures or raw bytes there, and the tests read them back
 * through a TextureCache. Live-byte counts, captured log lines and the missing-asset list serve as
 * evidence beside the returned textures. The last two tests need no folder: they encode small
 * images in memory and hand the bytes straight to the PNG functions.
 */
#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/render/image.h"
#include "engine/render/shipped_pictures.h"
#include "engine/render/texture_cache.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace sk;

namespace {
struct TextureCacheTest : ::testing::Test {
    std::string dir;
    std::shared_ptr<const files::AssetSource> oldRoot;
    LogCapture log;
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so it needs a writable array and not a string
        // literal.
        char tmpl[] = "/tmp/sk-tex-XXXXXX";
        dir = mkdtemp(tmpl);
        // Fetched before setAssetRoot replaces it, so that TearDown can hand the same source back
        // to later tests.
        oldRoot = files::assetSource();
        files::setAssetRoot(dir);
        files::setStrict(true);
        files::clearMissingAssets();
    }
    void TearDown() override {
        files::setAssetSource(oldRoot);
        files::setStrict(false);
        files::clearMissingAssets();
        std::filesystem::remove_all(dir);
    }
    // Writes a picture with straight colour 200 in each colour channel and one alpha throughout.
    // The ASSERT inside leaves only this helper when it fails; the calling test runs on.
    void picture(const std::string& name, int w, int h, uint8_t alpha = 255) {
        Image img;
        img.width = w;
        img.height = h;
        img.premultiplied = false;
        img.rgba.assign((size_t)w * h * 4, 200);
        for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = alpha;
        ASSERT_TRUE(savePng(img, dir + "/" + name));
    }
    void bytes(const std::string& name, const std::string& b) { std::ofstream(dir + "/" + name, std::ios::binary) << b; }
};
}  // namespace

// Live texture bytes follow the textures themselves: 4 per pixel while anything holds one.
TEST_F(TextureCacheTest, SharesByNameAndRemoveUnusedKeepsWhatIsHeld) {
    picture("a.png", 4, 2);
    picture("b.png", 3, 3);
    // The counter belongs to the class and not to one cache, so the checks compare with this
    // starting value.
    const size_t before = Texture::liveBytes();
    TextureCache cache;
    RefPtr<Texture> a = cache.get("a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), cache.get("a.png").get());
    EXPECT_EQ(a->size(), Size(4, 2));
    cache.get("b.png");
    EXPECT_EQ(cache.count(), 2u);
    // (8 + 9) pixels at 4 bytes is 68.
    EXPECT_EQ(Texture::liveBytes() - before, (4 * 2 + 3 * 3) * 4u);
    cache.removeUnused({"b.png"});
    EXPECT_EQ(cache.count(), 2u);  // kept by name
    cache.removeUnused();
    EXPECT_EQ(cache.count(), 1u);  // b was held by nobody
    EXPECT_TRUE(cache.contains("a.png"));
    EXPECT_EQ(Texture::liveBytes() - before, 4 * 2 * 4u);
    cache.removeAll();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(a->width(), 4);  // a holder keeps its texture after the cache forgets it
    EXPECT_EQ(Texture::liveBytes() - before, 4 * 2 * 4u);
    auto target = Texture::gpuOnly(16, 8, "<target>");
    EXPECT_EQ(Texture::liveBytes() - before, (4 * 2 + 16 * 8) * 4u);
    // The cache was emptied above, so this is the last reference and letting go of it frees the
    // bytes.
    a = nullptr;
    target = nullptr;
    EXPECT_EQ(Texture::liveBytes(), before);
}

TEST_F(TextureCacheTest, PicturesArePremultipliedOnceAndSavedStraight) {
    picture("half.png", 2, 2, 128);
    TextureCache cache;
    auto t = cache.get("half.png");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->image().premultiplied);
    // 25727 / 255 gives 100 in whole numbers. Multiplying by alpha a second time would give about
    // 50.
    EXPECT_EQ(t->image().pixel(0, 0)[0], (200 * 128 + 127) / 255);
    ASSERT_TRUE(savePng(t->image(), dir + "/again.png"));
    auto back = files::readFile(dir + "/again.png");
    auto img = decodePng(back->data(), back->size(), false);
    ASSERT_TRUE(img);
    // Dividing the stored 100 by its alpha gives 100 * 255 / 128, about 199.2, so the trip back
    // may lose one unit.
    EXPECT_NEAR(img->pixel(1, 1)[0], 200, 1);
    EXPECT_EQ(img->pixel(1, 1)[3], 128);
}

// Broken pictures: get() refuses them (for readers that must refuse their file); sprites get a
// placeholder of the size the screens expect, with one line each and a missing-asset report.
TEST_F(TextureCacheTest, BrokenPicturesAreNullForReadersAndPlaceholdersOfTheExpectedSizeForSprites) {
    picture("good.png", 8, 8);
    auto good = *files::readFile(dir + "/good.png");
    std::string truncated(good.begin(), good.begin() + (long)good.size() / 2);
    std::string random;
    // A fixed seed, set right before the draws, keeps the noise the same from run to run.
    seedRandom(3);
    for (int i = 0; i < 300; ++i) random += (char)(random32() & 0xff);
    // 33 bytes are the 8-byte PNG signature and the whole 25-byte IHDR chunk: the size is readable
    // but no pixel data follows.
    std::string headerOnly(good.begin(), good.begin() + 33);
    const auto shipped = shippedPictureSize("main_play.png");
    ASSERT_TRUE(shipped) << "the build's table of shipped pictures has the title's play button";
    struct Case {
        const char* name;
        std::optional<std::string> data;  // nullopt: no file at all
        int w, h;                         // the placeholder's size
    } cases[] = {{"empty.png", "", 64, 64},
                 {"truncated.png", truncated, 8, 8},  // its own header still says 8 x 8
                 {"random.png", random, 64, 64},
                 {"header_only.png", headerOnly, 8, 8},
                 {"text.png", "not a picture at all", 64, 64},
                 {"missing.png", std::nullopt, 64, 64},
                 {"main_play.png", "", shipped->first, shipped->second}};
    // Two caches, so that what get() does with a name cannot affect what getOrPlaceholder() finds
    // for it.
    TextureCache readers, sprites;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.data) bytes(c.name, *c.data);
        log.lines.clear();
        EXPECT_FALSE(readers.get(c.name));
        // Which layer reports depends on how the picture fails, so a line from any of the three
        // will do.
        EXPECT_TRUE(log.has("[png]") || log.has("[texture]") || log.has("[files]")) << log.all();
        log.lines.clear();
        RefPtr<Texture> t = sprites.getOrPlaceholder(c.name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->size(), Size((float)c.w, (float)c.h));
        EXPECT_EQ(t->image().pixel(0, 0)[3], 255) << "a placeholder is seen, not see-through";
        int lines = 0;
        // rfind with position 0 matches only at the start of the line, so this counts the lines
        // that open with this picture's name.
        for (auto& l : log.lines) lines += l.rfind("[texture] \"" + std::string(c.name) + "\"", 0) == 0;
        EXPECT_EQ(lines, 1) << log.all();
        log.lines.clear();
        // The placeholder itself is cached: the second request returns the same object and logs
        // nothing more.
        EXPECT_EQ(sprites.getOrPlaceholder(c.name).get(), t.get());
        EXPECT_FALSE(log.has("[texture]")) << "said once";
    }
    auto missing = files::missingAssets();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "missing.png"), missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "random.png (undecodable)"), missing.end());
    // A refused picture leaves no entry behind in the cache.
    EXPECT_EQ(readers.count(), 0u);
    EXPECT_FALSE(sprites.getOrPlaceholder(""));
}

// A header may claim any size: a placeholder trusts it only up to a sane side.
TEST_F(TextureCacheTest, APlaceholderNeverTakesAHugeSizeFromALyingHeader) {
    Image img;
    img.width = img.height = 2;
    img.rgba.assign(16, 1);
    auto png = *encodePng(img);
    // IHDR keeps width at byte 16 and height at byte 20, high byte first, so 00 00 40 00 reads as
    // 0x4000.
    for (int at : {16, 20}) png[at] = 0, png[at + 1] = 0, png[at + 2] = 0x40, png[at + 3] = 0;  // 16384
    bytes("huge.png", std::string(png.begin(), png.end()));
    TextureCache cache;
    auto t = cache.getOrPlaceholder("huge.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->size(), Size(64, 64));
}

TEST(PngSize, ReadsTheHeaderAloneAndRefusesOtherBytes) {
    Image img;
    img.width = 37;
    img.height = 5;
    img.rgba.assign(37 * 5 * 4, 9);
    auto png = encodePng(img);
    ASSERT_TRUE(png);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    auto size = readPngSize(png->data(), 24);  // the header is enough
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 37);
    EXPECT_EQ(size->second, 5);
    const uint8_t junk[30] = {1, 2, 3};
    EXPECT_FALSE(readPngSize(junk, sizeof junk));
}

// A header that promises more pixels than the file's bytes could hold is refused before any
// pixel memory is taken (a 65-byte file once asked for 1 GiB); a real picture that packs as
// tightly as deflate allows still decodes.
TEST(PngBounds, HeaderSizesAreCheckedAgainstTheCapAndTheFileSize) {
    LogCapture log;
    Image flat;
    flat.width = flat.height = 2048;
    // Identical bytes pack close to deflate's limit of roughly 1032 to 1, which makes this the
    // hardest honest picture for a check of claimed size against file size.
    flat.rgba.assign((size_t)2048 * 2048 * 4, 0);
    auto packed = encodePng(flat);
    ASSERT_TRUE(packed);
    auto back = decodePng(packed->data(), packed->size());
    ASSERT_TRUE(back) << "a 16 MiB picture in " << packed->size() << " bytes";
    EXPECT_EQ(back->width, 2048);

    Image tiny;
    tiny.width = tiny.height = 1;
    tiny.rgba.assign(4, 7);
    auto png = *encodePng(tiny);
    // Returns a copy of the tiny picture with another size in its header; the original stays
    // intact for the next case.
    auto withSize = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> b = png;
        // Stores each number high byte first: 4000 is 0x0FA0, so its four bytes become 00 00 0F
        // A0.
        for (int k = 0; k < 4; ++k) b[16 + k] = (uint8_t)(w >> (24 - 8 * k)), b[20 + k] = (uint8_t)(h >> (24 - 8 * k));
        // The header's checksum is fixed up so that only the size is wrong.
        uint32_t crc = (uint32_t)crc32(0, b.data() + 12, 17);
        // The checksum covers the 4-byte chunk type and 13 data bytes from offset 12, so its own
        // place is 12 + 17 = 29.
        for (int k = 0; k < 4; ++k) b[29 + k] = (uint8_t)(crc >> (24 - 8 * k));
        return b;
    };
    // 16384 a side must pass the cap and fail on the file's size, as 4000 x 3000 does with its
    // 48,000,000 bytes; 20000 x 1 has few pixels and must fail on its long side.
    struct Case { uint32_t w, h; const char* reason; } cases[] = {
        {16384, 16384, "size larger than the file can hold"},
        {4000, 3000, "size larger than the file can hold"},
        {20000, 1, "unsupported size"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto b = withSize(c.w, c.h);
        log.lines.clear();
        EXPECT_FALSE(decodePng(b.data(), b.size()));
        // The reason is checked too, since a null result alone would not show which of the two
        // limits refused the picture.
        EXPECT_TRUE(log.has(std::string("[png] ") + c.reason)) << log.all();
    }
}
