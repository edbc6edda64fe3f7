/*
 * Turns the engine's launch, background and foreground calls into settings on the director, its
 * audio, the key-value store and the game's globals. Launch classifies the device from the frame
 * size in pixels, then fixes one design space. Stored keys and banner keys are written before the
 * first scene runs, and the banner and promotion calls come after it. Background and foreground
 * mirror each other, with the globals effects and music deciding which volumes return.
 */
#include "game/app/game_application.h"

#include "engine/core/log.h"
#include "engine/runtime/director.h"
#include "engine/services/key_value_store.h"
#include "game/app/picture_release.h"
#include "game/base/globals.h"
#include "game/base/picture_preload.h"
#include "game/app/splash_screen.h"
#include "game/platform/demo_class.h"
#include "game/screens/main_screen.h"

#include <string>

namespace {

struct SizeRule { float w, h; };
constexpr SizeRule kLandscapeSmall[] = {{480, 320}, {960, 640}};
constexpr SizeRule kLandscapeTall[] = {{568, 320}, {1136, 640}, {1334, 750}, {2208, 1242}};
constexpr SizeRule kPortraitTall[] = {{320, 568}, {640, 1136}, {750, 1334}, {1242, 2208}};
constexpr float kPortraitSmallLimit = 1000;
constexpr int kTallMargin = 44;

template <size_t N>
bool matches(const SizeRule (&rules)[N], float w, float h) {
    for (const auto& r : rules)
        if (r.w == w && r.h == h) return true;
    return false;
}

constexpr sk::Size kDesignSize{1024, 768};
constexpr int kResetLoopStart = 1000;
constexpr int kLanguageEnglish = 13;
constexpr double kFrameInterval = 1.0 / 60;

sk::KeyValueStore& store() { return sk::KeyValueStore::get(); }

}  // namespace

namespace game {

// A landscape 960 x 640 sets isIphone, while 1136 x 640 sets i5Width to 44; the two never come
// together. Portrait, which includes square, works by exclusion: 640 x 960 is small, 768 x 1024
// exceeds the limit of 1000, and 320 x 568 is kept out only by the tall table.
DeviceProfile classifyDevice(float w, float h) {
    DeviceProfile d;
    if (w > h) {
        if (matches(kLandscapeSmall, w, h)) d.isIphone = true;
        else if (matches(kLandscapeTall, w, h)) d.i5Width = kTallMargin;
    } else if (!matches(kPortraitTall, w, h) && w <= kPortraitSmallLimit && h <= kPortraitSmallLimit) {
        d.isIphone = true;
    }
    return d;
}

void persistedKeyHousekeeping() {
    // Without a stored bound the loop makes no pass, since 1000 <= 0 is false. The last write
    // below stores 1000, so the next launch makes one pass, for key "1000".
    auto& kv = store();
    // The bound is read again before every pass, as the host may rely on it.
    for (int i = kResetLoopStart; i <= kv.getInt(keys::kSpineResetData, 0); ++i) {
        // Passes cover 1000 to 1099; at i = 1100 the difference reaches 100 and the loop ends.
        if (i - kResetLoopStart >= kResetLoopMaxPasses) {
            sk::log("[app] SpineResetData %d is beyond what the game writes; clean-up stopped after %d passes",
                    kv.getInt(keys::kSpineResetData, 0), kResetLoopMaxPasses);
            break;
        }
        // The text stored under the number becomes the end of the flag key that is cleared.
        const std::string name = kv.getText(std::to_string(i), "");
        sk::log("%s", name.c_str());
        kv.setBool(keys::kSpineDataFlagPrefix + name, false);
        kv.flush();
    }
    kv.setInt(keys::kSpineIndex, 1);
    kv.flush();
    kv.setBool(keys::kIsAppOpenFirstTime, false);
    kv.flush();
    kv.setInt(keys::kSpineResetData, kResetLoopStart);
    kv.flush();
}

void writeBannerKeys() {
    auto& kv = store();
    kv.setFloat(keys::kAdScaleRatio, 1.0f);
    kv.flush();
    kv.setFloat(keys::kScaleRatio, 1.0f);
    kv.flush();
    kv.setBool(keys::kAdGravityBottom, true);
    kv.flush();
}

}  // namespace game

bool GameApplication::applicationDidFinishLaunching() {
    auto& director = sk::Director::get();
    // The title's pictures decode on workers while the launch and the splash go on; the splash
    // adopts them before it builds the title.
    game::PicturePreload::shared().start(Main_Screen::pictures());
    const sk::Size frame = director.getFrameSize();

    const game::DeviceProfile device = game::classifyDevice(frame.width, frame.height);
    // The globals are written only on a match, so otherwise they keep the values they had.
    if (device.isIphone) isIphone = true;
    if (device.i5Width) I5_Width = device.i5Width;

    My_ScreenSize = kDesignSize;
    director.setDesignResolutionSize(kDesignSize.width, kDesignSize.height, sk::ResolutionPolicy::ExactFit);

    game::persistedKeyHousekeeping();
    demoClass::My_LanguageCodeIs(kLanguageEnglish);
    game::writeBannerKeys();

    director.setAnimationInterval(kFrameInterval);
    // The hook goes in before the first scene so that it is there for the scene changes that
    // follow.
    game::releasePicturesAtSceneChanges();
    director.runWithScene(SplashScreen::scene());

    demoClass::Initialize_AdmobBanner();
    demoClass::LoadZELPromotion();
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    auto& audio = sk::Director::get().audio();
    audio.pauseBackgroundMusic();
    audio.pauseAllEffects();
    audio.setEffectsVolume(0.0f);
    audio.setBackgroundMusicVolume(0.0f);
    sk::Director::get().pause();
}

void GameApplication::applicationWillEnterForeground() {
    auto& audio = sk::Director::get().audio();
    audio.resumeBackgroundMusic();
    audio.resumeAllEffects();
    // A sound that is switched off keeps the zero volume set on entering the background.
    if (effects == 1) audio.setEffectsVolume(1.0f);
    if (music == 1) audio.setBackgroundMusicVolume(1.0f);
    sk::Director::get().resume();
}
