// Level 4's rules one by one: the input gates and the back key, the shovel's three strokes, the
// hole's hit squares for saplings and heaps, standing the sapling up by the finger's bearing,
// the sapling kinds, one item per touch, and the clouds.
#include "level4_fixture.h"

#include "engine/scene/transition.h"
#include "game/screens/level_screen.h"

#include <cmath>

namespace level4test {
namespace {

TEST_F(Level4, GatesAndTheBackKey) {
    New_Plant_View* l = open();
    ASSERT_NE(l, nullptr);
    h->advance(2.8f);
    tapAt(kShovel);
    h->back();
    EXPECT_EQ(l->digCount(), 0);
    EXPECT_EQ(plays("tap button.mp3"), 0);
    EXPECT_EQ(h->trace("transition").size(), 0u);

    h->advance(0.3f);
    h->back();
    h->frames(1);
    ASSERT_EQ(h->trace("transition").size(), 1u);
    EXPECT_NE(h->trace("transition")[0].fields.find("duration=1.00 to=Level_screen"), std::string::npos);
    EXPECT_FALSE(events(sk::AudioEvent::StopAll).empty());
    h->back();  // the key is off until the new screen arrives
    h->advance(1.2f);
    EXPECT_EQ(h->trace("transition").size(), 1u);
    EXPECT_EQ(h->scenes().back(), "Level_screen");
}

TEST_F(Level4, TheShovelTakesThreeStrokesAndThenLeaves) {
    New_Plant_View* l = open();
    h->advance(3.1f);
    tapAt(kShovel);
    h->advance(1.0f);
    tapAt(l->shovel()->getPosition());  // touch is off during a stroke
    EXPECT_EQ(l->digCount(), 1);
    h->advance(2.45f);
    tapAt(kShovel);
    h->advance(3.45f);
    tapAt(kShovel);
    EXPECT_EQ(l->digCount(), 3);

    // Touch comes back 3.6 s after the third tap, while the shovel is still on its way out: a
    // tap on it neither stops it where it is nor cuts the line that has just begun.
    h->advance(3.62f);
    const sk::Vec2 leaving = l->shovel()->getPosition();
    ASSERT_GT(leaving.x, -128) << "still on screen";
    const int taps = plays("tap button.mp3");
    const size_t stops = events(sk::AudioEvent::StopAll).size();
    tapAt(leaving + sk::Vec2{0, -60});
    EXPECT_EQ(l->digCount(), 4);
    EXPECT_EQ(plays("tap button.mp3"), taps);
    EXPECT_EQ(events(sk::AudioEvent::StopAll).size(), stops);
    h->advance(0.5f);
    EXPECT_FLOAT_EQ(l->shovel()->getPositionX(), -200);
    // The first stroke (at 3.1 s, during the first line) ended the opening: no later line
    // asks for the digging.
    EXPECT_EQ(plays("USE THE SHOVEL TO DIG THE SOIL .mp3"), 0);
    h->advance(2.2f);
    EXPECT_NEAR(cutAfter("TAKE A PLANT AND PUT IT IN THE SOIL .mp3").value_or(-1), 2.5, 2.0 / 60);
}

TEST_F(Level4, ASaplingCountsInTheHoleWhenItsBoxTouchesTheSquare) {
    New_Plant_View* l = open();
    dig();
    sk::Sprite* s = l->sapling(1);
    const sk::Vec2 home = s->getPosition();
    // Carried 80 units above the finger: its box reaches the 20 x 20 square at (534, 202)
    // for fingers from x 512 and up to y 184.
    for (sk::Vec2 miss : {sk::Vec2{505, 150}, sk::Vec2{600, 188}, sk::Vec2{760, 150}}) {
        pressAt(kSaplingTouch[1]);
        EXPECT_EQ(s->getPictureName(), "View4_OnHand_Treee2.png");
        EXPECT_FALSE(l->treeArrow(0)->isVisible());
        moveAt(miss);
        releaseAt(miss);
        EXPECT_EQ(s->getOpacity(), 255) << miss.x << "," << miss.y;
        tapAt(kSaplingTouch[1]);  // touch is off while it goes home
        EXPECT_EQ(l->selectedTree(), 0);
        h->advance(0.55f);
        EXPECT_EQ(s->getPosition(), home);
        EXPECT_EQ(s->getPictureName(), "View4_Treee2.png");
        EXPECT_TRUE(l->treeArrow(0)->isVisible());
    }
    pressAt(kSaplingTouch[1]);
    moveAt({515, 182});
    EXPECT_EQ(s->getOpacity(), 254);
    releaseAt({515, 182});
    h->advance(0.2f);
    EXPECT_EQ(s->getPosition(), (sk::Vec2{510, 200}));
    EXPECT_GT(s->getNumberOfRunningActions(), 0) << "rocks";
}

TEST_F(Level4, AHeapCountsInTheHoleWhenItsBoxTouchesTheSquare) {
    New_Plant_View* l = open();
    dig();
    plant(1);
    // Heaps answer only once the sapling stands.
    dragAt(kHeapTouch[0], kHeapOverHole);
    EXPECT_EQ(l->fillCount(), 0);
    standUp(1);
    sk::Sprite* heap = l->sandHeap(0);
    // The 5 x 5 square at (556, 212): fingers from x 501 to 616 and y 97 to 172.
    for (sk::Vec2 miss : {sk::Vec2{495, 140}, sk::Vec2{622, 140}, sk::Vec2{560, 176}, sk::Vec2{560, 92}}) {
        pressAt(kHeapTouch[0]);
        EXPECT_EQ(l->selectedHeap(), 1);
        const sk::Vec2 home = l->homePoint();
        moveAt(miss);
        releaseAt(miss);
        EXPECT_EQ(l->fillCount(), 0) << miss.x << "," << miss.y;
        h->advance(0.55f);
        EXPECT_EQ(heap->getPosition(), home);
        EXPECT_TRUE(l->sandArrow()->isVisible());
    }
    pressAt(kHeapTouch[0]);
    moveAt({505, 170});
    EXPECT_EQ(l->fillCount(), 1);
    EXPECT_EQ(heap->getPosition(), (sk::Vec2{538, 203}));
    releaseAt({505, 170});
    // While it fades out in the hole it cannot be taken again and counted twice.
    h->advance(0.1f);
    dragAt({538, 210}, kHeapOverHole);
    EXPECT_EQ(l->fillCount(), 1);
    h->advance(0.5f);
    EXPECT_EQ(heap->getPosition(), (sk::Vec2{10000, 10000}));
}

TEST_F(Level4, StandingUpFollowsTheFingersBearing) {
    New_Plant_View* l = open();
    dig();
    plant(1);
    sk::Sprite* s = l->sapling(0);
    const sk::Vec2 roots = s->getPosition();
    ASSERT_EQ(roots, (sk::Vec2{530, 200}));
    struct Case { float bearing; bool turns; };
    // From 8 to 281 nothing happens; beyond, the sapling turns to the bearing + 80.
    const Case cases[] = {{10, false}, {200, false}, {270, false}, {285, true}, {320, true}, {5, true}, {300, true}};
    for (const Case& c : cases) {
        pressAt(around(roots, 250, 30));
        EXPECT_FALSE(l->standupArrow()->isVisible());
        const float before = s->getRotation();
        const sk::Vec2 p = around(roots, c.bearing, 30);
        moveAt(p);
        float expected = std::atan2(p.x - roots.x, p.y - roots.y) * 57.29578f;
        if (expected < 0) expected += 360;
        if (c.turns) {
            EXPECT_NEAR(s->getRotation(), expected + 80, 0.01) << c.bearing;
        }
        else EXPECT_EQ(s->getRotation(), before) << c.bearing;
        EXPECT_EQ(s->getOpacity(), 254);
        releaseAt(p);
        EXPECT_TRUE(l->standupArrow()->isVisible()) << "let go: the arrow shows the pull again";
    }
    EXPECT_FALSE(l->plantedTree()->isVisible());
    // It stands once the bearing reaches 350.
    pressAt(around(roots, 300, 30));
    moveAt(around(roots, 345, 30));
    EXPECT_EQ(s->getOpacity(), 254);
    moveAt(around(roots, 351, 30));
    EXPECT_EQ(s->getOpacity(), 253);
    EXPECT_EQ(s->getRotation(), 90);
    EXPECT_TRUE(l->plantedTree()->isVisible());
    releaseAt(around(roots, 351, 30));
    EXPECT_EQ(plays("Tree Pull Stand Up.mp3"), 8);
}

TEST_F(Level4, TheSaplingPickedDecidesThePlantedTree) {
    struct Case { int k; const char* picture; bool flipped; sk::Vec2 at; };
    const Case cases[] = {{1, "View4_Tree1_Anim1.png", false, {559, 173}},
                          {2, "View4_Tree2_Anim1.png", true, {518, 173}},
                          {3, "View4_Tree3_Anim1.png", false, {535, 190}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        New_Plant_View* l = open();
        dig();
        plant(c.k);
        standUp(c.k);
        EXPECT_EQ(l->treeType(), c.k);
        EXPECT_EQ(l->plantedTree()->getPictureName(), c.picture);
        EXPECT_EQ(l->plantedTree()->isFlippedX(), c.flipped);
        EXPECT_EQ(l->plantedTree()->getPosition(), c.at);
    }
}

TEST_F(Level4, OneTouchTakesOneItem) {
    New_Plant_View* l = open();
    dig();
    // Saplings 2 and 3 overlap here: the one drawn on top is taken, the other stays as it was.
    pressAt({560, 400});
    EXPECT_EQ(l->selectedTree(), 3);
    EXPECT_EQ(l->sapling(1)->getPictureName(), "View4_Treee2.png");
    EXPECT_EQ(l->sapling(1)->getLocalZOrder(), 0);
    releaseAt({560, 400});
    h->advance(0.6f);
    plant(2);
    standUp(2);
    // Heaps 1 and 2 overlap here: heap 2 is taken, heap 1 keeps jiggling.
    pressAt({730, 180});
    EXPECT_EQ(l->selectedHeap(), 2);
    EXPECT_GT(l->sandHeap(0)->getNumberOfRunningActions(), 0);
    EXPECT_EQ(l->sandHeap(0)->getLocalZOrder(), 0);
    releaseAt({730, 180});
}

TEST_F(Level4, CloudsRainOnceEachAfterTheStorm) {
    New_Plant_View* l = open();
    h->advance(3.1f);
    // The clouds wait out of view, even as they breathe, and do not answer yet.
    for (int i = 0; i < 5; ++i) {
        const sk::Rect box = game::boundingBoxOf(l->cloud(i));
        const float breath = box.size.width * 0.02f;  // it widens by 4 % as it breathes
        const sk::Vec2 a = l->convertToWorldSpace({box.minX() - breath, box.minY()});
        const sk::Vec2 b = l->convertToWorldSpace({box.maxX() + breath, box.maxY()});
        EXPECT_TRUE(b.x < 0 || a.x > 1024 || a.y > 768) << "cloud " << i << " shows at " << a.x << ".." << b.x;
    }
    const sk::Vec2 waiting{-200, 298};
    ASSERT_TRUE(game::hitTest(l->cloud(3), waiting));
    tapAt(waiting);
    EXPECT_EQ(l->rainCount(), 0);
    EXPECT_EQ(l->cloud(3)->getOpacity(), 255);
    EXPECT_EQ(plays("Rain.mp3"), 0);
    h->advance(0.6f);

    upToTheStorm(1);
    tapAt(kCloudTouch[0]);
    tapAt(kCloudTouch[0]);  // already raining
    EXPECT_EQ(l->rainCount(), 1);
    tapAt(kCloudTouch[3]);
    EXPECT_EQ(l->rainCount(), 2);
    EXPECT_EQ(plays("Rain.mp3"), 1);
    EXPECT_TRUE(events(sk::AudioEvent::Play, "Rain.mp3")[0].loop);
}

}  // namespace
}  // namespace level4test
