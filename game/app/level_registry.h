// Where the scenes of the seven levels come from. Each level fills its slot with a factory
// (registerLevel) when the game starts; a slot still empty gives the placeholder scene that names
// the level, so the level screen and the setting panel's previous/next work before every level
// exists. The registry builds nothing itself and holds no scene.
#pragma once
#include "engine/scene/scene.h"

#include <functional>

namespace game {

using LevelFactory = std::function<sk::RefPtr<sk::Scene>()>;

/// Puts the factory of a level 1..7 in its slot (an empty function clears it); other numbers are ignored.
void registerLevel(int level, LevelFactory factory);
/// True when the level has a factory of its own.
bool isLevelRegistered(int level);
/// A new scene of level 1..7: its factory's, or the placeholder's; null for other numbers.
sk::RefPtr<sk::Scene> levelScene(int level);

}  // namespace game
