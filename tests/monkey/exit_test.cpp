// The runner's end, after its last line: no crash, no hang and no sanitizer report, whatever the
// run left behind (pictures still being decoded on worker threads, a renderer, a scene). A crash
// or a report there comes now and then and often with exit code 0, so each case runs many
// times and the error output is read, not only the exit code. SK_EXIT_RUNS sets how many times
// each level 1 script is played (3 by default, to keep the suite short; 50 for a real search);
// SK_EXIT_RUNNER plays them with another runner program (a release build's, where timing
// differs from the sanitizer build's).
#include "tools/monkey/monkey_run.h"
#include "tools/monkey/monkey_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using monkey::Pace;

int runsPerScript() {
    const char* n = std::getenv("SK_EXIT_RUNS");
    return n && *n ? std::max(1, std::atoi(n)) : 3;
}

const monkey::LevelSounds& levelSounds() {
    static std::string error;
    static const monkey::LevelSounds sounds = monkey::loadLevelSounds(SK_MANIFEST, error);
    return sounds;
}

std::string runner() {
    const char* other = std::getenv("SK_EXIT_RUNNER");
    return other && *other ? other : BRAMBLEWICK_EXE;
}

monkey::Run runFor(const std::string& name, int screen, const std::string& script) {
    monkey::Run run;
    run.runner = runner();
    if (run.runner == BRAMBLEWICK_EXE) run.emulator = SK_EMULATOR;  // this build's, perhaps for another CPU
    run.workDir = std::string(SK_BINARY_DIR) + "/exits/" + name;
    std::filesystem::remove_all(run.workDir);
    run.screen = screen;
    run.script = script;
    run.timeoutSeconds = 120;
    return run;
}

// Taps and short drags one after the other, about twelve a second, over the whole screen: the
// game starts a scene change, a sound or a picture preload on almost any of them.
std::string fastScript(unsigned seed, double seconds) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(0, 1024), y(0, 768);
    std::string out;
    char line[128];
    for (double t = 0.5; t < seconds;) {
        if (rng() % 2) {
            std::snprintf(line, sizeof line, "%.3f tap %.0f %.0f\n", t, x(rng), y(rng));
            t += 0.07;
        } else {
            std::snprintf(line, sizeof line, "%.3f drag %.0f %.0f %.0f %.0f 0.1\n", t, x(rng), y(rng), x(rng), y(rng));
            t += 0.12;
        }
        out += line;
    }
    std::snprintf(line, sizeof line, "%.3f quit\n", seconds + 0.1);
    return out + line;
}

// The title's play tap starts decoding the level screen's pictures on worker threads; the quit
// comes before, while and after they are decoded, with the null renderer and with GLES2.
class RunnerExitAfterPlayTap : public ::testing::TestWithParam<bool> {};

TEST_P(RunnerExitAfterPlayTap, QuitWhilePicturesDecode) {
    ASSERT_FALSE(levelSounds().empty());
    const bool draw = GetParam();
    for (const char* delay : {"0", "0.02", "0.1", "0.4"})
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string("quit ") + delay + " s after the play tap, run " + std::to_string(i + 1));
            auto run = runFor(std::string("quit_") + delay + (draw ? "_gl_" : "_null_") + std::to_string(i), 0,
                              std::string("4.0 tap 845 673\n+") + delay + " quit\n");
            run.draw = draw;
            auto r = monkey::play(run, levelSounds());
            EXPECT_TRUE(r.ok()) << "files in " << run.workDir << ":\n" << r.problems();
            EXPECT_GT(r.report.scenes, 0u);
            if (r.ok()) std::filesystem::remove_all(run.workDir);
        }
}

INSTANTIATE_TEST_SUITE_P(Renderers, RunnerExitAfterPlayTap, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Gles2" : "NullRenderer"; });

TEST(RunnerExit, LevelOneScriptsEndCleanlyEveryTime) {
    ASSERT_FALSE(levelSounds().empty());
    // The monkey test's level 1 scripts (same seeds and lengths), and a faster one.
    struct Script { std::string name, text; unsigned seed; };
    std::vector<Script> scripts;
    struct Pace_ { Pace pace; int events; double seconds; };
    for (const Pace_ p : {Pace_{Pace::Child, 40, 25}, Pace_{Pace::Busy, 80, 25}, Pace_{Pace::Frantic, 250, 20}}) {
        monkey::ScriptOptions o;
        o.seed = 100 + (unsigned)p.pace;
        o.pace = p.pace;
        o.events = p.events;
        o.maxSeconds = p.seconds;
        scripts.push_back({monkey::paceName(p.pace), monkey::makeScript(o), (unsigned)o.seed});
    }
    scripts.push_back({"taps_and_drags", fastScript(7, 20), 7});
    const int runs = runsPerScript();
    for (const auto& s : scripts)
        for (int i = 0; i < runs; ++i) {
            SCOPED_TRACE("level 1, " + s.name + " script, run " + std::to_string(i + 1));
            auto run = runFor("level1_" + s.name + "_" + std::to_string(i), 1, s.text);
            run.seed = s.seed;
            auto r = monkey::play(run, levelSounds());
            EXPECT_TRUE(r.ok()) << "files in " << run.workDir << ":\n" << r.problems();
            EXPECT_GT(r.report.touches, 0u);
            if (r.ok()) std::filesystem::remove_all(run.workDir);
        }
}

}  // namespace
