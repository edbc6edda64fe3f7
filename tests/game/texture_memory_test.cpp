// Leaving a level gives its pictures back: the level screen holds as many texture bytes after
// each level as it did before the first, within 10 %.
#include "game_harness.h"

#include "engine/render/texture.h"
#include "game/app/level_registry.h"
#include "game/screens/level_screen.h"

#include <cstdio>

namespace gametest {
namespace {

class TextureMemory : public GameTest {
protected:
    static double megabytes(size_t bytes) { return (double)bytes / (1024.0 * 1024.0); }
    std::string running() const { return headless->runningScreen(); }
};

TEST_F(TextureMemory, TheLevelScreenHoldsAsMuchAfterEachLevelAsBefore) {
    // Where a child taps on the level screen to start each level (design space).
    const sk::Vec2 sites[8] = {{}, {197, 116}, {779, 162}, {857, 316}, {751, 567}, {491, 563}, {156, 640}, {164, 325}};
    launch();
    h->advance(4.0f);    // the splash, then the title's opening
    h->tap({845, 673});  // play
    h->advance(6.0f);    // the fade, then the level screen's own opening
    ASSERT_EQ(running(), "Level_screen");
    const size_t before = sk::Texture::liveBytes();
    ASSERT_GT(before, 0u);
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        auto* s = screen<Level_screen>();
        ASSERT_NE(s, nullptr);
        h->tap(s->convertToWorldSpace(sites[n]));
        h->advance(8.0f);  // the loading picture, the fade, the level's opening
        ASSERT_EQ(running(), game::levelScene(n)->screenName());
        const size_t inLevel = sk::Texture::liveBytes();
        h->back();
        h->advance(6.0f);
        ASSERT_EQ(running(), "Level_screen");
        const size_t after = sk::Texture::liveBytes();
        std::printf("level %d: %.1f MB in the level, level screen %.1f MB before, %.1f MB after\n", n,
                    megabytes(inLevel), megabytes(before), megabytes(after));
        EXPECT_LE(after, before * 11 / 10);
        EXPECT_GE(after, before * 9 / 10);
    }
}

}  // namespace
}  // namespace gametest
