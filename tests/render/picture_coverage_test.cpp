// Drawing less of a picture where it cannot show: opaque pictures drawn without blending and
// quads shrunk to their picture's visible texels leave every pixel as the full draw does.
#include "engine/render/picture_coverage.h"
#include "tests/render/gl_fixture.h"

#include <cmath>

using namespace sk;
using namespace sktest;

namespace {

const Color4B kWhite{255, 255, 255, 255};

// 16 x 16: transparent but for a block at (5..9, 3..11) that fades from opaque to half.
RefPtr<Texture> marginPicture() {
    Image img;
    img.width = img.height = 16;
    img.rgba.assign(16 * 16 * 4, 0);
    img.premultiplied = true;
    for (int y = 3; y <= 11; ++y)
        for (int x = 5; x <= 9; ++x) {
            uint8_t* p = img.pixel(x, y);
            const uint8_t a = (uint8_t)(255 - (x - 5) * 30);
            p[0] = a; p[1] = (uint8_t)(a / 2); p[2] = 0; p[3] = a;
        }
    return Texture::fromImage(std::move(img), "margin");
}

// 160 x 96 texels, 5 x 3 cells of 32: a soft disc over the top-left four cells, one faint texel
// on the first column of cell (3, 1) (so cell (2, 1), whose margin it is, shows too), a fading
// band along the bottom of the last two columns; the other cells are empty.
RefPtr<Texture> cellsPicture() {
    return Texture::fromImage(paintedImage(160, 96,
                                           [](int x, int y, uint8_t* p) {
                                               const float d = std::hypot((float)x - 30, (float)y - 30) / 20;
                                               uint8_t a = d < 1 ? (uint8_t)(255 * (1 - d * d)) : 0;
                                               if (x == 96 && y == 50) a = 3;
                                               if (y >= 80 && x >= 110) a = (uint8_t)(100 + (x - 110) * 3);
                                               p[0] = a, p[1] = (uint8_t)(a * (x % 7) / 7), p[2] = (uint8_t)(a * (y % 5) / 5), p[3] = a;
                                           }),
                              "cells");
}

// The four corners of a w x h quad at (cx, cy), turned by `degrees` and mirrored when `flip`.
void turnedQuad(float cx, float cy, float w, float h, float degrees, bool flip, Color4B c, Vertex v[4]) {
    const float r = degrees * 3.14159265f / 180, cs = std::cos(r), sn = std::sin(r);
    const float corners[4][4] = {{-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 1, 1}, {-0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0] * w, y = corners[i][1] * h;
        v[i].x = cx + x * cs - y * sn;
        v[i].y = cy + x * sn + y * cs;
        v[i].u = flip ? 1 - corners[i][2] : corners[i][2];
        v[i].v = corners[i][3];
        v[i].color = c;
    }
}

// A background with something in every pixel, so a wrong blend shows.
void background(Gles2Renderer& r) {
    r.clear({0.2f, 0.4f, 0.6f, 1});
    auto stripes = solidTexture(2, 2, {40, 200, 90, 255});
    Vertex v[4];
    rectQuad(0, 0, kViewW / 2, kViewH, {255, 255, 255, 200}, v);
    r.drawQuad(stripes.get(), kBlendNormal, v);
}

int worstDifference(const Image& a, const Image& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    return a.rgba.size() == b.rgba.size() ? worst : 255;
}

}  // namespace

