// How much wiping the glass takes: the dirt picture lies only where the brush can wipe it, and a
// child's finger wandering over the dirt finishes the glass in reasonable time.
#include "level5_fixture.h"

#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/render/image.h"

#include <cmath>
#include <numbers>
#include <random>

namespace level5test {
namespace {

// Distance from a point to a rectangle (0 inside).
float distanceTo(const sk::Rect& r, sk::Vec2 p) {
    const float dx = std::max({r.minX() - p.x, 0.0f, p.x - r.maxX()});
    const float dy = std::max({r.minY() - p.y, 0.0f, p.y - r.maxY()});
    return std::hypot(dx, dy);
}

TEST_F(Level5, DirtLiesOnlyOnGlassTheBrushCanReach) {
    phase_5* l = open();
    const auto bytes = sk::files::readAsset("phase5_dust.png");
    ASSERT_TRUE(bytes);
    const auto dirt = sk::decodePng(bytes->data(), bytes->size());
    ASSERT_TRUE(dirt);
    const sk::Rect reach = handReach();
    const float radius = brushRadius();
    const sk::Rect source = game::boundingBoxOf(l->dirtSource());
    ASSERT_FLOAT_EQ(source.size.width, (float)dirt->width) << "drawn at the design scale";
    // Anti-aliased edges may spill a pixel.
    constexpr float kEdge = 1.0f;
    int outside = 0, offGlass = 0, clearInside = 0, inside = 0;
    for (int y = 0; y < dirt->height; ++y) {
        for (int x = 0; x < dirt->width; ++x) {
            const sk::Vec2 at{source.minX() + (float)x + 0.5f, source.maxY() - (float)y - 0.5f};
            const bool dirty = dirt->pixel(x, y)[3] > 0;
            const bool onGlass = at.x >= kGlassLeft && at.x <= kGlassRight && at.y >= kGlassBottom && at.y <= kGlassTop;
            const float d = distanceTo(reach, at);
            if (dirty && d > radius + kEdge) ++outside;
            if (dirty && (at.x < kGlassLeft - kEdge || at.x > kGlassRight + kEdge || at.y < kGlassBottom - kEdge ||
                          at.y > kGlassTop + kEdge))
                ++offGlass;
            if (onGlass && d < radius - kEdge) {
                ++inside;
                clearInside += !dirty;
            }
        }
    }
    EXPECT_EQ(outside, 0) << "pixels of dirt the brush can never wipe";
    EXPECT_EQ(offGlass, 0) << "pixels of dirt off the glass";
    EXPECT_LT(clearInside, inside / 50) << "the wipeable glass is dirty all over";
}

// A finger wandering over the dirt: it keeps its heading, turns a little at random each frame and
// bounces off the dirt's edges, at 300 design units a second. Each of the 20 paths is seeded.
class WanderingFinger : public Level5, public ::testing::WithParamInterface<int> {};

TEST_P(WanderingFinger, FinishesTheGlassWithinFortySeconds) {
    constexpr float kSpeed = 300, kTurn = 0.35f, kLimit = 40;
    const int path = GetParam();
    sk::seedRandom((uint32_t)path + 1);
    phase_5* l = open();
    // The glass with dirt on it: as far as the brush reaches, on the glass.
    const sk::Rect reach = handReach();
    const float r = brushRadius();
    const float x0 = std::max(reach.minX() - r, kGlassLeft), x1 = std::min(reach.maxX() + r, kGlassRight);
    const float y0 = std::max(reach.minY() - r, kGlassBottom), y1 = std::min(reach.maxY() + r, kGlassTop);
    ASSERT_EQ(l->reachableMarkers(), 57);
    ASSERT_EQ(l->toFinish(), 48) << "60 of 72, of the reachable markers, rounded up";
    firstWash();

    std::mt19937 rng((uint32_t)path);
    const auto unit = [&rng] { return (float)(rng() / 4294967296.0); };
    const float step = kSpeed * sk::Harness::kFrame;
    const double grabbed = h->now();
    grab();
    // From the robot to a random start on the dirt, then wandering.
    sk::Vec2 hand = kGrabDown + kHandFromTouch;
    const sk::Vec2 from{x0 + (x1 - x0) * unit(), y0 + (y1 - y0) * unit()};
    while (l->robotState() == 1 && hand.distance(from) > step) {
        hand = hand + (from - hand) * (step / hand.distance(from));
        move(fingerFor(hand));
    }
    float heading = 2 * std::numbers::pi_v<float> * unit();
    while (l->robotState() == 1 && h->now() - grabbed < kLimit) {
        heading += kTurn * (2 * unit() - 1);
        hand = hand + sk::Vec2{std::cos(heading), std::sin(heading)} * step;
        if (hand.x < x0 || hand.x > x1) {
            hand.x = hand.x < x0 ? 2 * x0 - hand.x : 2 * x1 - hand.x;
            heading = std::numbers::pi_v<float> - heading;
        }
        if (hand.y < y0 || hand.y > y1) {
            hand.y = hand.y < y0 ? 2 * y0 - hand.y : 2 * y1 - hand.y;
            heading = -heading;
        }
        move(fingerFor(hand));
    }
    EXPECT_EQ(l->robotState(), 10) << l->rubCount() << " of " << l->toFinish() << " wiped in " << kLimit << " s";
    EXPECT_EQ(l->rubCount(), l->toFinish());
}

INSTANTIATE_TEST_SUITE_P(Paths, WanderingFinger, ::testing::Range(0, 20));

}  // namespace
}  // namespace level5test
