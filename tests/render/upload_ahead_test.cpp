// Textures go to GL ahead of their first draw: whatever the cache holds and the pictures decoded
// ahead for a coming screen, in small shares after each frame; a texture drawn before all of it
// is there is drawn whole.
#include "tests/render/gl_fixture.h"

#include "engine/render/texture_cache.h"

using namespace sk;
using namespace sktest;

namespace {

// Left half green, right half blue: a texture sent only in part would show black or garbage.
RefPtr<Texture> greenBlue(int w, int h, const std::string& name) {
    return Texture::fromImage(paintedImage(w, h,
                                           [w](int x, int, uint8_t* p) {
                                               const bool left = x < w / 2;
                                               p[0] = 0, p[1] = left ? 255 : 0, p[2] = left ? 0 : 255, p[3] = 255;
                                           }),
                              name);
}

// Stands for the picture preload: one decoded picture waiting for its screen.
class OnePicture : public PreloadedPictures {
public:
    explicit OnePicture(RefPtr<Texture> t) : tex_(std::move(t)) {}
    RefPtr<Texture> take(const std::string& name) override {
        if (!tex_ || tex_->name() != name) return nullptr;
        return std::move(tex_);
    }
    void visitDecoded(TextureVisitor& v) override {
        if (tex_) v.visit(*tex_);
    }

private:
    RefPtr<Texture> tex_;
};

bool onGpu(const Texture& t) { return t.gpuHandle != 0 && t.gpuRevision == t.revision(); }

class UploadAhead : public GlTest {
protected:
    // Draws the texture over the whole view and returns what the view shows.
    Image drawWhole(Texture* tex) {
        renderer->beginFrame(kViewW, kViewH);
        renderer->setProjection(Rect(0, 0, kViewW, kViewH));
        renderer->clear({0, 0, 0, 1});
        Vertex v[4];
        rectQuad(0, 0, kViewW, kViewH, {255, 255, 255, 255}, v);
        renderer->drawQuad(tex, kBlendNormal, v);
        renderer->endFrame();
        auto img = renderer->readPixels(nullptr);
        return img ? *img : Image{};
    }
    void expectGreenBlue(const Image& img) {
        ASSERT_EQ(img.width, kViewW);
        EXPECT_EQ(px(img, 2, kViewH / 2), (std::vector<int>{0, 255, 0, 255}));
        EXPECT_EQ(px(img, kViewW - 3, kViewH / 2), (std::vector<int>{0, 0, 255, 255}));
    }
};

TEST_F(UploadAhead, CachedAndPreloadedTexturesReachTheGpuBeforeTheirFirstDraw) {
    TextureCache cache;
    auto cached = greenBlue(300, 200, "cached.png");
    cache.add("cached.png", cached);
    OnePicture preload(greenBlue(256, 512, "coming.png"));
    cache.setPreloaded(&preload);
    for (int frame = 0; frame < 1000 && !(onGpu(*cached) && cache.contains("cached.png")); ++frame)
        renderer->uploadAhead(cache);
    ASSERT_TRUE(onGpu(*cached));
    // The coming screen's picture went first; the cache then takes that same texture.
    auto coming = cache.get("coming.png");
    ASSERT_TRUE(coming);
    EXPECT_TRUE(onGpu(*coming));
    for (Texture* t : {cached.get(), coming.get()}) {
        SCOPED_TRACE(t->name());
        expectGreenBlue(drawWhole(t));
        EXPECT_EQ(renderer->uploadMs(), 0.0) << "the draw sent pixels again";
    }
}

TEST_F(UploadAhead, ABigTextureDrawnBeforeAllItsRowsAreSentIsDrawnWhole) {
    TextureCache cache;
    auto big = greenBlue(1024, 1024, "big.png");
    cache.add("big.png", big);
    // No time at all: the storage is made (the first one of a frame always goes), no row yet.
    renderer->setUploadAheadBudget(0);
    renderer->uploadAhead(cache);
    EXPECT_NE(big->gpuHandle, 0u);
    EXPECT_FALSE(onGpu(*big));
    expectGreenBlue(drawWhole(big.get()));
    EXPECT_TRUE(onGpu(*big));
    EXPECT_GT(renderer->uploadMs(), 0.0);
}

// What of a picture can show is taken from the pixels that went ahead: a picture drawn when it
// was mostly transparent, then filled and sent again in bands, is drawn whole.
TEST_F(UploadAhead, NewPixelsSentAheadAreDrawnByWhatTheyShow) {
    TextureCache cache;
    auto tex = greenBlue(256, 256, "changing.png");
    Image& img = tex->mutableImage();
    for (int y = 0; y < img.height; ++y)
        for (int x = 1; x < img.width; ++x) std::fill_n(img.pixel(x, y), 4, 0);  // one visible column
    cache.add("changing.png", tex);
    drawWhole(tex.get());
    tex->mutableImage() = greenBlue(256, 256, "full")->image();
    tex->markDirty();
    for (int frame = 0; frame < 1000 && !onGpu(*tex); ++frame) renderer->uploadAhead(cache);
    ASSERT_TRUE(onGpu(*tex));
    expectGreenBlue(drawWhole(tex.get()));
}

}  // namespace
