// A child plays level 2 from the level screen to the end screen: the site tap, the opening voice
// lines, five pushes on the lever, the full-tank line, then the shower held over the beds tank
// after tank (two plants at a time where the probe reaches both), refilling in between, until all
// nine are grown; the celebration, the butterflies, the last voice line and the end screen, after
// which touches on the level do nothing.
#include "level2_fixture.h"

#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/level_kit/last_screen.h"
#include "game/screens/level_screen.h"
#include "game/level_kit/setting_panal.h"

namespace level2test {
namespace {

constexpr double kFrameSlack = 2.0 / 60;

// Where the probe goes for each tank, and the plants it grows there.
struct Watering { sk::Vec2 spot; std::vector<int> plants; };
const Watering kRounds[] = {
    {{416, 390}, {0, 3}}, {{651.5f, 390}, {1, 4}}, {{891, 390}, {2, 5}},
    {{416.4f, 142.2f}, {6}}, {{650.8f, 141.8f}, {7}}, {{891.5f, 141.1f}, {8}},
};

TEST_F(Level2, PlayThroughFromTheLevelScreen) {
    ASSERT_TRUE(game::isLevelRegistered(2));
    sk::Director::get().runWithScene(Level_screen::scene());
    h->frames(1);
    h->advance(0.5f);
    auto* sites = screen<Level_screen>();
    ASSERT_NE(sites, nullptr);
    h->tap(sites->convertToWorldSpace({626, 74}));  // the garden site
    h->advance(1.6f);
    phase_2* l = level();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(h->scenes().back(), "phase_2");
    EXPECT_EQ(WhichLevel, 2);
    int hits = 0;
    for (const auto& line : h->logLines()) hits += line.find("cd=BRWK__phase_2_grow_plant&") != std::string::npos;
    EXPECT_EQ(hits, 1);

    // The opening lines, each cut when its step ends.
    h->advance(10.0f);
    const char* first = "STARTING SENTENCE2.mp3";
    const char* second = "MOVE THE LEVER UP AND DOWN TO FILL WATER IN THE WATER TANK .mp3";
    ASSERT_GE(startedAt(first), 0);
    EXPECT_NEAR(cutAfter(first).value_or(-1), 4.3, kFrameSlack);
    EXPECT_NEAR(startedAt(second) - startedAt(first), 4.3, kFrameSlack);
    EXPECT_NEAR(cutAfter(second).value_or(-1), 5.03, kFrameSlack);

    // Five pushes fill the tank; the full-tank line follows.
    for (int i = 1; i <= 5; ++i) {
        fill(1);
        EXPECT_EQ(l->waterLevel(), i);
        EXPECT_EQ(l->waterUnits(), 5 * i);
    }
    EXPECT_EQ(plays("Water Bottle Handle Push.mp3"), 5);
    const char* full = "NOW LET'S WATER ALL THE PLANTS 1 BY 1.mp3";
    h->advance(4.5f);
    EXPECT_NEAR(cutAfter(full).value_or(-1), 4.3, kFrameSlack);

    // Tank after tank over the beds.
    double lastGrowth = 0;
    int pushes = 5;
    for (size_t round = 0; round < std::size(kRounds); ++round) {
        const Watering& w = kRounds[round];
        if (round > 0) {
            ASSERT_EQ(l->waterLevel(), 0) << round;
            fill(5);
            pushes += 5;
        }
        holdShowerOver(w.spot);
        ASSERT_TRUE(l->showerHeld()) << round;
        const double until = h->now() + 14;
        while (l->growthOf(w.plants.back()) != 6 && h->now() < until) h->frames(1);
        lastGrowth = h->now();
        for (int p : w.plants) EXPECT_EQ(l->growthOf(p), 6) << "round " << round << " plant " << p;
        if (round + 1 < std::size(kRounds)) {
            h->advance(0.6f);  // the tank runs dry just after the fifth check
            releaseAt(wateringPoint(w.spot));
            EXPECT_FALSE(l->isCompleted());
            EXPECT_FALSE(playing(l->pourSoundId()));
            h->advance(0.3f);
        }
    }
    for (int i = 0; i < phase_2::kPlants; ++i) EXPECT_EQ(l->plant(i)->getPictureName(), "ph2_tree_5.png") << i;
    EXPECT_EQ(plays("Water Bottle Handle Push.mp3"), pushes);

    // Completion half a second after the last plant: the shower is let go under the finger.
    h->advance(0.55f);
    ASSERT_TRUE(l->isCompleted());
    EXPECT_FALSE(l->showerHeld());
    EXPECT_FALSE(l->tickRunning());
    EXPECT_FALSE(l->spray()->isActive());
    EXPECT_GT(l->panel()->item(SettingPanal::NextButton)->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(l->celebration()->storedFullScreen());
    // No hint is left pointing at a control: the last tank ran dry just before.
    EXPECT_TRUE(l->leverHintOn());
    for (sk::Sprite* arrow : {l->leverArrow(), l->showerArrow()}) {
        EXPECT_FALSE(arrow->isVisible());
        EXPECT_EQ(arrow->getNumberOfRunningActions(), 0);
    }
    const int drains = plays("Water empty in bottle.mp3");
    releaseAt(wateringPoint(kRounds[5].spot));
    h->advance(0.3f);
    EXPECT_EQ(plays("SFX_fullScreen_Sparcle.mp3"), 1);

    // The butterflies fly through: butterfly 0 reaches its first stop 1 s + 2 s after completion.
    h->advance(3.0f);
    EXPECT_NEAR(l->butterfly(0)->getPositionX(), 716, 1);
    EXPECT_NEAR(l->butterfly(0)->getPositionY(), 253, 1);

    const char* last = "LAST SENTENCE2 .mp3";
    EXPECT_NEAR(startedAt(last) - lastGrowth, 2.0, 3 * kFrameSlack);
    h->advance((float)(lastGrowth + 7.4 - h->now()));
    EXPECT_EQ(phase_2_last, nullptr) << "the end screen waits for the last line";
    h->advance(0.2f);
    EXPECT_NEAR(cutAfter(last).value_or(-1), 5.5, kFrameSlack);
    ASSERT_NE(phase_2_last, nullptr);
    EXPECT_TRUE(is_last_screen);
    EXPECT_EQ(phase_2_last->getParent(), l);
    EXPECT_EQ(phase_2_last->getLocalZOrder(), 10000);
    EXPECT_EQ(plays("Water empty in bottle.mp3"), drains) << "no drain talks over the last line";

    // Touches on the level do nothing now.
    h->advance(1.0f);
    const int level = l->waterLevel();
    stroke(60);
    EXPECT_EQ(l->waterLevel(), level);
    EXPECT_EQ(plays("Water Bottle Handle Push.mp3"), pushes);
    pressAt(showerGrip());
    EXPECT_FALSE(l->showerHeld());
    moveAt({600, 500});
    releaseAt({600, 500});
    EXPECT_FALSE(l->showerHeld());
    EXPECT_EQ(plays("water pour.mp3"), 6);
    EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
}

}  // namespace
}  // namespace level2test
