#include "game/app/splash_screen.h"

#include "engine/actions/vocabulary.h"
#include "engine/runtime/director.h"
#include "game/base/globals.h"
#include "game/base/picture_preload.h"
#include "game/base/screen_conventions.h"
#include "game/platform/demo_class.h"
#include "game/screens/main_screen.h"

using namespace sk::act;

namespace {
constexpr const char* kSplashPicture = "splash_tovanix.png";
}  // namespace

sk::RefPtr<SplashScreen> SplashScreen::create() {
    sk::RefPtr<SplashScreen> s(new SplashScreen());
    return s->init() ? s : nullptr;
}

sk::RefPtr<sk::Scene> SplashScreen::scene() { return game::sceneWith<SplashScreen>(); }

bool SplashScreen::init() {
    demoClass::ZELPromotion_HideMoreButton();
    demoClass::ZELPromotion_ShowHomeScreenPopup(false);
    // Touch is on although nothing here handles it; the back key stays off.
    setTouchEnabled(true);
    if (auto picture = sk::Sprite::create(kSplashPicture)) {
        picture->setPosition(My_ScreenSize.width / 2, My_ScreenSize.height / 2);
        game::setDesignScale(picture.get());
        addChild(picture.get());
    }
    scheduleOnce(&SplashScreen::RunMyScene, game::kSplashTime);
    return true;
}

void SplashScreen::RunMyScene(float) {
    // Only the splash on stage hands over: one that a host or the runner is already replacing
    // (it is then the outgoing side of a transition) must not bring the title back.
    if (sk::Director::get().getRunningScene() != getParent()) return;
    game::whenPicturesReady(this, [this] {
        if (sk::Director::get().getRunningScene() != getParent()) return;  // replaced while it waited
        game::PicturePreload::shared().adopt();
        game::replaceNow(Main_Screen::scene());
    });
}
