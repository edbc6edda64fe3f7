// Constraints posing bones, each fixture worked out by hand: two-bone IK reaching a target with
// either bend, out of reach, stretched, softened and half mixed; one-bone IK turning, compressing
// and stretching; a transform constraint copying a bone's world transform with offsets and
// mixes; a path constraint laying two bones along a straight rail.
#include "engine/skeleton/skeleton.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sk;

namespace {

// The check here does not stop the test, because a fatal one needs a function that returns void.
// Callers therefore assert the result themselves before using it.
RefPtr<SkeletonData> loadFixture(const char* json) {
    std::string err;
    auto atlas = Atlas::parse("p.png\nsize: 8,8\nr\nbounds: 0,0,8,8\n", err);
    auto d = SkeletonData::parse(skeltest::fixture(json), std::move(*atlas), 1, err);
    EXPECT_TRUE(d) << json << ": " << err;
    return d;
}

// The far end of the bone: its length along its own x axis, taken to world space, so it reflects
// the last updateWorldTransform().
Vec2 tip(const Bone& b) { return b.localToWorld({b.data().length, 0}); }

}  // namespace

TEST(IkConstraint, TwoBonesReachTheTarget) {
    auto d = loadFixture("ik.json");
    ASSERT_TRUE(d);
    // tx and ty place the target, the fields up to stretch override the fixture's constraint, and
    // the rest is the expected pose.
    struct Case {
        const char* what;
        float tx, ty, mix, softness;
        int bend;
        bool stretch;
        float upper, lower;  // world rotations
        float tipX, tipY;
    };
    // Both bones are 10 long and start out flat along x. For a target at (10, 10), one solution
    // goes right and then up (0 and 90 degrees), the other up and then right (90 and 0). Half a
    // mix turns the lower bone from 0 to 45 only, so its tip stops near (17.07, 7.07).
    const Case cases[] = {
        {"bend positive", 10, 10, 1, 0, 1, false, 0, 90, 10, 10},
        {"bend negative", 10, 10, 1, 0, -1, false, 90, 0, 10, 10},
        {"out of reach: straight at the target", 30, 0, 1, 0, 1, false, 0, 0, 20, 0},
        {"stretched to reach", 30, 0, 1, 0, 1, true, 0, 0, 30, 0},
        {"half mixed from straight", 10, 10, 0.5f, 0, 1, false, 0, 45, 10 + 10 * std::cos(45 * kPi / 180), 10 * std::sin(45 * kPi / 180)},
    };
    for (const Case& c : cases) {
        // A new skeleton for each case keeps one case's overrides from reaching the next.
        Skeleton sk(d);
        Constraint& arm = *sk.findConstraint(ConstraintType::Ik, "arm");
        arm.mix = c.mix;
        arm.bendDirection = c.bend;
        arm.stretch = c.stretch;
        arm.softness = c.softness;
        sk.findBone("target")->x = c.tx;
        sk.findBone("target")->y = c.ty;
        // The constraint is solved in here, so its fields and the target have to be set
        // beforehand.
        sk.updateWorldTransform();
        const Bone& upper = *sk.findBone("upper");
        const Bone& lower = *sk.findBone("lower");
        // The difference is wrapped before comparing, so that 360 and 0 degrees count as equal.
        EXPECT_NEAR(wrapDegrees(upper.getWorldRotationX() - c.upper), 0, 1e-3) << c.what;
        EXPECT_NEAR(wrapDegrees(lower.getWorldRotationX() - c.lower), 0, 1e-3) << c.what;
        EXPECT_NEAR(tip(lower).x, c.tipX, 1e-3) << c.what;
        EXPECT_NEAR(tip(lower).y, c.tipY, 1e-3) << c.what;
    }
}

