/*
 * Checks object lifetime, geometry and random numbers in the engine core. A struct that counts its
 * living instances shows when shared pointers free their object. The geometry tests compare with
 * numbers worked by hand, edges included, and the random test replays one seed and bounds the unit
 * values.
 */
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"

#include <gtest/gtest.h>

using namespace sk;

namespace {
struct Counted : Ref {
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;
}  // namespace

TEST(Ref, PointerCopiesShareAndTheLastOneFrees) {
    {
        RefPtr<Counted> a = make<Counted>();
        EXPECT_EQ(a->refCount(), 1);
        RefPtr<Counted> b = a;
        EXPECT_EQ(a->refCount(), 2);
        // The move hands over b's reference instead of adding one, so the count stays at 2 and b
        // is left empty.
        RefPtr<Counted> c = std::move(b);
        EXPECT_EQ(a->refCount(), 2);
        EXPECT_FALSE(b);
        a = nullptr;
        EXPECT_EQ(Counted::alive, 1);
        c = c;  // self-assignment keeps it
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Affine, ComposesInverseAndBoxes) {
    Affine rot{0, -1, 1, 0, 10, 20};  // a quarter turn clockwise, then a move
    Vec2 p = rot.apply({1, 0});
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 19);
    Vec2 back = rot.inverse().apply(p);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 0, 1e-5);
    // x' = y + 10 and y' = 20 - x, so the box covers x 10..12 and y 16..20: width and height swap.
    Rect box = rot.applyRect(Rect(0, 0, 4, 2));
    EXPECT_FLOAT_EQ(box.size.width, 2);
    EXPECT_FLOAT_EQ(box.size.height, 4);
    Affine two = rot * rot.inverse();
    EXPECT_NEAR(two.a, 1, 1e-6);
    EXPECT_NEAR(two.tx, 0, 1e-5);
}

TEST(Rect, ContainsAndIntersectsIncludeEdges) {
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.containsPoint({10, 10}));
    EXPECT_FALSE(r.containsPoint({10.01f, 5}));
    EXPECT_TRUE(r.intersectsRect(Rect(10, 10, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(10.5f, 0, 5, 5)));
}

TEST(Random, SeededSequencesRepeat) {
    seedRandom(42);
    uint32_t a = random32(), b = random32();
    seedRandom(42);
    EXPECT_EQ(random32(), a);
    EXPECT_EQ(random32(), b);
    for (int i = 0; i < 1000; ++i) {
        float u = randomUnit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}
