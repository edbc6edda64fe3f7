/*
 * Runs actions on nodes of a live scene by ticking the director by hand, then checks the node's
 * state and how many actions still run. Time passes in two ways: step makes one frame of a chosen
 * length, which exposes overshoot and ordering inside a frame, while h.advance spreads the time
 * over many frames. Several tests change the running actions from inside a callback, where
 * lifetime and stepping order matter.
 */
#include "engine/actions/vocabulary.h"
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

using namespace sk;
using namespace sk::act;

namespace {
struct ActionsTest : ::testing::Test {
    Harness h;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Node> n = Node::create();
    // The node must be in the running scene before a test starts, because actions on a node
    // outside the tree do not advance.
    void SetUp() override {
        Director::get().runWithScene(scene);
        scene->addChild(n);
    }
    void step(float dt) { Director::get().mainLoop(dt); }
};
}  // namespace

TEST_F(ActionsTest, ABigStepEndsExactlyAtTheEndValue) {
    struct Case {
        const char* name;
        std::function<RefPtr<Action>()> make;
        std::function<void(Node&)> check;
    };
    // Relative cases count from the reset state below. In the sequence, the first move reaches (1,
    // 0), place jumps to (9, 9), and the last move adds (1, 1) to give (10, 10).
    std::vector<Case> cases = {
        {"moveTo", [] { return moveTo(0.7f, {33, -4}); }, [](Node& x) { EXPECT_EQ(x.getPosition(), Vec2(33, -4)); }},
        {"moveBy", [] { return moveBy(0.3f, {10, 20}); }, [](Node& x) { EXPECT_EQ(x.getPosition(), Vec2(10, 20)); }},
        {"scaleTo", [] { return scaleTo(0.3f, 2, 3); }, [](Node& x) { EXPECT_FLOAT_EQ(x.getScaleY(), 3); }},
        {"rotateBy", [] { return rotateBy(0.3f, 720); }, [](Node& x) { EXPECT_FLOAT_EQ(x.getRotation(), 720); }},
        {"jumpBy", [] { return jumpBy(0.5f, {40, 0}, 30, 3); }, [](Node& x) { EXPECT_EQ(x.getPosition(), Vec2(40, 0)); }},
        {"fadeTo", [] { return fadeTo(0.2f, 17); }, [](Node& x) { EXPECT_EQ(x.getOpacity(), 17); }},
        {"skewTo", [] { return skewTo(0.2f, 33, 0); }, [](Node& x) { EXPECT_FLOAT_EQ(x.getSkewX(), 33); }},
        {"elastic", [] { return elasticOut(moveTo(1, {5, 5}), 1.0f); }, [](Node& x) { EXPECT_EQ(x.getPosition(), Vec2(5, 5)); }},
        {"sequence", [] { return seq(moveBy(0.2f, {1, 0}), place({9, 9}), moveBy(0.2f, {1, 1})); },
         [](Node& x) { EXPECT_EQ(x.getPosition(), Vec2(10, 10)); }},
        {"repeat", [] { return repeat(moveBy(0.1f, {1, 0}), 5); }, [](Node& x) { EXPECT_NEAR(x.getPositionX(), 5, 1e-5); }},
        {"zero", [] { return moveTo(0, {7, 7}); }, [](Node& x) { EXPECT_EQ(x.getPosition(), Vec2(7, 7)); }},
    };
    // One node serves all the cases, so the properties they change are reset first; otherwise a
    // moveBy would start from the previous case's end.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        n->setPosition(0, 0);
        n->setScale(1);
        n->setRotation(0);
        n->setOpacity(255);
        n->setSkewX(0);
        n->runAction(c.make());
        // Ten seconds is far beyond the longest case, which lasts 1 s, so the whole action must
        // finish in a single frame.
        step(10.0f);
        c.check(*n);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    }
}

TEST_F(ActionsTest, RotateToTakesTheShortWay) {
    // Each tuple is start, target and expected halfway angle. From 350 to 10 the short way is +20,
    // so halfway is 360; from 10 to 350 it is -20, so halfway is 0.
    for (auto [from, to, mid] : {std::tuple{350.f, 10.f, 360.f}, std::tuple{10.f, 350.f, 0.f}, std::tuple{-170.f, 170.f, -180.f}}) {
        n->setRotation(from);
        n->runAction(rotateTo(1, to));
        step(0.5f);
        float r = n->getRotation();
        // Compares modulo 360, so an angle a whole turn away from the expected one also passes.
        EXPECT_NEAR(std::fmod(r - mid + 720, 360), 0, 1e-3) << from << " -> " << to;
        // Finishes this rotation before the next case sets a new start angle.
        step(1);
    }
}

