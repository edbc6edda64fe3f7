// The desktop runner: starts the game as the phone's host would (renderer initialisation with
// the surface size, then one frame per director interval), in an SDL2 window with an OpenGL ES
// 2 context where there is a display and headless (EGL surfaceless GL, or the null renderer when
// no GL can be had) where there is none or the build has no SDL2 (window_system.h). It maps the mouse and keys to touches and the back
// key, window minimise and focus to background and foreground, plays replay scripts, takes
// screenshots, writes the trace file, shows the game's message boxes as notices over the game
// and the F3 stats overlay.
//
// Clocks: headless, and whenever a replay script plays, every frame advances the clock by exactly
// the director's interval, so a replay with --seed repeats exactly; a window without a script,
// and any run with --paced, runs on the wall clock, one frame per interval.
#pragma once
#include "hosts/desktop/options.h"

#include <functional>

namespace runner {

/// What a program that embeds the runner (a benchmark) may add to its loop.
struct RunHooks {
    /// Called after each frame with the clock at the frame's start.
    std::function<void(double seconds)> afterFrame;
    /// Tells the game its frames come at a display's pace (screen changes wait for their
    /// pictures rather than stall a frame) while the clock keeps its fixed steps: for a
    /// benchmark that paces frames itself.
    bool framesPacedByDisplay = false;
};

/// Runs until the window closes, the script quits or the screenshot is taken; the exit code:
/// 0 done, 1 failed (no GL for a screenshot, a file that cannot be written), 2 bad input.
int run(const Options& options, const RunHooks& hooks = {});

/// Starts level n (1..7) the way the level screen's redirect does: WhichLevel set, the level's
/// scene in with the 0.5 s scene-change fade; false when the game has no levels to start.
bool startLevel(int n);

}  // namespace runner