TEST(PictureCoverage, FindsTheVisibleTexelsAndWhetherAllAreOpaque) {
    auto margin = marginPicture();
    const PictureCoverage m = measureCoverage(margin->image());
    EXPECT_FALSE(m.opaque);
    // The block, one texel more each way.
    EXPECT_FLOAT_EQ(m.u0, 4 / 16.0f);
    EXPECT_FLOAT_EQ(m.u1, 11 / 16.0f);
    EXPECT_FLOAT_EQ(m.v0, 2 / 16.0f);
    EXPECT_FLOAT_EQ(m.v1, 13 / 16.0f);
    EXPECT_TRUE(measureCoverage(solidTexture(3, 3, {9, 9, 9, 255})->image()).opaque);
    // Light at alpha 0 (premultiplied, as an additive glow) adds to what is under it: it shows.
    Image glow = solidTexture(8, 8, {0, 0, 0, 0})->image();
    glow.pixel(6, 1)[0] = 40;
    const PictureCoverage g = measureCoverage(glow);
    EXPECT_FLOAT_EQ(g.u0, 5 / 8.0f);
    EXPECT_FLOAT_EQ(g.v1, 3 / 8.0f);
    const PictureCoverage none = measureCoverage(solidTexture(3, 3, {0, 0, 0, 0})->image());
    EXPECT_LE(none.u1, none.u0);
    Vertex v[4], out[4];
    rectQuad(0, 0, 10, 10, kWhite, v);
    EXPECT_EQ(trimQuad(v, none, out), -1);
    // Corners of different colours are left as they are.
    v[2].color = {255, 0, 0, 255};
    EXPECT_EQ(trimQuad(v, m, out), 0);
}

// A picture sent in bands of rows is measured band by band: merged, the bands give what the
// whole picture gives, whatever rows they hold.
TEST(PictureCoverage, BandsMergedGiveTheWholePicturesCoverage) {
    auto faded = solidTexture(16, 16, {255, 255, 255, 255});
    faded->mutableImage().pixel(7, 12)[3] = 200;
    const RefPtr<Texture> pictures[] = {marginPicture(), solidTexture(16, 16, {0, 0, 0, 0}), solidTexture(16, 16, {9, 9, 9, 255}), faded,
                                        cellsPicture()};
    for (const auto& p : pictures) {
        const PictureCoverage whole = measureCoverage(p->image());
        const int h = p->image().height;
        for (int band : {1, 3, 5, 16, 33}) {
            SCOPED_TRACE(band);
            PictureCoverage merged = noCoverage(p->image());
            for (int y = 0; y < h; y += band) measureRows(p->image(), y, std::min(h, y + band), merged);
            EXPECT_EQ(merged.cells, whole.cells);
            EXPECT_EQ(merged.opaque, whole.opaque);
            const bool none = whole.u1 <= whole.u0;
            EXPECT_EQ(merged.u1 <= merged.u0, none);
            if (!none) {
                EXPECT_EQ(merged.u0, whole.u0);
                EXPECT_EQ(merged.v0, whole.v0);
                EXPECT_EQ(merged.u1, whole.u1);
                EXPECT_EQ(merged.v1, whole.v1);
            }
        }
    }
}

TEST(PictureCoverage, ACellShowsWhenItOrTheTwoTexelsAroundItAreNotAllZero) {
    const PictureCoverage c = measureCoverage(cellsPicture()->image());
    ASSERT_EQ(c.cellCols, 5);
    ASSERT_EQ(c.cellRows, 3);
    const char* want[3] = {"11000", "11110", "00011"};  // top row first
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col) EXPECT_EQ(c.cellShows(col, row), want[row][col] == '1') << col << ", " << row;
    // A picture of one cell is not mapped.
    EXPECT_TRUE(measureCoverage(marginPicture()->image()).cells.empty());
}

TEST(PictureCoverage, OnlyBlendsThatKeepTheDestinationMayShrink) {
    EXPECT_TRUE(transparentAddsNothing(kBlendNormal));
    EXPECT_TRUE(transparentAddsNothing(kBlendAdditive));
    EXPECT_FALSE(transparentAddsNothing({BlendFactor::Zero, BlendFactor::Zero}));
    EXPECT_FALSE(transparentAddsNothing({BlendFactor::One, BlendFactor::Zero}));
}

