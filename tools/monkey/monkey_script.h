// Random input for the game, as replay scripts (the runner's format, README "Replay format"):
// taps, drags, holds, the back key, background and foreground, and the host's callbacks, at a
// pace from a child's to frantic, all from one seed so a failing run can be replayed exactly.
// Points cover the whole design space and a little beyond its edges. It runs nothing itself.
#pragma once
#include <cstdint>
#include <string>

namespace monkey {

/// How fast the events come: a child's pace (about one a second and a half), busy, frantic
/// (about fifteen a second).
enum class Pace { Child, Busy, Frantic };

struct ScriptOptions {
    uint64_t seed = 1;
    int events = 300;         ///< input events (a background and its foreground count as one)
    Pace pace = Pace::Busy;
    bool mixed = false;       ///< change pace every few dozen events, starting from `pace`
    double maxSeconds = 0;    ///< stop before this much game time (0: no limit)
};

/// A whole replay script ending with `quit`.
std::string makeScript(const ScriptOptions& o);

/// Name of a pace, as the tools print it.
const char* paceName(Pace p);

}  // namespace monkey
