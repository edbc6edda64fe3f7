// Level 2's rules one by one: the input gates, what counts as a lever push, the full tank, the
// shower and its water, the growth checks, the shower's way home, and leaving with the back key.
#include "level2_fixture.h"

#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/screens/level_screen.h"
#include "game/level_kit/setting_panal.h"

#include <cmath>

namespace level2test {
namespace {

constexpr double kFrameSlack = 2.0 / 60;

TEST_F(Level2, RegistryStartsThisSceneWithItsGatesAndVoiceLines) {
    phase_2* l = open();
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->getScaleX(), 0.8f);
    EXPECT_TRUE(l->isTouchEnabled()) << "touch comes on with the first frame";
    EXPECT_FALSE(l->isKeypadEnabled());
    int hits = 0;
    for (const auto& line : h->logLines()) hits += line.find("cd=BRWK__phase_2_grow_plant&") != std::string::npos;
    EXPECT_EQ(hits, 1);

    // A push on the very first frames counts.
    stroke(60);
    EXPECT_EQ(l->waterLevel(), 1);
    EXPECT_FALSE(l->leverArrow()->isVisible()) << "the lever hint ends at the first touch";

    h->advance(5.0f);
    EXPECT_TRUE(l->isKeypadEnabled());
    h->advance(5.0f);
    const double opening = startedAt("STARTING SENTENCE2.mp3");
    ASSERT_GE(opening, 0);
    EXPECT_NEAR(opening, 0.5, kFrameSlack);
    EXPECT_NEAR(cutAfter("STARTING SENTENCE2.mp3").value_or(-1), 4.3, kFrameSlack);
    const char* second = "MOVE THE LEVER UP AND DOWN TO FILL WATER IN THE WATER TANK .mp3";
    EXPECT_NEAR(startedAt(second) - opening, 4.3, kFrameSlack);
    EXPECT_NEAR(cutAfter(second).value_or(-1), 5.03, kFrameSlack);
    EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();

