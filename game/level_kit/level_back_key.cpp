#include "game/level_kit/level_back_key.h"

#include "engine/runtime/director.h"
#include "game/base/screen_conventions.h"
#include "game/level_kit/level_navigation.h"

namespace game {

namespace {
constexpr float kBackFade = 1.0f;
}

void stopSoundsForBackKey() { sk::Director::get().audio().stopAllEffects(); }

void fadeBackToLevelScreen() { replaceWithFade(levelScreenScene(), kBackFade); }

}  // namespace game
