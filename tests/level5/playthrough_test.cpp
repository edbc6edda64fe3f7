// A child plays level 5 from its creation to the end screen: the opening lines, the first wash,
// the robot wiping the glass, the final wash that pops the bubbles, the celebration, the last
// voice line and the end screen, after which touches on the level do nothing.
#include "level5_fixture.h"

#include "engine/skeleton/skeleton_node.h"
#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/kit/skeleton_sprite.h"
#include "game/level_kit/setting_panal.h"

namespace level5test {
namespace {

constexpr double kFrameSlack = 2.0 / 60;

TEST_F(Level5, PlayThroughToTheEndScreen) {
    ASSERT_TRUE(game::isLevelRegistered(5));
    phase_5* l = open();
    ASSERT_NE(l, nullptr);
    int hits = 0;
    for (const auto& line : h->logLines()) hits += line.find("cd=BRWK__phase_5_building_clean&") != std::string::npos;
    EXPECT_EQ(hits, 1);

    // The robot comes in with its sound; the opening lines follow each other, each cut at its end.
    h->advance(10.5f);
    EXPECT_EQ(l->robot()->getPosition(), kRobotDown);
    EXPECT_NEAR(cutAfter("Robot Entry.mp3").value_or(-1), 3.0, kFrameSlack);
    const double opening = startedAt("STARTING SENTENCE5.mp3");
    ASSERT_GE(opening, 0);
    EXPECT_NEAR(cutAfter("STARTING SENTENCE5.mp3").value_or(-1), 5.0, kFrameSlack);
    EXPECT_NEAR(startedAt("TAP THE RED BUTON.mp3") - opening, 5.5, kFrameSlack);
    EXPECT_NEAR(cutAfter("TAP THE RED BUTON.mp3").value_or(-1), 4.0, kFrameSlack);

    // First press: the flight and its sounds.
    tapAt(kRedButton);
    const double pressed = h->now();
    EXPECT_EQ(plays("Red button Tap.mp3"), 1);
    EXPECT_EQ(l->redButton()->getOpacity(), 254);
    EXPECT_EQ(l->redButton()->getPictureName(), "phase5_on.png");
    EXPECT_FALSE(l->buttonGlow()->isVisible());
    EXPECT_FALSE(l->buttonRing()->isVisible());
    h->advance(2.0f);
    EXPECT_TRUE(l->waterJet()->isVisible());
    h->advance(2.0f);
    EXPECT_FALSE(l->waterJet()->isVisible());
    EXPECT_NEAR(startedAt("Helicopter.mp3") - pressed, 1.0, kFrameSlack);
    EXPECT_NEAR(startedAt("water pour.mp3") - pressed, 1.2, kFrameSlack);
    EXPECT_NEAR(cutAfter("water pour.mp3").value_or(-1), 2.6, kFrameSlack);
    h->advance(8.3f);  // 12.3 s after the press
    EXPECT_NEAR(cutAfter("Helicopter.mp3").value_or(-1), 4.5, kFrameSlack) << "stop_soundd at 5.5 s";
    EXPECT_NEAR(startedAt("Helicopter.mp3", 1) - pressed, 6.5, kFrameSlack) << "leg 4 starts it again";
    EXPECT_NEAR(cutAfter("Helicopter.mp3", 1).value_or(-1), 5.5, kFrameSlack) << "the wash's end stops it";
    EXPECT_EQ(plays("water pour.mp3"), 2);
    EXPECT_EQ(plays("GOOD GOING .mp3") + plays("GOOD JOB .mp3"), 1);
    EXPECT_EQ(l->stage(), 1);
    EXPECT_TRUE(l->arrowHint()->isVisible());
    EXPECT_EQ(l->redButton()->getPictureName(), "phase5_off.png");
    EXPECT_EQ(l->redButton()->getOpacity(), 254) << "disarmed until the glass is done";
    int streaks = 0;
    for (int i = 0; i < phase_5::kDrops; ++i) streaks += l->drop(i)->getNumberOfRunningActions() > 0;
    EXPECT_GT(streaks, 20);
    h->advance(1.0f);
    EXPECT_EQ(l->helicopter()->getPosition(), (sk::Vec2{-500, 204}));
    EXPECT_GT(l->helicopter()->getScaleX(), 0) << "unmirrored after leg 5";
    EXPECT_NEAR(startedAt("NOW LET'S CLEAN THE GLASS.mp3") - pressed, 13.0, kFrameSlack);

    // The robot wipes the glass; the glass is done at 60 of every 72 markers it can reach.
    grab();
    EXPECT_FALSE(l->arrowHint()->isVisible());
    EXPECT_EQ(l->robot()->currentAnimationName(0), "Stap_1");
    wipeAll();
    ASSERT_EQ(l->robotState(), 10) << l->rubCount() << " of " << l->toFinish();
    EXPECT_EQ(l->rubCount(), l->toFinish());
    EXPECT_EQ(wipedMarkers(), l->rubCount());
    EXPECT_GT(l->bubbleTag(), 0);
    EXPECT_EQ(plays("FANTASTIC .mp3") + plays("GOOD JOB .mp3"), 2);
    EXPECT_EQ(l->redButton()->getOpacity(), 255);
    EXPECT_TRUE(l->buttonGlow()->isVisible());
    EXPECT_TRUE(l->buttonRing()->isVisible());
    for (int i = 0; i < phase_5::kDrops; ++i) EXPECT_FALSE(l->drop(i)->isVisible());
    release(fingerFor(l->marker(0)->getPosition()));
    h->advance(2.1f);
    EXPECT_EQ(l->robot()->getPosition(), kRobotDown);
    EXPECT_TRUE(l->dirtCanvas()->isVisible()) << "the dirt left stays until the final wash";

    // The final wash: the dirt left vanishes, the jet pops the bubbles, the level ends.
    tapAt(kRedButton);
    const double second = h->now();
    EXPECT_EQ(plays("Red button Tap.mp3"), 2);
    h->advance(2.1f);
    EXPECT_FALSE(l->dirtCanvas()->isVisible());
    EXPECT_FALSE(l->dirtSource()->isVisible());
    h->advance(12.0f);  // 14.1 s after the press: the wash ended at 14
    EXPECT_TRUE(l->shine()->isActive());
    EXPECT_GT(l->panel()->item(SettingPanal::NextButton)->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(l->celebration()->storedFullScreen());
    int popped = 0;
    for (const auto& b : l->bubbles()->getChildren()) popped += b->getPosition() == sk::Vec2{154250, 154256};
    EXPECT_GT(popped, 0);
    h->advance(1.0f);
    EXPECT_NEAR(startedAt("LAST SENTENCE5 .mp3") - second, 15.0, kFrameSlack);
    EXPECT_EQ(phase5_last, nullptr);
    h->advance(5.0f);
    EXPECT_NEAR(cutAfter("LAST SENTENCE5 .mp3").value_or(-1), 5.0, kFrameSlack);
    ASSERT_NE(phase5_last, nullptr);
    EXPECT_TRUE(is_last_screen);
    EXPECT_EQ(phase5_last->getParent(), l);
    EXPECT_EQ(phase5_last->getLocalZOrder(), 1000);

    // Touches on the level do nothing now.
    h->advance(5.5f);
    const int taps = plays("Red button Tap.mp3");
    l->redButton()->setOpacity(255);  // even an armed button stays quiet
    tapAt(kRedButton);
    press(kGrabDown);
    EXPECT_EQ(l->robotState(), 10);
    release(kGrabDown);
    EXPECT_EQ(plays("Red button Tap.mp3"), taps);
    EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
}

}  // namespace
}  // namespace level5test
