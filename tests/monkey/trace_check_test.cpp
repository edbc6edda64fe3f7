// The trace checker finds each impossible state in a small trace, and nothing in a sound one.
#include "tools/monkey/trace_check.h"

#include <gtest/gtest.h>

namespace {

// Maps a sound to the levels it belongs to. A sound that is not listed, such as "Other button.mp3"
// below, may play in any scene.
const monkey::LevelSounds kSounds{{"lvl1 line.mp3", {1}}, {"shared.mp3", {1, 5}}};

TEST(TraceCheck, FindsEachImpossibleStateAndPassesASoundTrace) {
    // Every case continues this faultless beginning, which leaves phase_1 on screen at 0.700 s. A
    // tail must therefore start at or after 0.700 unless the clock is what it tests.
    const std::string start =
        "0.000 runner.start mode=headless renderer=null audio=recording size=1024x768 seed=1\n"
        "0.000 scene SplashScreen\n"
        "0.016 transition class=TransitionMaskFade duration=0.50 to=phase_1\n"
        "0.100 sound.play id=1 loop=0 file=\"lvl1 line.mp3\"\n"  // the incoming level, during its fade
        "0.520 scene phase_1\n"
        "0.600 sound.play id=2 loop=0 file=\"shared.mp3\"\n"
        "0.700 sound.play id=3 loop=0 file=\"Other button.mp3\"\n";
    // The tail is appended to start. A null fault means the whole trace must pass; otherwise fault
    // is text to be found in the single fault reported.
    struct Case { const char* name; std::string tail; const char* fault; };
    const Case cases[] = {
        {"sound", "1.000 transition class=TransitionMaskFade duration=0.50 to=Level_screen\n"
                  "1.100 sound.play id=4 loop=0 file=\"lvl1 line.mp3\"\n"  // still leaving: allowed
                  "1.520 scene Level_screen\n2.000 quit\n2.000 log \"[runner] stopped after 2.000 s (120 frames)\"\n",
         nullptr},
        {"clock back", "0.650 input.back\n", "the clock went back from 0.700000 to 0.650000"},
        {"after quit", "1.000 quit\n1.100 sound.play id=9 loop=0 file=\"Other button.mp3\"\n", "'sound.play' after quit"},
        {"fade to another scene", "1.000 transition class=TransitionMaskFade duration=1.00 to=Main_Screen\n"
                                  "1.500 scene phase_6\n",
         "the fade to Main_Screen ended in phase_6"},
        {"level sound after it left", "1.000 transition class=TransitionMaskFade duration=0.50 to=Level_screen\n"
                                      "1.520 scene Level_screen\n1.600 sound.play id=5 loop=0 file=\"shared.mp3\"\n",
         "level sound \"shared.mp3\" started in Level_screen"},
        {"another level's sound", "1.000 scene phase_5\n1.100 sound.play id=6 loop=0 file=\"lvl1 line.mp3\"\n",
         "level sound \"lvl1 line.mp3\" started in phase_5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = monkey::checkTrace(start + c.tail, kSounds);
        if (!c.fault) {
            // The message is evaluated only when the check fails, so front() is never called on an
            // empty list.
            EXPECT_TRUE(r.faults.empty()) << r.faults.front();
            // The beginning shows SplashScreen and phase_1 and the tail adds Level_screen, which
            // makes three scenes; each of the two parts has one transition.
            EXPECT_EQ(r.scenes, 3u);
            EXPECT_EQ(r.transitions, 2u);
            continue;
        }
        // Exactly one fault is required, so a single bad line must not set off further reports:
        // after the fade that ends in phase_6, the checker has to carry on from there. The message
        // tests for an empty list because back() needs an element.
        ASSERT_EQ(r.faults.size(), 1u) << (r.faults.empty() ? "" : r.faults.back());
        EXPECT_NE(r.faults[0].find(c.fault), std::string::npos) << r.faults[0];
    }
}

TEST(TraceCheck, LevelSoundsComeFromTheManifest) {
    std::string error;
    auto sounds = monkey::loadLevelSounds(SK_MANIFEST, error);
    ASSERT_FALSE(sounds.empty()) << error;
    EXPECT_EQ(sounds.count("Other button.mp3"), 0u) << "the title and the panel use it too";
    // Indexed by level number, so the manifest's levels must lie within 0 to 7; slot 0 is not
    // checked.
    size_t perLevel[8] = {};
    // A sound shared by several levels counts once for each of them.
    for (const auto& [file, levels] : sounds)
        for (int n : levels) ++perLevel[n];
    for (int n = 1; n <= 7; ++n) EXPECT_GT(perLevel[n], 0u) << "level " << n;
    // Level 7's scene name lacks the phase_ form used for levels 1 and 5 above, yet must still
    // give its number; 0 stands for a scene that is no level.
    EXPECT_EQ(monkey::levelOfScene("Level7_Dirtcleaning"), 7);
    EXPECT_EQ(monkey::levelOfScene("Main_Screen"), 0);
}

}  // namespace
