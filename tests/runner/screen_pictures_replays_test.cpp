// Every picture a screen draws is decoded ahead: every replay in docs/replays plays through the
// real runner, and no picture may be decoded by the texture cache itself on the engine thread
// (a picture the cache asks for that the picture preload does not hold), from the first screen
// to the end screen, including what a level reads long after it is built (level 4's growth).
// Each replay runs in a child process, as a launch does; the failure names each screen's misses.
#include "hosts/desktop/replay.h"
#include "hosts/desktop/runner_app.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/runtime/director.h"
#include "game/base/picture_preload.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Stands between the texture cache and the preload, and notes each picture file the cache
// has to decode itself once a screen runs (the first screen's own picture is the launch's:
// nothing comes before it to decode it ahead).
class MissRecorder : public sk::PreloadedPictures {
public:
    sk::RefPtr<sk::Texture> take(const std::string& name) override {
        auto image = game::PicturePreload::shared().take(name);
        const sk::Scene* s = sk::Director::get().getRunningScene();
        if (!image && s && sk::files::assetExists(name)) misses.insert(s->screenName() + ": " + name);
        return image;
    }
    std::set<std::string> misses;
};

// Plays one replay in this (child) process and writes the misses, one a line, to `out`.
int playAndRecord(const fs::path& replay, const fs::path& dir) {
    sk::setLogToStderr(false);
    std::ifstream in(replay);
    std::stringstream text;
    text << in.rdbuf();
    std::ofstream(dir / "replay.txt") << runner::withoutScreenshots(text.str());
    runner::Options o;
    o.headless = o.nullRenderer = o.mute = true;
    o.seed = 1;
    o.replay = (dir / "replay.txt").string();
    o.data = (dir / "data").string();
    const std::string stem = replay.stem().string();
    if (stem.rfind("level", 0) == 0) o.level = std::atoi(stem.c_str() + 5);
    MissRecorder recorder;
    game::PicturePreload::shared();  // the game's preload, installed first; the recorder goes in front
    sk::Director::get().textureCache().setPreloaded(&recorder);
    const int code = runner::run(o);
    std::ofstream list(dir / "misses.txt");
    for (const auto& m : recorder.misses) list << m << '\n';
    return code;
}

TEST(ScreenPicturesInReplays, NoPictureIsDecodedOnTheEngineThread) {
    std::vector<fs::path> replays;
    for (const auto& e : fs::directory_iterator(fs::path(SK_SOURCE_DIR) / "docs/replays"))
        if (e.path().extension() == ".replay") replays.push_back(e.path());
    std::sort(replays.begin(), replays.end());
    ASSERT_GE(replays.size(), 8u);
    for (const auto& replay : replays) {
        SCOPED_TRACE(replay.filename().string());
        const fs::path dir = fs::temp_directory_path() / ("sk-pictures-" + std::to_string(getpid()) + "-" + replay.stem().string());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const pid_t pid = fork();
        if (pid == 0) _exit(playAndRecord(replay, dir));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the replay did not play through";
        std::ifstream list(dir / "misses.txt");
        std::string misses((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
        EXPECT_EQ(misses, "") << "decoded on the engine thread:\n" << misses;
        fs::remove_all(dir);
    }
}

}  // namespace
