// The end screen over a finished test level: what it shows, its timed heart and idle, the tap
// target's 1.5 s guard, the back key, and the level no longer taking touches.
#include "test_level.h"

#include "engine/particles/particle_system.h"
#include "engine/skeleton/skeleton_node.h"

namespace paneltest {
namespace {

// Each test starts one frame after complete() has put the end screen on a running level 1. Both
// pointers are plain borrowed ones: the scene owns the level and the level's endScreen reference
// owns the end screen, so neither may be used once another level has replaced this one.
class EndScreen : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        level = runLevel(1);
        level->complete();
        end = level->endScreen.get();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use end
        // without checking it again.
        ASSERT_TRUE(end);
        h->frames(1);
    }
    // tapOn converts the node's centre to world space, so the tap still lands although the level
    // is squeezed in x.
    void tapTarget() { tapOn(end->tapTarget()); }
    int sparkleSounds() const { return count(sk::AudioEvent::Play, "Ending sparkle.mp3"); }
    TestLevel* level = nullptr;
    last_screen* end = nullptr;
};

TEST_F(EndScreen, ShowsTheDimmerRobotAndAHiddenTapTarget) {
    EXPECT_TRUE(is_last_screen);
    EXPECT_EQ(end->getLocalZOrder(), 1000);
    struct Part { const char* name; const sk::Node* node; sk::Vec2 at; int z; float scale; };
    // The columns are the node, its position in the end screen, its z order and its x scale.
    const Part parts[] = {{"dimmer", end->dimmer(), {512, 384}, 0, 5},
                          {"robot", end->robot(), {504, 2}, 10, 1},
                          {"tap target", end->tapTarget(), {507, 285}, -500, 1},
                          {"sparkles", end->sparkles(), {507, 285}, 10000000, 1}};
    for (const Part& p : parts) {
        ASSERT_TRUE(p.node) << p.name;
        EXPECT_EQ(p.node->getParent(), end) << p.name;
        EXPECT_EQ(p.node->getPosition(), p.at) << p.name;
        EXPECT_EQ(p.node->getLocalZOrder(), p.z) << p.name;
        EXPECT_FLOAT_EQ(p.node->getScaleX(), p.scale) << p.name;
    }
    EXPECT_EQ(end->dimmer()->getPictureName(), "kali kali image.png");
    EXPECT_EQ(end->tapTarget()->getPictureName(), "last_dummyy.png");
    // The opacity is 1 of 255, not 0. The value 0 marks the guard time after a tap, as the tap
    // test below checks.
    EXPECT_EQ(end->tapTarget()->getOpacity(), 1);
    EXPECT_FALSE(end->sparkles()->isActive());
    EXPECT_FLOAT_EQ(end->robot()->getTimeScale(), 0.8f);
    EXPECT_EQ(end->robot()->currentAnimationName(0), "");
    EXPECT_FALSE(end->isTouchEnabled());
    EXPECT_FALSE(end->isKeypadEnabled());
    EXPECT_LT(level->panel->getLocalZOrder(), 100001);
    // The panel sits at z 100000 and the end screen at 1000, which keeps the panel's buttons on
    // top and pressable.
    EXPECT_GT(level->panel->getLocalZOrder(), end->getLocalZOrder()) << "the panel stays above";
}

