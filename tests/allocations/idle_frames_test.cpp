// An idle frame makes no heap allocation: 600 frames (10 s) of the title and of levels 1 to 6 with
// nobody touching the screen, run as the host runs them (game::frame), after each screen's
// opening has played, count none. Level 7 is left out: while the child waits its conveyor keeps
// bringing new pieces of dirt, new sprites each time.
#include "counting_allocator.h"

#include "game/app/level_registry.h"
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr int kIdleFrames = 600;

class IdleFrames : public ::testing::Test {
protected:
    IdleFrames() { headless.launch(); }
    std::string running() const { return headless.runningScreen(); }
    size_t idleAllocations() {
        return alloctest::allocationsOf([&] { h.frames(kIdleFrames); });
    }
    HeadlessGame headless{HeadlessGame::asTheHostRunsIt()};
    sk::Harness& h = headless.harness();
};

TEST_F(IdleFrames, TheTitleAllocatesNothing) {
    h.advance(6.0f);  // the splash, then the title's opening
    ASSERT_EQ(running(), "Main_Screen");
    EXPECT_EQ(idleAllocations(), 0u);
}

class IdleLevel : public IdleFrames, public ::testing::WithParamInterface<int> {};

TEST_P(IdleLevel, AllocatesNothingOnceItsOpeningHasPlayed) {
    const int n = GetParam();
    h.advance(1.0f);
    ASSERT_TRUE(game::startLevel(n));
    h.advance(30.0f);  // the fade, the opening lines and the first hints
    const size_t count = idleAllocations();
    std::printf("level %d (%s): %zu\n", n, running().c_str(), count);
    EXPECT_EQ(count, 0u);
}
INSTANTIATE_TEST_SUITE_P(Levels, IdleLevel, ::testing::Range(1, 7));

}  // namespace