// The same quads drawn as triangle lists (which are never clipped) give the reference pixels, to
// the bit: a clip keeps the whole quad's texture coordinates. Each quad is drawn twice, so a
// clipped one shows as a draw call of its own.
TEST_F(GlTest, AClippedQuadDrawsWhatTheWholeQuadDraws) {
    struct Case { const char* what; float degrees; bool flip; float scale; Color4B tint; BlendFunc blend; bool clipped; };
    const Case cases[] = {
        {"upright", 0, false, 2, kWhite, kBlendNormal, true},
        {"turned and tinted", 33, false, 2.6f, {200, 255, 120, 180}, kBlendNormal, true},
        {"mirrored, half off the view", -70, true, 3.5f, kWhite, kBlendNormal, true},
        {"small: not worth a draw call", 10, false, 0.7f, kWhite, kBlendNormal, false},
        {"additive", 12, false, 2, kWhite, kBlendAdditive, true},
        {"erasing (never clipped: its transparent texels clear)", 20, false, 2, kWhite, {BlendFactor::Zero, BlendFactor::Zero}, false},
    };
    // A canvas of 8 pixels to the design unit, as a tablet's is larger than the design.
    const int w = kViewW * 8, h = kViewH * 8;
    auto tex = marginPicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vertex v[4];
        turnedQuad(c.flip ? 60 : 30, 24, 16 * c.scale, 16 * c.scale, c.degrees, c.flip, c.tint, v);
        std::optional<Image> shots[2];
        int calls[2] = {0, 0};
        for (int asTriangles = 0; asTriangles < 2; ++asTriangles) {
            renderer->beginFrame(w, h);
            renderer->setProjection(Rect(0, 0, kViewW, kViewH));
            background(*renderer);
            const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
            for (int twice = 0; twice < 2; ++twice) {
                if (asTriangles) renderer->drawTriangles(tex.get(), c.blend, v, 4, idx, 6);
                else renderer->drawQuad(tex.get(), c.blend, v);
            }
            renderer->endFrame();
            calls[asTriangles] = renderer->drawCalls();
            auto img = renderer->readPixels(nullptr);
            ASSERT_TRUE(img);
            shots[asTriangles] = *img;
        }
        EXPECT_EQ(worstDifference(*shots[0], *shots[1]), 0);
        EXPECT_EQ(calls[0], calls[1] + (c.clipped ? 1 : 0));
    }
}

TEST_F(GlTest, AnOpaquePictureReplacesWhatIsUnderItAndAFadedOneStillBlends) {
    auto tex = solidTexture(4, 4, {250, 20, 10, 255});
    struct Case { const char* what; uint8_t alpha; std::vector<int> want; };
    const Case cases[] = {
        {"full alpha", 255, {250, 20, 10, 255}},
        // Premultiplied tint of half: half the texel over half the background (black).
        {"half alpha", 128, {126, 10, 5, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->beginFrame(kViewW, kViewH);
        renderer->setProjection(Rect(0, 0, kViewW, kViewH));
        renderer->clear({0, 0, 0, 1});
        Vertex v[4];
        rectQuad(0, 0, kViewW, kViewH, {c.alpha, c.alpha, c.alpha, c.alpha}, v);
        renderer->drawQuad(tex.get(), kBlendNormal, v);
        // A blended quad after it in the same frame: blending is back on for it.
        auto glass = solidTexture(2, 2, {0, 0, 100, 100});
        rectQuad(0, 0, 8, 8, kWhite, v);
        renderer->drawQuad(glass.get(), kBlendNormal, v);
        renderer->endFrame();
        auto img = renderer->readPixels(nullptr);
        ASSERT_TRUE(img);
        const auto got = px(*img, 40, 20);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.want[k], 1) << k;
        const auto under = px(*img, 2, kViewH - 3);
        EXPECT_NEAR(under[2], (c.want[2] * 155 + 127) / 255 + 100, 1);
    }
}

// An upright quad of a picture with empty cells is drawn once for each box of the cells that
// show: the pixels are those of the same quad drawn whole as a triangle list (never clipped),
// to the bit, however it is placed, scaled, turned by quarters, flipped, tinted, kept in strips
// or drawn into a render target. Each quad is drawn twice, so a pixel two boxes shared would
// show blended twice.
TEST_F(GlTest, AQuadDrawnByItsCellsDrawsWhatTheWholeQuadDraws) {
    struct Case { const char* what; float degrees; bool flip; float scale; float x, y; Color4B tint; bool strips, target, byCells; };
    const Case cases[] = {
        {"upright, three pixels to a texel", 0, false, 3, 32, 24, kWhite, false, false, true},
        {"enlarged, off the pixel grid", 0, false, 3.3f, 31.37f, 23.81f, kWhite, false, false, true},
        {"a texel to a pixel: too small to pay for its draw calls", 0, false, 1, 30.2f, 25.1f, kWhite, false, false, false},
        {"mirrored and tinted", 0, true, 3.2f, 33, 22.5f, {200, 230, 120, 190}, false, false, true},
        {"a quarter turn", 90, false, 3.7f, 32.4f, 24.2f, kWhite, false, false, true},
        {"half a turn", 180, false, 3.1f, 32, 24, kWhite, false, false, true},
        {"three quarters, mirrored", 270, true, 3.9f, 31.6f, 23.3f, kWhite, false, false, true},
        {"half off the view", 0, false, 4.1f, 12, 40, kWhite, false, false, true},
        {"kept in strips", 0, false, 3.6f, 32.3f, 24.4f, kWhite, true, false, true},
        {"into a render target", 0, false, 3.4f, 32.1f, 23.7f, kWhite, false, true, true},
        {"turned a little: clipped to its bounds only", 20, false, 2.5f, 32, 24, kWhite, false, false, false},
    };
    const int w = kViewW * 8, h = kViewH * 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->setStripBytes(c.strips ? 160 * 4 * 20 : 2u << 20);
        auto tex = cellsPicture();
        auto target = c.target ? renderer->createTarget(w, h) : nullptr;
        Vertex v[4];
        turnedQuad(c.x, c.y, 20 * c.scale, 12 * c.scale, c.degrees, c.flip, c.tint, v);
        std::optional<Image> shots[2];
        int calls[2] = {0, 0};
        for (int asTriangles = 0; asTriangles < 2; ++asTriangles) {
            renderer->beginFrame(w, h);
            if (target) renderer->beginTarget(target.get(), true, {0.1f, 0.3f, 0.5f, 1});
            renderer->setProjection(Rect(0, 0, kViewW, kViewH));
            background(*renderer);
            const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
            for (int twice = 0; twice < 2; ++twice) {
                if (asTriangles) renderer->drawTriangles(tex.get(), kBlendNormal, v, 4, idx, 6);
                else renderer->drawQuad(tex.get(), kBlendNormal, v);
            }
            if (target) renderer->endTarget();
            renderer->endFrame();
            calls[asTriangles] = renderer->drawCalls();
            auto img = renderer->readPixels(target.get());
            ASSERT_TRUE(img);
            shots[asTriangles] = *img;
        }
        EXPECT_EQ(worstDifference(*shots[0], *shots[1]), 0);
        if (c.byCells) EXPECT_GE(calls[0], calls[1] + 2);
        else EXPECT_LE(calls[0], calls[1] + 1);
    }
}

