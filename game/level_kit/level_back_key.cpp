#include "game/levels/level_back_key.h"

#include "engine/runtime/director.h"
#include "game/app/screen_conventions.h"
#include "game/screens/level_screen.h"

namespace game {

namespace {
constexpr float kBackFade = 1.0f;
}

void stopSoundsForBackKey() { sk::Director::get().audio().stopAllEffects(); }

void fadeBackToLevelScreen() { replaceWithFade(Level_screen::scene(), kBackFade); }

}  // namespace game
