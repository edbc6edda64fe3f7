// The scene-change fade on the real renderer: a mask with a hole closes on the centre, the
// scenes swap at half-time and the hole opens again on the incoming scene.
#include "engine/scene/sprite.h"
#include "engine/scene/transition_mask.h"
#include "tests/render/gl_fixture.h"


using namespace sk;
using namespace sktest;

namespace {

RefPtr<Scene> colourScene(Color4B c) {
    auto s = Scene::create();
    auto back = Sprite::createWithTexture(solidTexture(4, 4, c));
    back->setScale(256, 192);
    back->setPosition(512, 384);
    s->addChild(back);
    return s;
}

const std::vector<int> kBlack{0, 0, 0, 255}, kOut{255, 255, 255, 255}, kIn{255, 0, 0, 255};

}  // namespace

TEST_F(DirectorGlTest, MaskClosesOnTheCentreSwapsScenesAndOpensAgain) {
    // The mask the game ships: a 1400 x 1400 opaque black square with a clear circle of radius 40.
    files::setAssetRoot(SK_RESOURCES);
    auto& d = Director::get();
    d.runWithScene(colourScene({255, 255, 255, 255}));
    d.mainLoop(0);
    auto fade = TransitionMaskFade::create(1.0f, colourScene({255, 0, 0, 255}));
    ASSERT_TRUE(fade);
    d.replaceScene(fade);
    auto frame = [&](float dt) {
        d.mainLoop(dt);
        auto img = gl->readPixels(nullptr);
        EXPECT_TRUE(img);
        return img ? *img : Image{};
    };

    Image start = frame(0);  // the fade starts: the mask is 17 times its size, hole over all
    ASSERT_EQ(d.getRunningScene(), fade.get());
    EXPECT_NE(fade->getChildByTag(TransitionMaskFade::kMaskTag), nullptr);
    EXPECT_EQ(designPx(start, 20, 20), kOut);
    EXPECT_EQ(designPx(start, 1000, 750), kOut);

    Image quarter = frame(0.25f);  // scale 9: hole radius 360 around (512, 384)
    EXPECT_EQ(designPx(quarter, 512 + 300, 384), kOut);
    EXPECT_EQ(designPx(quarter, 512 + 420, 384), kBlack);
    EXPECT_EQ(designPx(quarter, 20, 20), kBlack);

    Image half = frame(0.24f);  // just before half-time: hole of about 40 on the old scene
    EXPECT_EQ(designPx(half, 512, 384), kOut);
    for (auto [x, y] : {std::pair{512.f + 60, 384.f}, {512.f, 384.f - 60}, {20.f, 20.f}, {1000.f, 750.f}, {512.f, 760.f}})
        EXPECT_EQ(designPx(half, x, y), kBlack) << x << "," << y;

    Image swapped = frame(0.02f);  // just after: the same small hole shows the new scene
    EXPECT_EQ(designPx(swapped, 512, 384), kIn);
    EXPECT_EQ(designPx(swapped, 20, 20), kBlack);

    frame(0.49f);
    Image end = frame(0.05f);  // the mask is back at full size and the transition hands over
    EXPECT_EQ(designPx(end, 20, 20), kIn);
    d.mainLoop(1.0f / 60);
    EXPECT_EQ(d.getRunningScene(), fade->getInScene());
    EXPECT_EQ(fade->getChildByTag(TransitionMaskFade::kMaskTag), nullptr);
    Image after = frame(1.0f / 60);
    EXPECT_EQ(designPx(after, 20, 20), kIn);
    EXPECT_EQ(designPx(after, 512, 384), kIn);
}

TEST_F(DirectorGlTest, FadeWithoutItsMaskPictureStillSwapsOnTime) {
    auto& d = Director::get();
    d.runWithScene(colourScene({255, 255, 255, 255}));
    auto fade = TransitionMaskFade::create(0.5f, colourScene({255, 0, 0, 255}), "no such mask.png");
    d.replaceScene(fade);
    d.mainLoop(0);
    EXPECT_TRUE(logged("no such mask.png"));
    d.mainLoop(0.2f);
    EXPECT_FALSE(fade->getInScene()->isVisible());
    d.mainLoop(0.1f);
    EXPECT_TRUE(fade->getInScene()->isVisible());
    EXPECT_FALSE(fade->getOutScene()->isVisible());
    d.mainLoop(0.3f);
    d.mainLoop(0);
    EXPECT_EQ(d.getRunningScene(), fade->getInScene());
    EXPECT_EQ(TransitionMaskFade::create(1, nullptr), nullptr);
}
