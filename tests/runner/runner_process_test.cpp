// Runs the bramblewick program itself: headless replays with a trace, the window under Xvfb,
// and the ways it refuses bad input or a machine without GL.
#include "engine/core/files.h"
#include "hosts/desktop/frame_times.h"
#include "engine/render/image.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty string and no
// error, so callers see it as a failed comparison or search.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Splits at newlines and drops them. A newline at the very end adds no empty line, so the size of
// the result is the number of lines written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Every expected line appears, in this order (other lines may come between).
::testing::AssertionResult containsInOrder(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    // Index of the next line still wanted. It moves on when a line starts with that text, so
    // expected lines may be prefixes, and one pass over the trace is enough to prove the order.
    size_t i = 0;
    for (const auto& l : got)
        if (i < want.size() && l.rfind(want[i], 0) == 0) ++i;
    // Past this return i is a valid index, so want[i] below names the first line that was not
    // found.
    if (i == want.size()) return ::testing::AssertionSuccess();
    std::string all;
    for (const auto& l : got) all += "  " + l + "\n";
    return ::testing::AssertionFailure() << "missing (in order): " << want[i] << "\ntrace:\n" << all;
}

// The browser's asset packs (hosts/web/asset_packs.txt): asset -> pack; assets not named are in
// the first download ("core").
std::map<std::string, std::string> assetPacks() {
    std::map<std::string, std::string> packs;
    for (const auto& l : lines(slurp(SK_SOURCE_DIR "/hosts/web/asset_packs.txt"))) {
        if (l.empty() || l[0] == '#') continue;
        const size_t space = l.find(' ');
        packs[l.substr(space + 1)] = l.substr(0, space);
    }
    return packs;
}

// Each asset a run read (its --asset-log) is in a pack the browser has in by then: the first
// download, or while a level runs (after the scene change that brings it in) "common" and that
// level's own. Returns the reads that break this, one line each.
std::string readsOutsideTheirPacks(const std::string& trace, const std::string& assetLog, const std::string& startScreen) {
    static const std::map<std::string, int> levels = {{"phase_1", 1}, {"phase_2", 2},
        {"View_3", 3}, {"New_Plant_View", 4}, {"phase_5", 5}, {"phase_6", 6}, {"Level7_Dirtcleaning", 7}};
    std::vector<std::pair<double, std::string>> changes;
    for (const auto& l : lines(trace)) {
        const size_t kind = l.find(" transition "), to = l.rfind(" to=");
        if (kind != std::string::npos && to != std::string::npos) changes.push_back({std::stod(l), l.substr(to + 4)});
    }
    const auto packs = assetPacks();
    std::string bad;
    for (const auto& l : lines(assetLog)) {
        const double t = std::stod(l);
        const std::string name = l.substr(l.find(' ') + 1);
        std::string screen = startScreen;
        for (const auto& [at, to] : changes)
            if (at <= t) screen = to;
        const auto pack = packs.find(name);
        if (pack == packs.end()) continue;
        const auto level = levels.find(screen);
        const bool ok = level != levels.end() &&
                        (pack->second == "common" || pack->second == "level" + std::to_string(level->second));
        if (!ok) bad += "  " + l + " (pack " + pack->second + ", read for " + screen + ")\n";
    }
    return bad;
}

class RunnerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/bramblewick-runner-XXXXXX";
        // Stops before dir_ is set; otherwise the template would be used as a path and later be
        // deleted as one.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    // Runs the program in the test's folder with no display unless told otherwise, its writable
    // folder in the test's folder too; returns its exit code and keeps what it printed in output_.
    int run(const std::string& args, const std::string& env = "env -u DISPLAY -u WAYLAND_DISPLAY",
            const std::string& wrapper = "", const std::string& data = "data") {
        // An empty `data` gives no --data at all.
        std::string cmd = "cd '" + dir_.string() + "' && " + env + " timeout 120 " + wrapper + " " SK_EMULATOR "'" BRAMBLEWICK_EXE "' " +
                          args + (data.empty() ? "" : " --data '" + (dir_ / data).string() + "'") + " > out.txt 2>&1";
        int status = std::system(cmd.c_str());
        output_ = slurp(dir_ / "out.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs the program headless in the test's folder and returns its peak resident size in KB
    // (-1 when it did not end well). Under AddressSanitizer freed memory waits in a quarantine
    // that grows with run time, so the child gets a small one: what is measured is the runner.
    long peakRssKb(const std::string& args) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("ASAN_OPTIONS", "quarantine_size_mb=4:detect_leaks=0", 1);
            const std::string cmd = std::string("exec " SK_EMULATOR "'" BRAMBLEWICK_EXE "' ") + args + " > out.txt 2>&1";
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            output_ = slurp(dir_ / "out.txt");
            return -1;
        }
        return usage.ru_maxrss;
    }

    // A missing file gives nullopt, so a test can assert on the result before it reads any pixels.
    std::optional<sk::Image> picture(const std::string& name) {
        auto bytes = sk::files::readFile((dir_ / name).string());
        if (!bytes) return std::nullopt;
        return sk::decodePng(bytes->data(), bytes->size(), false);
    }

    fs::path dir_;
    std::string output_;
};

// Allows 3 steps either way on each colour, so 110 accepts 107 to 113, but the pixel must be fully
// opaque.
bool near(const uint8_t* px, int r, int g, int b) {
    return std::abs(px[0] - r) <= 3 && std::abs(px[1] - g) <= 3 && std::abs(px[2] - b) <= 3 && px[3] == 255;
}

TEST_F(RunnerProcess, HeadlessReplayDrivesTheSceneAndWritesTheTrace) {
    write("script.txt",
          "# press the demo's button, photograph, back key, quit\n"
          "0.5 tap 512 100\n"
          "1.0 screenshot shot.png\n"
          "1.0 back\n"
          "1.5 quit\n");
    ASSERT_EQ(run("--demo --headless --replay script.txt --trace trace.txt"), 0) << output_;
    // The script's y counts up from the bottom and the trace's y down from the top, so 100 becomes
    // 768 - 100 = 668. The button reacts to the release, 0.05 s after the press.
    EXPECT_TRUE(containsInOrder(lines(slurp(dir_ / "trace.txt")),
                                {
                                    "0.000 runner.start mode=headless renderer=gles2 audio=recording size=1024x768 seed=none",
                                    "0.000 scene DemoLayer",
                                    "0.500 input.touch phase=began x=512.0 y=668.0",
                                    "0.550 input.touch phase=ended x=512.0 y=668.0",
                                    "0.550 log \"[demo] button pressed 1\"",
                                    "1.000 screenshot file=\"shot.png\"",
                                    "1.000 input.back",
                                    "1.500 quit",
                                }));
    auto img = picture("shot.png");
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 1024);
    ASSERT_EQ(img->height, 768);
    // Image rows count from the top, so row 300 lies in the sky and row 700 near the lower edge.
    EXPECT_TRUE(near(img->pixel(20, 300), 110, 190, 235));  // sky
    EXPECT_TRUE(near(img->pixel(20, 700), 90, 170, 80));    // ground
}

