// Where a level's shared pieces lead: the back key and the panel's home button go to the level
// screen, the panel's previous and next buttons to another level. The pieces live below the
// screens and the level registry, so they name these two scenes here and the layers above
// provide them (the level screen in screens/level_screen.cpp, the levels in
// app/level_registry.cpp): includes keep running one way.
#pragma once
#include "engine/scene/scene.h"

namespace game {

/// A new level screen.
sk::RefPtr<sk::Scene> levelScreenScene();
/// A new scene of level 1..7: the registered factory's, else the built level's, else the
/// placeholder's; null for other numbers.
sk::RefPtr<sk::Scene> levelScene(int level);
/// Whether level 1..7's assets can all be read now. Only the browser receives them while the game
/// runs (a pack per level); there a false answer also asks for the level's pack to come first,
/// and the caller asks again until it is in, keeping what it shows meanwhile.
bool levelAssetsReady(int level);

}  // namespace game
