// The back key of a level, the same in every level: stop all sound effects, switch the back key
// off and schedule the level's own enable-back-key operation after `again` seconds (3 s; 5 s in
// level 3), and go back to the level screen with a 1 s scene-change fade.
#pragma once
#include "engine/scene/layer.h"

namespace game {

/// Stops all sound effects (the running voice line included).
void stopSoundsForBackKey();
/// Replaces the running scene by a new level screen with the 1 s fade, once its pictures are
/// decoded (the level goes on meanwhile where frames are paced by a display).
void fadeBackToLevelScreen(sk::Node* level);

template <class Level>
void levelBackKey(Level* level, void (Level::*enableBackKey)(float), float again) {
    stopSoundsForBackKey();
    level->setKeypadEnabled(false);
    level->scheduleOnce(enableBackKey, again);
    fadeBackToLevelScreen(level);
}

}  // namespace game
