// The share button's picture with the real GLES2 renderer on a headless EGL context: the saved
// PNG, decoded back from its file, shows the level at its own size (not squeezed or shrunk as on
// screen), upright, with its transparency, and none of the panel's buttons.
#include "test_level.h"

#include "engine/core/files.h"
#include "engine/platform/egl/headless_gl.h"
#include "engine/render/gles2/gles2_renderer.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/scene/render_canvas.h"

#include <array>

namespace paneltest {
namespace {

using Pixel = std::array<int, 4>;
constexpr Pixel kLeft{200, 0, 200, 255}, kRight{0, 0, 255, 255}, kSquare{0, 255, 0, 255};

// One context for the program, kept to the end: tearing it down at exit unloads the GL driver
// while the leak checker still walks the threads' driver-local storage.
sk::HeadlessGL* sharedGL() {
    static sk::HeadlessGL* gl = sk::HeadlessGL::create(1024, 768).release();
    if (gl) gl->makeCurrent();
    return gl;
}

// 1024 x 768 design units: magenta left half, blue right half, a green square over design
// (100..200, 100..200), and a transparent corner above design (700, 600).
sk::RefPtr<sk::Sprite> backdrop() {
    sk::Image img;
    img.width = 1024;
    img.height = 768;
    img.rgba.resize(1024u * 768u * 4u);
    for (int row = 0; row < 768; ++row) {
        const int y = 767 - row;
        for (int x = 0; x < 1024; ++x) {
            Pixel p = x < 512 ? kLeft : kRight;
            if (x >= 100 && x < 200 && y >= 100 && y < 200) p = kSquare;
            if (x >= 700 && y >= 600) p = {0, 0, 0, 0};
            std::copy(p.begin(), p.end(), img.rgba.begin() + ((size_t)row * 1024 + (size_t)x) * 4);
        }
    }
    return sk::Sprite::createWithTexture(sk::Texture::fromImage(std::move(img), "test backdrop"));
}

Pixel at(const sk::Image& img, int x, int designY) {
    const uint8_t* p = img.pixel(x, img.height - 1 - designY);
    return {p[0], p[1], p[2], p[3]};
}

class SharePicture : public PanelTest {
protected:
    void SetUp() override {
        if (!sharedGL()) GTEST_SKIP() << "no EGL surfaceless context here";
        sk::HarnessOptions o;
        o.renderer = sk::Gles2Renderer::create();
        ASSERT_TRUE(o.renderer);
        start(std::move(o));
        TestLevel::backdropMaker() = [] { return backdrop(); };
    }
};

TEST_F(SharePicture, TheSavedPictureShowsTheLevelUnscaledWithoutTheButtons) {
    ScalePixels = 90;  // the host's banner shrinks the view as well
    TestLevel* l = runLevel(4);
    ASSERT_TRUE(l);
    ASSERT_FLOAT_EQ(l->getScaleY(), 0.9f);
    SettingPanal* p = l->panel.get();
    p->open_settingpanel();
    h->advance(1.6f);
    tapOn(p->item(SettingPanal::ShareButton));

    auto bytes = sk::files::readFile(h->writableDir() + "/Image_Save.png");
    ASSERT_TRUE(bytes);
    auto shot = sk::decodePng(bytes->data(), bytes->size(), false);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 1024);
    ASSERT_EQ(shot->height, 768);

    // At its own size: the square is where the level put it, not where the squeeze draws it.
    EXPECT_EQ(at(*shot, 150, 150), kSquare);
    EXPECT_EQ(at(*shot, 240, 230), kLeft);
    EXPECT_EQ(at(*shot, 1010, 20), kRight) << "the right edge is there, not squeezed away";
    EXPECT_EQ(at(*shot, 505, 300), kLeft);
    EXPECT_EQ(at(*shot, 520, 300), kRight);
    // Upright, with alpha: the transparent corner is at the top right.
    EXPECT_EQ(at(*shot, 800, 700)[3], 0);
    EXPECT_EQ(at(*shot, 800, 500), kRight);
    // The previous button (the one inside the picture, at level x 50) is not in it.
    EXPECT_EQ(at(*shot, 50, 710), kLeft);
    EXPECT_EQ(at(*shot, 60, 700), kLeft);

    // Control: the same level drawn with its buttons shows the previous button there.
    ASSERT_TRUE(p->menu(SettingPanal::PrevButton)->isVisible());
    auto canvas = sk::RenderCanvas::create(1024, 768);
    ASSERT_TRUE(canvas);
    const float sx = l->getScaleX(), sy = l->getScaleY();
    l->setScale(1, 1);
    canvas->begin();
    canvas->drawNode(l);
    canvas->end();
    l->setScale(sx, sy);
    auto withButtons = canvas->newImage();
    ASSERT_TRUE(withButtons);
    EXPECT_NE(at(*withButtons, 50, 710), kLeft);
}

}  // namespace
}  // namespace paneltest
