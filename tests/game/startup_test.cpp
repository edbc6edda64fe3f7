// Launch, device profile, persisted keys, background/foreground and the splash hand-over.
#include "game_harness.h"

#include "engine/core/trace.h"
#include "game/base/picture_preload.h"
#include "game/base/screen_conventions.h"
#include "game/app/splash_screen.h"
#include "game/screens/level_placeholder.h"
#include "game/screens/main_screen.h"

#include <climits>

namespace gametest {
namespace {

struct DeviceCase { float w, h; bool isIphone; int i5; };

TEST(DeviceClassification, ExactSizesByOrientation) {
    const DeviceCase cases[] = {
        {1024, 768, false, 0},  {2048, 1536, false, 0}, {1280, 800, false, 0}, {1920, 1080, false, 0},
        {480, 320, true, 0},    {960, 640, true, 0},    {568, 320, false, 44}, {1136, 640, false, 44},
        {1334, 750, false, 44}, {2208, 1242, false, 44},
        // Portrait: the tall phones get nothing, any other size up to 1000 x 1000 is small.
        {320, 568, false, 0},   {640, 1136, false, 0},  {750, 1334, false, 0}, {1242, 2208, false, 0},
        {320, 480, true, 0},    {640, 960, true, 0},    {768, 1000, true, 0},  {768, 1024, false, 0},
        // Exact equality only: a size next to a listed one is "any other size".
        {960.5f, 640, false, 0}, {1136, 641, false, 0},
    };
    for (const auto& c : cases) {
        const auto d = game::classifyDevice(c.w, c.h);
        EXPECT_EQ(d.isIphone, c.isIphone) << c.w << " x " << c.h;
        EXPECT_EQ(d.i5Width, c.i5) << c.w << " x " << c.h;
    }
}

class Startup : public GameTest {
protected:
    /// The store writes of the trace, as "key=value" texts in order.
    std::vector<std::string> storeWrites() const {
        std::vector<std::string> out;
        for (const auto& l : h->trace("store.set")) {
            auto k = l.fields.find("key=");
            auto v = l.fields.find(" value=");
            auto t = l.fields.find(" type=");
            out.push_back(l.fields.substr(k + 4, t - k - 4) + "=" + l.fields.substr(v + 7));
        }
        return out;
    }
    /// Runs the launch again as a new process on the same writable folder would.
    void relaunch() {
        game::forgetApplication();
        game::resetGlobals();
        sk::Director::get().reset();
        sk::KeyValueStore::get().reload();
        launch();
    }
};

TEST_F(Startup, FirstLaunchOnEmptyStoreWritesTheListedKeys) {
    launch();
    EXPECT_EQ(storeWrites(), (std::vector<std::string>{
                                 "\"SpineIndex\"=1", "\"IsAppOpenFirsTime_Spine\"=false", "\"SpineResetData\"=1000",
                                 "\"AdScaleRatio\"=1", "\"Scale_Ratio\"=1", "\"Ad_Gravity_Bottom\"=true"}));
    // Every write was flushed: a fresh read of the file sees them all.
    auto& kv = sk::KeyValueStore::get();
    kv.reload();
    EXPECT_EQ(kv.getInt("SpineResetData"), 1000);
    EXPECT_EQ(kv.getInt("SpineIndex"), 1);
    EXPECT_TRUE(kv.contains("IsAppOpenFirsTime_Spine"));
    EXPECT_FALSE(kv.getBool("IsAppOpenFirsTime_Spine", true));
    EXPECT_EQ(kv.getFloat("AdScaleRatio"), 1.0f);
    EXPECT_EQ(kv.getFloat("Scale_Ratio"), 1.0f);
    EXPECT_TRUE(kv.getBool("Ad_Gravity_Bottom"));
    EXPECT_EQ(kv.entries().size(), 6u);

    EXPECT_EQ(My_ScreenSize, (sk::Size{1024, 768}));
    EXPECT_EQ(sk::Director::get().getWinSize(), (sk::Size{1024, 768}));
    EXPECT_DOUBLE_EQ(sk::Director::get().getAnimationInterval(), 1.0 / 60);
    // Language first, then the splash's promotion requests (the banner and promotion hooks ask nothing).
    EXPECT_EQ(hostMethods(), (std::vector<std::string>{"call_multilang", "hideMore", "mainScreenFalse"}));
    auto calls = h->trace("host.call");
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls[0].fields.find("args=[\"13\"]"), std::string::npos) << calls[0].fields;
}

TEST_F(Startup, SecondLaunchRunsTheCleanUpLoopOnce) {
    launch();
    relaunch();
    auto writes = storeWrites();
    ASSERT_EQ(writes.size(), 13u);
    // The text under "1000" is normally absent, giving the key with an empty name part.
    EXPECT_EQ(writes[6], "\"SpineDataFlag_\"=false");
    EXPECT_EQ(writes[7], "\"SpineIndex\"=1");
    EXPECT_TRUE(h->logged(""));

    // A text stored under "1000" names the flag key.
    sk::KeyValueStore::get().setText("1000", "panda");
    sk::KeyValueStore::get().flush();
    relaunch();
    EXPECT_FALSE(sk::KeyValueStore::get().getBool("SpineDataFlag_panda", true));
    EXPECT_TRUE(sk::KeyValueStore::get().contains("SpineDataFlag_panda"));
    EXPECT_TRUE(h->logged("panda"));
}

TEST_F(Startup, ForeignResetBoundCannotStallTheLaunch) {
    // The game only ever stores 1000; a huge bound must neither hang nor overflow the counter.
    auto& kv = sk::KeyValueStore::get();
    kv.setInt("SpineResetData", INT_MAX);
    kv.setText("1001", "b");
    kv.setText(std::to_string(1000 + game::kResetLoopMaxPasses), "c");
    kv.flush();
    launch();
    EXPECT_TRUE(kv.contains("SpineDataFlag_"));
    EXPECT_TRUE(kv.contains("SpineDataFlag_b"));
    EXPECT_FALSE(kv.contains("SpineDataFlag_c"));
    EXPECT_EQ(kv.getInt("SpineResetData"), 1000);
    EXPECT_NE(screen<SplashScreen>(), nullptr);
}

TEST_F(Startup, DeviceFlagsComeFromTheFrameSize) {
    start(960, 640, SK_RESOURCES);
    launch();
    EXPECT_TRUE(isIphone);
    EXPECT_EQ(I5_Width, 0);
    start(1136, 640, SK_RESOURCES);
    launch();
    EXPECT_FALSE(isIphone);
    EXPECT_EQ(I5_Width, 44);
}

TEST_F(Startup, BackgroundSilencesAndForegroundRestoresOnlyWhatIsOn) {
    struct Case { int music, effects; float musicAfter, effectsAfter; };
    const Case cases[] = {{1, 1, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        start(1024, 768, SK_RESOURCES);
        launch();
        music = c.music;
        effects = c.effects;
        auto& audio = h->audio();
        h->background();
        EXPECT_TRUE(sk::Director::get().isPaused());
        EXPECT_EQ(audio.backgroundMusicVolume(), 0.0f);
        EXPECT_EQ(audio.effectsVolume(), 0.0f);
        h->foreground();
        EXPECT_FALSE(sk::Director::get().isPaused());
        EXPECT_EQ(audio.backgroundMusicVolume(), c.musicAfter) << "music " << c.music;
        EXPECT_EQ(audio.effectsVolume(), c.effectsAfter) << "effects " << c.effects;
        bool paused = false, resumed = false;
        for (const auto& e : audio.events()) {
            if (e.kind == sk::AudioEvent::PauseAll) paused = true;
            if (e.kind == sk::AudioEvent::ResumeAll) resumed = paused;
        }
        EXPECT_TRUE(paused && resumed);
    }
}

TEST_F(Startup, SplashHandsOverToTheTitleAfterHalfASecondWithoutTransition) {
    launch();
    h->advance(0.45f);
    EXPECT_EQ(h->scenes(), std::vector<std::string>{"SplashScreen"});
    // The splash ignores touches and the back key.
    h->tap({512, 384});
    h->back();
    h->advance(0.1f);
    ASSERT_EQ(h->scenes(), (std::vector<std::string>{"SplashScreen", "Main_Screen"}));
    EXPECT_NEAR(h->trace("scene")[1].time, 0.5, 1.5 / 60);
    EXPECT_TRUE(h->trace("transition").empty());
    EXPECT_NE(screen<Main_Screen>(), nullptr);
}

TEST_F(Startup, ASplashAlreadyBeingReplacedDoesNotBringTheTitleBack) {
    // A host (or the runner's --level) may replace the splash before its half second is over.
    launch();
    h->advance(0.2f);
    game::replaceWithFade(Level_placeholder::scene(4), 0.5f);
    h->advance(1.0f);
    EXPECT_EQ(h->scenes(), (std::vector<std::string>{"SplashScreen", "Level_placeholder"}));
    EXPECT_NE(screen<Level_placeholder>(), nullptr);
}

TEST_F(Startup, ContextRecreatedLeavesTheGameAlone) {
    launch();
    h->advance(0.2f);
    game::rendererInit(1024, 768);
    h->advance(0.1f);
    EXPECT_EQ(h->scenes(), std::vector<std::string>{"SplashScreen"});
    EXPECT_EQ(h->trace("store.set").size(), 6u);
    EXPECT_FALSE(h->trace("notify").empty());
}

TEST_F(Startup, TitlePicturesDecodedDuringTheSplashAreTheOnesItShows) {
    launch();
    // The launch hands the title's pictures to the preload (the workers may be done already).
    EXPECT_EQ(game::PicturePreload::shared().pending(), Main_Screen::pictures().size());
    h->advance(0.55f);
    auto* title = screen<Main_Screen>();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(game::PicturePreload::shared().running());
    EXPECT_EQ(game::PicturePreload::shared().pending(), 0u);
    auto& cache = sk::Director::get().textureCache();
    for (const auto& name : Main_Screen::pictures()) EXPECT_TRUE(cache.contains(name)) << name;
    EXPECT_EQ(title->playButton()->getTexture(), cache.get("main_play.png").get());
    EXPECT_GT(title->playButton()->getTexture()->width(), 0);
    EXPECT_EQ(h->missingAssets(), std::vector<std::string>{});
}

TEST_F(Startup, PreloadSkipsWhatItCannotDecodeAndKeepsCachedPictures) {
    auto& cache = sk::Director::get().textureCache();
    auto kept = cache.get("title.png");
    ASSERT_TRUE(kept);
    game::PicturePreload preload;
    preload.start({"title.png", "main_play.png", "no such picture.png", "panda.json"});
    EXPECT_EQ(preload.adopt(), 1u);  // main_play.png; title.png was already there
    EXPECT_EQ(cache.get("title.png").get(), kept.get());
    EXPECT_TRUE(cache.contains("main_play.png"));
    EXPECT_FALSE(cache.contains("no such picture.png"));
    EXPECT_FALSE(cache.contains("panda.json"));
    // The workers report nothing themselves; the cache's own path does when asked.
    EXPECT_EQ(h->missingAssets(), std::vector<std::string>{});
    EXPECT_TRUE(h->logLines().empty());

    preload.start({"main_tree.png", "main_grass.png"});
    preload.cancel();
    EXPECT_EQ(preload.adopt(), 0u);
    EXPECT_FALSE(preload.running());
}

}  // namespace
}  // namespace gametest
