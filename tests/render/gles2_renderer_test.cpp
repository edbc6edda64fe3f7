// The GLES2 backend on a real (headless) context: where pixels land, blending, batching,
// uploads, targets and read-back.
#include "tests/render/gl_fixture.h"

#include <GLES2/gl2.h>

#include <cmath>

using namespace sk;
using namespace sktest;

namespace {

// As a tint this leaves the texel as it is, since 255 stands for a factor of 1.
const Color4B kWhite{255, 255, 255, 255};

// Top half red, bottom half blue: shows which way up a picture ends.
RefPtr<Texture> redOverBlue(int w, int h) {
    return Texture::fromImage(paintedImage(w, h,
                                           [h](int, int y, uint8_t* p) {
                                               const bool top = y < h / 2;
                                               p[0] = top ? 255 : 0; p[1] = 0; p[2] = top ? 0 : 255; p[3] = 255;
                                           }),
                              "red-over-blue");
}

}  // namespace

TEST_F(GlTest, QuadLandsAtItsPlaceInItsColour) {
    struct Case { const char* what; Color4B texel, tint; std::vector<int> inside; };
    // Colours are premultiplied. In the last case green times 128 gives (0, 128, 0, 128); over
    // opaque black the green stays 128 and alpha becomes 128 + 255 * (1 - 128 / 255) = 255.
    const Case cases[] = {
        {"opaque texture", {255, 0, 0, 255}, kWhite, {255, 0, 0, 255}},
        {"tint multiplies", {255, 255, 255, 255}, {0, 128, 255, 255}, {0, 128, 255, 255}},
        {"half opacity over black", {0, 255, 0, 255}, {128, 128, 128, 128}, {0, 128, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->beginFrame(kViewW, kViewH);
        renderer->setProjection(Rect(0, 0, kViewW, kViewH));
        renderer->clear({0, 0, 0, 1});
        auto tex = solidTexture(4, 4, c.texel);
        Vertex v[4];
        rectQuad(10, 20, 30, 40, c.tint, v);  // y up: rows 8..27 from the top
        renderer->drawQuad(tex.get(), kBlendNormal, v);
        renderer->endFrame();
        auto img = renderer->readPixels(nullptr);
        ASSERT_TRUE(img);
        ASSERT_EQ(img->width, kViewW);
        ASSERT_EQ(img->height, kViewH);
        // The first two probes are opposite corner pixels of the quad and the next loop looks one
        // pixel beyond each side, so a shift or a growth by a single pixel in either direction
        // fails.
        for (auto [x, y] : {std::pair{10, 8}, {29, 27}, {20, 17}}) EXPECT_EQ(px(*img, x, y), c.inside) << x << "," << y;
        for (auto [x, y] : {std::pair{9, 17}, {30, 17}, {20, 7}, {20, 28}})
            EXPECT_EQ(px(*img, x, y), (std::vector<int>{0, 0, 0, 255})) << x << "," << y;
    }
}

TEST_F(GlTest, ProjectionMapsTheVisibleRectOntoTheTarget) {
    // A 1024 x 768 design space on a 64 x 48 view: design (512, 384) is the view's centre.
    renderer->setProjection(Rect(0, 0, 1024, 768));
    // SetUp() has already begun this frame with a projection in pixels; the call above replaces it
    // before anything is drawn.
    renderer->clear({0, 0, 0, 1});
    auto tex = solidTexture(1, 1, {255, 255, 255, 255});
    Vertex v[4];
    // One pixel stands for 16 design units on both axes, so the quad covers columns 32..63 and
    // rows 0..23. The four probes below lie on the two sides of its left and bottom edges.
    rectQuad(512, 384, 1024, 768, kWhite, v);  // the top-right quarter
    renderer->drawQuad(tex.get(), kBlendNormal, v);
    renderer->endFrame();
    auto img = renderer->readPixels(nullptr);
    ASSERT_TRUE(img);
    EXPECT_EQ(px(*img, 32, 23)[0], 255);
    EXPECT_EQ(px(*img, 63, 0)[0], 255);
    EXPECT_EQ(px(*img, 31, 23)[0], 0);
    EXPECT_EQ(px(*img, 32, 24)[0], 0);
}

TEST_F(GlTest, ReadBackIsUprightForWindowAndTarget) {
    auto tex = redOverBlue(8, 8);
    Vertex v[4];
    rectQuad(0, 0, kViewW, kViewH, kWhite, v);
    renderer->drawQuad(tex.get(), kBlendNormal, v);
    renderer->endFrame();
    auto window = renderer->readPixels(nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(px(*window, 5, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(px(*window, 5, kViewH - 1), (std::vector<int>{0, 0, 255, 255}));

    // The same picture drawn into a target reads back upright too, and the target's texture
    // (bottom row first) shows upright when a sprite-style quad samples it with flipped v.
    auto target = renderer->createTarget(16, 12);
    ASSERT_TRUE(target);
    // The flag tells users of the texture that its first row is the bottom one, the reverse of an
    // uploaded picture.
    EXPECT_TRUE(target->texture->flippedY);
    renderer->beginFrame(kViewW, kViewH);
    renderer->beginTarget(target.get(), true, {0, 0, 0, 0});
    // Inside a target the coordinates are the target's own pixels from (0, 0), so this quad fills
    // its 16 x 12 area whatever the window's projection is.
    rectQuad(0, 0, 16, 12, kWhite, v);
    renderer->drawQuad(tex.get(), kBlendNormal, v);
    renderer->endTarget();
    auto inTarget = renderer->readPixels(target.get());
    ASSERT_TRUE(inTarget);
    ASSERT_EQ(inTarget->width, 16);
    EXPECT_EQ(px(*inTarget, 3, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(px(*inTarget, 3, 11), (std::vector<int>{0, 0, 255, 255}));

    renderer->setProjection(Rect(0, 0, kViewW, kViewH));
    renderer->clear({0, 0, 0, 1});
    Vertex f[4];
    rectQuad(0, 0, kViewW, kViewH, kWhite, f);
    // rectQuad() gives the bottom edge v = 1, which suits pictures stored top row first. Here the
    // bottom row is at v = 0, so without the flip red would end up at the bottom.
    for (auto& q : f) q.v = 1 - q.v;
    renderer->drawQuad(target->texture.get(), kBlendNormal, f);
    renderer->endFrame();
    auto shown = renderer->readPixels(nullptr);
    ASSERT_TRUE(shown);
    EXPECT_EQ(px(*shown, 5, 1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(px(*shown, 5, kViewH - 2), (std::vector<int>{0, 0, 255, 255}));
}

TEST_F(GlTest, ZeroZeroBlendErasesTheRectangleInATarget) {
    auto target = renderer->createTarget(32, 32);
    ASSERT_TRUE(target);
    // The clear colour is given in 0..1 and reads back multiplied by 255: 0.2, 0.4 and 0.6 become
    // 51, 102 and 153.
    renderer->beginTarget(target.get(), true, {0.2f, 0.4f, 0.6f, 1.0f});
    // The brush's own pixels do not matter: zero/zero clears whatever it covers.
    auto brush = solidTexture(2, 2, {0, 0, 0, 0});
    Vertex v[4];
    rectQuad(8, 8, 24, 16, kWhite, v);
    // With both factors zero the result is source * 0 + destination * 0, so alpha is wiped as
    // well. Under normal blending this transparent brush would change nothing, which makes the
    // blend function the sole cause of the hole.
    renderer->drawQuad(brush.get(), BlendFunc{BlendFactor::Zero, BlendFactor::Zero}, v);
    renderer->endTarget();
    auto img = renderer->readPixels(target.get());
    ASSERT_TRUE(img);
    EXPECT_EQ(px(*img, 8, 16), (std::vector<int>{0, 0, 0, 0}));   // y up 8..16 = rows 16..23
    EXPECT_EQ(px(*img, 23, 23), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(px(*img, 8, 15), (std::vector<int>{51, 102, 153, 255}));
    EXPECT_EQ(px(*img, 24, 20), (std::vector<int>{51, 102, 153, 255}));
}

TEST_F(GlTest, BatchingFlushesOnlyOnTextureOrBlendChange) {
    auto a = solidTexture(2, 2, {255, 0, 0, 255}, "a");
    auto b = solidTexture(2, 2, {0, 255, 0, 255}, "b");
    Vertex v[4];
    rectQuad(0, 0, 4, 4, kWhite, v);
    struct Case { const char* what; int quads; std::function<Texture*(int)> tex; std::function<BlendFunc(int)> blend; int calls; };
    // A run lasts while both texture and blend function stay the same. The third case goes a, b, a
    // at quads 0, 4 and 8 and needs 3 calls, since returning to an earlier texture cannot reopen
    // its run without changing the drawing order.
    const Case cases[] = {
        {"one texture", 500, [&](int) { return a.get(); }, [](int) { return kBlendNormal; }, 1},
        {"alternating textures", 10, [&](int i) { return i % 2 ? b.get() : a.get(); }, [](int) { return kBlendNormal; }, 10},
        {"runs of textures", 12, [&](int i) { return i < 4 || i >= 8 ? a.get() : b.get(); }, [](int) { return kBlendNormal; }, 3},
        {"blend change", 6, [&](int) { return a.get(); }, [](int i) { return i < 3 ? kBlendNormal : kBlendAdditive; }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->beginFrame(kViewW, kViewH);
        for (int i = 0; i < c.quads; ++i) renderer->drawQuad(c.tex(i), c.blend(i), v);
        renderer->endFrame();
        // The count is read after endFrame(), so that the last run, which no further change
        // closes, is included.
        EXPECT_EQ(renderer->drawCalls(), c.calls);
    }
}

TEST_F(GlTest, TrianglesJoinAQuadRunOfTheSameTexture) {
    auto tex = solidTexture(2, 2, {255, 255, 255, 255});
    renderer->clear({0, 0, 0, 1});
    Vertex q[4];
    rectQuad(0, 0, 10, 10, {255, 0, 0, 255}, q);
    renderer->drawQuad(tex.get(), kBlendNormal, q);
    // A square from two triangles, then another quad: still one run.
    Vertex t[4];
    rectQuad(20, 0, 30, 10, {0, 255, 0, 255}, t);
    // rectQuad() orders corners bottom-left, bottom-right, top-left, top-right. The two triangles
    // share the diagonal from 1 to 2 and together cover the square.
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    renderer->drawTriangles(tex.get(), kBlendNormal, t, 4, idx, 6);
    // The array q is filled again while the run is still open, so the renderer must have copied
    // the red quad's vertices by now; otherwise red would be missing from the checks below.
    rectQuad(40, 0, 50, 10, {0, 0, 255, 255}, q);
    renderer->drawQuad(tex.get(), kBlendNormal, q);
    // Index 7 points past the 4 vertices passed in. Such a list has to be refused with a log line,
    // without ending the open run or adding a draw call.
    const uint16_t bad[3] = {0, 1, 7};
    renderer->drawTriangles(tex.get(), kBlendNormal, t, 4, bad, 3);
    renderer->endFrame();
    EXPECT_EQ(renderer->drawCalls(), 1);
    EXPECT_TRUE(logged("out of range"));
    auto img = renderer->readPixels(nullptr);
    ASSERT_TRUE(img);
    // Row 43 from the top is y 4, about the middle of the 10 pixel squares. Column 35 lies in the
    // gap between two of them and shows that sharing a run does not join shapes.
    int row = kViewH - 5;
    EXPECT_EQ(px(*img, 5, row), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(px(*img, 25, row), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(px(*img, 45, row), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(px(*img, 35, row), (std::vector<int>{0, 0, 0, 255}));
}

TEST_F(GlTest, LongRunsSplitAtTheBufferSizeWithEitherIndexWidth) {
    auto tex = solidTexture(1, 1, {255, 255, 255, 255});
    for (bool uint32 : {true, false}) {
        SCOPED_TRACE(uint32 ? "32-bit indices" : "16-bit indices");
        // This replaces the renderer made in SetUp(), so the frame and projection set there have
        // to be set again below.
        renderer = Gles2Renderer::create(uint32);
        ASSERT_TRUE(renderer);
        if (!uint32) {
            // A 16-bit index can address 65536 vertices, and at 4 vertices to a quad that makes
            // 16384.
            EXPECT_EQ(renderer->maxQuadsPerDraw(), 16384);
        }
        int per = renderer->maxQuadsPerDraw();
        renderer->beginFrame(kViewW, kViewH);
        renderer->setProjection(Rect(0, 0, kViewW, kViewH));
        renderer->clear({0, 0, 0, 1});
        // Far more quads than one run takes, the last one alone at the top right, and a triangle
        // list after the split: everything must still land where it was put.
        Vertex v[4];
        rectQuad(0, 0, 1, 1, kWhite, v);
        // These quads fill the first run exactly, so the red quad has to open the second one and
        // the triangles join it. That accounts for the 2 calls expected below.
        for (int i = 0; i < per; ++i) renderer->drawQuad(tex.get(), kBlendNormal, v);
        rectQuad(60, 44, 64, 48, {255, 0, 0, 255}, v);
        renderer->drawQuad(tex.get(), kBlendNormal, v);
        Vertex t[4];
        rectQuad(30, 20, 34, 24, {0, 255, 0, 255}, t);
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        // The red quad already holds the first 4 vertices of this run, so the indices 0..3 passed
        // here must be moved on to 4..7. Without that the triangles would use the red quad's
        // corners and nothing green would appear.
        renderer->drawTriangles(tex.get(), kBlendNormal, t, 4, idx, 6);
        renderer->endFrame();
        EXPECT_EQ(renderer->drawCalls(), 2);
        auto img = renderer->readPixels(nullptr);
        ASSERT_TRUE(img);
        EXPECT_EQ(px(*img, 62, 1), (std::vector<int>{255, 0, 0, 255}));
        EXPECT_EQ(px(*img, 32, kViewH - 22), (std::vector<int>{0, 255, 0, 255}));
        EXPECT_EQ(px(*img, 0, kViewH - 1), (std::vector<int>{255, 255, 255, 255}));
        EXPECT_EQ(px(*img, 10, 10), (std::vector<int>{0, 0, 0, 255}));
    }
}

TEST_F(GlTest, TextureLargerThanTheMaximumIsScaledDown) {
    int max = renderer->maxTextureSize();
    // Left half red, right half green, max + 64 wide.
    const int wide = max + 64;
    auto tex = Texture::fromImage(paintedImage(wide, 2,
                                               [wide](int x, int, uint8_t* p) {
                                                   const bool left = x < wide / 2;
                                                   p[0] = left ? 255 : 0; p[1] = left ? 0 : 255; p[2] = 0; p[3] = 255;
                                               }),
                                  "wide.png");
    Vertex v[4];
    rectQuad(0, 0, kViewW, kViewH, kWhite, v);
    renderer->drawQuad(tex.get(), kBlendNormal, v);
    renderer->endFrame();
    EXPECT_TRUE(logged("\"wide.png\" is " + std::to_string(max + 64) + "x2, larger than the GL maximum"));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    auto shot = renderer->readPixels(nullptr);
    ASSERT_TRUE(shot);
    EXPECT_EQ(px(*shot, 4, 20), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(px(*shot, kViewW - 4, 20), (std::vector<int>{0, 255, 0, 255}));
}

TEST_F(GlTest, StraightAlphaAndShortPicturesUploadSafely) {
    // A half-transparent white texel in straight alpha must blend like premultiplied (128,128,128,128).
    Image straight;
    straight.width = straight.height = 2;
    straight.premultiplied = false;
    straight.rgba.assign(16, 255);
    // Alpha is the fourth byte of each texel, hence the start at 3. Colour stays at 255, so an
    // upload that skipped the multiplication would show 255 over black instead of 128.
    for (int i = 3; i < 16; i += 4) straight.rgba[i] = 128;
    auto a = Texture::fromImage(std::move(straight), "straight");
    Image shortImg;
    shortImg.width = shortImg.height = 64;
    // The stated size calls for 64 * 64 * 4 = 16384 bytes and 16 are present. GL reads as much as
    // the size demands, so the length has to be checked before the upload.
    shortImg.rgba.assign(16, 255);  // far fewer bytes than 64 x 64 pixels
    auto b = Texture::fromImage(std::move(shortImg), "short");
    renderer->clear({0, 0, 0, 1});
    Vertex v[4];
    rectQuad(0, 0, 32, 48, kWhite, v);
    renderer->drawQuad(a.get(), kBlendNormal, v);
    rectQuad(32, 0, 64, 48, kWhite, v);
    renderer->drawQuad(b.get(), kBlendNormal, v);
    renderer->endFrame();
    auto img = renderer->readPixels(nullptr);
    ASSERT_TRUE(img);
    auto left = px(*img, 10, 10);
    // One step of tolerance allows for rounding in the multiplication and the blend.
    EXPECT_NEAR(left[0], 128, 1);
    EXPECT_EQ(left[3], 255);
    // The short picture must leave its half of the window as the clear left it.
    EXPECT_EQ(px(*img, 50, 10), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_TRUE(logged("\"short\" holds fewer pixels"));
}

TEST_F(GlTest, UploadsFollowRevisionsAndSurviveAContextReset) {
    auto tex = solidTexture(2, 2, {255, 0, 0, 255});
    Vertex v[4];
    rectQuad(0, 0, kViewW, kViewH, kWhite, v);
    // The quad is opaque and covers the whole view, so what is read back comes from the current
    // draw even without a clear. A failed read gives an empty vector, which matches none of the
    // expected colours.
    auto centre = [&] {
        renderer->beginFrame(kViewW, kViewH);
        renderer->setProjection(Rect(0, 0, kViewW, kViewH));
        renderer->drawQuad(tex.get(), kBlendNormal, v);
        renderer->endFrame();
        auto img = renderer->readPixels(nullptr);
        return img ? px(*img, 32, 24) : std::vector<int>{};
    };
    EXPECT_EQ(centre(), (std::vector<int>{255, 0, 0, 255}));
    // CPU-side change: uploaded again before the next draw.
    for (size_t i = 0; i < tex->mutableImage().rgba.size(); i += 4) {
        tex->mutableImage().rgba[i] = 0;
        tex->mutableImage().rgba[i + 2] = 255;
    }
    // The bytes are changed directly in the image, and markDirty() follows once the last texel is
    // written, so the next draw uploads the finished picture.
    tex->markDirty();
    EXPECT_EQ(centre(), (std::vector<int>{0, 0, 255, 255}));
    // After a context loss every handle is stale and the texture is uploaded afresh.
    unsigned before = tex->gpuGeneration;
    // The GL context itself stays alive here; the renderer is merely told that it was replaced.
    // The old texture name may therefore still work, and the colour alone would not prove a new
    // upload. The changed generation does.
    renderer->contextRecreated();
    EXPECT_EQ(centre(), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_NE(tex->gpuGeneration, before);
}

TEST_F(GlTest, DestroyedTexturesAndTargetsFreeTheirGlNames) {
    auto tex = solidTexture(2, 2, {255, 0, 0, 255});
    Vertex v[4];
    rectQuad(0, 0, 4, 4, kWhite, v);
    // The texture is drawn first because its GL name is needed for the check, and drawing is what
    // gets it uploaded.
    renderer->drawQuad(tex.get(), kBlendNormal, v);
    renderer->endFrame();
    GLuint name = tex->gpuHandle;
    ASSERT_TRUE(glIsTexture(name));
    auto target = renderer->createTarget(8, 8);
    ASSERT_TRUE(target);
    // The names are copied out while the objects exist, since after the release below there is
    // nothing left to ask.
    GLuint fbo = target->fbo, colour = target->texture->gpuHandle;
    ASSERT_TRUE(glIsFramebuffer(fbo));
    tex = nullptr;
    target = nullptr;
    // Releasing the last reference may leave the GL deletion pending, so the names are tested
    // after the next beginFrame(), by which point they must be gone.
    renderer->beginFrame(kViewW, kViewH);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(glIsTexture(colour));
    EXPECT_FALSE(glIsFramebuffer(fbo));

    // A target made again after a context reset still hands back its new FBO.
    target = renderer->createTarget(8, 8);
    ASSERT_TRUE(target);
    renderer->contextRecreated();
    renderer->beginFrame(kViewW, kViewH);
    renderer->beginTarget(target.get(), true, {0, 0, 0, 0});
    renderer->endTarget();
    // The reset makes the earlier FBO stale and beginTarget() provides a new one, so the name is
    // read again here. Keeping the old value would test the wrong object.
    fbo = target->fbo;
    ASSERT_TRUE(glIsFramebuffer(fbo));
    target = nullptr;
    renderer->beginFrame(kViewW, kViewH);
    EXPECT_FALSE(glIsFramebuffer(fbo));
}

TEST_F(GlTest, TargetsNestAndRestoreTheOuterProjection) {
    auto outer = renderer->createTarget(8, 8);
    auto inner = renderer->createTarget(4, 4);
    ASSERT_TRUE(outer && inner);
    auto white = solidTexture(1, 1, {255, 255, 255, 255});
    Vertex v[4];
    renderer->beginTarget(outer.get(), true, {0, 0, 0, 1});
    renderer->beginTarget(inner.get(), true, {1, 0, 0, 1});
    // This has to bring back the outer target together with its 8 x 8 projection. Under the inner
    // 4 x 4 projection the next quad would span the full width, and pixel (6, 4) of the outer
    // target would turn white.
    renderer->endTarget();
    rectQuad(0, 0, 4, 8, kWhite, v);  // left half of the outer target, in its own pixels
    renderer->drawQuad(white.get(), kBlendNormal, v);
    renderer->endTarget();
    rectQuad(0, 0, 32, 48, {0, 255, 0, 255}, v);  // back on the window's projection
    renderer->drawQuad(white.get(), kBlendNormal, v);
    renderer->endFrame();
    auto o = renderer->readPixels(outer.get());
    auto i = renderer->readPixels(inner.get());
    auto w = renderer->readPixels(nullptr);
    ASSERT_TRUE(o && i && w);
    EXPECT_EQ(px(*i, 2, 2), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(px(*o, 1, 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(px(*o, 6, 4), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(px(*w, 31, 24)[1], 255);
    // The quad ends at x 32 in window pixels, so columns 31 and 32 lie on the two sides of its
    // edge. A projection left over from a target would move that edge.
    EXPECT_EQ(px(*w, 32, 24)[1], 0);
}

TEST(HeadlessGLTest, RefusesImpossibleSizes) {
    sk::setLogToStderr(false);
    EXPECT_EQ(HeadlessGL::create(0, 10), nullptr);
    EXPECT_EQ(HeadlessGL::create(10, -1), nullptr);
    // Makes the shared context current again after the creation attempts, so that tests running
    // later find it in place.
    sharedGL();
}

TEST_F(GlTest, TwoColourTintFillsTheDarkPartsAndShares) {
    // A mid-grey texel, white light: the dark colour fills what the texel leaves (255 - 128);
    // a black dark colour is the plain tint. Both quads go in one call.
    renderer->beginFrame(kViewW, kViewH);
    renderer->setProjection(Rect(0, 0, kViewW, kViewH));
    renderer->clear({0, 0, 0, 1});
    auto tex = solidTexture(2, 2, {128, 128, 128, 255});
    Vertex q[4];
    rectQuad(0, 0, 10, 10, kWhite, q);
    // The dark colour belongs to the vertex, not to the whole draw, which is what lets quads with
    // different dark colours share a run.
    for (Vertex& v : q) v.dark = {255, 0, 0, 255};
    renderer->drawQuad(tex.get(), kBlendNormal, q);
    // Refilling q assigns whole vertices, so the red dark colour set above is replaced by the
    // default along with the positions.
    rectQuad(20, 0, 30, 10, kWhite, q);
    renderer->drawQuad(tex.get(), kBlendNormal, q);
    renderer->endFrame();
    EXPECT_EQ(renderer->drawCalls(), 1);
    auto img = renderer->readPixels(nullptr);
    ASSERT_TRUE(img);
    const int row = kViewH - 5;
    // The tolerance of 2 covers rounding in the shader. For the first quad, red is 128 + (255 -
    // 128) = 255, while green and blue get nothing from the dark colour and stay at 128.
    auto near = [](std::vector<int> got, std::vector<int> want) {
        for (size_t i = 0; i < want.size(); ++i)
            if (std::abs(got[i] - want[i]) > 2) return false;
        return true;
    };
    EXPECT_TRUE(near(px(*img, 5, row), {255, 128, 128, 255})) << px(*img, 5, row)[0] << "," << px(*img, 5, row)[1];
    EXPECT_TRUE(near(px(*img, 25, row), {128, 128, 128, 255}));
}

// A run with white vertices, or with a tint and no dark colour, takes a lighter program than the
// two-colour tint's; its pixels are the two-colour program's to the bit (a quad with a dark
// colour drawn in the same run, elsewhere, puts the run on that program).
TEST_F(GlTest, EachShadingDrawsWhatTheTwoColourTintDraws) {
    struct Case { const char* what; Color4B tint; };
    const Case cases[] = {{"white", kWhite}, {"tinted", {200, 90, 30, 255}}, {"faded", {100, 100, 100, 100}}};
    Image img;
    img.width = img.height = 8;
    img.premultiplied = true;
    for (int i = 0; i < 64; ++i) {
        const uint8_t a = (uint8_t)(i * 4);
        img.rgba.insert(img.rgba.end(), {(uint8_t)(a * 3 / 4), (uint8_t)(a / 2), (uint8_t)(a / 5), a});
    }
    auto tex = Texture::fromImage(std::move(img), "ramp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> shots[2];
        for (int withDark = 0; withDark < 2; ++withDark) {
            renderer->beginFrame(kViewW, kViewH);
            renderer->setProjection(Rect(0, 0, kViewW, kViewH));
            renderer->clear({0.3f, 0.5f, 0.1f, 1});
            Vertex q[4];
            rectQuad(3, 5, 40, 30, c.tint, q);
            renderer->drawQuad(tex.get(), kBlendNormal, q);
            if (withDark) {
                rectQuad(50, 40, 60, 46, kWhite, q);
                for (Vertex& v : q) v.dark = {0, 0, 255, 255};
                renderer->drawQuad(tex.get(), kBlendNormal, q);
            }
            renderer->endFrame();
            auto shot = renderer->readPixels(nullptr);
            ASSERT_TRUE(shot);
            for (int y = 0; y < 30; ++y) {
                const uint8_t* row = shot->pixel(0, y + kViewH - 35);
                shots[withDark].insert(shots[withDark].end(), row, row + 45 * 4);
            }
        }
        EXPECT_EQ(shots[0], shots[1]);
    }
}

// What is drawn on the window before an opaque quad that covers all of it cannot show, and is
// not drawn at all; anything less than that (a tint below full alpha, a quad a pixel short, a
// turned one) draws everything, and so does a picture drawn early that gets new pixels later in
// the frame. The pixels are always those of the same frame drawn with nothing left out (a read
// of the window early in the frame draws everything from there on).
TEST_F(GlTest, WhatAFullViewOpaqueQuadCoversIsNotDrawn) {
    struct Case { const char* what; float x0, y0, x1, y1, degrees; uint8_t alpha; bool repaint; int callsLeftOut; };
    const Case cases[] = {
        {"covered", -2, -2, kViewW + 2, kViewH + 2, 0, 255, false, 3},
        {"exactly the view", 0, 0, kViewW, kViewH, 0, 255, false, 3},
        {"tinted below full alpha", -2, -2, kViewW + 2, kViewH + 2, 0, 254, false, 0},
        {"a pixel short", -2, -2, kViewW + 2, kViewH - 1, 0, 255, false, 0},
        {"turned", -20, -20, kViewW + 20, kViewH + 20, 10, 255, false, 0},
        // New pixels for a picture already drawn: what came before is drawn first, as it was.
        {"covered, a picture repainted in between", -2, -2, kViewW + 2, kViewH + 2, 0, 255, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto glass = solidTexture(4, 4, {0, 60, 120, 120});
        auto paint = solidTexture(4, 4, {200, 0, 0, 255}, "paint");
        auto wall = solidTexture(4, 4, {10, 200, 30, 255}, "wall");
        std::optional<Image> shots[2];
        int calls[2] = {0, 0};
        for (int reference = 0; reference < 2; ++reference) {
            // The same pixels for the painted picture at the start of each frame.
            std::fill_n(paint->mutableImage().rgba.data(), 4, 200);
            paint->markDirty();
            renderer->beginFrame(kViewW, kViewH);
            renderer->setProjection(Rect(0, 0, kViewW, kViewH));
            renderer->clear({0, 0, 0, 1});
            if (reference) renderer->readPixels(nullptr);
            Vertex v[4];
            rectQuad(2, 2, 30, 20, kWhite, v);
            renderer->drawQuad(glass.get(), kBlendNormal, v);
            rectQuad(10, 10, 40, 40, kWhite, v);
            renderer->drawQuad(paint.get(), kBlendNormal, v);
            if (c.repaint) {
                paint->mutableImage().rgba.assign(paint->mutableImage().rgba.size(), 90);
                paint->markDirty();
            }
            rectQuad(20, 5, 60, 30, {255, 255, 255, 200}, v);
            renderer->drawQuad(paint.get(), kBlendAdditive, v);
            // The background over all of it, turned about the view's centre when asked.
            rectQuad(c.x0, c.y0, c.x1, c.y1, {c.alpha, c.alpha, c.alpha, c.alpha}, v);
            const float r = c.degrees * 3.14159265f / 180, cx = kViewW / 2.f, cy = kViewH / 2.f;
            for (auto& p : v) {
                const float dx = p.x - cx, dy = p.y - cy;
                p.x = cx + dx * std::cos(r) - dy * std::sin(r), p.y = cy + dx * std::sin(r) + dy * std::cos(r);
            }
            renderer->drawQuad(wall.get(), kBlendNormal, v);
            rectQuad(30, 30, 50, 44, kWhite, v);
            renderer->drawQuad(glass.get(), kBlendNormal, v);
            shots[reference] = endFrameAndRead(calls[reference]);
            ASSERT_TRUE(shots[reference]);
        }
        EXPECT_EQ(shots[0]->rgba, shots[1]->rgba);
        EXPECT_EQ(calls[1] - calls[0], c.callsLeftOut);
    }
}
