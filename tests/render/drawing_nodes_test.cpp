// Progress bars, sprite batches, the grid shake and the scene visit's batching, drawn with the
// real renderer.
#include "engine/core/random.h"
#include "engine/scene/grid_effect.h"
#include "engine/scene/progress_bar.h"
#include "engine/scene/sprite_batch.h"
#include "tests/render/gl_fixture.h"

#include <cmath>

using namespace sk;
using namespace sktest;

namespace {

// Alpha is 255 in both because drawn() clears to opaque black, and the comparisons cover all four
// channels, so a change in coverage alpha alone would also fail them.
const std::vector<int> kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255};

// Sprites draw with the window in pixels: projection (0, 0, 64, 48).
Image drawn(Gles2Renderer& r, Node& n) {
    // The steps must keep this order: the projection maps the nodes' units to pixels before
    // anything is visited, and endFrame() comes before the read-back so that batched sprites have
    // reached the framebuffer. A failed read gives an empty Image.
    r.beginFrame(kViewW, kViewH);
    r.setProjection(Rect(0, 0, kViewW, kViewH));
    r.clear({0, 0, 0, 1});
    n.visit(r, Affine::identity(), 255);
    r.endFrame();
    auto img = r.readPixels(nullptr);
    return img ? *img : Image{};
}

// Window pixel at y-up coordinates.
std::vector<int> at(const Image& img, int x, int y) {
    // Image rows run from the top down while node coordinates run up, hence the flip: y 15 reads
    // row 48 - 1 - 15 = 32.
    const uint8_t* p = img.pixel(x, kViewH - 1 - y);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(ProgressBarTest, VisiblePartFollowsMidpointAndRate) {
    struct Case { const char* what; Vec2 mid, rate; float pct; Rect expect; };
    // On an axis with rate 1 the shown length is the percentage and its start is midpoint * (1 -
    // length): midpoint 1 at 25 % starts at 1 * 0.75, midpoint 0.5 at 50 % starts at 0.25. An axis
    // with rate 0 stays at full length, so with both rates 0 even 0 % shows the whole picture.
    const Case cases[] = {
        {"grows from the right edge", {1, 1}, {1, 0}, 25, {0.75f, 0, 0.25f, 1}},
        {"fills from the top down", {0, 1}, {0, 1}, 10, {0, 0.9f, 1, 0.1f}},
        {"grows from the left", {0, 0}, {1, 0}, 40, {0, 0, 0.4f, 1}},
        {"from the middle on both axes", {0.5f, 0.5f}, {1, 1}, 50, {0.25f, 0.25f, 0.5f, 0.5f}},
        {"rate 0 shows all", {0, 0}, {0, 0}, 0, {0, 0, 1, 1}},
        {"clamped above 100", {1, 1}, {1, 0}, 250, {0, 0, 1, 1}},
        {"clamped below 0", {1, 1}, {1, 0}, -5, {1, 0, 0, 1}},
    };
    auto bar = ProgressBar::create(Sprite::createWithTexture(solidTexture(4, 2, {255, 0, 0, 255})));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->getContentSize(), Size(4, 2));
    // A bar has nothing to draw or measure without a sprite, so creation reports null instead of
    // returning an empty bar.
    EXPECT_EQ(ProgressBar::create(RefPtr<Sprite>()), nullptr);
    // One bar serves the whole table, so each round sets midpoint, rate and percentage again; a
    // value left out would carry over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bar->setMidpoint(c.mid);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.pct);
        Rect f = bar->visibleFraction();
        EXPECT_NEAR(f.minX(), c.expect.minX(), 1e-5);
        EXPECT_NEAR(f.minY(), c.expect.minY(), 1e-5);
        EXPECT_NEAR(f.size.width, c.expect.size.width, 1e-5);
        EXPECT_NEAR(f.size.height, c.expect.size.height, 1e-5);
    }
}

