// The level registry the panel's previous/next and the level screen start levels from.
#include "test_level.h"

#include "game/screens/level_placeholder.h"

namespace paneltest {
namespace {

// Gives null for a null scene, an empty scene or a first child that is not a layer. A dynamic_cast
// of null is null again, so callers can cast the result without a check.
sk::Layer* screenOf(const sk::RefPtr<sk::Scene>& s) {
    return s && !s->getChildren().empty() ? dynamic_cast<sk::Layer*>(s->getChildren().front().get()) : nullptr;
}

/// A level 2..7 not built into the game yet, or 0 once all are.
int levelNotBuilt() {
    // The search stops at 2 so that the level before the result exists and can be run. With 3 and
    // 5 not built it gives 5, and the test then starts from level 4.
    for (int l = 7; l >= 2; --l)
        if (!game::hasBuiltLevel(l)) return l;
    return 0;
}

using Registry = PanelTest;

TEST_F(Registry, ARegisteredFactoryComesFirstAndNumbersOutsideOneToSevenGiveNothing) {
    // The fixture has registered TestLevel for 1 to 7, so this must give a TestLevel even where
    // the game has its own level 4.
    auto registered = game::levelScene(4);
    EXPECT_TRUE(dynamic_cast<TestLevel*>(screenOf(registered)));
    for (int outside : {0, 8, -1}) {
        game::registerLevel(outside, [] { return TestLevel::scene(); });
        EXPECT_FALSE(game::levelScene(outside)) << outside;
        EXPECT_FALSE(game::hasBuiltLevel(outside)) << outside;
    }
}

TEST_F(Registry, ALevelNotBuiltIsItsPlaceholderAlsoThroughTheNextButton) {
    const int missing = levelNotBuilt();
    if (!missing) GTEST_SKIP() << "every level is built";
    // Takes the fixture's factory away for this number only. The level before it stays a
    // TestLevel, whose next button is tapped below.
    game::registerLevel(missing, nullptr);
    auto stand = game::levelScene(missing);
    auto* placeholder = dynamic_cast<Level_placeholder*>(screenOf(stand));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->level(), missing);

    TestLevel* l = runLevel(missing - 1);
    h->advance(2.1f);
    tapOn(l->panel->item(SettingPanal::NextButton));
    h->advance(0.6f);
    auto* shown = current<Level_placeholder>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->level(), missing);
}

}  // namespace
}  // namespace paneltest
