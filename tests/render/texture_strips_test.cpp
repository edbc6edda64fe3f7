// A big picture is kept on the GPU as strips of rows, each its own GL texture, so that making its
// storage spreads over frames. Drawn, it must look exactly as one texture would: a quad or a
// triangle list that crosses a seam is cut there and filtered across it from the rows each strip
// repeats.
#include "tests/render/gl_fixture.h"

#include "engine/render/texture_cache.h"

#include <cmath>

using namespace sk;
using namespace sktest;

namespace {

constexpr int kPicW = 40, kPicH = 90;
// Strips of 18 rows: five of them, seams at rows 18, 36, 54 and 72.
constexpr size_t kSmallStrips = kPicW * 4 * 20;

// Neighbouring rows and columns far apart in colour, so a strip filtered with the wrong row
// next to a seam (or a piece placed a row off) shows.
RefPtr<Texture> rowsPicture(const std::string& name) {
    return Texture::fromImage(paintedImage(kPicW, kPicH,
                                           [](int x, int y, uint8_t* p) {
                                               p[0] = (uint8_t)(y * 97 % 256), p[1] = (uint8_t)(x * 53 % 256),
                                               p[2] = (uint8_t)((x + y) * 29 % 256), p[3] = 255;
                                           }),
                              name);
}

struct Mesh {
    std::vector<Vertex> v;
    std::vector<uint16_t> idx;  // empty: one quad
};

Vertex at(float x, float y, float u, float v, Color4B c = {255, 255, 255, 255}) { return {x, y, u, v, c}; }

// A quad over the view showing rows v0..v1 of the picture (v1 < v0 flips it), turned by `deg`.
Mesh quad(float v0, float v1, float deg = 0, Color4B top = {255, 255, 255, 255}, Color4B bottom = {255, 255, 255, 255}) {
    const float cx = kViewW / 2.f, cy = kViewH / 2.f, hw = 26, hh = 20;
    const float c = std::cos(deg * 3.14159265f / 180), s = std::sin(deg * 3.14159265f / 180);
    auto p = [&](float dx, float dy, float u, float v, Color4B col) { return at(cx + dx * c - dy * s, cy + dx * s + dy * c, u, v, col); };
    return {{p(-hw, -hh, 0, v1, bottom), p(hw, -hh, 1, v1, bottom), p(-hw, hh, 0, v0, top), p(hw, hh, 1, v0, top)}, {}};
}

// A fan of triangles around a centre, as a skeleton's mesh draws a region.
Mesh fan() {
    Mesh m;
    m.v.push_back(at(32, 24, 0.5f, 0.5f, {255, 200, 120, 255}));
    const float pts[6][4] = {{4, 2, 0, 0.95f}, {60, 4, 1, 0.9f}, {62, 30, 0.9f, 0.3f}, {40, 46, 0.6f, 0.02f}, {8, 44, 0.1f, 0.1f}, {2, 20, 0, 0.6f}};
    for (const auto& q : pts) m.v.push_back(at(q[0], q[1], q[2], q[3], {200, 255, 255, 230}));
    for (uint16_t i = 1; i <= 6; ++i) m.idx.insert(m.idx.end(), {0, i, (uint16_t)(i % 6 + 1)});
    return m;
}

class TextureStrips : public GlTest {
protected:
    // The pixel or one around it is the clear colour: the drawing's edge.
    bool onOutline(const Image& img, int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (px(img, x + dx, y + dy) == std::vector<int>{0, 0, 0, 255}) return true;
        return false;
    }
    Image draw(Texture* tex, const Mesh& m) {
        renderer->beginFrame(kViewW, kViewH);
        renderer->setProjection(Rect(0, 0, kViewW, kViewH));
        renderer->clear({0, 0, 0, 1});
        if (m.idx.empty())
            renderer->drawQuad(tex, kBlendNormal, m.v.data());
        else
            renderer->drawTriangles(tex, kBlendNormal, m.v.data(), (int)m.v.size(), m.idx.data(), (int)m.idx.size());
        renderer->endFrame();
        auto img = renderer->readPixels(nullptr);
        return img ? *img : Image{};
    }
};

TEST_F(TextureStrips, APictureInStripsDrawsAsOneTextureWould) {
    struct Case {
        const char* name;
        Mesh mesh;
        int calls;  // one per strip the drawing covers
    } cases[] = {
        {"the whole picture, squeezed", quad(0, 1), 5},
        {"about one texel a pixel across a seam", quad(0.1f, 0.58f), 3},
        {"magnified four times over a seam", quad(0.15f, 0.27f), 2},
        {"upside down", quad(0.85f, 0.15f), 5},
        {"turned", quad(0.05f, 0.7f, 30), 4},
        {"tinted from top to bottom", quad(0.1f, 0.9f, -12, {255, 40, 40, 255}, {40, 40, 255, 160}), 5},
        {"inside one strip", quad(0.22f, 0.38f), 1},
        {"a triangle list", fan(), 5},
    };
    auto whole = rowsPicture("whole.png");
    renderer->setStripBytes(kSmallStrips);
    auto strips = rowsPicture("strips.png");
    renderer->setStripBytes((size_t)kPicW * kPicH * 4);  // the first one: sent as one texture
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image want = draw(whole.get(), c.mesh);
        ASSERT_TRUE(whole->gpuStrips.empty());
        renderer->setStripBytes(kSmallStrips);
        const Image got = draw(strips.get(), c.mesh);
        renderer->setStripBytes((size_t)kPicW * kPicH * 4);
        ASSERT_EQ(strips->gpuStrips.size(), 4u);
        EXPECT_EQ(renderer->drawCalls(), c.calls);
        ASSERT_EQ(got.rgba.size(), want.rgba.size());
        // Cut vertices carry colours rounded to bytes and positions a float apart: a unit of
        // difference is rounding, and a pixel centred on the drawing's outline may fall either
        // way; a wrong texel or a crack at a seam is tens of units off.
        int off = 0, worst = 0, compared = 0;
        for (int y = 1; y + 1 < kViewH; ++y)
            for (int x = 1; x + 1 < kViewW; ++x) {
                if (onOutline(want, x, y)) continue;
                ++compared;
                for (int ch = 0; ch < 4; ++ch) {
                    const int d = std::abs(px(got, x, y)[ch] - px(want, x, y)[ch]);
                    worst = std::max(worst, d);
                    off += d > 2;
                }
            }
        EXPECT_GT(compared, 300);
        EXPECT_EQ(off, 0) << "worst difference " << worst;
    }
}

