// A lost GL context, as many phones lose it in the background: the game draws a frame, the EGL
// context is destroyed and a new one made, the host calls the renderer initialisation again, and
// the next frame shows the same pixels, on the title, the level screen and every level. Level 5's
// dirt lives only in a canvas, so it shows whether canvas contents come back too.
#include "../game/game_harness.h"

#include "engine/platform/egl/headless_gl.h"
#include "engine/render/gles2/gles2_renderer.h"
#include "engine/scene/render_canvas.h"
#include "engine/scene/sprite.h"
#include "game/app/level_registry.h"
#include "game/base/screen_conventions.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <set>

namespace {

constexpr int kW = 1024, kH = 768;

// The context in use. Replaced by each loss; the last one is kept to the end of the program, as
// tearing down the driver at exit upsets the leak checker.
std::unique_ptr<sk::HeadlessGL>& context() {
    static std::unique_ptr<sk::HeadlessGL>* gl = new std::unique_ptr<sk::HeadlessGL>();
    return *gl;
}

struct Difference {
    int pixels = 0;    // pixels with a channel off by more than the tolerance
    int largest = 0;   // largest difference of any channel
};

Difference compare(const sk::Image& a, const sk::Image& b, int tolerance = 2) {
    Difference d;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        d.largest = std::max(d.largest, worst);
        d.pixels += worst > tolerance;
    }
    return d;
}

size_t colours(const sk::Image& img) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i < img.rgba.size(); i += 4 * 97)
        seen.insert((uint32_t)img.rgba[i] << 16 | (uint32_t)img.rgba[i + 1] << 8 | img.rgba[i + 2]);
    return seen.size();
}

class ContextLoss : public gametest::GameTest {
protected:
    void SetUp() override {
        if (!context()) context() = sk::HeadlessGL::create(kW, kH);
        if (!context()) GTEST_SKIP() << "no EGL surfaceless context here";
        context()->makeCurrent();
        auto renderer = sk::Gles2Renderer::create();
        ASSERT_TRUE(renderer);
        start(kW, kH, SK_RESOURCES, std::move(renderer));
        launch();
        h->advance(1.0f);
        ASSERT_EQ(h->scenes().back(), "Main_Screen");
    }
    void TearDown() override {
        if (!context()) return;
        GameTest::TearDown();
        sk::Director::get().setRenderer(nullptr);  // while its context is current
    }

    sk::Image frame() {
        h->frames(1);
        auto img = sk::Director::get().renderer().readPixels(nullptr);
        EXPECT_TRUE(img);
        return img ? *img : sk::Image{};
    }

    // Destroys the context (every GL object in it goes), makes a new one current and calls the
    // host's entry, as the phone's GL view does after a pause.
    void loseContext() {
        context().reset();
        EXPECT_FALSE(glIsProgram(1));  // nothing current: the old names are gone with the context
        context() = sk::HeadlessGL::create(kW, kH);
        ASSERT_TRUE(context());
        game::rendererInit(kW, kH);
    }

    // Frozen (timers, actions, skeletons and particles stop; drawing goes on), so the frame after
    // the loss shows the same moment as the one before.
    void expectTheSameFrameAfterALoss() {
        sk::Director::get().pause();
        sk::Image before = frame();
        ASSERT_GT(colours(before), 8u) << "the frame before the loss shows next to nothing";
        int told = 0;
        sk::Director::get().notifications().addObserver(sk::kEventComeToForeground, [&] { ++told; });
        loseContext();
        sk::Image after = frame();
        ASSERT_EQ(after.width, before.width);
        Difference d = compare(before, after);
        EXPECT_EQ(d.pixels, 0) << "largest channel difference " << d.largest;
        EXPECT_EQ(told, 1);
        EXPECT_EQ(h->trace("notify").size(), 1u);
        if (!h->trace("notify").empty()) {
            EXPECT_EQ(h->trace("notify")[0].fields, "name=\"event_come_to_foreground\"");
        }
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_TRUE(h->missingAssets().empty());
    }
};

TEST_F(ContextLoss, TheTitleComesBack) { expectTheSameFrameAfterALoss(); }

TEST_F(ContextLoss, TheLevelScreenComesBack) {
    h->advance(3.0f);  // the title's play button takes touches after its own delay
    h->tap({845, 673});
    h->advance(2.0f);
    ASSERT_EQ(h->scenes().back(), "Level_screen");
    expectTheSameFrameAfterALoss();
}

class ContextLossInLevel : public ContextLoss, public ::testing::WithParamInterface<int> {};

TEST_P(ContextLossInLevel, TheLevelComesBack) {
    const int level = GetParam();
    WhichLevel = level;
    game::replaceWithFade(game::levelScene(level), 0.5f);
    h->advance(2.0f);  // past the fade and the level's first steps
    expectTheSameFrameAfterALoss();
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, ContextLossInLevel, ::testing::Range(1, 8));

// The canvas on its own: what was drawn and what was erased since survive, and the canvas goes
// on drawing into its new target afterwards.
TEST_F(ContextLoss, ACanvasKeepsWhatWasDrawnAndErased) {
    auto paint = [](sk::Color4B c, float w, float hgt, sk::Vec2 at) {
        sk::Image img;
        img.width = img.height = 4;
        img.rgba.clear();
        for (int i = 0; i < 16; ++i) img.rgba.insert(img.rgba.end(), {c.r, c.g, c.b, c.a});
        img.premultiplied = true;
        auto s = sk::Sprite::createWithTexture(sk::Texture::fromImage(std::move(img), "paint"));
        s->setScale(w / 4, hgt / 4);
        s->setPosition(at);
        return s;
    };
    auto canvas = sk::RenderCanvas::create(256, 128);
    ASSERT_TRUE(canvas);
    canvas->begin();
    canvas->drawNode(paint({120, 80, 40, 255}, 256, 128, {128, 64}));
    canvas->end();
    auto brush = paint({255, 255, 255, 255}, 40, 40, {60, 60});
    brush->setBlendFunc({sk::BlendFactor::Zero, sk::BlendFactor::Zero});
    canvas->begin();
    canvas->drawNode(brush);
    canvas->end();
    h->frames(1);  // the frame in which the canvas was drawn ends
    auto before = canvas->newImage();
    ASSERT_TRUE(before);

    loseContext();
    auto after = canvas->newImage();
    ASSERT_TRUE(after);
    EXPECT_EQ(compare(*before, *after, 0).pixels, 0);
    EXPECT_EQ(after->pixel(60, 127 - 60)[3], 0);    // the erased square
    EXPECT_EQ(after->pixel(200, 127 - 100)[0], 120);  // the dirt around it

    // Drawing on after the loss: a second hole, the first one still there.
    brush->setPosition({200, 60});
    canvas->begin();
    canvas->drawNode(brush);
    canvas->end();
    auto later = canvas->newImage();
    ASSERT_TRUE(later);
    EXPECT_EQ(later->pixel(60, 127 - 60)[3], 0);
    EXPECT_EQ(later->pixel(200, 127 - 60)[3], 0);
    EXPECT_EQ(later->pixel(128, 127 - 110)[0], 120);

    // A second loss: what is kept is the first picture with only the second hole's patch read again.
    h->frames(1);
    loseContext();
    auto again = canvas->newImage();
    ASSERT_TRUE(again);
    EXPECT_EQ(compare(*later, *again, 0).pixels, 0);
}

}  // namespace
