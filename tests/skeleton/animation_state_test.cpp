// Tracks: set, queue with delays and loops, clear, time scale, mixing out.
#include "engine/skeleton/animation_state.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace sk;

namespace {

// "one" is 1 s long and moves root x 0 -> 10; "two" is 0.5 s and moves root y 0 -> 10;
// "still" has no keys (0 s).
RefPtr<SkeletonData> data() {
    // Parsed on the first call and shared by every Rig afterwards, so the tests must treat the
    // data as read-only.
    static RefPtr<SkeletonData> d = [] {
        std::string err;
        auto atlas = Atlas::parse("p.png\nsize: 8,8\nr\nbounds: 0,0,8,8\n", err);
        auto r = SkeletonData::parse(R"({"skeleton":{"spine":"4.2.0"},"bones":[{"name":"root"}],"animations":{
            "one":{"bones":{"root":{"translate":[{"x":0},{"time":1,"x":10}]}}},
            "two":{"bones":{"root":{"translate":[{"y":0},{"time":0.5,"y":10}]}}},
            "still":{}}})", *atlas, 1, err);
        EXPECT_TRUE(r) << err;
        return r;
    }();
    return d;
}

struct Rig {
    Skeleton skeleton{data()};
    AnimationState state{data()};
    Bone& root() { return skeleton.bones()[0]; }
    // Advances the clocks first, then writes the pose, so the bone values read afterwards belong
    // to the new time. The tests read the root's own x and y, so no world transform is needed.
    void step(float dt) {
        state.update(dt);
        state.apply(skeleton);
    }
    std::string current(int track = 0) const {
        TrackEntry* e = state.getCurrent(track);
        return e ? e->getAnimationName() : "";
    }
};

}  // namespace

TEST(AnimationState, SetAnimationPlaysAndHoldsTheEndWhenNotLooping) {
    Rig r;
    auto e = r.state.setAnimation(0, "one", false);
    ASSERT_TRUE(e);
    EXPECT_EQ(r.current(), "one");
    r.step(0.25f);
    EXPECT_NEAR(r.root().x, 2.5f, 1e-4);
    // 2.25 s is past the 1 s end, so x stays at the last key's 10.
    r.step(2);
    EXPECT_FLOAT_EQ(r.root().x, 10);
    EXPECT_TRUE(e->isComplete());
    EXPECT_EQ(r.state.getCurrent(0), e.get());  // a finished entry stays current
}

TEST(AnimationState, LoopingWrapsTheTrackTime) {
    Rig r;
    r.state.setAnimation(0, "one", true);
    r.step(1.25f);
    EXPECT_NEAR(r.root().x, 2.5f, 1e-4);
    EXPECT_NEAR(r.state.getCurrent(0)->getAnimationTime(), 0.25f, 1e-5);
}

