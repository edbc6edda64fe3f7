// The level registry the panel's previous/next and the level screen start levels from.
#include "test_level.h"

#include "game/screens/level_placeholder.h"

namespace paneltest {
namespace {

sk::Layer* screenOf(const sk::RefPtr<sk::Scene>& s) {
    return s && !s->getChildren().empty() ? dynamic_cast<sk::Layer*>(s->getChildren().front().get()) : nullptr;
}

using Registry = PanelTest;

TEST_F(Registry, RegisteredLevelsUseTheirFactoryAndTheRestThePlaceholder) {
    game::registerLevel(3, nullptr);
    EXPECT_FALSE(game::isLevelRegistered(3));
    auto stand = game::levelScene(3);
    auto* placeholder = dynamic_cast<Level_placeholder*>(screenOf(stand));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->level(), 3);
    EXPECT_TRUE(game::isLevelRegistered(4));
    auto built = game::levelScene(4);
    EXPECT_TRUE(dynamic_cast<TestLevel*>(screenOf(built)));
    for (int outside : {0, 8, -1}) {
        EXPECT_FALSE(game::levelScene(outside)) << outside;
        game::registerLevel(outside, [] { return TestLevel::scene(); });
        EXPECT_FALSE(game::isLevelRegistered(outside)) << outside;
    }
}

TEST_F(Registry, NextIntoALevelNotBuiltYetShowsItsPlaceholder) {
    game::registerLevel(6, nullptr);
    TestLevel* l = runLevel(5);
    h->advance(2.1f);
    tapOn(l->panel->item(SettingPanal::NextButton));
    h->advance(0.6f);
    auto* shown = current<Level_placeholder>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->level(), 6);
}

}  // namespace
}  // namespace paneltest