    auto scene = game::levelScene(2);
    ASSERT_TRUE(scene);
    ASSERT_FALSE(scene->getChildren().empty());
    EXPECT_TRUE(dynamic_cast<phase_2*>(scene->getChildren().front().get()));
}

TEST_F(Level2, LeverAndShowerAnswerWhateverTheViewScale) {
    for (float scalePixels : {100.0f, 90.0f, -90.0f}) {
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        ScalePixels = scalePixels;
        phase_2* l = open();
        EXPECT_FLOAT_EQ(l->getScaleY(), std::abs(scalePixels) / 100) << scalePixels;
        // A stroke 55 level units down is 49.5 pixels on a 0.9 view: still a push.
        stroke(55);
        EXPECT_EQ(l->waterLevel(), 1) << scalePixels;
        h->advance(0.55f);
        holdShowerOver({416, 466});
        EXPECT_TRUE(l->showerHeld()) << scalePixels;
        EXPECT_NEAR(l->waterProbe()->getPositionX(), 416, 0.5f) << scalePixels;
        EXPECT_NEAR(l->waterProbe()->getPositionY(), 466, 0.5f) << scalePixels;
        releaseAt(wateringPoint({416, 466}));
    }
}

TEST_F(Level2, OnlyADownwardStrokeOfFiftyOrMoreIsAPush) {
    phase_2* l = open();
    struct Case { const char* what; float drop; int level; };
    const Case cases[] = {
        {"a tap", 0, 0}, {"a drag upwards", -60, 0}, {"49 units down", 49, 0}, {"exactly 50 down", 50, 1}, {"80 down", 80, 2},
    };
    for (const Case& c : cases) {
        stroke(c.drop);
        EXPECT_EQ(l->waterLevel(), c.level) << c.what;
        EXPECT_FALSE(l->leverHeld()) << c.what;
        h->advance(0.55f);
    }
    EXPECT_EQ(l->waterUnits(), 10);
    EXPECT_EQ(plays("Water Bottle Handle Push.mp3"), 2);
    // A stroke that ends 50 lower but began beside the lever is no push.
    stroke(60, {300, 420});
    EXPECT_EQ(l->waterLevel(), 2);
}

TEST_F(Level2, APushSquashesTheLeverFillsTheTankAndLocksTouchForHalfASecond) {
    phase_2* l = open();
    stroke(60);
    ASSERT_EQ(l->waterLevel(), 1);
    h->frames(1);
    EXPECT_LT(l->lever()->getScaleY(), 1.0f) << "squashing";
    EXPECT_FALSE(l->isTouchEnabled());
    h->advance(0.35f);
    EXPECT_FLOAT_EQ(l->lever()->getScaleY(), 1.0f);
    EXPECT_EQ(l->tankWater()->getPictureName(), "water_anim_7.png");
    stroke(60);  // still locked
    EXPECT_EQ(l->waterLevel(), 1);
    h->advance(0.2f);
    stroke(60);
    EXPECT_EQ(l->waterLevel(), 2);
    h->advance(0.5f);
    EXPECT_EQ(l->tankWater()->getPictureName(), "water_anim_14.png");
}

TEST_F(Level2, TheFifthPushBurstsHintsTheShowerAndSpeaksOnlyAtTheFirstFullTank) {
    phase_2* l = open();
    fill(4);  // pumped while the opening still speaks
    EXPECT_EQ(plays("particle 1.mp3"), 0);
    stroke(60);
    const double full = h->now();
    ASSERT_EQ(l->waterLevel(), 5);
    EXPECT_EQ(l->waterUnits(), 25);
    EXPECT_FLOAT_EQ(l->celebration()->storedPoint().x, 106);
    EXPECT_FLOAT_EQ(l->celebration()->storedPoint().y, 409);
    EXPECT_FALSE(l->celebration()->storedFullScreen());
    EXPECT_GT(l->showerArrow()->getNumberOfRunningActions(), 0);
    h->advance(1.1f);
    EXPECT_NEAR(startedAt("particle 1.mp3") - full, 1.0, kFrameSlack);
    EXPECT_GT(l->showerArrow()->getOpacity(), 0) << "blinking";
    const char* line = "NOW LET'S WATER ALL THE PLANTS 1 BY 1.mp3";
    EXPECT_NEAR(startedAt(line) - full, 0.5, kFrameSlack);
    // The opening stops when the tank is full: its first line is cut, its second never comes.
    EXPECT_NEAR(full - startedAt("STARTING SENTENCE2.mp3"), cutAfter("STARTING SENTENCE2.mp3").value_or(-1), kFrameSlack);
    EXPECT_LT(cutAfter("STARTING SENTENCE2.mp3").value_or(99), 4.3);
    h->advance(4.0f);
    EXPECT_NEAR(cutAfter(line).value_or(-1), 4.3, kFrameSlack);
    EXPECT_EQ(l->tankWater()->getPictureName(), "water_anim_32.png");

    // A push at the full tank does nothing, and leaves nothing held for the next touch.
    stroke(60);
    EXPECT_EQ(l->waterLevel(), 5);
    EXPECT_FALSE(l->leverHeld());
    EXPECT_EQ(plays("Water Bottle Handle Push.mp3"), 5);

    // Spray ten units away (the level stays 5 at 20 units and drops to 4 at 15), refill: no
    // second line.
    holdShowerOver(kAboveTheGarden);
    h->advance(5.1f);
    releaseAt(wateringPoint(kAboveTheGarden));
    EXPECT_EQ(l->waterLevel(), 4);
    EXPECT_FALSE(l->showerArrow()->isVisible()) << "hidden from the first grab on";
    h->advance(0.6f);
    stroke(60);
    EXPECT_EQ(l->waterLevel(), 5);
    h->advance(1.0f);
    EXPECT_EQ(plays(line), 1);
    EXPECT_EQ(plays("MOVE THE LEVER UP AND DOWN TO FILL WATER IN THE WATER TANK .mp3"), 0);
}

TEST_F(Level2, GrabbingTheShowerSilencesEverySoundIncludingAVoiceLine) {
    phase_2* l = open();
    h->advance(1.0f);
    ASSERT_EQ(plays("STARTING SENTENCE2.mp3"), 1);
    const auto stopsBefore = events(sk::AudioEvent::StopAll).size();
    pressAt(showerGrip());
    EXPECT_TRUE(l->showerHeld());
    EXPECT_EQ(events(sk::AudioEvent::StopAll).size(), stopsBefore + 1);
    EXPECT_EQ(plays("water pour.mp3"), 0) << "an empty tank pours nothing";
    EXPECT_FALSE(l->spray()->isActive());
    // Dragged with an empty tank: it follows the finger, but there is no watering tick.
    moveAt(wateringPoint({416, 466}));
    EXPECT_FALSE(l->tickRunning());
    EXPECT_EQ(l->waterProbe()->getPosition(), (sk::Vec2{10000, 10000}));
    h->advance(6.0f);
    releaseAt(wateringPoint({416, 466}));
    EXPECT_EQ(l->growthOf(0), 0);
}

TEST_F(Level2, TheTankDrainsWithTheUnitsAndRunsDryWithTheHintBack) {
    phase_2* l = open();
    fill(3);  // 15 units at level 3
    holdShowerOver(kAboveTheGarden);
    ASSERT_TRUE(l->tickRunning());
    ASSERT_TRUE(playing(l->pourSoundId()));
    ASSERT_TRUE(l->spray()->isActive());
    // level after each tick: 14..11 stay 3; 10 is level 3's own mark; 5 drops to 2; 1 drops to 1.
    struct Step { int units, level; const char* picture; };
    const Step steps[] = {{14, 3, "water_anim_21.png"}, {10, 3, "water_anim_21.png"}, {5, 2, "water_anim_7.png"},
                          {1, 1, "water_anim_1.png"},   {0, 1, "water_anim_1.png"}};
    for (const Step& s : steps) {
        while (l->waterUnits() > s.units) h->frames(1);
        h->advance(0.45f);  // the drain's frames
        EXPECT_EQ(l->waterLevel(), s.level) << s.units;
        EXPECT_EQ(l->tankWater()->getPictureName(), s.picture) << s.units;
    }
    EXPECT_EQ(plays("Water empty in bottle.mp3"), 2);
    EXPECT_TRUE(l->spray()->isActive());

    // The tick after 0 runs the tank dry; the next one stops the spray and the pour.
    while (l->waterLevel() > 0) h->frames(1);
    const double dry = h->now();
    EXPECT_EQ(l->waterUnits(), 0);
    EXPECT_TRUE(l->leverArrow()->isVisible());
    EXPECT_GT(l->leverArrow()->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(l->leverHintOn());
    while (l->spray()->isActive() && h->now() < dry + 1) h->frames(1);
    EXPECT_LE(h->now() - dry, 0.5 + kFrameSlack);
    EXPECT_FALSE(playing(l->pourSoundId()));
    EXPECT_EQ(l->waterProbe()->getPosition(), (sk::Vec2{10000, 10000}));
    releaseAt(wateringPoint(kAboveTheGarden));
    EXPECT_FALSE(l->tickRunning());
}

TEST_F(Level2, ATankFilledOnceLooksEmptyWhenItRunsDry) {
    phase_2* l = open();
    fill(1);
    holdShowerOver(kAboveTheGarden);
    h->advance(2.7f);  // ticks at units 4..0: the level stays 1, the picture stays full
    EXPECT_EQ(l->tankWater()->getPictureName(), "water_anim_7.png");
    h->advance(0.5f);  // runs dry
    EXPECT_EQ(l->waterLevel(), 0);
    h->advance(0.5f);
    EXPECT_EQ(l->tankWater()->getPictureName(), "water_anim_1.png");
    releaseAt(wateringPoint(kAboveTheGarden));
}

TEST_F(Level2, APlantGrowsOnePictureACheckAndTwoPlantsUnderTheProbeGrowTogether) {
    phase_2* l = open();
    fill(5);
    // Between plant 0 (416, 466) and plant 3 (416, 314): the probe touches both boxes.
    const sk::Vec2 between{416, 390};
    holdShowerOver(between);
    const double start = h->now();
    std::vector<std::string> seen;
    int checks = 0;
    while (l->growthOf(0) != 6 && h->now() < start + 15) {
        const int before = l->growthOf(0);
        h->frames(1);
        if (l->growthOf(0) == before) continue;
        ++checks;
        EXPECT_EQ(l->growthOf(3), l->growthOf(0));
        h->frames(2);  // the picture changes on the next frame
        seen.push_back(l->plant(0)->getPictureName());
    }
    EXPECT_EQ(checks, 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"ph2_tree_1.png", "ph2_tree_2.png", "ph2_tree_3.png", "ph2_tree_4.png",
                                              "ph2_tree_5.png"}));
    // The first check comes 2.6 s after the first move (tick at 0.5 s, 2 s, 0.1 s), the fifth 10 s later.
    EXPECT_NEAR(h->now() - start, 12.6, 0.1);
    EXPECT_EQ(l->growthOf(3), 6);
    for (int i : {1, 2, 4, 5, 6, 7, 8}) EXPECT_EQ(l->growthOf(i), 0) << i;
    // Each grown plant gets its own burst.
    const int bursts = plays("particle 1.mp3");
    h->advance(0.5f);
    EXPECT_EQ(plays("particle 1.mp3") - bursts, 2);
    releaseAt(wateringPoint(between));
    EXPECT_EQ(l->plant(0)->getPictureName(), "ph2_tree_5.png");
    EXPECT_FALSE(l->isCompleted());