TEST(ProgressBarTest, FromToAndToActionsReachTheirEnds) {
    auto bar = ProgressBar::create(Sprite::createWithTexture(solidTexture(2, 2, {255, 0, 0, 255})));
    auto fromTo = ProgressFromTo::create(2.5f, 35, 50);
    fromTo->startWithTarget(bar);
    // A step of zero length puts the start value on the bar. Half of the 2.5 s then gives 35 + 15
    // * 0.5 = 42.5.
    fromTo->step(0);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 35);
    fromTo->step(1.25f);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 42.5f);
    fromTo->step(10);  // a long frame still ends exactly at the end value
    EXPECT_FLOAT_EQ(bar->getPercentage(), 50);
    EXPECT_TRUE(fromTo->isDone());

    auto to = ProgressTo::create(1, 100);
    to->startWithTarget(bar);  // from the current 50 %
    // No step(0) comes first here, so the first step's time must count in full: 50 + (100 - 50) *
    // 0.5 = 75.
    to->step(0.5f);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 75);
    // The reversed action runs from 50 to 35. The bar stands at 75 when it starts, so reading 50
    // after step(0) shows that the value came from the action and not from the bar.
    auto back = refCast<ProgressFromTo>(fromTo->reverse());
    ASSERT_TRUE(back);
    back->startWithTarget(bar);
    back->step(0);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 50);

    auto instant = ProgressFromTo::create(0, 100, 10);  // duration 0 lands at once
    instant->startWithTarget(bar);
    instant->step(0);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 10);
}

TEST_F(GlTest, ProgressBarDrawsOnlyItsShownPart) {
    // A 40 x 20 bar at (10, 10) (anchor bottom-left): at 25 % from the right, x 40..50 is drawn.
    auto bar = ProgressBar::create(Sprite::createWithTexture(solidTexture(8, 4, {255, 0, 0, 255})));
    bar->getSprite()->setScale(1);
    // The 8 x 4 picture grows to 40 x 20 through the bar's own scale, so the bar covers x 10..50
    // and y 10..30 and the cut edges fall on whole pixels.
    bar->setScale(5);
    bar->setAnchorPoint({0, 0});
    bar->setPosition(10, 10);
    bar->setMidpoint({1, 1});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(25);
    Image img = drawn(*renderer, *bar);
    // A quarter of 40 is 10, which leaves x 40..50. The probes sit just inside and just outside
    // that strip, and y 29 is the bar's top pixel row.
    EXPECT_EQ(at(img, 41, 15), kRed);
    EXPECT_EQ(at(img, 49, 29), kRed);
    EXPECT_EQ(at(img, 38, 15), kBlack);
    EXPECT_EQ(at(img, 51, 15), kBlack);
    // Top-down fill at 50 %: the upper half of the bar.
    bar->setMidpoint({0, 1});
    bar->setBarChangeRate({0, 1});
    bar->setPercentage(50);
    img = drawn(*renderer, *bar);
    // Half of the height 20 leaves y 20..30, so y 25 is inside and y 18 is below the cut.
    EXPECT_EQ(at(img, 20, 25), kRed);
    EXPECT_EQ(at(img, 20, 18), kBlack);
    bar->setPercentage(0);
    img = drawn(*renderer, *bar);
    EXPECT_EQ(at(img, 20, 25), kBlack);
    // The count separates skipping an empty bar from sending a quad of zero size, which would look
    // the same in the picture.
    EXPECT_EQ(renderer->drawCalls(), 0);
}

