// Node effects on a running node: where each one-shot effect passes and where it ends, the
// repeating ones, and the random permutation.
#include "kit_fixture.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/random.h"
#include "game/kit/node_effects.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace kittest {
namespace {

using Effect = void (*)(sk::Node*, float, float);

// One row of the effect table. Both times count from the call, so any wait is included in them.
// The meaning of `a` and `b` differs between effects: BouncingJelly takes the step length and then
// the wait, SmartJelly the spring-back and then the squash.
struct OneShot {
    const char* name;
    Effect fn;
    float a, b;          // the two floats as the effect takes them
    float firstEnd;      // when the first scale step ends
    sk::Vec2 first;      // the scale then
    float total;         // when the whole effect ends
    sk::Vec2 last;       // the scale it ends at
};

// `d` is the step length and `t` the wait in most rows. For BouncingJelly the first step then ends
// at 0.5 + 0.25 = 0.75 s and the whole effect at 0.5 + 5 * 0.25 = 1.75 s.
constexpr float d = 0.25f, t = 0.5f;
// The two usual resting scales: each axis by its own factor, or the mean on both. As 1.25, 1.0 and
// 1.125 all differ, an effect that ends on the wrong one fails.
constexpr sk::Vec2 kDesign{kPosX, kPosY}, kM{kMean, kMean};

// In the rows with a 9 the second float must have no influence: their first step is due 0.25 s
// after the call and their end at 1.25 s, which a 9 s wait would break. The first target and the
// last may use different factors, as in BouncingJelly_Inner, which stretches by the design factors
// but settles at the mean.
const OneShot kOneShots[] = {
    {"BouncingJelly", NodeEffects::BouncingJelly, d, t, t + d, {1.2f * kPosX, 0.9f * kPosY}, t + 5 * d, kDesign},
    {"BouncingJelly_Inner", NodeEffects::BouncingJelly_Inner, d, t, t + d, {1.2f * kPosX, 0.9f * kPosY}, t + 5 * d, kM},
    {"BouncingJelly_Square", NodeEffects::BouncingJelly_Square, d, t, t + d, {1.2f * kPosX, 0.9f * kPosY}, t + 3 * d, kDesign},
    {"BouncingJelly_Circle", NodeEffects::BouncingJelly_Circle, d, t, t + d, {1.2f * kPosX, 0.9f * kPosY}, t + 3 * d, kM},
    // SmartJelly(a, b): squash in b, spring back in a.
    {"SmartJelly", NodeEffects::SmartJelly, 0.5f, 0.25f, 0.25f, {kPosX, 0.4f * kPosY}, 0.75f, kDesign},
    {"SmartJelly_Square", NodeEffects::SmartJelly_Square, 0.5f, 0.25f, 0.25f, {kPosX, 0.4f * kPosY}, 0.75f, kDesign},
    {"SmartJelly_Circle", NodeEffects::SmartJelly_Circle, 0.5f, 0.25f, 0.25f, {kPosX, 0.4f * kPosY}, 0.75f, kM},
    {"SimpleJelly", NodeEffects::SimpleJelly, d, 9, d, {1.2f, 1.2f}, 5 * d, {1, 1}},
    {"ShakingJelly", NodeEffects::ShakingJelly, d, 9, d, {1.2f * kMean, 1.2f * kMean}, 5 * d, kM},
    {"ShakingJelly_menu", NodeEffects::ShakingJelly_menu, d, 9, d, {1.2f * kMean, 1.2f * kMean}, 5 * d, kM},
    {"ShakingJelly_Circle", NodeEffects::ShakingJelly_Circle, d, 9, d, {1.2f * kMean, 1.2f * kMean}, 5 * d, kM},
    {"ShakingJelly_Circle_Inner", NodeEffects::ShakingJelly_Circle_Inner, d, 9, d, {1.2f * kMean, 1.2f * kMean}, 5 * d, kM},
    {"ShakingJelly_Square", NodeEffects::ShakingJelly_Square, d, 9, d, {1.2f * kMean, 1.2f * kMean}, 5 * d, kDesign},
    {"ShakingJelly_Square_inner", NodeEffects::ShakingJelly_Square_inner, 0.5f, 0.25f, 0.25f, {1.0f, 1.4f}, 0.75f, {1, 1}},
    {"ShakingJelly_Square_menu", NodeEffects::ShakingJelly_Square_menu, 0.5f, 0.25f, 0.25f, {kPosX, 1.4f * kPosY}, 0.75f, kDesign},
};

// The tolerance of 0.002 is far smaller than the gap of 0.125 between the mean and either design
// factor, so the two resting scales cannot be confused.
void expectScale(const sk::Node* n, sk::Vec2 s, const char* name, const char* when) {
    EXPECT_NEAR(n->getScaleX(), s.x, 2e-3) << name << " " << when;
    EXPECT_NEAR(n->getScaleY(), s.y, 2e-3) << name << " " << when;
}

using NodeEffectsTest = KitTest;

TEST_F(NodeEffectsTest, EachOneShotPassesItsFirstTargetAndEndsAtItsLast) {
    for (const auto& e : kOneShots) {
        // Each effect gets a new sprite at (300, 200) and the design scale, so nothing carries
        // over from the row before.
        auto s = sprite();
        const sk::Vec2 at = s->getPosition();
        e.fn(s.get(), e.a, e.b);
        h->advance(e.firstEnd);
        expectScale(s.get(), e.first, e.name, "after the first step");
        // Only the remainder is advanced, since `total` counts from the call: for BouncingJelly
        // 1.75 - 0.75 = 1 s.
        h->advance(e.total - e.firstEnd);
        expectScale(s.get(), e.last, e.name, "at the end");
        EXPECT_NEAR(s->getPosition().x, at.x, 1e-3) << e.name;
        EXPECT_NEAR(s->getPosition().y, at.y, 1e-3) << e.name << ": the hop lands where it started";
        // One more frame lets the finished action be dropped from the node before the check that
        // none is left.
        h->frames(1);
        EXPECT_FALSE(s->hasActions()) << e.name << " is still running after its length";
        s->removeFromParent();
    }
}

TEST_F(NodeEffectsTest, ZeroDurationAndZeroWaitFinishInTheFirstFrame) {
    for (const auto& e : kOneShots) {
        auto s = sprite();
        // No effect in the table ends at 3, so the final scale can only match if the effect really
        // applied its last step in spite of the zero length.
        s->setScale(3);
        e.fn(s.get(), 0, 0);  // every wait and every step take no time
        h->frames(1);
        expectScale(s.get(), e.last, e.name, "one frame after a zero-length call");
        EXPECT_FALSE(s->hasActions()) << e.name;
        s->removeFromParent();
    }
}

TEST_F(NodeEffectsTest, AWaitOfZeroMovesInTheFirstFrame) {
    auto s = sprite();
    NodeEffects::BouncingJelly(s.get(), 0.2f, 0);
    h->frames(1);
    // The sprite starts at exactly the design scale, so after one frame x must already be above
    // 1.25 on its way to 1.5, and y below 1.0 on its way to 0.9.
    EXPECT_GT(s->getScaleX(), kPosX);
    EXPECT_LT(s->getScaleY(), kPosY);
}

TEST_F(NodeEffectsTest, ASecondEffectDoesNotCancelTheFirst) {
    auto s = sprite();
    // The move covers x from 300 to 500 in 1 s. The jelly also needs 5 * 0.2 = 1 s, so at 1.1 s
    // both must have finished; had a later effect stopped the earlier actions, x would fall short
    // of 500.
    s->runAction(sk::act::moveTo(1.0f, {500, 200}));
    NodeEffects::BouncingJelly(s.get(), 0.2f, 0);
    NodeEffects::Visible_Effect(s.get(), 0, 0.1f);
    h->advance(1.1f);
    EXPECT_NEAR(s->getPositionX(), 500, 1e-3);
    expectScale(s.get(), kDesign, "BouncingJelly", "beside a move");
}

TEST_F(NodeEffectsTest, RepeatingEffectsWaitInEveryCycle) {
    struct Case { const char* name; Effect fn; float peak; };
    const Case cases[] = {{"Indication_Square", NodeEffects::Indication_Square, 1.05f},
                          {"Indication_Square1", NodeEffects::Indication_Square1, 1.15f},
                          {"Indication_Circle", NodeEffects::Indication_Circle, 1.05f}};
    for (const auto& c : cases) {
        auto s = sprite();
        c.fn(s.get(), 0.25f, 0.5f);  // cycle: wait 0.5, grow 0.25, shrink 0.25
        // Three rounds are needed to show that the wait belongs to the loop: with a wait in the
        // first cycle only, the sprite would already have grown and shrunk again by the first
        // check of the second round, and the peak check after it would fail.
        for (int cycle = 0; cycle < 3; ++cycle) {
            h->advance(0.5f);
            expectScale(s.get(), kDesign, c.name, "after the wait");
            h->advance(0.25f);
            // The peak multiplies each axis's own factor: 1.05 gives 1.3125 by 1.05, and 1.15
            // gives 1.4375 by 1.15.
            expectScale(s.get(), {c.peak * kPosX, c.peak * kPosY}, c.name, "at the peak");
            h->advance(0.25f);
            expectScale(s.get(), kDesign, c.name, "back");
        }
        EXPECT_TRUE(s->hasActions()) << c.name;
        s->removeFromParent();
    }
}

TEST_F(NodeEffectsTest, JumpingCircleHopsTiltingBothWays) {
    auto s = sprite();
    const float y0 = s->getPositionY();
    // Here the first float is the length of one hop and the second the wait, so a cycle is 1.0 +
    // 0.5 + 0.5 = 2 s.
    NodeEffects::Jumping_Circle(s.get(), 0.5f, 1.0f);
    h->advance(1.0f);
    EXPECT_NEAR(s->getPositionY(), y0, 1e-3);
    h->advance(0.25f);
    // Halfway through the first hop the sprite should be near 200 + 10 = 210; the loose tolerance
    // allows for sampling close to the top.
    EXPECT_NEAR(s->getPositionY(), y0 + 10 * kPosY, 0.5f);  // top of the hop
    h->advance(0.25f);
    EXPECT_NEAR(s->getRotation(), -5, 1e-3);
    expectScale(s.get(), {kPosX, 1.1f * kPosY}, "Jumping_Circle", "first hop");
    h->advance(0.5f);
    EXPECT_NEAR(s->getRotation(), 5, 1e-3);
    expectScale(s.get(), {1.1f * kPosX, kPosY}, "Jumping_Circle", "second hop");
    EXPECT_NEAR(s->getPositionY(), y0, 1e-3);
    h->advance(0.5f);  // the next cycle waits again
    // The tilt of the second hop is kept through the next wait instead of being reset to 0.
    EXPECT_NEAR(s->getRotation(), 5, 1e-3);
    EXPECT_NEAR(s->getPositionY(), y0, 1e-3);
}

TEST_F(NodeEffectsTest, VisibleEffectShowsAfterItsWaitAndShakyEndsAfterItsLength) {
    auto s = sprite();
    s->setVisible(false);
    // The wait is the second float: the sprite shows between 0.45 and 0.55 s, although the first
    // float is 5.
    NodeEffects::Visible_Effect(s.get(), 5, 0.5f);
    h->advance(0.45f);
    EXPECT_FALSE(s->isVisible());
    h->advance(0.1f);
    EXPECT_TRUE(s->isVisible());

    NodeEffects::Shaky(s.get(), 0.5f, 0);
    h->advance(0.3f);
    EXPECT_TRUE(s->hasActions());
    h->advance(0.3f);
    EXPECT_FALSE(s->hasActions());
    // Compared exactly: the shake must put the node back on its starting point, not leave it at
    // the last offset.
    EXPECT_EQ(s->getPosition(), sk::Vec2(300, 200));
}

// There is nothing to compare here; the test passes when every call returns without touching the
// null node.
TEST_F(NodeEffectsTest, NullNodesAreIgnored) {
    for (const auto& e : kOneShots) e.fn(nullptr, 0.1f, 0.1f);
    NodeEffects::Jumping_Circle(nullptr, 1, 1);
    NodeEffects::Visible_Effect(nullptr, 1, 1);
    NodeEffects::Shaky(nullptr, 1, 1);
}

TEST(Permutation, SmallAndEmptyCounts) {
    // The -1 filler lies outside the values written, which start at 1, so any slot the function
    // touches is visible.
    int out[4] = {-1, -1, -1, -1};
    GenerateRandomUniqueNSValue(1, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    for (int n : {0, -3}) {
        int untouched[2] = {-1, -1};
        GenerateRandomUniqueNSValue(n, untouched);
        EXPECT_EQ(untouched[0], -1) << n;
    }
    GenerateRandomUniqueNSValue(3, nullptr);
}

TEST(Permutation, SevenIsAPermutationAndEveryPlaceTakesEveryValueAlike) {
    // A fixed seed makes the counts below the same on every run, so the statistical check cannot
    // fail by chance now and then.
    sk::seedRandom(42);
    constexpr int n = 7, runs = 7000;
    std::array<std::array<int, n>, n> count{};
    for (int r = 0; r < runs; ++r) {
        // One slot more than requested holds -7, which is no valid value, to expose a write past
        // the end.
        int out[n + 1];
        out[n] = -7;
        GenerateRandomUniqueNSValue(n, out);
        EXPECT_EQ(out[n], -7) << "wrote past n";
        std::array<int, n> sorted;
        std::copy(out, out + n, sorted.begin());
        std::sort(sorted.begin(), sorted.end());
        std::array<int, n> expected;
        std::iota(expected.begin(), expected.end(), 1);
        // Sorted output must be exactly 1 to 7, which rules out duplicates and gaps. Being fatal,
        // it also keeps a value out of range from being used as an index below.
        ASSERT_EQ(sorted, expected);
        // Rows are places and columns are values less 1. With a fair shuffle a cell's standard
        // deviation is about 29, so the allowed 150 is roughly five times that.
        for (int i = 0; i < n; ++i) ++count[(size_t)i][(size_t)out[i] - 1];
    }
    // 1000 expected per cell; a biased shuffle (j drawn from all n) is off by far more than 15 %.
    for (int i = 0; i < n; ++i)
        for (int v = 0; v < n; ++v) EXPECT_NEAR(count[(size_t)i][(size_t)v], runs / n, 150) << "place " << i << " value " << v + 1;
}

}  // namespace
}  // namespace kittest