    // A grown plant keeps its last picture under more water.
    h->advance(0.6f);
    fill(5);
    holdShowerOver(between);
    h->advance(6.0f);
    releaseAt(wateringPoint(between));
    EXPECT_EQ(l->growthOf(0), 6);
    EXPECT_EQ(l->plant(0)->getPictureName(), "ph2_tree_5.png");
}

TEST_F(Level2, TheShowerGoesHomeAtOnceNearTheTankAndGlidesFromTheGarden) {
    phase_2* l = open();
    const sk::Vec2 home = l->shower()->getPosition();
    struct Case { const char* what; sk::Vec2 at; bool glides; };
    const Case cases[] = {{"low", {600, 250}, false}, {"left", {210, 500}, false}, {"garden", {600, 500}, true}};
    for (const Case& c : cases) {
        pressAt(showerGrip());
        moveAt(c.at);
        EXPECT_GT(l->hose()->getScaleX(), 0.5f) << c.what << ": the hose stretches to the finger";
        releaseAt(c.at);
        if (!c.glides) {
            h->frames(1);
            EXPECT_NEAR(l->shower()->getPositionX(), home.x, 1e-3) << c.what;
            EXPECT_NEAR(l->shower()->getPositionY(), home.y, 1e-3) << c.what;
            EXPECT_FLOAT_EQ(l->hose()->getRotation(), -46.01f) << c.what;
            continue;
        }
        h->advance(1.0f);
        const sk::Vec2 midway = l->shower()->getPosition();
        EXPECT_NE(midway, home);
        // Caught during the glide: it stops where it is.
        pressAt(showerGrip());
        const sk::Vec2 caught = l->shower()->getPosition();
        h->advance(0.5f);
        EXPECT_EQ(l->shower()->getPosition(), caught);
        releaseAt(caught);
        h->advance(2.1f);
        EXPECT_NEAR(l->shower()->getPositionX(), home.x, 1e-3);
        EXPECT_NEAR(l->shower()->getPositionY(), home.y, 1e-3);
        EXPECT_FLOAT_EQ(l->hose()->getRotation(), -46.01f);
    }
}