TEST_F(RunnerProcess, GameReplayIsDeterministicWithASeed) {
    write("script.txt",
          "0.2 host ScaleMyView \"89\"\n"
          "0.3 host isAdColonyAdAvailable\n"
          "0.4 background\n"
          "0.6 foreground\n"
          "1.0 quit\n");
    // Ends with the trace flag so that each run can append its own file name; apart from that and
    // the data folder the two runs are the same.
    const std::string args = "--null-renderer --seed 7 --replay script.txt --trace ";
    // Each run starts from an empty store, as a first launch does.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY";
    ASSERT_EQ(run(args + "one.txt", env, "", "data1"), 0) << output_;
    ASSERT_EQ(run(args + "two.txt", env, "", "data2"), 0) << output_;
    std::string one = slurp(dir_ / "one.txt");
    // Compares the whole traces byte by byte, times included, so one event that moves by a frame
    // is enough to fail.
    EXPECT_EQ(one, slurp(dir_ / "two.txt"));
    // Entries are prefixes: the bare scene entry accepts whichever scene the game starts with.
    EXPECT_TRUE(containsInOrder(lines(one), {
                                                "0.000 runner.start mode=headless renderer=null audio=recording",
                                                "0.000 scene ",
                                                "0.200 host.callback name=ScaleMyView arg=\"89\"",
                                                "0.200 log \"89 View Scale\"",
                                                "0.300 host.callback name=isAdColonyAdAvailable",
                                                "0.300 log \"[messagebox] AdColony ad Available: AdColony ad Available\"",
                                                "0.400 app.background",
                                                "0.400 volume.effects 0.00",
                                                "0.400 volume.music 0.00",
                                                "0.600 app.foreground",
                                                "0.600 volume.effects 1.00",
                                                "0.600 volume.music 1.00",
                                                "1.000 quit",
                                            }));
}

// Nothing presents a headless frame; unless each one is ended, the driver keeps every frame's
// memory (at 512 x 384 the title screen grew fivefold within a minute).
TEST_F(RunnerProcess, HeadlessTitleKeepsItsMemoryFlatAndWritesItsFrameTimes) {
    write("five.txt", "5 quit\n");
    write("sixty.txt", "60 quit\n");
    const std::string args = "--headless --size 512x384 --seed 1 --data data --frame-times frames.txt --replay ";
    const long five = peakRssKb(args + "five.txt");
    ASSERT_GT(five, 0) << output_;
    if (slurp(dir_ / "out.txt").find("null renderer") != std::string::npos) GTEST_SKIP() << "no EGL surfaceless here";
    const long sixty = peakRssKb(args + "sixty.txt");
    ASSERT_GT(sixty, 0) << output_;
    EXPECT_LE(sixty, five * 6 / 5) << "peak RSS " << five << " KB after 5 s, " << sixty << " KB after 60 s";

    // One line per frame, numbered from 1, on the virtual clock, with what the frame drew.
    const auto frames = lines(slurp(dir_ / "frames.txt"));
    ASSERT_EQ(frames.size(), 3600u);
    runner::FrameTime first, last;
    ASSERT_TRUE(runner::FrameTimesFile::parseLine(frames.front(), first)) << frames.front();
    ASSERT_TRUE(runner::FrameTimesFile::parseLine(frames.back(), last)) << frames.back();
    EXPECT_EQ(first.frame, 1u);
    EXPECT_EQ(first.scene, "SplashScreen");
    EXPECT_EQ(last.frame, 3600u);
    EXPECT_NEAR(last.seconds, 3599.0 / 60, 1e-3);
    EXPECT_EQ(last.scene, "Main_Screen");
    EXPECT_GT(last.drawCalls, 0);
    EXPECT_GT(last.nodes, 10);
    EXPECT_GT(last.textureBytes, 1u << 20);  // the title's pictures, a few megabytes
    EXPECT_GE(last.wallMs, 0.0);
    EXPECT_GE(last.cpuMs, 0.0);
}

// Without --data a replay gets an empty writable folder of its own, removed at the end: the same
// replay writes the same trace however often it runs. With --data the folder is kept, so the
// second run finds the first one's store (the launch's clean-up then has keys to log).
TEST_F(RunnerProcess, AReplayWithoutDataStartsEmptyEveryTimeAndLeavesNothingBehind) {
    write("title.replay", "1 quit\n");
    fs::create_directories(dir_ / "tmp");
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR='" + (dir_ / "tmp").string() + "'";
    const std::string args = "--null-renderer --seed 1 --replay title.replay --trace ";
    std::string first;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "scratch" + std::to_string(i) + ".txt";
        ASSERT_EQ(run(args + name, env, "", ""), 0) << output_;
        const std::string trace = slurp(dir_ / name);
        if (i == 0) first = trace;
        EXPECT_EQ(trace, first) << "run " << i;
        EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "run " << i << " left its folder behind";
    }
    EXPECT_NE(first.find("store.set key=\"SpineResetData\""), std::string::npos) << first;
    ASSERT_EQ(run(args + "kept1.txt", env, "", "kept"), 0) << output_;
    ASSERT_EQ(run(args + "kept2.txt", env, "", "kept"), 0) << output_;
    EXPECT_EQ(slurp(dir_ / "kept1.txt"), first);
    EXPECT_NE(slurp(dir_ / "kept2.txt"), first);
    EXPECT_TRUE(fs::exists(dir_ / "kept" / "store.txt"));
}