TEST_F(GlTest, SpriteBatchDrawsItsChildrenInOneCallInZOrder) {
    auto tex = solidTexture(4, 4, {255, 255, 255, 255});
    auto batch = SpriteBatch::createWithTexture(tex, 2000);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->getCapacity(), 2000u);
    // The 4 x 4 sprites at half scale are 2 pixels wide and stand 2 apart, 30 to a row, so they
    // touch without overlapping. They end near y 15, well below the squares added next.
    for (int i = 0; i < 200; ++i) {
        auto s = Sprite::createWithTexture(tex);
        s->setPosition(2.0f + (i % 30) * 2, 2.0f + (i / 30) * 2);
        s->setScale(0.5f);
        batch->addChild(s, 0, i);
    }
    // Two overlapping tinted squares: the one with the higher z is on top although added first.
    auto top = Sprite::createWithTexture(tex);
    top->setColor({255, 0, 0});
    top->setScale(3);
    top->setPosition(50, 30);
    auto under = Sprite::createWithTexture(tex);
    under->setColor({0, 255, 0});
    under->setScale(3);
    under->setPosition(52, 30);
    batch->addChild(top, 2);
    batch->addChild(under, 1);
    auto hidden = Sprite::createWithTexture(tex);
    hidden->setPosition(60, 40);
    hidden->setVisible(false);
    batch->addChild(hidden);
    Image img = drawn(*renderer, *batch);
    EXPECT_EQ(renderer->drawCalls(), 1);
    EXPECT_EQ(at(img, 2, 2), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(at(img, 51, 30), kRed);
    EXPECT_EQ(at(img, 53, 30), kRed);
    EXPECT_EQ(at(img, 56, 30)[1], 255);
    EXPECT_EQ(at(img, 60, 40), kBlack);

    // A child of another picture is still drawn, apart from the run.
    auto other = Sprite::createWithTexture(solidTexture(4, 4, {0, 0, 255, 255}));
    other->setPosition(40, 40);
    batch->addChild(other, 1);
    img = drawn(*renderer, *batch);
    EXPECT_EQ(at(img, 40, 40), (std::vector<int>{0, 0, 255, 255}));
    // Z order puts the blue sprite between children of the shared texture: the white ones and the
    // green square (z 0 and 1) form one run, blue (z 1, added later) the second, and the red
    // square (z 2) the third.
    EXPECT_EQ(renderer->drawCalls(), 3);
}

TEST_F(GlTest, SceneVisitBatchesSpritesOfOneTexture) {
    auto a = solidTexture(2, 2, {255, 0, 0, 255}, "a");
    auto b = solidTexture(2, 2, {0, 0, 255, 255}, "b");
    struct Case { const char* what; int n; bool alternate; int calls; };
    for (const Case& c : {Case{"one texture", 300, false, 1}, Case{"alternating", 8, true, 8}}) {
        SCOPED_TRACE(c.what);
        auto root = Node::create();
        for (int i = 0; i < c.n; ++i) {
            // The condition groups as (alternate && i % 2) ? b : a, so the first case takes
            // texture a throughout and the second changes texture at each sprite.
            auto s = Sprite::createWithTexture(c.alternate && i % 2 ? b : a);
            s->setPosition((float)(i % 60), (float)(i / 60));
            root->addChild(s);
        }
        drawn(*renderer, *root);
        EXPECT_EQ(renderer->drawCalls(), c.calls);
    }
}