// A full-screen layer that is mostly transparent is drawn clipped to what of it can show: every
// strip's piece gets the clip, and the next drawing none.
TEST_F(TextureStrips, AMostlyTransparentPictureInStripsIsClippedAsOneTextureAndLeavesNoClip) {
    auto margin = [](const std::string& name) {
        auto t = rowsPicture(name);
        Image& img = t->mutableImage();
        for (int y = 0; y < kPicH; ++y)
            for (int x = 0; x < kPicW; ++x)
                if (x < 10 || x > 15 || y < 30 || y > 41) std::fill_n(img.pixel(x, y), 4, 0);  // a block across a seam
        return t;
    };
    auto whole = margin("whole.png");
    renderer->setStripBytes(kSmallStrips);
    auto strips = margin("strips.png");
    const int w = kViewW * 8, h = kViewH * 8;
    auto white = solidTexture(2, 2, {255, 255, 255, 255});
    Image shots[2];
    int calls[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        renderer->setStripBytes(i == 0 ? (size_t)kPicW * kPicH * 4 : kSmallStrips);
        renderer->beginFrame(w, h);
        renderer->setProjection(Rect(0, 0, kViewW, kViewH));
        renderer->clear({0, 0, 0, 1});
        renderer->drawQuad(i == 0 ? whole.get() : strips.get(), kBlendNormal, quad(0, 1).v.data());
        Vertex corner[4];
        rectQuad(1, 1, 5, 5, {255, 255, 255, 255}, corner);
        renderer->drawQuad(white.get(), kBlendNormal, corner);
        renderer->endFrame();
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        calls[i] = renderer->drawCalls();
        auto img = renderer->readPixels(nullptr);
        ASSERT_TRUE(img);
        shots[i] = *img;
    }
    EXPECT_EQ(strips->gpuStrips.size(), 4u);
    EXPECT_EQ(calls[0], 2);  // the clipped layer in a call of its own, the corner
    EXPECT_EQ(calls[1], 3);  // the two strips the block crosses (the others are outside the clip), the corner
    EXPECT_EQ(shots[1].rgba, shots[0].rgba);
    EXPECT_EQ(px(shots[1], 3 * 8, h - 1 - 3 * 8), (std::vector<int>{255, 255, 255, 255}));
}

