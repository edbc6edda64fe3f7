// A child plays level 1 from the level screen to the end screen: the site tap, the opening voice
// lines, the green button, the red handle, steering towards each piece as it comes, eight
// catches, the celebration, the last voice line and the end screen, after which touches on the
// level do nothing.
#include "level1_fixture.h"

#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/level_kit/last_screen.h"
#include "game/screens/level_screen.h"
#include "game/level_kit/setting_panal.h"

#include <algorithm>

namespace level1test {
namespace {

constexpr double kFrameSlack = 2.0 / 60;

TEST_F(Level1, PlayThroughFromTheLevelScreen) {
    ASSERT_TRUE(game::isLevelRegistered(1));
    sk::Director::get().runWithScene(Level_screen::scene());
    h->frames(1);
    h->advance(0.5f);
    auto* sites = screen<Level_screen>();
    ASSERT_NE(sites, nullptr);
    h->tap(sites->convertToWorldSpace({197, 116}));
    h->advance(1.6f);  // 1 s loading picture, 0.5 s fade
    phase_1* l = level();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(h->scenes().back(), "phase_1");
    EXPECT_EQ(WhichLevel, 1);
    int hits = 0;
    for (const auto& line : h->logLines()) hits += line.find("cd=BRWK__phase_1_collect_dirt&") != std::string::npos;
    EXPECT_EQ(hits, 1);

    // The opening lines, each cut when its step ends.
    h->advance(9.5f);
    const double opening = startedAt("STARTING SENTECE.mp3");
    ASSERT_GE(opening, 0);
    EXPECT_NEAR(cutAfter("STARTING SENTECE.mp3").value_or(-1), 7.77, kFrameSlack);
    EXPECT_NEAR(startedAt("PRESS THE GREEN BUTTON.mp3") - opening, 7.77, kFrameSlack);
    EXPECT_NEAR(cutAfter("PRESS THE GREEN BUTTON.mp3").value_or(-1), 1.51, kFrameSlack);

    tapAt(kGreen);
    EXPECT_TRUE(l->powerOn());
    EXPECT_EQ(l->greenButton()->getOpacity(), 254);
    EXPECT_EQ(l->greenButton()->getPictureName(), "phase_1_green_on.png");
    EXPECT_FALSE(l->greenGlow()->isVisible());
    EXPECT_FALSE(l->greenRing()->isVisible());
    EXPECT_GT(l->redRing()->getNumberOfRunningActions(), 0);

    tapAt(kRed);
    ASSERT_TRUE(l->engineOn());
    EXPECT_EQ(l->redHandle()->getPictureName(), "phase_1_red_on.png");
    EXPECT_EQ(l->redHandle()->getPosition(), (sk::Vec2{102, 63}));
    EXPECT_FALSE(l->redRing()->isVisible());
    for (const char* f : {"Green Button Tap.mp3", "Handle move down.mp3", "Boat Horn.mp3",
                          "MOVE THE STEERING LEFT OR RIGHT TO COLLECT THE GARBAGE .mp3"})
        EXPECT_EQ(plays(f), 1) << f;

    // Steer towards each new piece; leans alternate, and the very first one is to the right.
    int seen = 0, caught = 0;
    const double until = h->now() + 150;
    while (l->garbageCollected() < 8 && h->now() < until) {
        h->frames(1);
        if (l->garbageCollected() != caught) {
            // The eighth catch completes the level, which marks the count 50.
            ASSERT_EQ(l->garbageCollected(), caught == 7 ? 50 : caught + 1) << "one catch at a time";
            caught = l->garbageCollected();
        }
        if (l->garbageMade() == seen) continue;
        seen = l->garbageMade();
        const bool left = piece(seen - 1)->getPositionX() < 520;
        const float skew = l->arm()->getSkewX();
        if (l->arm()->getNumberOfRunningActions() > 0) continue;
        if (skew == 0) steer({90});
        else if (left && skew == 33) steer({180, 150});
        else if (!left && skew == -33) steer({180, 210});
    }
    ASSERT_EQ(l->garbageCollected(), 50) << "the level completes at eight catches";
    const int made = l->garbageMade();
    const int outside = plays("When dust go outside.mp3");
    EXPECT_GE(made, 8);
    EXPECT_LE(outside, made - 8) << "a caught piece drops its pending sound";
    EXPECT_EQ(plays("Boat Belt Move When Dust Pick.mp3"), 7) << "the eighth belt runs 0.2 s after the catch";
    const double done = h->now();

    // Completion: next pulses, no more garbage, the arm straightens.
    EXPECT_GT(l->panel()->item(SettingPanal::NextButton)->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(l->isScheduled(&phase_1::creategarbage));
    h->advance(0.3f);
    EXPECT_EQ(l->arm()->getSkewX(), 0);
    // The full-screen celebration 0.2 s after the eighth catch, over before the last line;
    // that catch's own small burst still comes 2 s after it.
    EXPECT_NEAR(startedAt("SFX_fullScreen_Sparcle.mp3") - done, 0.2, kFrameSlack);
    h->advance(1.8f);
    EXPECT_EQ(plays("SFX_fullScreen_Sparcle.mp3"), 1);
    const auto bursts = events(sk::AudioEvent::Play, "particle 1.mp3");
    ASSERT_FALSE(bursts.empty());
    EXPECT_NEAR(bursts.back().time - done, 2.0, kFrameSlack);
    EXPECT_EQ(l->celebration()->getChildren().size(), 9u) << "eight small bursts and the full-screen one";
    EXPECT_FALSE(l->celebration()->storedFullScreen());
    h->advance(3.2f);
    EXPECT_EQ(l->garbageMade(), made);
    EXPECT_NEAR(startedAt("LAST SENTENCE1 .mp3") - done, 2.5, kFrameSlack);
    EXPECT_EQ(phase1_last, nullptr);
    h->advance(2.0f);
    EXPECT_NEAR(cutAfter("LAST SENTENCE1 .mp3").value_or(-1), 4.3, kFrameSlack);
    ASSERT_NE(phase1_last, nullptr);
    EXPECT_TRUE(is_last_screen);
    EXPECT_EQ(phase1_last->getParent(), l);
    EXPECT_EQ(phase1_last->getLocalZOrder(), 1000);

    // Touches on the level do nothing now: the red handle stays on, the horn stays quiet.
    const int handles = plays("Handle move down.mp3"), horns = plays("Boat Horn.mp3");
    h->advance(3.0f);
    tapAt(kRedOn);
    tapAt(kHorn);
    h->press(onScreen(kWheel));
    EXPECT_FALSE(l->wheelHeld());
    h->release(onScreen(kWheel));
    EXPECT_TRUE(l->engineOn());
    EXPECT_EQ(plays("Handle move down.mp3"), handles);
    EXPECT_EQ(plays("Boat Horn.mp3"), horns);
    EXPECT_EQ(l->garbageCollected(), 50);
    EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
}

}  // namespace
}  // namespace level1test