TEST_F(RunnerProcess, BadReplayLineIsReportedWithItsNumber) {
    write("script.txt", "0.5 tap 10 10\n1.0 jump 3\n");
    // Code 2 marks input the program refuses; a machine that cannot do what was asked gives 1, as
    // the GL test below shows.
    EXPECT_EQ(run("--demo --replay script.txt"), 2);
    EXPECT_NE(output_.find("bramblewick: script.txt: line 2: unknown command 'jump'"), std::string::npos) << output_;
    // Replaces the first script, because opening the stream empties the file.
    write("script.txt", "0 drag 10 10 20 20 1000000\n");
    EXPECT_EQ(run("--demo --replay script.txt"), 2);
    EXPECT_NE(output_.find("bramblewick: script.txt: line 1: drag of 1000000 s is longer than 60 s"), std::string::npos) << output_;
}

// Arguments the runner cannot use stop it before the start, with exit 2 and the reason.
TEST_F(RunnerProcess, ArgumentsThatCannotBeUsedAreRefusedBeforeTheStart) {
    fs::create_directories(dir_ / "folder.replay");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.replay").c_str(), 0600), 0);
    fs::create_symlink("/proc/self/mem", dir_ / "unreadable.replay");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.zip").c_str(), 0600), 0);
    struct Case {
        std::string args, says;
    } cases[] = {
        {"--replay folder.replay", "bramblewick: cannot read the replay folder.replay: it is a directory"},
        {"--replay fifo.replay", "bramblewick: cannot read the replay fifo.replay: it is a FIFO"},
        {"--replay unreadable.replay", "bramblewick: cannot read the replay unreadable.replay: input/output error"},
        {"--replay nowhere.replay", "bramblewick: cannot read the replay nowhere.replay: there is no such file"},
        {"--assets nowhere", "bramblewick: --assets nowhere: there is no such folder or file"},
        {"--assets fifo.zip", "bramblewick: --assets fifo.zip: it is a FIFO"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run("--null-renderer " + c.args + " --trace t.txt"), 2) << c.args << "\n" << output_;
        EXPECT_NE(output_.find(c.says), std::string::npos) << c.args << "\n" << output_;
        EXPECT_FALSE(fs::exists(dir_ / "t.txt")) << c.args << ": the run started";
    }
}

// A folder, a FIFO or a file that cannot be read where an asset or the store should be: one
// line each naming it and why, and the game goes on as for a missing asset.
TEST_F(RunnerProcess, WhatIsNoReadableFileWhereAnAssetShouldBeCostsThatAssetAndOneLine) {
    fs::create_directories(dir_ / "assets");
    for (const auto& e : fs::directory_iterator(SK_RESOURCES)) fs::create_symlink(e.path(), dir_ / "assets" / e.path().filename());
    auto replace = [&](const std::string& name) {
        fs::remove(dir_ / "assets" / name);
        return dir_ / "assets" / name;
    };
    fs::create_directories(replace("title.png"));
    ASSERT_EQ(::mkfifo(replace("bramblewick.mp3").c_str(), 0600), 0);
    fs::create_symlink("/proc/self/mem", replace("main screen.mp3"));
    fs::create_directories(dir_ / "data" / "store.txt");
    write("title.replay", "3 quit\n");
    ASSERT_EQ(run("--null-renderer --seed 1 --replay title.replay --trace t.txt --assets assets"), 0) << output_;
    const std::string trace = slurp(dir_ / "t.txt");
    const std::string in = "\\\" in the folder assets cannot be read: ";
    for (const std::string& line : {"[store] " + (dir_ / "data" / "store.txt").string() + " cannot be read (it is a directory)",
                                    "[files] asset \\\"title.png" + in + "it is a directory",
                                    "[files] asset \\\"bramblewick.mp3" + in + "it is a FIFO",
                                    "[files] asset \\\"main screen.mp3" + in + "input/output error"}) {
        size_t n = 0;
        for (const auto& l : lines(trace)) n += l.find(line) != std::string::npos;
        EXPECT_EQ(n, 1u) << line << "\n" << trace;
    }
    EXPECT_NE(trace.find("scene Main_Screen"), std::string::npos) << trace;
    EXPECT_NE(trace.find("music.play loop=1 file=\"main screen.mp3\""), std::string::npos) << trace;
}

