// Level 5's rules one by one: the touch gate and the button's arming, the wiping rules (the dirt
// area, the bubble line, the sound and splash locks, release and retake), the streaks under the
// jet, the bubbles' fate, and leaving with the back key in the middle of a flight.
#include "level5_fixture.h"

#include "engine/core/random.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/app/level_registry.h"
#include "game/screens/level_screen.h"

namespace level5test {
namespace {

TEST_F(Level5, RegistryStartsThisScene) {
    auto scene = game::levelScene(5);
    ASSERT_TRUE(scene);
    ASSERT_FALSE(scene->getChildren().empty());
    EXPECT_TRUE(dynamic_cast<phase_5*>(scene->getChildren().front().get()));
}

TEST_F(Level5, ButtonAnswersAfterTheGateAndOnlyWhileArmed) {
    phase_5* l = open();
    EXPECT_FLOAT_EQ(l->getScaleX(), 0.8f);
    h->advance(2.8f);
    tapAt(kRedButton);
    EXPECT_EQ(plays("Red button Tap.mp3"), 0) << "touch is off for 3 s";
    h->advance(0.3f);
    tapAt(kRedButton);
    EXPECT_EQ(plays("Red button Tap.mp3"), 1);
    // The opening's second line (due at 6 s) would ask for the button again: it goes with the press.
    h->advance(3.5f);
    EXPECT_EQ(plays("TAP THE RED BUTON.mp3"), 0);

    // Disarmed during the flight and after it, until the glass is done.
    tapAt(kRedButton);
    h->advance(3.0f);
    tapAt(kRedButton);
    EXPECT_EQ(plays("Red button Tap.mp3"), 1);
    EXPECT_EQ(l->redButton()->getOpacity(), 254);
    // The robot does not answer before the robot's turn either.
    EXPECT_EQ(l->stage(), 0);
    press(kGrabDown);
    EXPECT_EQ(l->robotState(), 0);
    release(kGrabDown);

    h->advance(5.5f);
    ASSERT_EQ(l->stage(), 1);
    tapAt(kRedButton);
    EXPECT_EQ(plays("Red button Tap.mp3"), 1);
    grab();
    wipeAll();
    ASSERT_EQ(l->robotState(), 10);
    release(kGrabDown);
    h->advance(2.1f);
    // Armed again exactly once.
    tapAt(kRedButton);
    tapAt(kRedButton);
    h->advance(0.5f);
    tapAt(kRedButton);
    EXPECT_EQ(plays("Red button Tap.mp3"), 2);
    h->advance(2.0f);
    EXPECT_FALSE(l->dirtCanvas()->isVisible());
    EXPECT_GT(l->helicopter()->getNumberOfRunningActions(), 0);
}

TEST_F(Level5, ButtonAndRobotAnswerUnderTheHostsViewScales) {
    for (float scale : {90.0f, -90.0f}) {
        SCOPED_TRACE(scale);
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        ScalePixels = scale;
        phase_5* l = open();
        EXPECT_FLOAT_EQ(l->getScaleY(), 0.9f);
        firstWash();
        grab();
        move(fingerFor({472, 541}));
        EXPECT_EQ(l->rubCount(), 1);
        EXPECT_EQ(l->wipeProbe()->getPosition(), (sk::Vec2{472, 541}));
    }
}

TEST_F(Level5, RubbingOutsideTheDirtAreaDoesNothing) {
    phase_5* l = open();
    firstWash();
    grab();
    // The hand left of the dirt (the towel's 80 units stop short of it), then above it.
    for (sk::Vec2 hand : {sk::Vec2{270, 500}, sk::Vec2{300, 600}, sk::Vec2{530, 690}, sk::Vec2{760, 420}}) {
        move(fingerFor(hand));
        EXPECT_EQ(l->robot()->getPosition(), (fingerFor(hand) - sk::Vec2{0, 170}));
        EXPECT_EQ(l->wipeProbe()->getPosition(), hand);
    }
    EXPECT_EQ(l->rubCount(), 0);
    EXPECT_EQ(wipedMarkers(), 0);
    EXPECT_EQ(l->bubbleTag(), 0);
    EXPECT_EQ(l->bubbles()->getChildren().size(), 0u);
    EXPECT_FALSE(l->splashOn());
    EXPECT_FALSE(l->splash()->isActive());
    EXPECT_EQ(plays("Step_2.mp3"), 0);
    EXPECT_EQ(l->brush()->getPosition(), (sk::Vec2{512, 384})) << "nothing was erased";
}

TEST_F(Level5, HighFingerWipesWithoutBubbles) {
    phase_5* l = open();
    firstWash();
    grab();
    // Marker (528, 680): the finger is 110 below the hand, at 570, above the bubble line.
    move(fingerFor({528, 680}));
    EXPECT_EQ(l->rubCount(), 1);
    EXPECT_EQ(l->marker(60)->getOpacity(), 254);
    EXPECT_EQ(l->bubbles()->getChildren().size(), 0u);
    EXPECT_EQ(plays("Step_2.mp3"), 1);
    EXPECT_TRUE(h->logged("counter ----------is 1"));
    // Marker (472, 541): finger at 431, a bubble 105 right and 115 up of the finger.
    move(fingerFor({472, 541}));
    EXPECT_EQ(l->rubCount(), 2);
    ASSERT_EQ(l->bubbles()->getChildren().size(), 1u);
    EXPECT_EQ(l->bubbles()->getChildren()[0]->getPosition(), (fingerFor({472, 541}) + sk::Vec2{105, 115}));
    EXPECT_EQ(l->bubbleTag(), 2);
    EXPECT_TRUE(h->logged("ank is 1"));
    // Back over a wiped marker: no second count.
    move(fingerFor({528, 680}));
    EXPECT_EQ(l->rubCount(), 2);
}

TEST_F(Level5, SoundAndSplashLocks) {
    phase_5* l = open();
    firstWash();
    grab();
    const double start = h->now();
    // Two seconds of rubbing to and fro over the dirt, a move every frame.
    while (h->now() - start < 2.0) {
        move(fingerFor({500, 500}));
        move(fingerFor({560, 520}));
    }
    const auto rubs = events(sk::AudioEvent::Play, "Step_2.mp3");
    ASSERT_EQ(rubs.size(), 2u) << "once per 1.3 s";
    EXPECT_NEAR(rubs[1].time - rubs[0].time, 1.3, 2.0 / 60);
    EXPECT_TRUE(l->splashOn()) << "restarted at 0 and 1.5 s";
    // Releasing stops the rub sound and clears its lock.
    release(fingerFor({560, 520}));
    EXPECT_FALSE(l->rubSoundOn());
    EXPECT_TRUE(cutAfter("Step_2.mp3", 1).has_value());
}

TEST_F(Level5, ReleaseKeepsTheCountAndRestsTheRobotHigher) {
    phase_5* l = open();
    firstWash();
    grab();
    move(fingerFor({472, 541}));
    move(fingerFor({531, 596}));
    ASSERT_EQ(l->rubCount(), 2);
    release(fingerFor({531, 596}));
    EXPECT_EQ(l->robotState(), 0);
    h->advance(1.2f);
    EXPECT_EQ(l->robot()->getPosition(), kRobotRest);
    EXPECT_EQ(l->robot()->currentAnimationName(0), "Idle");
    grab(kRobotRest + sk::Vec2{0, 120});
    move(fingerFor({591, 596}));
    EXPECT_EQ(l->rubCount(), 3);
    EXPECT_EQ(wipedMarkers(), 3);
}

TEST_F(Level5, EachDropRunsOneStreakAndThePoppedBubblesLeave) {
    sk::seedRandom(5);
    phase_5* l = open();
    firstWash();
    // The jet covered the drops for many frames; each still runs a single loop.
    int started = 0;
    for (int i = 0; i < phase_5::kDrops; ++i) {
        const int n = l->drop(i)->getNumberOfRunningActions();
        EXPECT_LE(n, 1) << "drop " << i;
        started += n;
    }
    EXPECT_GT(started, 20);
    for (int i = 38; i < phase_5::kDrops; ++i) EXPECT_EQ(l->drop(i)->getNumberOfRunningActions(), 0) << "unplaced drop " << i;

    grab();
    // Bubbles: some pulse, the rest stay at scale 0 for good.
    for (int k = 0; k < 30; ++k) move(fingerFor({400 + 8.0f * k, 470}));
    wipeAll();
    ASSERT_EQ(l->robotState(), 10);
    release(kGrabDown);
    h->advance(1.0f);
    int hidden = 0;
    for (const auto& b : l->bubbles()->getChildren()) {
        if (b->getNumberOfRunningActions() == 0) {
            ++hidden;
            EXPECT_EQ(b->getScaleX(), 0);
        }
    }
    const size_t made = l->bubbles()->getChildren().size();
    EXPECT_GT(hidden, 0);
    EXPECT_LT(hidden, (int)made);

    h->advance(1.2f);
    tapAt(kRedButton);
    h->advance(16.0f);
    // Every bubble the jet reached faded, shrank and left; none was popped twice.
    int popped = 0;
    for (const auto& b : l->bubbles()->getChildren()) {
        if (b->getPosition() != sk::Vec2{154250, 154256}) continue;
        ++popped;
        EXPECT_EQ(b->getOpacity(), 0);
    }
    EXPECT_GT(popped, (int)made / 2);
}

TEST_F(Level5, BackKeyMidFlightLeavesNoLoopBehind) {
    phase_5* l = open();
    h->advance(3.1f);
    h->back();
    EXPECT_EQ(h->scenes().back(), "phase_5") << "the back key is off for 5 s";
    // Pressed just before the back key comes alive: the helicopter's loop is due 1 s after the
    // press, while the fade to the level screen is still taking the level away.
    h->advance(1.6f);
    tapAt(kRedButton);
    h->advance(0.3f);
    ASSERT_TRUE(l->isKeypadEnabled());
    ASSERT_EQ(plays("Helicopter.mp3"), 0);
    h->back();
    h->back();
    h->advance(3.0f);
    EXPECT_NE(screen<Level_screen>(), nullptr);
    int levelScreens = 0;
    for (const auto& s : h->scenes()) levelScreens += s == "Level_screen";
    EXPECT_EQ(levelScreens, 1) << "a second press within 3 s is ignored";
    // Every loop the level started is over once it has gone.
    for (const char* loop : {"Helicopter.mp3", "water pour.mp3"}) {
        for (const auto& e : events(sk::AudioEvent::Play, loop)) {
            EXPECT_FALSE(h->audio().isEffectPlaying(e.id)) << loop << " still playing";
        }
    }
    EXPECT_GT(plays("Helicopter.mp3") + plays("water pour.mp3"), 0) << "the case needs a loop started after the key";
}

}  // namespace
}  // namespace level5test
