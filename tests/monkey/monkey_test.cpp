// Random input on the title screen and on each level, at a child's pace, busy and frantic, with
// the runner built under the sanitizers: no crash, no sanitizer report, no impossible state in
// the trace. Bounded in game time so the suite stays short; tools/monkey runs the long version.
#include "hosts/desktop/replay.h"
#include "tools/monkey/monkey_run.h"
#include "tools/monkey/monkey_script.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using monkey::Pace;

TEST(MonkeyScript, ParsesRepeatsPerSeedAndComesFasterWhenFrantic) {
    std::map<Pace, size_t> events;
    for (Pace p : {Pace::Child, Pace::Busy, Pace::Frantic}) {
        SCOPED_TRACE(monkey::paceName(p));
        monkey::ScriptOptions o;
        o.seed = 7;
        o.pace = p;
        o.events = 2000;
        o.maxSeconds = 60;
        const std::string text = monkey::makeScript(o);
        // The same options must give the same text, since a failing run can only be played again
        // from its seed if the script does not vary.
        EXPECT_EQ(text, monkey::makeScript(o));
        runner::ReplayScript script;
        std::string error;
        ASSERT_TRUE(runner::parseReplay(text, script, error)) << error;
        EXPECT_TRUE(script.hasQuit());
        // The limit bounds when a command starts, so a drag begun just before 60 s may end up to
        // kMaxDragLength later.
        EXPECT_LE(script.duration(), 60.0 + runner::kMaxDragLength);
        size_t commands = 0;
        for (char c : text) commands += c == '\n';
        events[p] = commands;
    }
    // Both comparisons are strict: 50 lines at the child's pace need at least 101 busy ones, and
    // those at least 304 frantic ones.
    EXPECT_LT(events[Pace::Child] * 2, events[Pace::Busy]);
    EXPECT_LT(events[Pace::Busy] * 3, events[Pace::Frantic]);
}

class Monkey : public ::testing::TestWithParam<int> {};

TEST_P(Monkey, RandomInputLeavesNoImpossibleState) {
    std::string error;
    // Static, so the manifest is read once per process and shared by the screens that run in it.
    static const monkey::LevelSounds sounds = monkey::loadLevelSounds(SK_MANIFEST, error);
    ASSERT_FALSE(sounds.empty()) << error;
    const int screen = GetParam();
    struct Pace_ { Pace pace; int events; double seconds; };
    for (const Pace_ p : {Pace_{Pace::Child, 40, 25}, Pace_{Pace::Busy, 80, 25}, Pace_{Pace::Frantic, 250, 20}}) {
        SCOPED_TRACE(monkey::paceName(p.pace));
        monkey::ScriptOptions o;
        // Screen 3 with a pace of value 1 gets seed 301. The exit test repeats level 1's seeds,
        // event counts and lengths, so change them there too.
        o.seed = 100 * (unsigned)screen + (unsigned)p.pace;
        o.pace = p.pace;
        o.events = p.events;
        o.maxSeconds = p.seconds;
        monkey::Run run;
        run.runner = BRAMBLEWICK_EXE;
        run.emulator = SK_EMULATOR;
        // Each screen and pace has its own folder, so cases run in parallel do not overwrite each
        // other's files.
        run.workDir = std::string(SK_BINARY_DIR) + "/monkey/" + (screen ? "level" + std::to_string(screen) : "title") +
                      "_" + monkey::paceName(p.pace);
        std::filesystem::remove_all(run.workDir);
        run.screen = screen;
        run.seed = (unsigned)o.seed;
        run.script = monkey::makeScript(o);
        auto r = monkey::play(run, sounds);
        EXPECT_TRUE(r.ok()) << monkey::screenName(screen) << ", files in " << run.workDir << ":\n" << r.problems();
        // Without a touch the run would pass having tested nothing.
        EXPECT_GT(r.report.touches, 0u);
        if (r.ok()) std::filesystem::remove_all(run.workDir);
    }
}

// Range leaves out its end: 0 is the title, 1 to 7 are the levels.
INSTANTIATE_TEST_SUITE_P(Screens, Monkey, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == 0 ? std::string("Title") : "Level" + std::to_string(i.param);
                         });

}  // namespace
