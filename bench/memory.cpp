// Memory per screen and heap allocations per frame, on the headless harness with the null
// renderer, frames run as the host runs them (game::frame):
//   - the bytes of live textures (sk::Texture::liveBytes: 4 a pixel, what they take on the GPU)
//     on every screen of a tour: the title, the level screen, each level from its site there and
//     back to the level screen by the back key; per screen the most it held in any frame that
//     showed it (during a fade, the screen it brings in, so the one it leaves counts too);
//   - the heap allocations of 600 idle frames (10 s, nobody touching) of the title and of each
//     level once its opening has played (operator new counted, tests/allocations), and of the
//     frames of level 5's wipe (the drag of its replay over the glass).
#include "bench/support/support.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/runtime/director.h"
#include "game/app/level_registry.h"
#include "game/screens/level_screen.h"
#include "hosts/desktop/replay.h"
#include "tests/allocations/counting_allocator.h"
#include "tests/support/headless_game.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kIdleFrames = 600;
constexpr double kMB = 1024.0 * 1024.0;
// Where a child taps on the level screen to start each level (design space), level n at n.
const sk::Vec2 kSites[8] = {{}, {197, 116}, {779, 162}, {857, 316}, {751, 567}, {491, 563}, {156, 640}, {164, 325}};
const char* kLevelScreens[8] = {"", "phase_1", "phase_2", "View_3", "New_Plant_View", "phase_5", "phase_6",
                                "Level7_Dirtcleaning"};

// The game as the host runs it, with the most texture bytes each screen held in a frame.
class Game {
public:
    Game() {
        sk::setLogToStderr(false);
        headless.launch();
    }
    std::string running() const { return headless.runningScreen(); }
    /// Frames for `seconds`, noting the texture bytes of each.
    void run(double seconds) {
        for (int i = 0; i < (int)(seconds * 60 + 0.5); ++i) frame();
    }
    void frame() {
        h.frames(1);
        const std::string screen = running();
        if (!peaks.count(screen)) order.push_back(screen);
        size_t& peak = peaks[screen];
        peak = std::max(peak, sk::Texture::liveBytes());
    }
    size_t idleAllocations() {
        return alloctest::allocationsOf([&] { h.frames(kIdleFrames); });
    }
    HeadlessGame headless{HeadlessGame::asTheHostRunsIt()};
    sk::Harness& h = headless.harness();
    std::map<std::string, size_t> peaks;
    std::vector<std::string> order;  // the screens as they first showed
};

std::string screenLabel(const std::string& screen) {
    if (screen == "Main_Screen") return "title";
    if (screen == "Level_screen") return "level_screen";
    if (screen == "SplashScreen") return "splash";
    for (int n = 1; n <= 7; ++n)
        if (screen == kLevelScreens[n]) return "level_" + std::to_string(n);
    return screen;
}

// The tour: texture bytes of every screen and the idle frames' allocations.
void tour() {
    Game g;
    g.run(6.0);  // the splash, the title's opening
    const size_t titleIdle = g.idleAllocations();
    g.h.tap({845, 673});  // play
    g.run(6.0);
    std::map<int, size_t> idle;
    size_t levelScreenWorst = 0;
    for (int n = 1; n <= 7; ++n) {
        auto* screen = dynamic_cast<Level_screen*>(
            g.running() == "Level_screen" ? sk::Director::get().getRunningScene()->getChildren().front().get() : nullptr);
        if (!screen) {
            std::fprintf(stderr, "memory: no level screen before level %d (%s)\n", n, g.running().c_str());
            return;
        }
        g.h.tap(screen->convertToWorldSpace(kSites[n]));
        g.run(30.0);  // the loading picture, the fade, the opening lines and the first hints
        idle[n] = g.idleAllocations();
        g.h.back();
        g.run(6.0);
        levelScreenWorst = std::max(levelScreenWorst, sk::Texture::liveBytes());
    }
    size_t worst = 0;
    for (const auto& screen : g.order) {
        skbench::figure("texture_bytes_" + screenLabel(screen), g.peaks[screen] / kMB, "MB");
        worst = std::max(worst, g.peaks[screen]);
    }
    skbench::figure("texture_bytes_level_screen_after_the_levels", levelScreenWorst / kMB, "MB");
    skbench::figure("texture_bytes_worst_screen", worst / kMB, "MB");
    size_t total = titleIdle;
    skbench::figure("idle_frame_heap_allocations_title", (double)titleIdle, "allocations");
    for (const auto& [n, count] : idle) {
        skbench::figure("idle_frame_heap_allocations_level_" + std::to_string(n), (double)count, "allocations");
        if (n <= 6) total += count;
    }
    // The title and levels 1 to 6: level 7 keeps bringing new pieces of dirt while the child waits.
    skbench::figure("idle_frame_heap_allocations", (double)total, "allocations");
}

// Level 5's replay up to the end of its wipe; the allocations of each frame from the press to
// the release.
void wipe() {
    runner::ReplayScript script;
    std::string error;
    if (!runner::loadReplay(std::string(SK_SOURCE_DIR) + "/docs/replays/level5.replay", script, error)) {
        std::fprintf(stderr, "memory: %s\n", error.c_str());
        return;
    }
    // The wipe: the press with the most moves before its release (the taps have none).
    double wipeAt = -1;
    for (size_t i = 0, best = 0; i < script.events.size(); ++i) {
        if (script.events[i].kind != runner::ReplayEvent::Down) continue;
        size_t moves = 0;
        for (size_t j = i + 1; j < script.events.size() && script.events[j].kind == runner::ReplayEvent::Move; ++j) ++moves;
        if (moves > best) {
            best = moves;
            wipeAt = script.events[i].time;
        }
    }
    if (wipeAt < 0) return;
    Game g;
    game::startLevel(5);
    runner::ReplayPlayer player(script);
    auto& d = sk::Director::get();
    bool pressed = false, done = false;
    size_t frames = 0, total = 0, most = 0;
    double clock = 0;
    while (!done && clock < script.duration()) {
        if (pressed) alloctest::startCounting();
        g.h.frames(1);
        if (pressed) {
            const size_t n = alloctest::stopCounting();
            ++frames;
            total += n;
            most = std::max(most, n);
        }
        clock += sk::Harness::kFrame;
        for (const auto& e : player.due(clock)) {
            if (e.kind == runner::ReplayEvent::Down && e.time == wipeAt) pressed = true;
            if (e.kind == runner::ReplayEvent::Down) d.queueTouch(sk::TouchPhase::Began, 0, d.convertToUI(e.point));
            if (e.kind == runner::ReplayEvent::Move) d.queueTouch(sk::TouchPhase::Moved, 0, d.convertToUI(e.point));
            if (e.kind == runner::ReplayEvent::Up) {
                d.queueTouch(sk::TouchPhase::Ended, 0, d.convertToUI(e.point));
                if (pressed) done = true;
            }
        }
    }
    if (!frames) return;
    skbench::figure("level5_wipe_heap_allocations_per_frame", (double)total / (double)frames, "allocations");
    skbench::figure("level5_wipe_heap_allocations_worst_frame", (double)most, "allocations");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "--wipe") tour();
    wipe();
    return 0;
}
