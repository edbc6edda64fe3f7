// An idle frame makes no heap allocation: 600 frames (10 s) of the title and of levels 1 to 6 with
// nobody touching the screen, run as the host runs them (game::frame), after each screen's
// opening has played, count none. Level 7 is left out: while the child waits its conveyor keeps
// bringing new pieces of dirt, new sprites each time.
#include "counting_allocator.h"

#include "engine/core/files.h"
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/services/key_value_store.h"
#include "game/app/game_application.h"
#include "game/app/game_entry.h"
#include "game/base/globals.h"
#include "game/app/level_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kIdleFrames = 600;

class IdleFrames : public ::testing::Test {
protected:
    void SetUp() override {
        game::forgetApplication();
        game::resetGlobals();
        sk::HarnessOptions o;
        o.assetRoot = SK_RESOURCES;
        o.frame = [](float dt) { game::frame(dt); };
        h = std::make_unique<sk::Harness>(std::move(o));
        sk::KeyValueStore::get().setPath(h->writableDir() + "/store.txt");
        game::rendererInit(1024, 768);
    }
    void TearDown() override {
        game::forgetApplication();
        h.reset();
        game::resetGlobals();
    }
    std::string running() const {
        const sk::Scene* s = sk::Director::get().getRunningScene();
        return s ? s->screenName() : "";
    }
    size_t idleAllocations() {
        alloctest::startCounting();
        h->frames(kIdleFrames);
        return alloctest::stopCounting();
    }
    std::unique_ptr<sk::Harness> h;
};

TEST_F(IdleFrames, TheTitleAllocatesNothing) {
    h->advance(6.0f);  // the splash, then the title's opening
    ASSERT_EQ(running(), "Main_Screen");
    EXPECT_EQ(idleAllocations(), 0u);
}

class IdleLevel : public IdleFrames, public ::testing::WithParamInterface<int> {};

TEST_P(IdleLevel, AllocatesNothingOnceItsOpeningHasPlayed) {
    const int n = GetParam();
    h->advance(1.0f);
    ASSERT_TRUE(game::startLevel(n));
    h->advance(30.0f);  // the fade, the opening lines and the first hints
    const size_t count = idleAllocations();
    std::printf("level %d (%s): %zu\n", n, running().c_str(), count);
    EXPECT_EQ(count, 0u);
}
INSTANTIATE_TEST_SUITE_P(Levels, IdleLevel, ::testing::Range(1, 7));

}  // namespace