TEST_F(Level2, TheHoseRunsFromItsEndToTheFinger) {
    phase_2* l = open();
    pressAt(showerGrip());
    const sk::Vec2 finger{700, 500};
    moveAt(finger);
    // The hose's far end, in the layer, is where the finger is.
    const sk::Rect box = game::boundingBoxOf(l->hose());
    const sk::Vec2 end = l->hose()->getPosition();
    EXPECT_NEAR(box.maxX(), finger.x, 15);
    EXPECT_NEAR(box.maxY(), finger.y, 15);
    EXPECT_LT(box.minX(), end.x + 1);
    releaseAt(finger);
}

TEST_F(Level2, AFullTankTouchOnTheLeverDoesNotTurnALaterShowerDragIntoAPush) {
    phase_2* l = open();
    fill(5);
    stroke(0);  // a touch on the lever at the full tank
    const sk::Vec2 grip = showerGrip();
    pressAt(grip);
    moveAt(wateringPoint(kAboveTheGarden));
    h->advance(5.1f);  // down to level 4
    ASSERT_EQ(l->waterLevel(), 4);
    // Released 60 units below where the shower drag began.
    moveAt({grip.x, grip.y - 60});
    releaseAt({grip.x, grip.y - 60});
    EXPECT_EQ(l->waterLevel(), 4);
    EXPECT_EQ(plays("Water Bottle Handle Push.mp3"), 5);
}

TEST_F(Level2, BackKeyWaitsFiveSecondsThenLeavesForTheLevelScreenOnce) {
    phase_2* l = open();
    h->back();
    h->advance(4.9f);
    EXPECT_TRUE(h->trace("transition").empty()) << "back key is off for 5 s";
    h->advance(0.2f);
    ASSERT_TRUE(l->isKeypadEnabled());
    const auto stops = events(sk::AudioEvent::StopAll).size();
    h->back();
    EXPECT_EQ(events(sk::AudioEvent::StopAll).size(), stops + 1);
    EXPECT_FALSE(l->isKeypadEnabled());
    h->back();
    h->advance(1.2f);
    const auto fades = h->trace("transition");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_NE(fades[0].fields.find("duration=1.00 to=Level_screen"), std::string::npos) << fades[0].fields;
    EXPECT_NE(screen<Level_screen>(), nullptr);
}

}  // namespace
}  // namespace level2test