TEST_F(ActionsTest, SequenceRunsInstantsInOrderEvenWhenOneStepCoversThem) {
    std::string log;
    n->runAction(seq(call([&] { log += "a"; }), delay(0.1f), call([&] { log += "b"; }), delay(0.1f), call([&] { log += "c"; })));
    // The two delays add up to 0.2 s, so one 1 s frame must run all three callbacks.
    step(1.0f);
    EXPECT_EQ(log, "abc");
}

TEST_F(ActionsTest, ForeverRepeatsAndCarriesTheOvershoot) {
    n->runAction(forever(seq(moveBy(0.5f, {10, 0}), moveBy(0.5f, {-10, 0}))));
    h.advance(10.25f);
    // Ten full 1 s cycles return to 0, and the remaining 0.25 s is half of the outward move: 10 *
    // 0.25 / 0.5 = 5.
    EXPECT_NEAR(n->getPositionX(), 5, 0.2);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
}

TEST_F(ActionsTest, StopByTagStopAllAndRunningTheSameActionTwice) {
    n->runAction(tagged(moveBy(1, {100, 0}), 7));
    n->runAction(rotateBy(1, 90));
    EXPECT_EQ(n->getNumberOfRunningActions(), 2);
    EXPECT_TRUE(n->getActionByTag(7));
    n->stopActionByTag(7);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
    RefPtr<Action> a = moveBy(1, {60, 0});
    n->setPosition(0, 0);
    n->runAction(a);
    step(0.5f);
    n->runAction(a);  // restarts from where the node is
    step(1.0f);
    // The first half second gave 30, and the restarted move adds its full 60 from there. Keeping
    // the old start would end at 60.
    EXPECT_NEAR(n->getPositionX(), 90, 1e-3);
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

TEST_F(ActionsTest, ACallbackMayStopEveryActionOfItsNode) {
    int after = 0;
    // The callback stops its own sequence as well as the second one, so neither increment may run,
    // even though the next call is due in the same step.
    n->runAction(seq(call([&] { n->stopAllActions(); }), call([&] { ++after; })));
    n->runAction(seq(delay(0.1f), call([&] { ++after; })));
    step(1);
    step(1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

TEST_F(ActionsTest, EasesStartAtZeroEndAtOneAndBackOvershoots) {
    // Walks the enum by value, so an ease declared outside the range Linear to CubicInOut is not
    // checked here.
    for (int k = (int)Ease::Linear; k <= (int)Ease::CubicInOut; ++k) {
        EXPECT_NEAR(easeValue((Ease)k, 0), 0, 1e-3) << k;
        EXPECT_NEAR(easeValue((Ease)k, 1), 1, 1e-3) << k;
    }
    EXPECT_LT(easeValue(Ease::BackIn, 0.2f), 0);
    EXPECT_GT(easeValue(Ease::BackOut, 0.8f), 1);
    EXPECT_GT(easeValue(Ease::ElasticOut, 0.2f, 0.3f), 1);
}

TEST_F(ActionsTest, ReverseAndCloneGiveIndependentActions) {
    auto s = seq(moveBy(0.5f, {10, 0}), scaleBy(0.5f, 2));
    auto r = s->reverse();
    ASSERT_TRUE(r);
    // Running a clone leaves s itself unstarted. The clone ends at x 10 and scale 2; the reverse
    // then halves the scale and moves back by 10.
    n->runAction(s->clone());
    step(2);
    n->runAction(r);
    step(2);
    EXPECT_NEAR(n->getPositionX(), 0, 1e-4);
    EXPECT_NEAR(n->getScale(), 1, 1e-4);
    // A move to an absolute position has no reverse, and the result is null.
    EXPECT_FALSE(moveTo(1, {1, 1})->reverse());
}

TEST_F(ActionsTest, ActionsOnANodeOutsideTheTreeWaitUntilItEnters) {
    auto m = Node::create();
    m->runAction(moveBy(0.5f, {10, 0}));
    // This is twice the action's duration, so it would already be over if time counted outside the
    // tree.
    h.advance(1);
    EXPECT_EQ(m->getPositionX(), 0);
    scene->addChild(m);
    h.advance(1);
    EXPECT_NEAR(m->getPositionX(), 10, 1e-4);
}

TEST_F(ActionsTest, BlinkRestoresVisibilityAndSpawnRunsTogether) {
    n->runAction(spawn(blink(1, 4), moveBy(0.5f, {10, 0})));
    step(0.1f);
    // Four blinks in 1 s last 0.25 s each, and 0.1 s falls in the hidden first part of the first
    // one.
    EXPECT_FALSE(n->isVisible());
    step(2);
    EXPECT_TRUE(n->isVisible());
    EXPECT_NEAR(n->getPositionX(), 10, 1e-4);
}

TEST_F(ActionsTest, AnActionStoppedByItsOwnCallbackIsNotFreedMidStep) {
    Action* self = nullptr;
    int after = 0;
    {
        auto s = seq(call([&] { n->stopAction(self); }), call([&] { ++after; }));
        // The callback captures the raw pointer by reference because the sequence does not exist
        // yet when the lambda is made. Leaving the block drops the test's own reference, so
        // stopping the action could free it while it is still being stepped.
        self = s.get();
        n->runAction(s);
    }
    n->runAction(forever(seq(delay(0.1f), call([&] { n->stopActionByTag(99); }))));
    n->runAction(tagged(moveBy(1, {10, 0}), 99));
    step(0.05f);
    // Brings the total to 0.25 s, past the 0.1 s delay, so the forever action stops the 1 s move
    // tagged 99 long before its natural end.
    step(0.2f);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);  // only the forever one is left
}

TEST_F(ActionsTest, PausedActionsHoldWhereTheyAreAndGoOnWhenResumed) {
    n->runAction(moveBy(1, {60, 0}));
    int ticks = 0;
    n->schedule("t", [&](float) { ++ticks; }, 0);
    h.advance(0.5f);
    n->pauseActions();
    h.advance(2);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    // The timer runs through the pause: 0.5 s plus 2 s at 60 frames a second is 150 ticks, while
    // the move stays at half of its 60.
    EXPECT_EQ(ticks, 150);  // timers are not paused
    n->resumeActions();
    h.advance(0.5f);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
}

TEST_F(ActionsTest, ALoneActionThatStartsOrStopsActionsFromItsCallback) {
    // Starts another: the new one begins on the next frame, the first goes on.
    n->runAction(seq(call([&] { n->runAction(moveBy(1.0f / 60, {5, 0})); }), moveBy(0.1f, {1, 0})));
    step(1.0f / 60);
    // One frame covers 1/60 s of the 0.1 s move, which is 1/6 of its distance of 1. The move
    // started by the callback has added nothing yet.
    EXPECT_NEAR(n->getPositionX(), 1.0f / 6, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 2);
    step(1.0f / 60);
    // Relative moves on one node add up: the new one gives its full 5 in this frame, and the first
    // has now done 2/6.
    EXPECT_NEAR(n->getPositionX(), 5 + 2.0f / 6, 1e-3);
    step(1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    // Stops itself: freed only after its own step.
    Action* self = nullptr;
    auto s = seq(delay(0.05f), call([&] { n->stopAction(self); }), moveBy(1, {100, 0}));
    self = s.get();
    n->runAction(s);
    // Gives up the test's reference, so that stopping the action from its callback could release
    // the last one.
    s = nullptr;
    h.advance(0.5f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    // The earlier moves left x at 6; the 100-unit move after the stop must not contribute.
    EXPECT_NEAR(n->getPositionX(), 5 + 1, 1e-3);
}

TEST_F(ActionsTest, AnotherNodesCallbackMaySwapALoneActionWithinTheFrame) {
    // The action manager keeps each node's lone action beside the node: a swap made by a node
    // stepped earlier in the frame must reach it, with the old action freed and never stepped.
    auto other = Node::create();
    scene->addChild(other);
    // This node entered the scene and got its action before the other one did, so its callback
    // comes first in the frame.
    n->runAction(seq(delay(0.05f), call([&] {
        other->stopAllActions();
        other->runAction(moveBy(0.5f, {0, 60}));
        other->runAction(rotateBy(0.5f, 90));
        other->stopActionByTag(Action::kInvalidTag);  // a no-op: two actions stay
    })));
    // Going to two actions and back to one checks that the remaining action is still tracked
    // properly before the swap.
    other->runAction(moveBy(1, {100, 0}));
    other->runAction(tagged(moveBy(1, {0, 0}), 7));
    other->stopActionByTag(7);  // back to one
    step(0.05f);  // the callback runs before the old move's first step
    EXPECT_EQ(other->getNumberOfRunningActions(), 2);
    h.advance(1);
    // A single 0.05 s step of the old move would have left x at 5, so 0 shows that it never ran.
    EXPECT_EQ(other->getPositionX(), 0);
    EXPECT_NEAR(other->getPositionY(), 60, 1e-3);
    EXPECT_NEAR(other->getRotation(), 90, 1e-3);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0);
}
