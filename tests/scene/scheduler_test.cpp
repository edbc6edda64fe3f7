/*
 * Drives node timers with simulated time and checks when, in what order and how often their
 * callbacks run. The fixture puts a scene under the running director, node() hangs fresh nodes in
 * it, and the tests then step the harness by seconds or by frames and look at what the callbacks
 * recorded.
 */
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

using namespace sk;

namespace {
struct SchedulerTest : ::testing::Test {
    Harness h;
    RefPtr<Scene> scene = Scene::create();
    void SetUp() override { Director::get().runWithScene(scene); }
    RefPtr<Node> node() {
        auto n = Node::create();
        scene->addChild(n);
        return n;
    }
};
}  // namespace

TEST_F(SchedulerTest, DueTimersRunInTheOrderTheyWereScheduled) {
    auto a = node(), b = node();
    std::string order;
    b->scheduleOnce("b1", [&](float) { order += "b1 "; }, 0.5f);
    a->scheduleOnce("a1", [&](float) { order += "a1 "; }, 0.5f);
    b->scheduleOnce("b2", [&](float) { order += "b2 "; }, 0.5f);
    // One repeat means two calls, at 0.25 s and 0.5 s. The second falls due together with the
    // three one-shots and runs last because it was scheduled last.
    a->schedule("a2", [&](float) { order += "a2 "; }, 0.25f, 1);
    h.advance(0.5f);
    EXPECT_EQ(order, "a2 b1 a1 b2 a2 ");
}

TEST_F(SchedulerTest, OneShotFiresOnTheFrameItIsDue) {
    auto n = node();
    int fired = 0;
    n->scheduleOnce("x", [&](float) { ++fired; }, 0.5f);
    h.frames(29);
    EXPECT_EQ(fired, 0);
    h.frames(1);  // 30 frames of 1/60 s make 0.5 s
    EXPECT_EQ(fired, 1);
    h.advance(2);
    EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, SchedulingAPendingOneShotNeitherDoublesNorPostponesIt) {
    auto n = node();
    int fired = 0;
    n->scheduleOnce("x", [&](float) { ++fired; }, 1.0f);
    h.advance(0.5f);
    // Postponed, the call would be due at 1.5 s and the count at 1.0 s would be 0; doubled, the
    // count would reach 2.
    n->scheduleOnce("x", [&](float) { ++fired; }, 1.0f);
    h.advance(0.5f);
    EXPECT_EQ(fired, 1);
    h.advance(1.0f);
    EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, RepeatCountDelayAndReplacedInterval) {
    auto n = node();
    std::vector<double> at;
    n->schedule("r", [&](float) { at.push_back(h.now()); }, 0.5f, 2, 1.0f);
    h.advance(3);
    ASSERT_EQ(at.size(), 3u);  // the first call after the delay, then two repeats
    EXPECT_NEAR(at[0], 1.0, 0.02);
    EXPECT_NEAR(at[1], 1.5, 0.02);
    EXPECT_NEAR(at[2], 2.0, 0.02);
    at.clear();
    n->schedule("i", [&](float) { at.push_back(h.now()); }, 1.0f);
    h.advance(0.5f);
    n->schedule("i", [&](float) { at.push_back(h.now()); }, 0.25f);  // only the interval changes
    // The calls land about 0.02, 0.27, 0.52 and 0.77 s into this second; a fifth would come at
    // 1.02 s.
    h.advance(1.0f);
    // Already 0.5 s into the old interval: due at once, then every 0.25 s, never in a burst.
    ASSERT_EQ(at.size(), 4u);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 0.25, 0.02);
}

TEST_F(SchedulerTest, TimersMayUnscheduleThemselvesOthersAndTheirNode) {
    auto a = node(), b = node();
    int aCalls = 0, bCalls = 0;
    Node* ra = a.get();
    Node* rb = b.get();
    a->schedule("self", [&aCalls, ra, rb](float) {
        ++aCalls;
        ra->unschedule("self");
        // The closure is still read here after its own timer is gone, so a running callback must
        // outlive its unscheduling.
        rb->unschedule("other");
    }, 0);
    b->schedule("other", [&](float) { ++bCalls; }, 0);
    b->schedule("bye", [rb](float) { rb->removeFromParent(); }, 0.1f);
    b = nullptr;  // the scene holds it
    h.advance(0.5f);
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);
    EXPECT_EQ(Director::get().scheduler().timerCount(), 0u);
}

TEST_F(SchedulerTest, ACallbackMayScheduleItsOwnKeyAgain) {
    auto n = node();
    int calls = 0;
    std::function<void(float)> again = [&](float) {
        // The fired one-shot must no longer count as pending here, or this call would be ignored
        // and the count would stay at 1.
        if (++calls < 3) n->scheduleOnce("k", again, 0.1f);
    };
    n->scheduleOnce("k", again, 0.1f);
    h.advance(1);
    EXPECT_EQ(calls, 3);
}