TEST(AnimationState, QueuedEntriesStartAfterTheirDelay) {
    // expectedStart is the track time of the first entry at which the second takes over;
    // getDelay() already reports it in that form once the entry is queued.
    struct Case { const char* name; bool firstLoops; float delay; float expectedStart; };
    const Case cases[] = {
        {"delay counted from the previous start", false, 0.3f, 0.3f},
        {"zero delay waits for the previous end", false, 0, 1.0f},
        {"negative delay starts earlier", false, -0.25f, 0.75f},
        {"after a looping entry: its next loop end", true, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.state.setAnimation(0, "one", c.firstLoops);
        // A positive delay is kept as given. Zero or less is counted from the end of the 1 s
        // entry: 1 + 0 gives 1.0 and 1 - 0.25 gives 0.75.
        auto next = r.state.addAnimation(0, "two", false, c.delay);
        ASSERT_TRUE(next);
        EXPECT_EQ(r.state.getCurrent(0)->getNext(), next.get());
        EXPECT_NEAR(next->getDelay(), c.expectedStart, 1e-5);
        // Stops 0.01 s short of the change, then crosses it by 0.01 s, so a start that is too
        // early or too late fails.
        r.step(c.expectedStart - 0.01f);
        EXPECT_EQ(r.current(), "one");
        r.step(0.02f);
        EXPECT_EQ(r.current(), "two");
        EXPECT_NEAR(r.state.getCurrent(0)->getTrackTime(), 0.01f, 1e-4);  // the overshoot carries over
        EXPECT_EQ(r.state.getCurrent(0)->getNext(), nullptr);
    }
}

TEST(AnimationState, QueueAfterALoopThatHasAlreadyRunAWhile) {
    Rig r;
    r.state.setAnimation(0, "one", true);
    r.step(2.5f);
    auto next = r.state.addAnimation(0, "two", false, 0);
    EXPECT_NEAR(next->getDelay(), 3.0f, 1e-5);  // the loop end after 2.5 s of track time
}

TEST(AnimationState, OneLargeStepRunsThroughSeveralQueuedEntries) {
    Rig r;
    r.state.setAnimation(0, "two", false);
    r.state.addAnimation(0, "two", false, 0);
    r.state.addAnimation(0, "one", true, 0);
    r.step(0.25f);
    EXPECT_NEAR(r.root().y, 5, 1e-4);
    r.step(1.0f);  // 0.5 + 0.5, then 0.25 into "one"
    EXPECT_EQ(r.current(), "one");
    EXPECT_NEAR(r.state.getCurrent(0)->getTrackTime(), 0.25f, 1e-4);
    EXPECT_NEAR(r.root().x, 2.5f, 1e-4);
    EXPECT_FLOAT_EQ(r.root().y, 0);  // "two" handed over: its keyed y went back to setup
}

TEST(AnimationState, AddOnAnEmptyTrackWaitsForItsDelay) {
    Rig r;
    auto e = r.state.addAnimation(1, "one", false, 0.5f);
    ASSERT_TRUE(e);
    EXPECT_EQ(r.current(1), "one");
    // The entry is current at once but holds back: 0.4 s is short of the 0.5 s delay and poses
    // nothing. The next step brings the total to 0.75 s, which leaves 0.25 s of track time.
    r.step(0.4f);
    EXPECT_FLOAT_EQ(r.root().x, 0);
    r.step(0.35f);
    EXPECT_NEAR(e->getTrackTime(), 0.25f, 1e-4);
    EXPECT_NEAR(r.root().x, 2.5f, 1e-4);
}

TEST(AnimationState, SetAnimationDropsTheQueue) {
    Rig r;
    r.state.setAnimation(0, "one", true);
    r.state.addAnimation(0, "two", false, 0);
    r.state.setAnimation(0, "two", true);
    EXPECT_EQ(r.state.getCurrent(0)->getNext(), nullptr);
}

TEST(AnimationState, ClearTracksLeavesThePoseAndSetupPoseResetsIt) {
    Rig r;
    r.state.setAnimation(0, "one", false);
    r.state.setAnimation(1, "two", false);
    r.step(0.5f);
    r.state.clearTrack(1);
    EXPECT_EQ(r.state.getCurrent(1), nullptr);
    EXPECT_EQ(r.current(0), "one");
    r.state.clearTracks();
    EXPECT_EQ(r.state.getCurrent(0), nullptr);
    // With both tracks empty the step writes nothing, so the pose of the step before stays until
    // the setup pose is asked for.
    r.step(0.5f);
    EXPECT_FLOAT_EQ(r.root().x, 0);  // track 1's translate keys both axes
    EXPECT_FLOAT_EQ(r.root().y, 10);
    r.skeleton.setToSetupPose();
    EXPECT_FLOAT_EQ(r.root().x, 0);
    EXPECT_FLOAT_EQ(r.root().y, 0);
}

TEST(AnimationState, TimeScalesMultiply) {
    Rig r;
    r.state.setTimeScale(0.5f);
    auto e = r.state.setAnimation(0, "one", false);
    e->timeScale = 2;
    // Both scales apply to the step: 0.25 * 0.5 * 2 = 0.25 s.
    r.step(0.25f);
    EXPECT_NEAR(e->getTrackTime(), 0.25f, 1e-5);
    r.state.setTimeScale(0.8f);
    e->timeScale = 1;
    // Adds 0.5 * 0.8 * 1 = 0.4 s to the 0.25 s already run; the new scales do not touch time that
    // has passed.
    r.step(0.5f);
    EXPECT_NEAR(e->getTrackTime(), 0.65f, 1e-5);
}

TEST(AnimationState, HigherTracksLayerOverLowerOnes) {
    Rig r;
    r.state.setAnimation(0, "one", false);
    r.state.setAnimation(1, "one", false)->timeScale = 0;  // holds x at 0 over track 0
    r.step(0.5f);
    EXPECT_FLOAT_EQ(r.root().x, 0);
    r.state.clearTrack(1);
    // A zero step moves no clock but applies the pose again, which lets track 0's x at 0.5 s show:
    // 5.
    r.step(0);
    EXPECT_FLOAT_EQ(r.root().x, 5);
}

TEST(AnimationState, AnEntryLeavingAHigherTrackHandsItsPropertiesBackToTheTrackBelow) {
    Rig r;
    r.state.setAnimation(0, "one", false);
    r.state.setAnimation(1, "two", false);  // its translate covers x and y
    r.step(0.5f);
    EXPECT_FLOAT_EQ(r.root().x, 0);
    EXPECT_FLOAT_EQ(r.root().y, 10);
    // "still" keys nothing, so it cannot overwrite what "two" wrote; x and y have to come back
    // from track 0.
    r.state.setAnimation(1, "still", false);
    r.step(0.1f);
    EXPECT_NEAR(r.root().x, 6, 1e-4);  // track 0's pose at 0.6 s, not setup
    EXPECT_FLOAT_EQ(r.root().y, 0);
}

TEST(AnimationState, MixDurationCrossfades) {
    Rig r;
    // The mix is registered for "one" followed by "two", and the new entry takes it up as its
    // mixDuration when it replaces "one".
    r.state.setMix("one", "two", 0.5f);
    r.state.setAnimation(0, "one", false);
    r.step(1);  // x at 10
    r.state.setAnimation(0, "two", false);
    EXPECT_FLOAT_EQ(r.state.getCurrent(0)->mixDuration, 0.5f);
    r.step(0.25f);  // halfway through the fade: x on its way back to 0
    EXPECT_GT(r.root().x, 0);
    EXPECT_LT(r.root().x, 10);
    // 0.55 s in total is past both the 0.5 s fade and the 0.5 s animation, so the old entry is
    // released and y holds at 10.
    r.step(0.3f);
    EXPECT_FLOAT_EQ(r.root().x, 0);
    EXPECT_FLOAT_EQ(r.root().y, 10);
    EXPECT_EQ(r.state.getCurrent(0)->getMixingFrom(), nullptr);
}

TEST(AnimationState, ZeroLengthAnimationsAndBadCallsAreSafe) {
    skeltest::LogCatcher logs;
    Rig r;
    r.state.setAnimation(0, "still", false);
    r.state.addAnimation(0, "still", true, 0);
    r.state.addAnimation(0, "one", false, 0);
    r.step(0.5f);  // zero-length entries hand over at once, a looping one included
    EXPECT_EQ(r.current(), "one");

    // A refused call returns null, logs the reason and leaves the current entry in place, which
    // the check for "one" below confirms.
    EXPECT_FALSE(r.state.setAnimation(0, "ghost", true));
    EXPECT_TRUE(logs.has("[skeleton] setAnimation: no animation named 'ghost'"));
    EXPECT_FALSE(r.state.addAnimation(-1, "one", true, 0));
    // Valid tracks run from 0 to kMaxTracks - 1, so the limit itself is already refused.
    EXPECT_FALSE(r.state.setAnimation(AnimationState::kMaxTracks, "one", true));
    EXPECT_TRUE(logs.has("out of range"));
    EXPECT_EQ(r.current(), "one");
    EXPECT_EQ(r.state.getCurrent(-3), nullptr);
    EXPECT_EQ(r.state.getCurrent(1000), nullptr);
    r.state.clearTrack(1000);
}
