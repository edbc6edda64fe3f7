// --level N starts a level the way the level screen does: the level is built with WhichLevel
// already N, so its setting panel shows the buttons that level has.
#include "../game/game_harness.h"

#include "game/levels/Level7_Dirtcleaning/Level7_Dirtcleaning.h"
#include "game/levels/phase_6/phase_6.h"
#include "game/screens/setting_panal.h"
#include "hosts/desktop/runner_app.h"

namespace {

using StartLevel = gametest::GameTest;

TEST_F(StartLevel, TheLevelIsBuiltKnowingItsNumber) {
    launch();
    h->advance(0.5f);
    ASSERT_TRUE(runner::startLevel(6));
    h->advance(1.0f);
    auto* six = screen<phase_6>();
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(WhichLevel, 6);
    EXPECT_GT(six->panel()->item(SettingPanal::PrevButton)->getScaleX(), 0) << "level 6 has a previous level";

    ASSERT_TRUE(runner::startLevel(7));
    h->advance(1.0f);
    auto* seven = screen<Level7_Dirtcleaning>();
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->panel()->item(SettingPanal::NextButton)->getScaleX(), 0) << "level 7 has no next level";

    EXPECT_FALSE(runner::startLevel(8));
    EXPECT_EQ(WhichLevel, 7);
}

}  // namespace
