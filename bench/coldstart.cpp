// Cold start to the first frame of the title screen, headless: each sample is a fresh process
// (this program re-run with --child), timed from just before it is spawned (process start and
// dynamic loading included) through the host's entry points (library loaded, renderer
// initialisation = launch, splash) to the end of the first frame that draws the title screen.
// The splash's 0.5 s runs on a virtual clock, so what is timed is work, not waiting. The same
// child then decodes, alone, every picture that the title screen shows (read + PNG decode, the
// floor of any cold start), and reports both. Printed: the medians and the median ratio.
#include "bench/support/support.h"
#include "engine/audio/recording/recording_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/null/null_renderer.h"
#include "engine/runtime/director.h"
#include "game/app/game_entry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSamples = 15;
constexpr const char* kSplashPicture = "splash_tovanix.png";

long long nowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The child: one cold start, then the decode floor; prints the figures of one sample:
// cold, decode, pictures, pixels, frames, then the phases of the cold start (spawn to main, the
// launch with the splash, the frames up to the title's first), all times in nanoseconds.
int child(long long spawnedAt) {
    sk::setLogToStderr(false);
    sk::files::setAssetRoot(SK_RESOURCES);
    char dir[] = "/tmp/sk-coldstart-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    sk::files::setWritableDir(dir);
    auto& director = sk::Director::get();
    director.setRenderer(std::make_unique<sk::NullRenderer>());
    director.setAudio(std::make_unique<sk::RecordingAudio>());

    const long long m0 = nowNs();
    game::libraryLoaded();
    game::rendererInit(1024, 768);
    const long long m1 = nowNs();
    int frames = 0;
    for (; frames < 600; ++frames) {
        game::frame(1.0f / 60);
        sk::Scene* s = director.getRunningScene();
        if (s && s->screenName() == "Main_Screen") break;
    }
    const long long cold = nowNs() - spawnedAt;

    // The pictures the title screen holds: every picture asset now in the texture cache but the
    // splash's (atlas pages and particle textures come through the cache as well).
    std::vector<std::string> pictures;
    for (const auto& e : std::filesystem::directory_iterator(SK_RESOURCES)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".png" && name != kSplashPicture && director.textureCache().contains(name))
            pictures.push_back(name);
    }
    const long long d0 = nowNs();
    size_t pixels = 0;
    for (const auto& name : pictures) {
        auto bytes = sk::files::readAsset(name);
        if (!bytes) continue;
        auto img = sk::decodePng(bytes->data(), bytes->size());
        if (img) pixels += static_cast<size_t>(img->width) * img->height;
    }
    const long long decode = nowNs() - d0;
    std::printf("%lld %lld %zu %zu %d %lld %lld %lld\n", cold, decode, pictures.size(), pixels, frames, m0 - spawnedAt,
                m1 - m0, spawnedAt + cold - m1);
    std::fflush(stdout);
    std::filesystem::remove_all(dir);
    std::_Exit(0);  // the process ends here, as the host's would; teardown is not timed
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(std::atoll(argv[2]));

    std::vector<double> cold, decode, ratio;
    size_t pictures = 0, pixels = 0;
    for (int i = 0; i < kSamples; ++i) {
        int out[2];
        if (pipe(out) != 0) return 1;
        const long long spawned = nowNs();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const std::string at = std::to_string(spawned);
            execl("/proc/self/exe", argv[0], "--child", at.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        close(out[1]);
        char line[256] = {};
        FILE* f = fdopen(out[0], "r");
        const bool got = f && std::fgets(line, sizeof line, f);
        if (f) std::fclose(f);
        int status = 0;
        waitpid(pid, &status, 0);
        long long c = 0, d = 0, toMain = 0, launch = 0, title = 0;
        int frames = 0;
        if (!got ||
            std::sscanf(line, "%lld %lld %zu %zu %d %lld %lld %lld", &c, &d, &pictures, &pixels, &frames, &toMain,
                        &launch, &title) != 8 ||
            d <= 0) {
            std::fprintf(stderr, "coldstart: child %d gave no figures\n", i);
            return 1;
        }
        cold.push_back(c / 1e6);
        decode.push_back(d / 1e6);
        ratio.push_back(static_cast<double>(c) / static_cast<double>(d));
        std::fprintf(stderr,
                     "sample %d: cold %.2f ms (to main %.2f, launch and splash %.2f, up to the title's first frame "
                     "%.2f), decode %.2f ms (%zu pictures, %zu pixels, %d frames)\n",
                     i, c / 1e6, toMain / 1e6, launch / 1e6, title / 1e6, d / 1e6, pictures, pixels, frames);
    }
    skbench::figure("coldstart_to_title_first_frame_median", median(cold), "ms");
    skbench::figure("coldstart_title_pictures_decode_median", median(decode), "ms");
    skbench::figure("coldstart_over_decode_floor", median(ratio), "x");
    return 0;
}