TEST(IkConstraint, SoftnessSlowsTheLastStretchOfReach) {
    auto d = loadFixture("ik.json");
    ASSERT_TRUE(d);
    Skeleton sk(d);
    sk.findConstraint(ConstraintType::Ik, "arm")->softness = 4;
    Bone& target = *sk.findBone("target");
    // Softness 4 starts slowing at 16 of the 20 reach: a target at 20 is reached to 19
    // (16 + 4 - 4^2 / 16), one at 24 and beyond to the full 20.
    for (auto [at, reached] : {std::pair{12.0f, 12.0f}, {20.0f, 19.0f}, {24.0f, 20.0f}, {40.0f, 20.0f}}) {
        // 12 lies below the point where slowing starts, so that target is met exactly; the same
        // skeleton serves for each distance, with just the target moved.
        target.x = at;
        target.y = 0;
        sk.updateWorldTransform();
        Vec2 t = tip(*sk.findBone("lower"));
        EXPECT_NEAR(std::hypot(t.x, t.y), reached, 1e-3) << at;
    }
}

TEST(IkConstraint, OneBoneTurnsCompressesAndStretches) {
    auto d = loadFixture("ik.json");
    ASSERT_TRUE(d);
    struct Case { float ay; bool compress, stretch; float rotation, scaleX; };
    // The bone is 10 long and its target lies straight up. At 5 it needs compress to shrink to 5 /
    // 10 = 0.5, at 20 it needs stretch to grow to 20 / 10 = 2; without the flag it turns and keeps
    // its scale.
    const Case cases[] = {{10, false, false, 90, 1}, {5, false, false, 90, 1}, {5, true, false, 90, 0.5f},
                          {20, false, false, 90, 1}, {20, false, true, 90, 2}};
    for (const Case& c : cases) {
        Skeleton sk(d);
        Constraint& point = *sk.findConstraint(ConstraintType::Ik, "point");
        point.compress = c.compress;
        point.stretch = c.stretch;
        sk.findBone("aim")->y = c.ay;
        sk.updateWorldTransform();
        const Bone& b = *sk.findBone("single");
        EXPECT_NEAR(b.getWorldRotationX(), c.rotation, 1e-3) << c.ay;
        EXPECT_NEAR(b.getWorldScaleX(), c.scaleX, 1e-4) << c.ay;
    }
}

TEST(IkConstraint, TimelineMixesInAndFlipsTheBend) {
    auto d = loadFixture("ik.json");
    ASSERT_TRUE(d);
    Skeleton sk(d);
    const Animation& a = *d->findAnimation("ease-in");
    Constraint& arm = *sk.findConstraint(ConstraintType::Ik, "arm");
    // Half way through, the mix is interpolated to 0.5 but the bend still has its first value; it
    // changes at the key, not gradually.
    sk.apply(a, 0.5f, 1, MixBlend::First);
    EXPECT_NEAR(arm.mix, 0.5f, 1e-5);
    EXPECT_EQ(arm.bendDirection, 1);
    sk.apply(a, 1, 1, MixBlend::First);
    EXPECT_NEAR(arm.mix, 1, 1e-5);
    EXPECT_EQ(arm.bendDirection, -1);
    sk.updateWorldTransform();
    EXPECT_NEAR(sk.findBone("upper")->getWorldRotationX(), 90, 1e-3);
}

TEST(TransformConstraint, CopiesTheTargetsWorldTransformWithOffsetsAndMixes) {
    auto d = loadFixture("transform.json");
    ASSERT_TRUE(d);
    Skeleton sk(d);
    sk.updateWorldTransform();
    const Bone& f = *sk.findBone("follower");
    // The source's world: at (10, 5), turned 30, x axis 2 long. Offset x 4 is in its space.
    const float c30 = std::cos(30 * kPi / 180), s30 = std::sin(30 * kPi / 180);
    // The offset is scaled and turned with the source: 4 * 2 = 8 units at 30 degrees, which puts
    // the follower near (16.93, 9).
    EXPECT_NEAR(f.worldX, 10 + 8 * c30, 1e-4);
    EXPECT_NEAR(f.worldY, 5 + 8 * s30, 1e-4);
    // 15 degrees beyond the source's own 30.
    EXPECT_NEAR(f.getWorldRotationX(), 45, 1e-3);
    EXPECT_NEAR(f.getWorldScaleX(), 2, 1e-4);
    // The child follows the moved follower.
    const Bone& child = *sk.findBone("child");
    EXPECT_NEAR(child.worldX, f.worldX + 2 * std::cos(45 * kPi / 180), 1e-4);
    // The timeline takes rotation, x and scale out and y half way.
    sk.apply(*d->findAnimation("loosen"), 1, 1, MixBlend::First);
    sk.updateWorldTransform();
    EXPECT_NEAR(f.getWorldRotationX(), 0, 1e-3);
    EXPECT_NEAR(f.worldX, 0, 1e-4);
    // y keeps half of its earlier 9, so 4.5, because the follower's own y is 0.
    EXPECT_NEAR(f.worldY, (5 + 8 * s30) / 2, 1e-4);
    EXPECT_NEAR(f.getWorldScaleX(), 1, 1e-4);
}