// A canvas's texture gets its cells from the pixels kept at the end of each frame that drew into
// it; while it is being drawn into, all of it shows. Drawn upright, it looks as drawn whole
// (a triangle list), in the frame after it was filled and in a frame that adds to it first.
TEST_F(GlTest, ACanvasIsDrawnByItsCellsOnceItsPixelsAreKept) {
    const int w = kViewW * 8, h = kViewH * 8;
    auto picture = cellsPicture();
    for (int addsFirst = 0; addsFirst < 2; ++addsFirst) {
        SCOPED_TRACE(addsFirst ? "a frame that adds to the canvas first" : "the frame after");
        std::optional<Image> shots[2];
        int calls[2] = {0, 0};
        for (int asTriangles = 0; asTriangles < 2; ++asTriangles) {
            // The same canvas for both passes: the picture, and in the second frame once more,
            // further left.
            auto canvas = renderer->createTarget(160, 96);
            ASSERT_TRUE(canvas);
            Vertex v[4];
            auto paint = [&](float at) {
                renderer->beginTarget(canvas.get(), false, {});
                renderer->setProjection(Rect(0, 0, 160, 96));
                rectQuad(at, 0, at + 160, 96, kWhite, v);
                renderer->drawQuad(picture.get(), kBlendNormal, v);
                renderer->endTarget();
            };
            renderer->beginFrame(w, h);
            paint(0);
            renderer->endFrame();
            EXPECT_FALSE(canvas->texture->gpuCoverage.cells.empty());
            renderer->beginFrame(w, h);
            if (addsFirst) paint(-70);
            renderer->setProjection(Rect(0, 0, kViewW, kViewH));
            background(*renderer);
            turnedQuad(32, 24, 60, 36, 0, false, kWhite, v);
            // A canvas's texture is upside down: its first row is the bottom one.
            std::swap(v[0].v, v[2].v), std::swap(v[1].v, v[3].v);
            const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
            if (asTriangles) renderer->drawTriangles(canvas->texture.get(), kBlendNormal, v, 4, idx, 6);
            else renderer->drawQuad(canvas->texture.get(), kBlendNormal, v);
            shots[asTriangles] = endFrameAndRead(calls[asTriangles]);
            ASSERT_TRUE(shots[asTriangles]);
        }
        EXPECT_EQ(worstDifference(*shots[0], *shots[1]), 0);
        if (!addsFirst) EXPECT_GT(calls[0], calls[1]);
        else EXPECT_EQ(calls[0], calls[1]);
    }
}

