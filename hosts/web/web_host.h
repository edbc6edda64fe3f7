// The browser host: starts the game as the phone's host does (renderer initialisation with the
// canvas's pixel size, then one frame per animation frame) on a WebGL 1 context, and maps the
// page's events onto the game's entry points: mouse and touch as one finger, Escape and Backspace
// as the back key, page visibility as background and foreground (the AudioContext suspended while
// hidden), window resizes and device pixel ratio changes as surface changes, and a lost WebGL
// context, once restored, through the same renderer re-initialisation as a phone's new GL
// context. Host requests are answered the way the desktop runner answers them (log lines, the
// share sheet done on the next frame); message boxes show as notices over the game.
//
// For tests and benchmarks the page can hand it a replay script: then every frame advances the
// game clock by exactly one director interval (several per animation frame if asked), the
// events are traced to a file in the page's memory, and `quit` stops the loop, so a replay gives
// the desktop's trace. Without one, frames follow the page's clock.
#pragma once
#include <string>

namespace web {

struct Options {
    std::string replay;        ///< replay script in the page's file system, or empty
    std::string trace;         ///< trace file to write, or empty
    long long seed = -1;       ///< deterministic random source when >= 0
    int stepsPerFrame = 1;     ///< game frames per animation frame under a replay
    int level = 0;             ///< start this level once the launch has run
    bool mute = false;         ///< recording audio in place of Web Audio
};

/// Starts the game on the page's canvas; false when no WebGL 1 context can be had.
bool start(const Options& options);

}  // namespace web
