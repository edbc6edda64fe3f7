// --level N: the level is built for level N, so its setting panel shows the arrows level N has.
#include "hosts/desktop/runner_app.h"

#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/transition.h"
#include "game/base/globals.h"
#include "game/level_kit/setting_panal.h"

#include <gtest/gtest.h>

namespace {

// Searches depth first: the node itself, then each child's subtree in order, so the first panel
// found wins. Null means the subtree has none; n itself must not be null.
SettingPanal* panelOf(sk::Node* n) {
    if (auto* p = dynamic_cast<SettingPanal*>(n)) return p;
    for (const auto& c : n->getChildren())
        if (auto* p = panelOf(c.get())) return p;
    return nullptr;
}

}  // namespace

TEST(StartLevel, TheLevelIsBuiltForItsOwnNumber) {
    struct Case { int level; bool next, previous; };
    for (const Case c : {Case{1, true, false}, Case{4, true, true}, Case{7, false, true}}) {
        SCOPED_TRACE(c.level);
        sk::Harness h;
        game::resetGlobals();
        My_ScreenSize = {1024, 768};
        // Starting from 1 makes the WhichLevel check below meaningful for levels 4 and 7: it
        // passes only if startLevel changes the value.
        WhichLevel = 1;  // what the launch leaves
        ASSERT_TRUE(runner::startLevel(c.level));
        h.frames(1);
        // One frame in, the fade is still the running scene, so the panel is looked for under its
        // incoming scene.
        auto* fade = dynamic_cast<sk::TransitionScene*>(sk::Director::get().getRunningScene());
        ASSERT_NE(fade, nullptr);
        SettingPanal* panel = panelOf(fade->getInScene());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(WhichLevel, c.level);
        // A scale above 0 counts as a shown arrow.
        EXPECT_EQ(panel->item(SettingPanal::NextButton)->getScale() > 0, c.next);
        EXPECT_EQ(panel->item(SettingPanal::PrevButton)->getScale() > 0, c.previous);
    }
    game::resetGlobals();
}