// The opaque cells of a picture hide what runs before it drew there: a quad wholly under them
// is not drawn, one partly under is drawn in the boxes around them. Only at full vertex alpha,
// under a blend that keeps opaque texels, upright; the pixels are always those of the same
// frame drawn with nothing left out.
TEST_F(GlTest, APicturesOpaqueCellsHideWhatIsDrawnUnderThem) {
    // 192 x 128: opaque over texels 30..161 x 30..97 (cells 1..4 x 1..2 with their margins), a
    // soft glow around it, transparent beyond.
    auto block = Texture::fromImage(paintedImage(192, 128,
                                                 [](int x, int y, uint8_t* p) {
                                                     const int dx = std::max({30 - x, x - 161, 0}), dy = std::max({30 - y, y - 97, 0});
                                                     const int a = std::max(0, 255 - 40 * std::max(dx, dy));
                                                     p[0] = (uint8_t)(a * (x % 9) / 9), p[1] = (uint8_t)(a / 2), p[2] = (uint8_t)(a * (y % 4) / 4), p[3] = (uint8_t)a;
                                                 }),
                                    "block");
    struct Case { const char* what; float degrees; uint8_t alpha; BlendFunc blend; float ux0, uy0, ux1, uy1; bool fewerCalls; };
    // The block's opaque cells land on the view's (16.7..42.3, 15.6..28.4) at this size, and
    // turned a quarter on (23.1..35.9, 9.2..34.8).
    const Case cases[] = {
        {"wholly under", 0, 255, kBlendNormal, 18, 17, 40, 27, true},
        {"partly under", 0, 255, kBlendNormal, 2, 4, 40, 30, false},
        {"a quarter turn", 90, 255, kBlendNormal, 25, 16, 34, 28, true},
        {"tinted below full alpha", 0, 200, kBlendNormal, 18, 17, 40, 27, false},
        {"additive", 0, 255, kBlendAdditive, 18, 17, 40, 27, false},
        {"turned a little", 10, 255, kBlendNormal, 24, 16, 38, 28, false},
    };
    const int w = kViewW * 8, h = kViewH * 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto glass = solidTexture(4, 4, {0, 60, 120, 120});
        std::optional<Image> shots[2];
        int calls[2] = {0, 0};
        for (int reference = 0; reference < 2; ++reference) {
            renderer->beginFrame(w, h);
            renderer->setProjection(Rect(0, 0, kViewW, kViewH));
            renderer->clear({0, 0, 0, 1});
            if (reference) renderer->readPixels(nullptr);
            Vertex v[4];
            rectQuad(c.ux0, c.uy0, c.ux1, c.uy1, kWhite, v);
            renderer->drawQuad(glass.get(), kBlendNormal, v);
            turnedQuad(29.5f, 22, 38.4f, 25.6f, c.degrees, false, {c.alpha, c.alpha, c.alpha, c.alpha}, v);
            renderer->drawQuad(block.get(), c.blend, v);
            rectQuad(30, 30, 50, 44, kWhite, v);
            renderer->drawQuad(glass.get(), kBlendNormal, v);
            shots[reference] = endFrameAndRead(calls[reference]);
            ASSERT_TRUE(shots[reference]);
        }
        EXPECT_EQ(worstDifference(*shots[0], *shots[1]), 0);
        if (c.fewerCalls) EXPECT_LT(calls[0], calls[1]);
        else EXPECT_GE(calls[0], calls[1]);
    }
}
