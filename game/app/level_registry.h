// Where the scenes of the seven levels come from. A level that exists is named in the table of
// built levels in level_registry.cpp (found by game/levels/level_<n>_<theme>/<class>.h and .cpp), so its
// files are linked into every program: the game is a static library, and a level registered only
// from a static initializer in its own file would be dropped by the linker, since nothing else
// names that file. registerLevel puts a factory in front of the built one (tests, tools). A level
// with neither gives the placeholder scene that names it, so the level screen and the setting
// panel's previous/next work before every level exists. The registry holds no scene.
#pragma once
#include "engine/scene/scene.h"
#include "game/level_kit/level_navigation.h"

#include <functional>

namespace game {

using LevelFactory = std::function<sk::RefPtr<sk::Scene>()>;

/// Puts a factory in front of level 1..7's built one; an empty function takes it away again.
/// Other numbers are ignored.
void registerLevel(int level, LevelFactory factory);
/// True when level 1..7 is built into the game (whatever registerLevel put in front of it).
bool hasBuiltLevel(int level);
/// True when level 1..7 has a scene of its own (registered or built), not the placeholder.
bool isLevelRegistered(int level);
// levelScene(level), a new scene of level 1..7, is declared with the level pieces' navigation
// (game/level_kit/level_navigation.h) and defined in level_registry.cpp.
/// Starts level 1..7 the way the level screen's redirect does (WhichLevel set, the level's scene
/// in with the 0.5 s scene-change fade), as the hosts' "start at level N" does; false for others.
bool startLevel(int level);

}  // namespace game
