// The runner with an empty asset folder: every level's replay plays to its end, and the title's
// play button and the level screen's sites are still there to tap (placeholders of the shipped
// size), with no crash, no sanitizer report and no impossible state in the trace.
#include "tools/monkey/monkey_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string workDir(const std::string& name) {
    const std::string dir = std::string(SK_BINARY_DIR) + "/missing_assets/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/assets");
    return dir;
}

const monkey::LevelSounds& levelSounds() {
    static std::string error;
    static const monkey::LevelSounds sounds = monkey::loadLevelSounds(SK_MANIFEST, error);
    return sounds;
}

// The level's replay without its screenshots (the null renderer takes none).
std::string replayWithoutScreenshots(int level) {
    std::ifstream in(std::string(SK_SOURCE_DIR) + "/docs/replays/level" + std::to_string(level) + ".replay");
    std::string line, out;
    while (std::getline(in, line))
        if (line.find(" screenshot ") == std::string::npos) out += line + "\n";
    return out;
}

class EmptyAssetFolder : public ::testing::TestWithParam<int> {};

TEST_P(EmptyAssetFolder, TheLevelsReplayPlaysToItsEnd) {
    const int level = GetParam();
    monkey::Run run;
    run.runner = BRAMBLEWICK_EXE;
    run.emulator = SK_EMULATOR;
    run.workDir = workDir("level" + std::to_string(level));
    run.assets = run.workDir + "/assets";
    run.screen = level;
    run.script = replayWithoutScreenshots(level);
    ASSERT_NE(run.script.find("quit"), std::string::npos);
    auto r = monkey::play(run, levelSounds());
    EXPECT_TRUE(r.ok()) << r.problems() << "files in " << run.workDir;
    EXPECT_NE(r.errors.find("placeholder"), std::string::npos) << "pictures stood in for";
}

INSTANTIATE_TEST_SUITE_P(Levels, EmptyAssetFolder, ::testing::Range(1, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

TEST(EmptyAssetFolderTitle, PlayAndASiteStillLeadToTheLevel) {
    monkey::Run run;
    run.runner = BRAMBLEWICK_EXE;
    run.emulator = SK_EMULATOR;
    run.workDir = workDir("title");
    run.assets = run.workDir + "/assets";
    run.script = "3 tap 845 673\n7 tap 197 116\n10 back\n12 quit\n";
    auto r = monkey::play(run, levelSounds());
    EXPECT_TRUE(r.ok()) << r.problems() << "files in " << run.workDir;
    std::ifstream in(run.workDir + "/trace.txt");
    std::stringstream trace;
    trace << in.rdbuf();
    EXPECT_NE(trace.str().find(" scene Main_Screen\n"), std::string::npos);
    EXPECT_NE(trace.str().find(" scene Level_screen\n"), std::string::npos) << "the play button was tappable";
    EXPECT_NE(trace.str().find(" scene phase_1\n"), std::string::npos) << "the level 1 site was tappable";
}

}  // namespace