// A canvas's texture is what its framebuffer draws into: however big, it stays one GL texture,
// also when it is made again from its kept pixels after a context loss.
TEST_F(TextureStrips, ARenderTargetStaysOneTexture) {
    renderer->setStripBytes(64);
    auto target = renderer->createTarget(kViewW, kViewH);
    ASSERT_TRUE(target);
    auto picture = rowsPicture("picture.png");
    renderer->setStripBytes((size_t)kPicW * kPicH * 4);
    renderer->beginTarget(target.get(), true, {0, 0, 0, 0});
    renderer->drawQuad(picture.get(), kBlendNormal, quad(0, 1).v.data());
    renderer->endTarget();
    renderer->endFrame();
    const auto before = renderer->readPixels(target.get());
    ASSERT_TRUE(before);
    renderer->setStripBytes(64);
    renderer->contextRecreated();
    renderer->beginFrame(kViewW, kViewH);
    const auto after = renderer->readPixels(target.get());
    ASSERT_TRUE(after);
    EXPECT_TRUE(target->texture->gpuStrips.empty());
    EXPECT_EQ(after->rgba, before->rgba);
}

TEST_F(TextureStrips, AheadOfItsDrawOneStripsStorageIsMadeAFrame) {
    TextureCache cache;
    renderer->setStripBytes(kSmallStrips);
    auto big = rowsPicture("big.png");
    cache.add("big.png", big);
    // No time at all: only the frame's first storage goes, which is one strip's.
    renderer->setUploadAheadBudget(0);
    renderer->uploadAhead(cache);
    EXPECT_EQ(big->gpuStrips.size(), 4u);
    EXPECT_EQ(big->gpuStripsMade, 1u);
    // Drawn before the rest is there: every strip gets storage and rows at once.
    const Image got = draw(big.get(), quad(0, 1));
    EXPECT_EQ(big->gpuStripsMade, 5u);
    EXPECT_EQ(big->gpuRevision, big->revision());
    EXPECT_EQ(px(got, kViewW / 2, kViewH / 2)[3], 255);
}

TEST_F(TextureStrips, EveryStripsGlNameGoesWithItsTextureAndWithAContextLoss) {
    renderer->setStripBytes(kSmallStrips);
    auto big = rowsPicture("big.png");
    const Image before = draw(big.get(), quad(0, 1));
    std::vector<GLuint> names{big->gpuHandle};
    names.insert(names.end(), big->gpuStrips.begin(), big->gpuStrips.end());
    ASSERT_EQ(names.size(), 5u);
    for (GLuint n : names) EXPECT_TRUE(glIsTexture(n));
    // A lost context takes the names with it; the strips are made again from the kept pixels.
    renderer->contextRecreated();
    const Image after = draw(big.get(), quad(0, 1));
    EXPECT_EQ(after.rgba, before.rgba);
    names = {big->gpuHandle};
    names.insert(names.end(), big->gpuStrips.begin(), big->gpuStrips.end());
    ASSERT_EQ(names.size(), 5u);
    big = nullptr;
    renderer->beginFrame(kViewW, kViewH);
    for (GLuint n : names) EXPECT_FALSE(glIsTexture(n)) << n;
}

}  // namespace