TEST(PathConstraint, BonesRideAlongTheRail) {
    auto d = loadFixture("path.json");
    ASSERT_TRUE(d);
    Skeleton sk(d);
    // The rail runs from (0, 0) 30 units straight up (its bone is turned 90 degrees).
    const Animation& slide = *d->findAnimation("slide");
    // The animation slides the first bone from the rail's start to its middle; the second stays 10
    // further on, at 10 and then 25, still inside the 30 units.
    for (auto [time, start] : {std::pair{0.0f, 0.0f}, {1.0f, 15.0f}}) {
        sk.apply(slide, time, 1, MixBlend::First);
        sk.updateWorldTransform();
        const Bone& first = *sk.findBone("first");
        const Bone& second = *sk.findBone("second");
        EXPECT_NEAR(first.worldX, 0, 1e-3) << time;
        EXPECT_NEAR(first.worldY, start, 1e-3) << time;
        EXPECT_NEAR(first.getWorldRotationX(), 90, 1e-3) << time;
        EXPECT_NEAR(second.worldX, 0, 1e-3) << time;
        EXPECT_NEAR(second.worldY, start + 10, 1e-3) << time;  // spaced by the first bone's length
        EXPECT_NEAR(second.getWorldRotationX(), 90, 1e-3) << time;
    }
}

TEST(Constraints, BadConstraintsRefuseTheFileWithTheReason) {
    struct Case { const char* json; const char* reason; };
    // The tree is root with children a and c, and b under a. A target below the constrained bone,
    // or the bone itself, would need its own result first, hence the cycle.
    const Case cases[] = {
        {R"("ik":[{"name":"k","bones":["ghost"],"target":"root"}])", "names a bone that does not exist"},
        {R"("ik":[{"name":"k","bones":["a"],"target":"ghost"}])", "target 'ghost' does not exist"},
        {R"("ik":[{"name":"k","bones":["a"],"target":"b"}])", "a cycle"},
        {R"("ik":[{"name":"k","bones":["a","root"],"target":"root"}])", "a cycle"},
        {R"("ik":[{"name":"k","bones":["a","c"],"target":"root"}])", "not a child of the first"},
        {R"("transform":[{"name":"t","bones":["a"],"target":"a"}])", "a cycle"},
        {R"("path":[{"name":"p","bones":["a"],"target":"ghost"}])", "target 'ghost' does not exist"},
        {R"("animations":{"x":{"ik":{"ghost":[{}]}}})", "constraint 'ghost' does not exist"},
    };
    for (const Case& c : cases) {
        // Each fragment is one top-level member, placed after the bones and closed by the last
        // brace.
        std::string json = std::string(R"({"bones":[{"name":"root"},{"name":"a","parent":"root"},{"name":"b","parent":"a"},
            {"name":"c","parent":"root"}],)") + c.json + "}";
        std::string err;
        auto atlas = Atlas::parse("p.png\nsize: 8,8\nr\nbounds: 0,0,8,8\n", err);
        auto d = SkeletonData::parse(json, std::move(*atlas), 1, err);
        EXPECT_FALSE(d) << c.reason;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.reason << " / " << err;
    }
}
