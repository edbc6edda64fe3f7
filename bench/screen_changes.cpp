// The worst frame of the game's own work around every screen change of every replay in
// docs/replays/, with the null renderer and, for reference, the GLES2 renderer (headless EGL).
//
// Each replay runs in a fresh process (this program re-run with --child) through the real
// runner, with --seed 1 (and --level N for levelN.replay), the virtual clock's fixed steps and
// its frame times (README, "Frame times"); screenshots are left out, as the null renderer takes
// none. A screen change is a frame whose running screen differs from the one before (a fade
// starting, or the first screen) or the first frame that holds the end screen; its figure is
// the worst frame of the frames from 1.5 s before it (the tap or the timer that announced it)
// to 1 s after (the fade's end). Frames are paced at 60 Hz while pictures are being decoded
// ahead or a change is under way, as a device's display paces them, so the workers get the idle
// time they get there; every other frame runs back to back, which changes nothing else.
//
// Two ways: quiet, the whole program on one core with the game on the virtual clock's rules (a
// change happens on its frame, waiting for its pictures if need be); and busy, with the null
// renderer, every core the program may use held by a busy thread at the decode workers'
// priority, and the game told its frames come at a display's pace, as on a phone whose other
// apps keep every core busy (busy lines: the worst wall time and the worst engine-thread CPU).
#include "bench/support/support.h"
#include "game/base/picture_preload.h"
#include "game/level_kit/last_screen.h"
#include "hosts/desktop/frame_times.h"
#include "hosts/desktop/replay.h"
#include "hosts/desktop/runner_app.h"

#include "engine/core/log.h"
#include "engine/runtime/director.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kBefore = 1.5, kAfter = 1.0;

struct Change {
    double seconds;
    std::string label;
};

// With GL a level's replay is played for its first seconds only: the change into the level and
// its first frames there (the level's pictures go to GL), which is what the GL figures are
// for; every GL frame goes through a software rasteriser, and whole replays took the bench far
// past its five minutes. The null renderer and the busy way play them whole.
constexpr double kGlLevelSeconds = 3.0;

// A replay whose times are all absolute (withoutScreenshots), ended by a quit at `seconds`.
std::string cutAt(const std::string& script, double seconds) {
    std::istringstream in(script);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);)
        if (std::strtod(line.c_str(), nullptr) < seconds) out << line << '\n';
    char quit[48];
    std::snprintf(quit, sizeof quit, "%.9f quit\n", seconds);
    out << quit;
    return out.str();
}

bool holdsEndScreen(const sk::Node* n, int depth) {
    if (dynamic_cast<const last_screen*>(n)) return true;
    if (depth == 0) return false;
    for (const auto& c : n->getChildren())
        if (holdsEndScreen(c.get(), depth - 1)) return true;
    return false;
}

// One replay in this process: writes the frame times and the screen changes into `out`.
int child(const std::string& replay, bool gl, bool busy, const std::string& out) {
    sk::setLogToStderr(false);
    std::ifstream in(replay);
    std::stringstream script;
    script << in.rdbuf();
    const std::string stem = fs::path(replay).stem().string();
    const bool level = stem.rfind("level", 0) == 0;
    const std::string played = runner::withoutScreenshots(script.str());
    std::ofstream(out + "/replay.txt") << (gl && level ? cutAt(played, kGlLevelSeconds) : played);

    runner::Options o;
    o.headless = true;
    o.nullRenderer = !gl;
    o.mute = true;
    o.seed = 1;
    o.replay = out + "/replay.txt";
    o.frameTimes = out + "/frames.txt";
    o.data = out + "/data";
    if (level) o.level = std::atoi(stem.c_str() + 5);

    std::vector<Change> changes;
    std::string screen;
    bool endScreen = false;
    using Clock = std::chrono::steady_clock;
    auto lastFrame = Clock::now();
    runner::RunHooks hooks;
    hooks.framesPacedByDisplay = busy;
    std::ofstream uploads(out + "/uploads.txt");
    hooks.afterFrame = [&](double seconds) {
        const sk::Renderer& r = sk::Director::get().renderer();
        uploads << seconds << ' ' << r.uploadMs() << ' ' << r.uploadCpuMs() << '\n';
        const sk::Scene* s = sk::Director::get().getRunningScene();
        const std::string now = s ? s->screenName() : "";
        if (now != screen) changes.push_back({seconds, "into_" + now});
        screen = now;
        const bool end = s && holdsEndScreen(s, 3);
        if (end && !endScreen) changes.push_back({seconds, "end_screen"});
        endScreen = end;
        if (game::PicturePreload::shared().running() || sk::Director::get().isChangingScene())
            std::this_thread::sleep_until(lastFrame + std::chrono::microseconds(16667));
        lastFrame = Clock::now();
    };
    const int code = runner::run(o, hooks);
    std::ofstream list(out + "/changes.txt");
    for (const auto& c : changes) list << c.seconds << ' ' << c.label << '\n';
    return code;
}

void pinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    int last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) last = c;
    if (last < 0) return;
    CPU_ZERO(&set);
    CPU_SET(last, &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct Result {
    std::string label;
    double worstWallMs, worstCpuMs, worstUploadMs, worstUploadCpuMs, firstFrameUploadMs;
};

// The decode workers' priority (game/base/picture_preload.cpp), for the busy threads.
constexpr int kWorkerNice = 10;

// One spinning thread per core this process may use, at the workers' priority, until stopped.
class BusyCores {
public:
    BusyCores() {
        cpu_set_t set;
        unsigned cores = sched_getaffinity(0, sizeof set, &set) == 0 ? (unsigned)CPU_COUNT(&set) : std::thread::hardware_concurrency();
        for (unsigned i = 0; i < std::max(1u, cores); ++i)
            threads_.emplace_back([this] {
                setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
                volatile unsigned long long n = 0;
                while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
            });
    }
    ~BusyCores() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }
    size_t count() const { return threads_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Runs one replay in a child process; the worst frame of each of its screen changes.
std::vector<Result> measure(const char* self, const fs::path& replay, bool gl, bool busy) {
    char dir[] = "/tmp/sk-screen-changes-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string mode = gl ? "gles2" : "null", way = busy ? "busy" : "quiet";
    const std::string name = replay.stem().string() + " " + mode + (busy ? " busy" : "");
    const pid_t pid = fork();
    if (pid == 0) {
        // Only what is safe between fork and exec in a process with threads.
        if (!busy) pinToOneCore();
        execl(self, self, "--child", replay.c_str(), mode.c_str(), way.c_str(), dir, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<Result> results;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "screen_changes: %s failed\n", name.c_str());
    } else {
        std::vector<runner::FrameTime> frames;
        std::ifstream ft(std::string(dir) + "/frames.txt");
        for (std::string line; std::getline(ft, line);) {
            runner::FrameTime f;
            if (runner::FrameTimesFile::parseLine(line, f)) frames.push_back(f);
        }
        struct Upload {
            double seconds, wallMs, cpuMs;
        };
        std::vector<Upload> uploads;
        std::ifstream up(std::string(dir) + "/uploads.txt");
        for (Upload u; up >> u.seconds >> u.wallMs >> u.cpuMs;) uploads.push_back(u);
        std::ifstream list(std::string(dir) + "/changes.txt");
        Change c;
        while (list >> c.seconds >> c.label) {
            auto near = [&](double t) { return t >= c.seconds - kBefore - 1e-6 && t <= c.seconds + kAfter + 1e-6; };
            double wall = 0, cpu = 0, at = 0, upload = 0, uploadCpu = 0;
            for (const auto& f : frames)
                if (near(f.seconds)) {
                    if (f.wallMs > wall) {
                        wall = f.wallMs;
                        at = f.seconds;
                    }
                    cpu = std::max(cpu, f.cpuMs);
                }
            // Not the launch's first frame: it sends the first screen's pictures, and nothing
            // comes before it to send them ahead (firstFrameUpload has it).
            for (size_t i = 1; i < uploads.size(); ++i)
                if (near(uploads[i].seconds)) {
                    upload = std::max(upload, uploads[i].wallMs);
                    uploadCpu = std::max(uploadCpu, uploads[i].cpuMs);
                }
            std::fprintf(stderr,
                         "%s: %s at %.3f s, worst frame %.2f ms at %.3f s, worst CPU %.2f ms, worst upload %.2f ms (CPU %.2f ms)\n",
                         name.c_str(), c.label.c_str(), c.seconds, wall, at, cpu, upload, uploadCpu);
            results.push_back({replay.stem().string() + "_" + c.label, wall, cpu, upload, uploadCpu,
                               uploads.empty() ? 0 : uploads.front().wallMs});
        }
    }
    fs::remove_all(dir);
    return results;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], std::strcmp(argv[3], "gles2") == 0, std::strcmp(argv[4], "busy") == 0, argv[5]);
    // An argument picks one way ("null", "gles2" or "busy"), a second one replay ("tour");
    // without them every way plays every replay.
    const std::string only = argc > 1 ? argv[1] : "", oneReplay = argc > 2 ? argv[2] : "";
    std::vector<fs::path> replays;
    for (const auto& e : fs::directory_iterator(fs::path(SK_SOURCE_DIR) / "docs/replays"))
        if (e.path().extension() == ".replay" && (oneReplay.empty() || e.path().stem() == oneReplay)) replays.push_back(e.path());
    std::sort(replays.begin(), replays.end());
    for (bool gl : {false, true}) {
        if (!only.empty() && only != (gl ? "gles2" : "null")) continue;
        const std::string suffix = gl ? "_gles2" : "_null";
        double worst = 0, upload = 0, uploadCpu = 0, first = 0;
        for (const auto& r : replays)
            for (const auto& res : measure("/proc/self/exe", r, gl, false)) {
                skbench::figure("screen_change_" + res.label + suffix, res.worstWallMs, "ms");
                worst = std::max(worst, res.worstWallMs);
                upload = std::max(upload, res.worstUploadMs);
                uploadCpu = std::max(uploadCpu, res.worstUploadCpuMs);
                first = std::max(first, res.firstFrameUploadMs);
            }
        skbench::figure("screen_change_worst_frame" + suffix, worst, "ms");
        if (gl) {
            // The most a GL frame around a screen change spent sending textures to GL (on the
            // wall clock, which counts whatever else held the core meanwhile, and of the engine
            // thread's CPU time), and what the launch's first frame spends on the splash's.
            skbench::figure("gl_screen_change_worst_upload", upload, "ms");
            skbench::figure("gl_screen_change_worst_upload_cpu", uploadCpu, "ms");
            skbench::figure("gl_first_frame_upload", first, "ms");
        }
    }
    if (only.empty() || only == "busy") {
        double wall = 0, cpu = 0;
        {
            BusyCores busy;
            std::fprintf(stderr, "screen_changes: %zu busy threads\n", busy.count());
            for (const auto& r : replays)
                for (const auto& res : measure("/proc/self/exe", r, false, true)) {
                    wall = std::max(wall, res.worstWallMs);
                    cpu = std::max(cpu, res.worstCpuMs);
                }
        }
        skbench::figure("screen_change_worst_frame_wall_busy", wall, "ms");
        skbench::figure("screen_change_worst_frame_cpu_busy", cpu, "ms");
    }
    return 0;
}
