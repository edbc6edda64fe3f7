// Cold start to the first frame of the title screen, headless: each sample is a fresh process
// (this program re-run with --child), timed from just before it is spawned (process start and
// dynamic loading included) through the host's entry points (library loaded, renderer
// initialisation = launch, splash) to the end of the first frame that draws the title screen.
// The splash's 0.5 s runs on a virtual clock, so what is timed is work, not waiting. The same
// child then decodes, alone, every picture that the title screen shows (read + PNG decode, the
// floor of any cold start), and reports both. Printed: the medians and the median ratio.
//
// The same cold start is then timed reading the assets from the packed zip (as a phone reads its
// package) against the folder, with the null renderer and with GLES2 on a headless EGL context
// (created in the child before the host's entry, as a phone's GL view has its context first),
// samples of the two sources interleaved; each figure names its renderer. The ratio is given of
// the medians and of the fastest starts (the latter is less at the mercy of a busy machine).
#include "bench/support/support.h"
#include "engine/audio/recording/recording_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/core/zip_asset_source.h"
#include "engine/platform/egl/headless_gl.h"
#include "engine/render/gles2/gles2_renderer.h"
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
// `assets`: "folder" or the zip's path; `renderer`: "null" or "gles2".
int child(long long spawnedAt, const std::string& assets, const std::string& renderer) {
    sk::setLogToStderr(false);
    if (assets == "folder") sk::files::setAssetRoot(SK_RESOURCES);
    else sk::files::setAssetSource(sk::files::zipSource(assets));
    char dir[] = "/tmp/sk-coldstart-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    sk::files::setWritableDir(dir);
    auto& director = sk::Director::get();
    std::unique_ptr<sk::HeadlessGL> gl;
    if (renderer == "gles2") {
        gl = sk::HeadlessGL::create(1024, 768);
        auto r = gl ? sk::Gles2Renderer::create() : nullptr;
        if (!r) return 3;
        director.setRenderer(std::move(r));
    } else {
        director.setRenderer(std::make_unique<sk::NullRenderer>());
    }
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

struct Sample {
    long long cold = 0, decode = 0, toMain = 0, launch = 0, title = 0;
    size_t pictures = 0, pixels = 0;
    int frames = 0;
};

// One cold start in a fresh process; false when the child gave no figures.
bool sample(const char* self, const std::string& assets, const std::string& renderer, Sample& s) {
    int out[2];
    if (pipe(out) != 0) return false;
    const long long spawned = nowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string at = std::to_string(spawned);
        execl("/proc/self/exe", self, "--child", at.c_str(), assets.c_str(), renderer.c_str(),
              static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(out[1]);
    char line[256] = {};
    FILE* f = fdopen(out[0], "r");
    const bool got = f && std::fgets(line, sizeof line, f);
    if (f) std::fclose(f);
    int status = 0;
    waitpid(pid, &status, 0);
    return got &&
           std::sscanf(line, "%lld %lld %zu %zu %d %lld %lld %lld", &s.cold, &s.decode, &s.pictures, &s.pixels,
                       &s.frames, &s.toMain, &s.launch, &s.title) == 8 &&
           s.decode > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return child(std::atoll(argv[2]), argv[3], argv[4]);

    std::vector<double> cold, decode, ratio;
    for (int i = 0; i < kSamples; ++i) {
        Sample s;
        if (!sample(argv[0], "folder", "null", s)) {
            std::fprintf(stderr, "coldstart: child %d gave no figures\n", i);
            return 1;
        }
        const long long c = s.cold, d = s.decode;
        cold.push_back(c / 1e6);
        decode.push_back(d / 1e6);
        ratio.push_back(static_cast<double>(c) / static_cast<double>(d));
        std::fprintf(stderr,
                     "sample %d: cold %.2f ms (to main %.2f, launch and splash %.2f, up to the title's first frame "
                     "%.2f), decode %.2f ms (%zu pictures, %zu pixels, %d frames)\n",
                     i, c / 1e6, s.toMain / 1e6, s.launch / 1e6, s.title / 1e6, d / 1e6, s.pictures, s.pixels,
                     s.frames);
    }
    skbench::figure("coldstart_to_title_first_frame_median", median(cold), "ms");
    skbench::figure("coldstart_title_pictures_decode_median", median(decode), "ms");
    skbench::figure("coldstart_over_decode_floor", median(ratio), "x");

#ifdef SK_GAME_ZIP
    for (const std::string& renderer : std::vector<std::string>{"null", "gles2"}) {
        std::vector<double> folder, zip;
        bool ok = true;
        for (int i = 0; i < kSamples && ok; ++i) {
            Sample f, z;
            ok = sample(argv[0], "folder", renderer, f) && sample(argv[0], SK_GAME_ZIP, renderer, z);
            if (ok && z.frames != f.frames) {
                std::fprintf(stderr, "coldstart: the zip took %d frames to the title, the folder %d\n", z.frames, f.frames);
                return 1;
            }
            folder.push_back(f.cold / 1e6);
            zip.push_back(z.cold / 1e6);
        }
        if (!ok) {
            std::fprintf(stderr, "coldstart: no figures with the %s renderer\n", renderer.c_str());
            continue;  // no EGL here: the null renderer's figures stand alone
        }
        const std::string label = "coldstart_" + renderer + "_renderer_";
        skbench::figure(label + "folder_median", median(folder), "ms");
        skbench::figure(label + "zip_median", median(zip), "ms");
        skbench::figure(label + "zip_over_folder", median(zip) / median(folder), "x");
        // The fastest start of each: on a busy machine, closer to the work than the median.
        skbench::figure(label + "zip_over_folder_fastest",
                        *std::min_element(zip.begin(), zip.end()) / *std::min_element(folder.begin(), folder.end()), "x");
    }
#endif
    return 0;
}
