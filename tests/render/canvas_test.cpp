// The off-screen canvas as the game uses it: a picture drawn in once, erased where a zero/zero
// brush passes, shown as a node, saved as a PNG with alpha.
#include "engine/scene/render_canvas.h"
#include "tests/render/gl_fixture.h"

#include <filesystem>

using namespace sk;
using namespace sktest;

namespace {

RefPtr<Sprite> solidSprite(Color4B c, float w, float h, Vec2 at) {
    auto s = Sprite::createWithTexture(solidTexture(4, 4, c));
    s->setScale(w / 4, h / 4);
    s->setPosition(at);
    return s;
}

const std::vector<int> kDirt{120, 80, 40, 255};
const std::vector<int> kClear{0, 0, 0, 0};
const std::vector<int> kSky{0, 0, 255, 255};

}  // namespace

TEST_F(DirectorGlTest, CanvasKeepsWhatWasDrawnAndErasesUnderAZeroZeroBrush) {
    auto canvas = RenderCanvas::create(1024, 768);
    ASSERT_TRUE(canvas);
    auto dirt = solidSprite({120, 80, 40, 255}, 1024, 768, {512, 384});
    canvas->begin();
    canvas->drawNode(dirt);
    canvas->end();

    // A 100 x 100 brush, turned 45 degrees, at (300, 200): it clears a diamond of "radius" 70.
    auto brush = solidSprite({255, 255, 255, 255}, 100, 100, {300, 200});
    brush->setRotation(45);
    brush->setBlendFunc({BlendFactor::Zero, BlendFactor::Zero});
    canvas->begin();
    canvas->drawNode(brush);
    canvas->end();

    auto img = canvas->newImage();
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 1024);
    ASSERT_EQ(img->height, 768);
    auto at = [&](int x, int y) { return px(*img, x, 767 - y); };  // canvas y up
    EXPECT_EQ(at(300, 200), kClear);
    EXPECT_EQ(at(300, 260), kClear);
    EXPECT_EQ(at(345, 245), kDirt);  // inside the brush's square but outside its turned quad
    EXPECT_EQ(at(300, 567), kDirt);  // where an upside-down read-back would put the hole
    EXPECT_EQ(at(900, 700), kDirt);

    // Shown as a node over a blue sky: the hole lets the sky through.
    auto scene = Scene::create();
    scene->addChild(solidSprite({0, 0, 255, 255}, 1024, 768, {512, 384}));
    canvas->setPosition(512, 384);
    scene->addChild(canvas, 5);
    Director::get().runWithScene(scene);
    Director::get().mainLoop(1.0f / 60);
    auto window = gl->readPixels(nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(designPx(*window, 300, 200), kSky);
    EXPECT_EQ(designPx(*window, 700, 500), kDirt);

    // Saved with its alpha: the hole is transparent in the file.
    ASSERT_TRUE(canvas->saveToFile("Image_Save.png"));
    auto bytes = files::readFile((dir / "writable" / "Image_Save.png").string());
    ASSERT_TRUE(bytes);
    auto file = decodePng(bytes->data(), bytes->size(), false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->width, 1024);
    EXPECT_EQ(px(*file, 300, 767 - 200)[3], 0);
    EXPECT_EQ(px(*file, 900, 767 - 700), kDirt);
}

TEST_F(DirectorGlTest, CanvasClearAndNamesThatLeaveTheWritableFolder) {
    auto canvas = RenderCanvas::create(64, 32);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getContentSize(), Size(64, 32));
    canvas->clear({1, 0, 0, 1});
    auto img = canvas->newImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(px(*img, 10, 10), (std::vector<int>{255, 0, 0, 255}));
    canvas->clear();
    img = canvas->newImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(px(*img, 10, 10), kClear);

    for (const char* bad : {"", "../escape.png", "sub/dir.png", "/tmp/abs.png", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(canvas->saveToFile(bad));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.png"));
    EXPECT_TRUE(logged("refusing to save"));
    EXPECT_EQ(RenderCanvas::create(0, 10), nullptr);
}

TEST_F(DirectorGlTest, CanvasComesBackWhenTheDirectorGetsANewRenderer) {
    auto canvas = RenderCanvas::create(32, 32);
    ASSERT_TRUE(canvas);
    canvas->clear({0, 1, 0, 1});
    // As after a lost GL context on a phone: a new renderer, the old one and its targets gone.
    auto fresh = Gles2Renderer::create();
    ASSERT_TRUE(fresh);
    gl = fresh.get();
    Director::get().setRenderer(std::move(fresh));
    auto img = canvas->newImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(px(*img, 5, 5), kClear);
    EXPECT_TRUE(logged("canvas made again"));
    canvas->clear({0, 1, 0, 1});
    img = canvas->newImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(px(*img, 5, 5), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(canvas->getSprite()->getTexture(), canvas->getTarget()->texture.get());
}