// The heart is due 2 s in, so 1.9 s must still be silent and 1.9 + 0.1 s must have played it.
TEST_F(EndScreen, HeartAtTwoSecondsThenOneIdleForGood) {
    h->advance(1.9f);
    EXPECT_FALSE(played("Robot_Heart_1.mp3"));
    h->advance(0.1f);
    EXPECT_TRUE(played("Robot_Heart_1.mp3"));
    EXPECT_EQ(end->robot()->currentAnimationName(0), "Heart_1");
    ASSERT_TRUE(end->robot()->getCurrent(0)->getNext());
    EXPECT_EQ(end->robot()->getCurrent(0)->getNext()->getAnimationName(), "Heart_2");
    // The clock reaches 2.0 + 5.1 = 7.1 s, just past the latest possible pick at 2 + 5 = 7 s, so
    // the check holds whichever delay was drawn.
    h->advance(5.1f);  // the idle pick comes 3 to 5 s after the heart
    // The current entry is fetched again because the track has moved on. The idle may still be
    // queued behind it, so the loop walks to the last entry.
    sk::TrackEntry* e = end->robot()->getCurrent(0);
    ASSERT_TRUE(e);
    while (e->getNext()) e = e->getNext();
    EXPECT_TRUE(e->loop) << "the robot ends on a looping idle";
    const std::string idle = e->getAnimationName();
    EXPECT_TRUE(idle == "idle" || idle == "idle_EB") << idle;
    EXPECT_EQ(count(sk::AudioEvent::Play, "Robot_Heart_1.mp3"), 1);
}

// The taps fall at 4.8, 5.1, 6.1 and 6.6 s. The one at 5.1 s starts the guard, which covers 6.1 s
// and is over at 6.6 s.
TEST_F(EndScreen, TapsWaitFiveSecondsAndAreGuardedForOneAndAHalf) {
    h->advance(4.8f);
    tapTarget();
    EXPECT_EQ(sparkleSounds(), 0) << "taps in the first 5 s do nothing";
    h->advance(0.3f);
    tapTarget();
    EXPECT_EQ(sparkleSounds(), 1);
    EXPECT_TRUE(end->sparkles()->isActive());
    EXPECT_EQ(end->tapTarget()->getOpacity(), 0);
    h->advance(1.0f);
    tapTarget();
    EXPECT_EQ(sparkleSounds(), 1) << "a second tap 1 s later gives no burst";
    h->advance(0.5f);
    EXPECT_EQ(end->tapTarget()->getOpacity(), 1);
    tapTarget();
    EXPECT_EQ(sparkleSounds(), 2) << "after 1.5 s the target is ready again";
    // The wait outlasts the guard started by the last tap, so only the position of the next tap
    // can explain its silence.
    h->advance(2.0f);
    h->tap(end->convertToWorldSpace({900, 700}));
    EXPECT_EQ(sparkleSounds(), 2) << "a tap outside the target";
}

TEST_F(EndScreen, TheLevelIgnoresTouchesAndTheBackKeyStopsSoundsAfterThreeSeconds) {
    const int before = level->touches;
    // Six seconds is past both the 5 s tap delay and the 3 s back key delay, so the end screen
    // itself is taking input here.
    h->advance(6.0f);
    tapTarget();
    h->tap({100, 100});
    EXPECT_EQ(level->touches, before);

    // Forgetting the earlier events makes the count below belong to the back key alone.
    h->audio().clearEvents();
    h->back();
    EXPECT_EQ(count(sk::AudioEvent::StopAll), 1) << "the end screen stops every sound";
    EXPECT_EQ(level->backKeys, 1) << "the level handles the same key";
}

TEST_F(EndScreen, TheBackKeyIsOffForThreeSeconds) {
    h->advance(2.5f);
    h->audio().clearEvents();
    h->back();
    EXPECT_EQ(count(sk::AudioEvent::StopAll), 0);
    // 2.5 + 0.6 = 3.1 s, just past the 3 s limit. The events are not cleared again, so the final
    // count of 1 also shows that the first press added nothing.
    h->advance(0.6f);
    h->back();
    EXPECT_EQ(count(sk::AudioEvent::StopAll), 1);
}

TEST_F(EndScreen, PreviousOrNextClearsTheFlag) {
    // The next button takes touches only from 2 s on.
    h->advance(2.1f);
    tapOn(level->panel->item(SettingPanal::NextButton));
    EXPECT_FALSE(is_last_screen);
    // The flag drops at the tap itself, while the new level needs the scene change first. The
    // level is then looked up through current(), since the fixture's own pointer belongs to the
    // old scene.
    h->advance(0.6f);
    EXPECT_EQ(current<TestLevel>()->level, 2);
}

}  // namespace
}  // namespace paneltest
