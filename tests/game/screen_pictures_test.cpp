// The pictures decoded ahead of a screen are the ones its build reads, and the cache takes them
// from the preload whenever the screen asks, whatever clearing of the cache came before.
#include "game_harness.h"

#include "engine/core/files.h"
#include "engine/scene/transition_mask.h"
#include "engine/skeleton/skeleton_cache.h"
#include "game/base/globals.h"
#include "game/app/level_registry.h"
#include "game/app/picture_release.h"
#include "game/base/picture_preload.h"
#include "game/base/screen_pictures.h"
#include "game/app/splash_screen.h"
#include "game/screens/loading_picture.h"
#include "game/level_kit/last_screen.h"
#include "game/screens/level_screen.h"
#include "game/screens/main_screen.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace gametest {
namespace {

// Stands between the texture cache and the preload and notes every picture file the cache
// reads (a build that clears the cache half-way, as level 3's does, is seen whole).
class PictureReads : public sk::PreloadedPictures {
public:
    PictureReads() { sk::Director::get().textureCache().setPreloaded(this); }
    ~PictureReads() override { sk::Director::get().textureCache().setPreloaded(&game::PicturePreload::shared()); }
    sk::RefPtr<sk::Texture> take(const std::string& name) override {
        if (sk::files::assetExists(name)) names.insert(name);
        return game::PicturePreload::shared().take(name);
    }
    std::set<std::string> names;
};

class ScreenPictures : public GameTest {};

std::vector<std::string> with(std::vector<std::string> list, const std::string& more) {
    list.push_back(more);
    return list;
}

TEST_F(ScreenPictures, EachListHoldsWhatTheScreensBuildReads) {
    launch();
    h->advance(1.0f);
    struct Case {
        std::string screen;
        std::function<void()> build;
        std::vector<std::string> list, extras;  // extras: in the list for what comes after the build
    };
    auto levelCase = [](int n) {
        return Case{"level " + std::to_string(n),
                    [n] {
                        WhichLevel = n;
                        sk::Director::get().replaceScene(game::levelScene(n));
                    },
                    game::levelPictures(n),
                    with(game::levelPicturesReadLater(n), sk::TransitionMaskFade::kMaskPicture)};
    };
    std::vector<Case> cases = {
        {"level screen", [] { sk::Director::get().replaceScene(Level_screen::scene()); }, game::levelScreenPictures(),
         {game::kLoadingPicture, sk::TransitionMaskFade::kMaskPicture}},
        {"end screen",
         [] {
             auto scene = sk::Scene::create();
             scene->addChild(last_screen::create().get());
             sk::Director::get().replaceScene(scene);
         },
         game::endScreenPictures(),
         {}},
    };
    for (int n = 1; n <= 7; ++n) cases.push_back(levelCase(n));
    for (const auto& c : cases) {
        // Skeletons cached by an earlier test in this process keep their atlas pages out of the
        // texture cache's sight (wasm runs a program's tests in one process).
        sk::clearSkeletonCache();
        sk::Director::get().textureCache().removeAll();
        PictureReads reads;
        c.build();
        h->advance(1.5f);
        std::set<std::string> expected(c.list.begin(), c.list.end());
        for (const auto& e : c.extras) expected.erase(e);
        EXPECT_EQ(reads.names, expected) << c.screen;
        for (const auto& name : c.list) EXPECT_TRUE(sk::files::assetExists(name)) << c.screen << ": " << name;
    }
}

// What a scene change keeps of a running screen's pictures is found by the screen's name.
TEST_F(ScreenPictures, EachRunningScreenFindsItsListByItsName) {
    launch();
    EXPECT_EQ(game::screenPictures("Main_Screen"), Main_Screen::pictures());
    EXPECT_EQ(game::screenPictures(Level_screen::scene()->screenName()), game::levelScreenPictures());
    for (int n = 1; n <= 7; ++n) {
        WhichLevel = n;
        EXPECT_EQ(game::screenPictures(game::levelScene(n)->screenName()), game::levelPictures(n)) << "level " << n;
    }
    EXPECT_TRUE(game::screenPictures("SplashScreen").empty());
}

TEST_F(ScreenPictures, TheCacheTakesDecodedPicturesAfterItIsClearedAndReportsWhatTheyLack) {
    auto& preload = game::PicturePreload::shared();
    preload.start({"title.png", "main_play.png", "no such picture.png"});
    preload.finish();
    EXPECT_FALSE(preload.running());
    auto& cache = sk::Director::get().textureCache();
    cache.removeAll();  // what a screen does before it builds: the decoded pictures wait in the preload
    EXPECT_FALSE(cache.contains("title.png"));
    EXPECT_EQ(preload.pending(), 2u);  // the missing one was dropped, quietly
    EXPECT_TRUE(h->logLines().empty());

    auto title = cache.get("title.png");
    ASSERT_TRUE(title);
    EXPECT_GT(title->width(), 0);
    EXPECT_EQ(preload.pending(), 1u);
    // A name the preload does not have takes the cache's own path, which reports it once.
    EXPECT_FALSE(cache.get("no such picture.png"));
    EXPECT_EQ(h->missingAssets(), std::vector<std::string>{"no such picture.png"});

    // A new batch drops what the last one decoded and nobody took; names in both are kept.
    preload.start({"main_tree.png"});
    preload.finish();
    EXPECT_EQ(preload.pending(), 1u);
    EXPECT_FALSE(cache.contains("main_play.png"));
    preload.cancel();
    EXPECT_EQ(preload.pending(), 0u);

    // A picture on screen that the next batch names is that same texture, not decoded again,
    // whatever the cache drops in between; a missing picture's placeholder is not kept so.
    preload.start({"title.png", "no such picture.png"});
    preload.finish();
    cache.removeAll();
    EXPECT_EQ(cache.get("title.png").get(), title.get());
    EXPECT_FALSE(cache.get("no such picture.png"));
    EXPECT_EQ(h->missingAssets(), (std::vector<std::string>{"no such picture.png", "no such picture.png"}));
    preload.cancel();
}

}  // namespace
}  // namespace gametest
