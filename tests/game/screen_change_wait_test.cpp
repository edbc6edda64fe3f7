// A screen change whose pictures are still being decoded: where frames are paced by a display,
// the screen on stage goes on running and drawing until they are ready and the change comes in
// the first frame that finds them so; on the virtual clock it comes on its frame regardless.
#include "game_harness.h"

#include "game/base/picture_preload.h"
#include "game/screens/level_screen.h"
#include "game/screens/main_screen.h"

namespace gametest {
namespace {

// Decodes nothing by itself: a worker that gets no time at all.
class StarvedExecutor : public game::PictureDecodeExecutor {
public:
    void wake() override {}
    void stop() override {}
};

class ScreenChangeWait : public GameTest {
protected:
    void TearDown() override {
        sk::Director::get().setFramesPacedByDisplay(false);
        game::PicturePreload::shared().setExecutor(nullptr);  // the next batch makes the usual one
        GameTest::TearDown();
    }
    double transitionTo(const std::string& screen) const {
        for (const auto& l : h->trace("transition"))
            if (l.fields.find("to=" + screen) != std::string::npos) return l.time;
        return -1;
    }
};

TEST_F(ScreenChangeWait, TheTitleWaitsForTheLevelScreensPicturesOnlyWhereADisplayPacesFrames) {
    for (bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "paced by a display" : "virtual clock");
        sk::Director::get().setFramesPacedByDisplay(false);
        start(1024, 768, SK_RESOURCES);
        launch();
        h->advance(3.5f);  // the title, its play button in place
        ASSERT_NE(screen<Main_Screen>(), nullptr);
        auto& preload = game::PicturePreload::shared();
        preload.setExecutor(std::make_unique<StarvedExecutor>());
        sk::Director::get().setFramesPacedByDisplay(paced);

        const double tap = h->now();
        h->tap({845, 673});  // play: the level screen's pictures start, the change is due 0.6 s later
        const unsigned long long framesBefore = sk::Director::get().getTotalFrames();
        h->advance(2.0f);
        if (!paced) {
            // On its frame, the pictures decoded on the spot.
            EXPECT_NEAR(transitionTo("Level_screen"), tap + 0.6, 0.05);
            continue;
        }
        EXPECT_LT(transitionTo("Level_screen"), 0) << "the change did not wait";
        EXPECT_NE(screen<Main_Screen>(), nullptr);
        EXPECT_GT(sk::Director::get().getTotalFrames(), framesBefore + 100);  // frames went on
        EXPECT_TRUE(preload.running());

        preload.finish();  // the worker catches up
        const double ready = h->now();
        h->advance(0.1f);
        const double at = transitionTo("Level_screen");
        EXPECT_GE(at, ready);
        EXPECT_LT(at, ready + 0.05);
        h->advance(1.5f);
        EXPECT_NE(screen<Level_screen>(), nullptr);
        preload.setExecutor(nullptr);
    }
}

}  // namespace
}  // namespace gametest