TEST_F(RunnerProcess, WithoutGlScreenshotsFailAndLogicFallsBackToTheNullRenderer) {
    write("script.txt", "0.5 back\n");
    // Points the EGL loader at a vendor file that does not exist, so it finds no driver even on a
    // machine that has one.
    const std::string noEgl = "env -u DISPLAY -u WAYLAND_DISPLAY __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json";
    // A screenshot without GL is an error, while a replay without GL still runs and ends with 0.
    // The wrong flag combinations give 2 whatever the machine can do.
    struct Case {
        std::string args, env;
        int code;
        std::string says;
    } cases[] = {
        {"--demo --screenshot x.png --at 0.1", noEgl, 1,
         "bramblewick: screenshots need OpenGL ES 2, and neither a window nor EGL surfaceless could provide it"},
        {"--demo --null-renderer --screenshot x.png", "env -u DISPLAY", 2,
         "bramblewick: --null-renderer draws nothing, so it cannot take screenshots"},
        {"--demo --replay script.txt --trace t.txt", noEgl, 0,
         "[runner] no OpenGL ES 2 context (EGL surfaceless is not available): drawing with the null renderer"},
        {"--size 0x0", "env -u DISPLAY", 2, "bramblewick: --size takes WIDTHxHEIGHT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args, c.env), c.code) << c.args << "\n" << output_;
        EXPECT_NE(output_.find(c.says), std::string::npos) << c.args << "\n" << output_;
        // Holds for the cases that ask for the picture and fail: no empty or partial file may be
        // left behind.
        EXPECT_FALSE(fs::exists(dir_ / "x.png"));
    }
    // The third case is the one that writes this trace, and it must name the renderer really used.
    EXPECT_NE(slurp(dir_ / "t.txt").find("runner.start mode=headless renderer=null"), std::string::npos);
}

TEST_F(RunnerProcess, WindowUnderXvfbShowsFramesSurvivesOneByOneAndQuits) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1 && command -v xauth > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run (with xauth) is not installed";
    write("script.txt",
          "0.3 screenshot full.png\n"
          "0.4 resize 1 1\n"
          "0.6 tap 512 384\n"
          "0.7 screenshot tiny.png\n"
          "0.8 resize 640 480\n"
          "1.1 screenshot small.png\n"
          "1.2 close\n");
    // Leaks are checked in the window too: what system libraries keep on purpose is in
    // scripts/lsan.supp, by library (a sanitizer build's exit code says when anything else leaked).
    int code = run("--demo --mute --replay script.txt --trace trace.txt",
                   "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 "
                   "LSAN_OPTIONS=suppressions=" SK_SOURCE_DIR "/scripts/lsan.supp",
                   "xvfb-run -a -s '-screen 0 1280x1024x24'");
    ASSERT_EQ(code, 0) << output_;
    EXPECT_EQ(output_.find("LeakSanitizer"), std::string::npos) << output_;
    std::string trace = slurp(dir_ / "trace.txt");
    // A window runs on the wall clock: under load a frame may come late, so times are not compared.
    std::vector<std::string> events;
    for (const auto& l : lines(trace)) events.push_back(l.substr(l.find(' ') + 1));
    EXPECT_TRUE(containsInOrder(events, {"runner.start mode=window renderer=gles2", "scene DemoLayer", "screenshot",
                                         "input.touch phase=began x=0.5 y=0.5", "screenshot", "screenshot", "quit",
                                         "log \"[runner] stopped after"}));
    auto full = picture("full.png"), tiny = picture("tiny.png"), small = picture("small.png");
    ASSERT_TRUE(full && tiny && small);
    EXPECT_EQ(full->width, 1024);
    EXPECT_EQ(tiny->width, 1);
    EXPECT_EQ(tiny->height, 1);
    EXPECT_EQ(small->width, 640);
    EXPECT_EQ(small->height, 480);
    EXPECT_TRUE(near(full->pixel(20, 300), 110, 190, 235));
    EXPECT_TRUE(near(small->pixel(12, 200), 110, 190, 235));  // exact fit: the same scene, squeezed
    EXPECT_TRUE(near(small->pixel(12, 460), 90, 170, 80));
}

}  // namespace