TEST(GridShakeTest, TilesStayWithinRangeAndTheEffectEnds) {
    auto sprite = Sprite::createWithTexture(solidTexture(40, 20, {255, 0, 0, 255}));
    // Ten by ten tiles over 40 x 20 make each tile 4 x 2. Tiles do not share corners, which lets
    // them come apart: 100 tiles give 400 vertices and 600 indices.
    TiledGrid grid(10, 10);
    std::vector<Vertex> rest, shaken;
    std::vector<uint16_t> idx;
    Affine world = Affine::identity();
    // The shift of 100 shows that mesh positions are already in world space, with the sprite's x
    // range 0..40 coming out as 100..140.
    world.tx = 100;
    grid.buildMesh(*sprite, world, 255, rest, idx);
    ASSERT_EQ(rest.size(), 400u);
    ASSERT_EQ(idx.size(), 600u);
    // Undisturbed tiles tile the sprite exactly: first corner at its origin, last at its far corner.
    EXPECT_FLOAT_EQ(rest.front().x, 100);
    EXPECT_FLOAT_EQ(rest.front().y, 0);
    EXPECT_FLOAT_EQ(rest.back().x, 140);
    EXPECT_FLOAT_EQ(rest.back().y, 20);
    // With four vertices to a tile, index 5 is corner 1 of the second tile. That tile spans x
    // 4..8, so its right edge is at 100 + 8 and u is 8 / 40 = 0.2.
    EXPECT_FLOAT_EQ(rest[5].x, 108);  // tile (1, 0), bottom-right corner
    EXPECT_FLOAT_EQ(rest[5].u, 0.2f);

    // A fixed seed makes the offsets repeat from run to run, so the check that something moved
    // cannot fail by chance.
    seedRandom(7);
    bool moved = false;
    for (int round = 0; round < 5; ++round) {
        // Five rounds are measured against the same resting mesh, so a shake must replace the
        // previous offsets; adding them up could drift as far as 10. Texture coordinates stay put,
        // so the picture travels with its tile.
        grid.shake(2);
        grid.buildMesh(*sprite, world, 255, shaken, idx);
        for (size_t i = 0; i < rest.size(); ++i) {
            EXPECT_LE(std::fabs(shaken[i].x - rest[i].x), 2.0f);
            EXPECT_LE(std::fabs(shaken[i].y - rest[i].y), 2.0f);
            EXPECT_EQ(shaken[i].u, rest[i].u);
            moved = moved || shaken[i].x != rest[i].x;
        }
    }
    EXPECT_TRUE(moved);

    auto shake = GridShake::create(0.5f);
    shake->startWithTarget(sprite);
    ASSERT_EQ(activeGrid(sprite), shake->grid());
    EXPECT_EQ(activeGrid(sprite)->cols(), 10);
    shake->step(0);
    shake->step(0.25f);
    EXPECT_NE(activeGrid(sprite), nullptr);
    // The total of 0.25 + 0.3 passes the duration of 0.5, and finishing must also take the grid
    // off the sprite so that it draws normally again.
    shake->step(0.3f);
    EXPECT_TRUE(shake->isDone());
    EXPECT_EQ(activeGrid(sprite), nullptr);

    // A node that goes away with its effect running leaves nothing behind.
    auto other = Sprite::createWithTexture(solidTexture(2, 2, {0, 0, 0, 255}));
    {
        // The inner scope ends long before the 1 s run does, while the node itself lives on.
        // Destroying the action must therefore remove its grid from the node.
        auto s2 = GridShake::create(1);
        s2->startWithTarget(other);
        EXPECT_NE(activeGrid(other), nullptr);
    }
    EXPECT_EQ(activeGrid(other), nullptr);
}

TEST_F(GlTest, GridDrawsTheSpriteWholeWhenAtRestAndBrokenWhenShaken) {
    auto sprite = Sprite::createWithTexture(solidTexture(40, 20, {255, 0, 0, 255}));
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(10, 10);
    Image plain = drawn(*renderer, *sprite);
    TiledGrid grid(10, 10);
    renderer->beginFrame(kViewW, kViewH);
    renderer->setProjection(Rect(0, 0, kViewW, kViewH));
    renderer->clear({0, 0, 0, 1});
    grid.draw(*renderer, *sprite, sprite->nodeToParentTransform(), 255);
    renderer->endFrame();
    auto tiled = renderer->readPixels(nullptr);
    ASSERT_TRUE(tiled);
    // The byte-for-byte comparison works because the 4 x 2 tiles start at (10, 10) and so have
    // their edges on pixel boundaries. A seam or a doubled edge between tiles would show here.
    EXPECT_EQ(tiled->rgba, plain.rgba);
    EXPECT_EQ(renderer->drawCalls(), 1);

    // Every tile corner pushed 2 left: the left edge moves out by 2, the right edge in by 2.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            for (int k = 0; k < 4; ++k) grid.offset(c, r, k) = {-2, 0};
    renderer->beginFrame(kViewW, kViewH);
    renderer->clear({0, 0, 0, 1});
    grid.draw(*renderer, *sprite, sprite->nodeToParentTransform(), 255);
    renderer->endFrame();
    tiled = renderer->readPixels(nullptr);
    ASSERT_TRUE(tiled);
    // The sprite now covers x 8..48 instead of 10..50: pixel 8 has become red, and pixel 48, red
    // before, is background.
    EXPECT_EQ(at(*tiled, 8, 20), kRed);
    EXPECT_EQ(at(*tiled, 48, 20), kBlack);
}
