// A child plays level 4 from its creation to the end screen: the opening lines, three shovel
// strokes, the second sapling carried into the hole and pulled upright, the three heaps back
// into the hole, the storm, five clouds tapped, the growth, the rainbow, the last line and the
// end screen, after which touches on the level do nothing.
#include "level4_fixture.h"

#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/level_kit/last_screen.h"
#include "game/level_kit/setting_panal.h"

#include <algorithm>

namespace level4test {
namespace {

constexpr double kFrameSlack = 2.0 / 60;

TEST_F(Level4, PlayThroughToTheEndScreen) {
    ASSERT_TRUE(game::isLevelRegistered(4));
    WhichLevel = 4;
    sk::Director::get().runWithScene(game::levelScene(4));
    h->frames(1);
    New_Plant_View* l = level();
    ASSERT_NE(l, nullptr);
    const double created = h->now();
    int hits = 0;
    for (const auto& line : h->logLines()) hits += line.find("cd=BRWK__New_Plant_graow_View&") != std::string::npos;
    EXPECT_EQ(hits, 1);
    EXPECT_FLOAT_EQ(l->getScaleX(), 0.8f);

    // The opening lines, each cut when its step ends.
    h->advance(8.9f);
    const double opening = startedAt("STARTING SENTENCE4.mp3");
    EXPECT_NEAR(opening - created, 0.5, kFrameSlack);
    EXPECT_NEAR(cutAfter("STARTING SENTENCE4.mp3").value_or(-1), 4.46, kFrameSlack);
    EXPECT_NEAR(startedAt("USE THE SHOVEL TO DIG THE SOIL .mp3") - opening, 4.46, kFrameSlack);
    EXPECT_NEAR(cutAfter("USE THE SHOVEL TO DIG THE SOIL .mp3").value_or(-1), 3.8, kFrameSlack);

    // Stroke 1: the hole shows, the first heap fades in, the shovel comes back clean.
    tapAt(kShovel);
    const double stroke1 = h->now();
    EXPECT_EQ(l->digCount(), 1);
    EXPECT_FALSE(l->shovelArrow()->isVisible());
    h->advance(3.45f);
    EXPECT_NEAR(startedAt("shovel.mp3") - stroke1, 1.0, kFrameSlack);
    EXPECT_NEAR(cutAfter("shovel.mp3", 0).value_or(-1), 0.7, kFrameSlack);
    EXPECT_NEAR(cutAfter("shovel.mp3", 1).value_or(-1), 0.4, kFrameSlack);
    EXPECT_NEAR(startedAt("soil put.mp3") - stroke1, 2.7, kFrameSlack);
    EXPECT_EQ(l->hole()->getOpacity(), 255);
    EXPECT_EQ(l->sandHeap(0)->getOpacity(), 255);
    EXPECT_EQ(l->sandHeap(1)->getOpacity(), 0);
    EXPECT_EQ(l->shovel()->getPictureName(), "View4_Tool1.png");
    EXPECT_EQ(l->shovel()->getPosition(), (sk::Vec2{405, 337}));
    EXPECT_TRUE(l->shovelArrow()->isVisible());

    // Stroke 2 says "dig it properly" and widens the hole.
    tapAt(kShovel);
    EXPECT_EQ(plays("DIG IT PROPERLY .mp3"), 1);
    h->advance(3.45f);
    EXPECT_FLOAT_EQ(l->hole()->getScaleX(), 0.7f);
    EXPECT_EQ(l->sandHeap(1)->getOpacity(), 255);

    // Stroke 3: the shovel leaves, the saplings drop in, a compliment, the choosing lines.
    tapAt(kShovel);
    const double stroke3 = h->now();
    EXPECT_EQ(l->shovelArrow(), nullptr);
    h->advance(10.1f);
    EXPECT_EQ(l->digCount(), 3);
    EXPECT_FLOAT_EQ(l->hole()->getScaleX(), 1.0f);
    EXPECT_EQ(l->sandHeap(2)->getOpacity(), 255);
    EXPECT_FLOAT_EQ(l->shovel()->getPositionX(), -200);
    EXPECT_EQ(l->sapling(1)->getPosition(), (sk::Vec2{546, 364}));
    EXPECT_EQ(plays("WEL DONE .mp3") + plays("GOOD JOB .mp3"), 1);
    const double compliment = std::max(startedAt("WEL DONE .mp3"), startedAt("GOOD JOB .mp3"));
    EXPECT_NEAR(compliment - stroke3, 2.5, kFrameSlack);
    const char* take = "TAKE A PLANT AND PUT IT IN THE SOIL .mp3";
    const char* choose = "YOU CAN CHOOSE YOUR FAVORITE PLANT TO PUT IN THE SOIL .mp3";
    EXPECT_NEAR(startedAt(take) - stroke3, 3.7, kFrameSlack);
    EXPECT_NEAR(cutAfter(take).value_or(-1), 2.5, kFrameSlack);
    EXPECT_NEAR(cutAfter(choose).value_or(-1), 3.81, kFrameSlack);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(l->treeArrow(i)->isVisible());

    // The second sapling into the hole: it lies rocking, the others fade, the pull arrow shows.
    plant(2);
    EXPECT_EQ(plays("put tap.mp3"), 1);
    EXPECT_EQ(l->sapling(1)->getPosition(), (sk::Vec2{510, 200}));
    EXPECT_EQ(l->selectedTree(), 0);
    EXPECT_EQ(l->treeArrow(0), nullptr);
    EXPECT_TRUE(l->standupArrow()->isVisible());
    h->advance(1.0f);
    EXPECT_EQ(l->sapling(0)->getOpacity(), 0);
    EXPECT_EQ(l->sapling(2)->getOpacity(), 0);

    // Pulled upright: the planted tree of kind 2 (mirrored) takes its place; the pull sound stops.
    standUp(2);
    EXPECT_EQ(l->treeType(), 2);
    EXPECT_EQ(l->sapling(1)->getOpacity(), 253);
    EXPECT_FALSE(l->sapling(1)->isVisible());
    EXPECT_EQ(l->plantedTree()->getPictureName(), "View4_Tree2_Anim1.png");
    EXPECT_TRUE(l->plantedTree()->isFlippedX());
    EXPECT_EQ(l->plantedTree()->getPosition(), (sk::Vec2{518, 173}));
    EXPECT_TRUE(cutAfter("Tree Pull Stand Up.mp3").has_value());
    EXPECT_EQ(l->standupArrow(), nullptr);
    EXPECT_TRUE(l->sandArrow()->isVisible());

    // The heaps back, one fill picture each; the third brings the storm.
    fill();
    EXPECT_EQ(plays("soil put.mp3"), 3 + 3);
    EXPECT_FALSE(l->sandArrow()->isVisible());
    const double storm = h->now() - 0.3;
    h->advance(1.6f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l->sandFill(i)->getOpacity(), 255);
    EXPECT_NEAR(startedAt("thunderstorm.mp3") - storm, 0.2, 0.15);
    EXPECT_EQ(l->cloud(0)->getPositionX(), 345);
    EXPECT_TRUE(l->cloudArrow()->isVisible());

    // Five clouds: the rain sound starts with the first only, the fifth starts the growth.
    for (int i = 0; i < 5; ++i) {
        tapAt(kCloudTouch[i]);
        EXPECT_EQ(l->rainCount(), i + 1);
        EXPECT_EQ(l->cloud(i)->getOpacity(), 254);
        EXPECT_TRUE(l->rain(i)->isActive());
    }
    const double fifth = h->now();
    EXPECT_EQ(plays("Rain.mp3"), 1);
    EXPECT_EQ(plays("LOOK IT'S RAINING .mp3"), 1);
    EXPECT_EQ(l->cloudArrow()->getOpacity(), 0);
    EXPECT_TRUE(h->logged("cloud done"));

    // The growth: the burst at 6.5 s, the last frame and the ending at 8 s.
    const int bursts = plays("particle 1.mp3");
    h->advance(6.6f);
    EXPECT_EQ(plays("particle 1.mp3"), bursts + 1);
    EXPECT_EQ(plays("plant grow.mp3"), 4);
    h->advance(1.5f);
    EXPECT_EQ(l->plantedTree()->getPictureName(), "View4_Tree2_Anim5.png");
    EXPECT_TRUE(l->plantedTree()->isFlippedX());
    EXPECT_NEAR(cutAfter("Rain.mp3").value_or(-1) + startedAt("Rain.mp3") - fifth, 8.0, kFrameSlack);
    EXPECT_GT(l->panel()->item(SettingPanal::NextButton)->getNumberOfRunningActions(), 0);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(l->rain(i)->isActive());

    // Rainbow, the full-screen burst at 10 s, the last line, the end screen at 11.51 s.
    h->advance(1.5f);
    EXPECT_FLOAT_EQ(l->rainbow()->getPercentage(), 100);
    // The grown crown stands in front of the rainbow.
    const auto& kids = l->getChildren();
    const auto index = [&](const sk::Node* n) {
        return std::find_if(kids.begin(), kids.end(), [n](const auto& c) { return c.get() == n; }) - kids.begin();
    };
    EXPECT_LT(index(l->rainbow()), index(l->plantedTree()));
    EXPECT_EQ(l->cloud(0)->getPosition(), (sk::Vec2{-200, 868}));
    EXPECT_EQ(l->rainSky()->getOpacity(), 0);
    h->advance(0.5f);
    EXPECT_NEAR(startedAt("SFX_fullScreen_Sparcle.mp3") - fifth, 10.0, kFrameSlack);
    EXPECT_NEAR(startedAt("LAST SENTENCE4 .mp3") - fifth, 9.0, kFrameSlack);
    EXPECT_EQ(pandacl, nullptr);
    h->advance(1.6f);
    EXPECT_NEAR(cutAfter("LAST SENTENCE4 .mp3").value_or(-1), 1.51, kFrameSlack);
    ASSERT_NE(pandacl, nullptr);
    EXPECT_TRUE(is_last_screen);
    EXPECT_EQ(pandacl->getParent(), l);
    EXPECT_EQ(pandacl->getLocalZOrder(), 10000);

    // Touches on the level do nothing now: no wiggle, no leaves, no tap sound.
    const int taps = plays("tap button.mp3");
    const size_t treeActions = l->plantedTree()->getNumberOfRunningActions();
    h->advance(1.0f);
    tapAt({530, 400});
    tapAt(l->bush(0)->getPosition() + sk::Vec2{0, 60});
    dragAt(kHeapTouch[0], kHeapOverHole);
    EXPECT_EQ(l->plantedTree()->getNumberOfRunningActions(), treeActions);
    EXPECT_FALSE(l->leafShower(0)->isActive());
    EXPECT_EQ(plays("tap button.mp3"), taps);
    EXPECT_EQ(l->fillCount(), 3);
    EXPECT_EQ(l->rainCount(), 5);
    EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
}

}  // namespace
}  // namespace level4test
