// Replay scripts: a text file of timed input and host events that the runner plays on its
// clock, so a play-through can be repeated exactly (with --seed) in a window or headless. The
// format is documented in README.md ("Replay format"). Parsing checks everything up front and
// reports the first bad line with its number; playing hands each event over at the first frame
// boundary at or after its time, in file order.
#pragma once
#include "engine/core/math.h"

#include <string>
#include <vector>

namespace runner {

struct ReplayEvent {
    enum Kind { Down, Move, Up, Back, Background, Foreground, Host, Screenshot, Resize, Overlay, Close, Quit };
    double time = 0;
    Kind kind = Quit;
    sk::Vec2 point;    ///< touches: design space, origin bottom left; resize: width, height
    std::string name;  ///< host: callback name; screenshot: file
    std::string arg;   ///< host: the callback's text argument
    int line = 0;      ///< where it came from in the script
};

struct ReplayScript {
    std::vector<ReplayEvent> events;  ///< in time order (stable: file order at equal times)
    double duration() const { return events.empty() ? 0 : events.back().time; }
    bool hasQuit() const;
};

/// Parses a script; false with "line N: ..." in `error` for the first bad line.
bool parseReplay(const std::string& text, ReplayScript& out, std::string& error);
/// Reads and parses a file ("cannot read FILE" when it cannot be read).
bool loadReplay(const std::string& path, ReplayScript& out, std::string& error);

/// The script's text without its screenshot lines, every time made absolute so that leaving a
/// line out moves no other line (the null renderer takes no screenshots).
std::string withoutScreenshots(const std::string& script);

/// Hands the events of a script out as the clock passes them.
class ReplayPlayer {
public:
    explicit ReplayPlayer(ReplayScript script) : script_(std::move(script)) {}
    /// The events due at the frame boundary `now` (time <= now), each once.
    std::vector<ReplayEvent> due(double now);
    bool done() const { return next_ >= script_.events.size(); }
    const ReplayScript& script() const { return script_; }

private:
    ReplayScript script_;
    size_t next_ = 0;
};

/// Seconds between the press and the release of a `tap`.
constexpr double kTapLength = 0.05;
/// Default length of a `drag` without one.
constexpr double kDragLength = 0.3;
/// Longest `drag` (3,600 moves); longer presses are written with down, move and up.
constexpr double kMaxDragLength = 60;
/// Spacing of the moves a `drag` generates.
constexpr double kMoveStep = 1.0 / 60;

}  // namespace runner