// The packaged archive (scripts/pack, entries under assets/ as in a phone's package) plays every
// level's replay exactly as the folder does; a truncated one runs on with missing assets.
TEST_F(RunnerProcess, LevelReplaysFromThePackagedZipTraceLikeTheFolder) {
    const std::string zip = (dir_ / "game.zip").string();
    ASSERT_EQ(std::system(("'" SK_SOURCE_DIR "/scripts/pack' '" + zip + "' > /dev/null").c_str()), 0);
    for (int level = 1; level <= 7; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // The level's replay as it is: the null renderer skips its screenshots, one log line each.
        const std::string replay = SK_SOURCE_DIR "/docs/replays/level" + std::to_string(level) + ".replay";
        size_t shots = 0;
        for (const auto& l : lines(slurp(replay))) shots += l.find(" screenshot ") != std::string::npos;
        const std::string args = "--null-renderer --skip-screenshots --level " + std::to_string(level) +
                                 " --seed 1 --replay '" + replay + "' --trace ";
        const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY";
        ASSERT_EQ(run(args + "folder.txt --asset-log reads.txt", env, "", "data-folder-" + std::to_string(level)), 0)
            << output_;
        ASSERT_EQ(run(args + "zip.txt --assets game.zip", env, "", "data-zip-" + std::to_string(level)), 0) << output_;
        const std::string folder = slurp(dir_ / "folder.txt");
        EXPECT_GT(lines(folder).size(), 20u);
        EXPECT_EQ(folder.find("missing asset"), std::string::npos);
        size_t skipped = 0;
        for (const auto& l : lines(folder)) skipped += l.find("skipped (--skip-screenshots)") != std::string::npos;
        EXPECT_GT(shots, 0u);
        EXPECT_EQ(skipped, shots);
        EXPECT_EQ(folder.find(" screenshot file="), std::string::npos);
        EXPECT_EQ(slurp(dir_ / "zip.txt"), folder);
        static const char* classes[] = {"", "phase_1", "phase_2", "View_3", "New_Plant_View", "phase_5", "phase_6",
                                        "Level7_Dirtcleaning"};
        EXPECT_EQ(readsOutsideTheirPacks(folder, slurp(dir_ / "reads.txt"), classes[level]), "")
            << "scripts/web-packs writes the browser's packs again";
    }

    auto whole = *sk::files::readFile(zip);
    std::ofstream(dir_ / "cut.zip", std::ios::binary).write((const char*)whole.data(), (std::streamsize)whole.size() / 2);
    write("short.replay", "1.0 quit\n");
    ASSERT_EQ(run("--null-renderer --seed 1 --replay short.replay --trace cut.txt --assets cut.zip"), 0) << output_;
    const std::string cut = slurp(dir_ / "cut.txt");
    size_t archiveLines = 0;
    for (const auto& l : lines(cut)) archiveLines += l.find("cannot be used as the asset archive") != std::string::npos;
    EXPECT_EQ(archiveLines, 1u) << cut;
    EXPECT_NE(cut.find("[files] missing asset \\\"splash_tovanix.png\\\""), std::string::npos) << cut;
}
