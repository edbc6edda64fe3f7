// Checks a runner trace (README "Trace format") for states the game can never be in:
//   - the clock going back;
//   - any event after `quit`;
//   - a fade whose target is not the next scene (`transition ... to=X`, then `scene Y`, Y != X);
//   - a level's sound starting after the level has left: a sound that only levels use, played
//     while neither the running scene nor the fade's incoming one is a level that uses it.
// Which sound belongs to which screens comes from the asset manifest's "screens" lists.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace monkey {

/// For each sound file that only levels use: the level numbers that use it.
using LevelSounds = std::map<std::string, std::set<int>>;

/// Reads tools/assets/manifest.json; empty (and `error` set) when it cannot be read.
LevelSounds loadLevelSounds(const std::string& manifestPath, std::string& error);

struct TraceReport {
    size_t lines = 0, scenes = 0, transitions = 0, sounds = 0, touches = 0;
    std::vector<std::string> faults;  ///< "line N: ..." for each impossible state
};

/// Checks a whole trace.
TraceReport checkTrace(const std::string& trace, const LevelSounds& levelSounds);

/// The level number of a level's scene class (phase_1 -> 1, ... Level7_Dirtcleaning -> 7), or 0.
int levelOfScene(const std::string& sceneClass);

}  // namespace monkey
