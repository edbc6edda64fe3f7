#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/render/image.h"
#include "engine/render/texture_cache.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace sk;

namespace {
struct TextureCacheTest : ::testing::Test {
    std::string dir;
    std::shared_ptr<const files::AssetSource> oldRoot;
    LogCapture log;
    void SetUp() override {
        char tmpl[] = "/tmp/sk-tex-XXXXXX";
        dir = mkdtemp(tmpl);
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

TEST_F(TextureCacheTest, SharesByNameAndRemoveUnusedKeepsWhatIsHeld) {
    picture("a.png", 4, 2);
    picture("b.png", 3, 3);
    TextureCache cache;
    RefPtr<Texture> a = cache.get("a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), cache.get("a.png").get());
    EXPECT_EQ(a->size(), Size(4, 2));
    cache.get("b.png");
    EXPECT_EQ(cache.count(), 2u);
    cache.removeUnused();
    EXPECT_EQ(cache.count(), 1u);  // b was held by nobody
    EXPECT_TRUE(cache.contains("a.png"));
    cache.removeAll();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(a->width(), 4);  // a holder keeps its texture after the cache forgets it
}

TEST_F(TextureCacheTest, PicturesArePremultipliedOnceAndSavedStraight) {
    picture("half.png", 2, 2, 128);
    TextureCache cache;
    auto t = cache.get("half.png");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->image().premultiplied);
    EXPECT_EQ(t->image().pixel(0, 0)[0], (200 * 128 + 127) / 255);
    ASSERT_TRUE(savePng(t->image(), dir + "/again.png"));
    auto back = files::readFile(dir + "/again.png");
    auto img = decodePng(back->data(), back->size(), false);
    ASSERT_TRUE(img);
    EXPECT_NEAR(img->pixel(1, 1)[0], 200, 1);
    EXPECT_EQ(img->pixel(1, 1)[3], 128);
}

TEST_F(TextureCacheTest, BrokenPicturesGiveNullWithALogLineAndAreReported) {
    picture("good.png", 8, 8);
    auto good = *files::readFile(dir + "/good.png");
    std::string truncated(good.begin(), good.begin() + (long)good.size() / 2);
    std::string random;
    seedRandom(3);
    for (int i = 0; i < 300; ++i) random += (char)(random32() & 0xff);
    std::string headerOnly(good.begin(), good.begin() + 33);
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {{"empty.png", ""}, {"truncated.png", truncated}, {"random.png", random},
                 {"header_only.png", headerOnly}, {"text.png", "not a picture at all"}};
    TextureCache cache;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes(c.name, c.data);
        log.lines.clear();
        EXPECT_FALSE(cache.get(c.name));
        EXPECT_TRUE(log.has("[png]") || log.has("[texture]")) << log.all();
    }
    EXPECT_FALSE(cache.get("missing.png"));
    auto missing = files::missingAssets();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "missing.png"), missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "random.png (undecodable)"), missing.end());
    EXPECT_EQ(cache.count(), 0u);
}

TEST(PngSize, ReadsTheHeaderAloneAndRefusesOtherBytes) {
    Image img;
    img.width = 37;
    img.height = 5;
    img.rgba.assign(37 * 5 * 4, 9);
    auto png = encodePng(img);
    ASSERT_TRUE(png);
    auto size = readPngSize(png->data(), 24);  // the header is enough
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 37);
    EXPECT_EQ(size->second, 5);
    const uint8_t junk[30] = {1, 2, 3};
    EXPECT_FALSE(readPngSize(junk, sizeof junk));
}
