/*
 * Silences a level and fades it back to the level screen, starting the picture decoding first and
 * building the new scene only once those pictures are ready.
 */
#include "game/level_kit/level_back_key.h"

#include "engine/runtime/director.h"
#include "game/base/picture_preload.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/level_kit/level_navigation.h"

namespace game {

namespace {
constexpr float kBackFade = 1.0f;
}

void stopSoundsForBackKey() { sk::Director::get().audio().stopAllEffects(); }

void fadeBackToLevelScreen(sk::Node* level) {
    PicturePreload::shared().start(levelScreenPictures());
    whenPicturesReady(level, [] { replaceWithFade(levelScreenScene(), kBackFade); });
}

}  // namespace game
