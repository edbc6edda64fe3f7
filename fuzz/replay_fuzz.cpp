// Fuzzes the runner's replay script reader. Any text is either refused with "line N: ..." and no
// events, or gives events that the player can hand over as promised: times finite, never
// negative and in order; the one finger goes down, moves and comes up in that order (a drag's
// last move never after its up), never down twice; and a bounded number of events per line.
// fuzz-sources: hosts/desktop/replay.cpp engine/core/files.cpp engine/core/folder_asset_source.cpp engine/core/log.cpp engine/core/trace.cpp
#include "hosts/desktop/replay.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void check(bool ok, const char* what) {
    if (!ok) {
        __builtin_printf("replay_fuzz: %s\n", what);
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    runner::ReplayScript script;
    std::string error;
    if (!runner::parseReplay(text, script, error)) {
        check(error.rfind("line ", 0) == 0, "an error without its line number");
        check(script.events.empty(), "a refused script left events behind");
        return 0;
    }
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    // The longest drag: down, one move per 1/60 s for a minute, up.
    const double perLine = 2 + std::ceil(runner::kMaxDragLength / runner::kMoveStep);
    check((double)script.events.size() <= (double)lines * perLine, "more events than the lines allow");
    double last = 0;
    bool down = false;
    for (const runner::ReplayEvent& e : script.events) {
        check(std::isfinite(e.time) && e.time >= 0, "a time that is not finite or below 0");
        check(e.time >= last, "events out of time order");
        last = e.time;
        switch (e.kind) {
            case runner::ReplayEvent::Down: check(!down, "down while the finger is down"); down = true; break;
            case runner::ReplayEvent::Move: check(down, "a move while the finger is up"); break;
            case runner::ReplayEvent::Up: check(down, "up while the finger is up"); down = false; break;
            default: break;
        }
    }
    return 0;
}
