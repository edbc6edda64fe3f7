// The runner's command line. Every flag is optional:
//   --level N           start at level N (1..7) once the game has launched
//   --size WxH          window (or headless framebuffer) size in pixels, default 1024x768
//   --screenshot FILE   save what is on screen at --at SECONDS (default 3) as PNG, then quit
//   --at SECONDS        time of the screenshot on the game clock
//   --replay FILE       play an event script (README, "Replay format")
//   --trace FILE        write one line per engine event (README, "Trace format")
//   --frame-times FILE  write one line per frame: CPU and wall time, draw calls, nodes (README)
//   --asset-log FILE    write every asset the run reads, once each, with the time of its first read
//   --seed N            make the random source deterministic
//   --mute              no sound (requests are still made and traced)
//   --headless          no window even where there is a display
//   --null-renderer     draw nothing (logic only; screenshots are refused)
//   --demo              run the engine's demo scene instead of the game
//   --assets DIR|ZIP    read assets from a folder or a zip (entries under assets/) instead of resources/
//   --data DIR          writable folder (store, screenshots) instead of the user's data folder
//   --help
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runner {

struct Options {
    int level = 0;  ///< 0: start normally
    int width = 1024, height = 768;
    std::string screenshot;
    double at = 3.0;
    std::string replay, trace, frameTimes, assetLog;
    std::optional<uint64_t> seed;
    bool mute = false, headless = false, nullRenderer = false, demo = false, help = false;
    std::string assets, data;
};

/// Parses argv (without the program name); false with `error` set on a bad flag or value.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
/// The usage text printed by --help and after a bad flag.
const char* usage();

}  // namespace runner
