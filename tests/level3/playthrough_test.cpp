// A child plays level 3 from its start to the end screen: the opening voice line, seven picks and
// seven puts in the table's order (each arm fetching its own pieces), the cleaning, the
// celebration, the last voice line and the end screen, after which touches on the level do nothing.
#include "level3_fixture.h"

#include "engine/skeleton/skeleton_node.h"
#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/kit/skeleton_sprite.h"
#include "game/level_kit/last_screen.h"
#include "game/level_kit/setting_panal.h"

#include <algorithm>

namespace level3test {
namespace {

const char* const kCompliments[] = {"GOOD JOB .mp3", "WEL DONE .mp3", "YOU DOING GREAT .mp3", "JUST SOME MORE .mp3"};

TEST_F(Level3, PlayThroughToTheEndScreen) {
    ASSERT_TRUE(game::isLevelRegistered(3));
    WhichLevel = 3;
    sk::Director::get().runWithScene(game::levelScene(3));
    h->frames(1);
    View_3* l = level();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(h->scenes().back(), "View_3");
    EXPECT_EQ(setting.get(), l->panel());
    int hits = 0;
    for (const auto& line : h->logLines()) hits += line.find("cd=BRWK_View_3_cleaning_graden_dirt&") != std::string::npos;
    EXPECT_EQ(hits, 1);
    const auto methods = hostMethods();
    const auto popup = std::find(methods.begin(), methods.end(), "mainScreenFalse");
    EXPECT_NE(popup, methods.end());
    EXPECT_NE(std::find(popup, methods.end(), "hideMore"), methods.end()) << "the popup goes first, then the more button";
    EXPECT_TRUE(l->isTouchEnabled());
    EXPECT_FALSE(l->isKeypadEnabled());
    EXPECT_EQ(l->robot()->currentAnimationName(0), "idle");

    // The one opening line, cut after its 7 s.
    h->advance(7.6f);
    EXPECT_NEAR(startedAt("STARTING SENTENCE3.mp3"), 0.5, kFrameSlack);
    EXPECT_NEAR(cutAfter("STARTING SENTENCE3.mp3").value_or(-1), 7.0, kFrameSlack);
    EXPECT_TRUE(l->isKeypadEnabled());

    int stopAlls = 0;
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        const bool left = kLeftArm[i];
        ASSERT_TRUE(pick(i));
        EXPECT_EQ(l->selectedDust(), i);
        EXPECT_TRUE(l->dustBusy());
        EXPECT_EQ(plays("dust Tap.mp3"), i);
        EXPECT_EQ(l->robot()->currentAnimationName(0), left ? "Idle_Left" : "Idle_Right");

        h->advance(2.2f);  // the claw has closed on the piece
        EXPECT_EQ(l->carried(left, i)->getScaleX(), 1);
        EXPECT_EQ(l->dust(i)->getScaleX(), 0);
        EXPECT_EQ(l->fingerBack(left)->getPictureName(), "finger-back02.png");
        h->advance(2.4f);  // 4.6 s: the hint hand hops over the belly
        EXPECT_GT(l->handHint()->getScaleX(), 0);
        EXPECT_TRUE(l->doorBusy());

        const int before = (int)events(sk::AudioEvent::StopAll).size();
        h->advance(0.45f);
        tapAt(kBelly);
        ASSERT_EQ(l->dustState(i), 2);
        EXPECT_TRUE(l->doorBusy());
        EXPECT_FALSE(l->isTouchEnabled());
        EXPECT_EQ(l->handHint()->getScaleX(), 0);
        EXPECT_FALSE(l->door()->isVisible());
        EXPECT_EQ(plays(left ? "idle_open_Left_hand.mp3" : "idle_open_right_hand.mp3"), left ? std::count(kLeftArm + 1, kLeftArm + i + 1, true) : std::count(kLeftArm + 1, kLeftArm + i + 1, false));
        h->advance(0.5f);
        EXPECT_TRUE(l->innerDust(i)->isVisible());
        EXPECT_EQ(l->fingerBack(left)->getPictureName(), left ? "finger-back01.png" : "finger-back02.png");
        EXPECT_EQ((int)events(sk::AudioEvent::StopAll).size(), before + 1) << "the compliment cuts what plays";
        stopAlls = before + 1;
        h->advance(0.55f);  // 1.05 s after the put
        EXPECT_FALSE(l->dustBusy());
        EXPECT_TRUE(l->isTouchEnabled());
        EXPECT_EQ(l->claw(left)->getRotation(), 0);
    }
    int said = 0;
    for (const char* c : kCompliments) said += plays(c);
    EXPECT_LE(said, 7);
    EXPECT_GE(stopAlls, 7);
    EXPECT_EQ(plays("put inside.mp3"), 7);
    EXPECT_NEAR(cutAfter("put inside.mp3").value_or(-1), 0.1, kFrameSlack);
    EXPECT_EQ(plays("Robot Right-Left Hand Move.mp3"), 4 * 6 + 3 * 5) << "left: 3 out, 3 back; right: 3 out, 2 back";
    const double put = events(sk::AudioEvent::Play, "idle_open_right_hand.mp3").back().time;  // dust 7 is the right arm's

    // Cleaning at 2.5 s, done at 4.8 s, the full-screen burst a second later.
    h->advance(1.5f);
    EXPECT_EQ(l->dustState(4), 3);
    EXPECT_NEAR(startedAt("dust_clean.mp3") - put, 2.5, kFrameSlack);
    EXPECT_EQ(l->robot()->currentAnimationName(1), "dust_clean");
    EXPECT_FALSE(l->door()->isVisible());
    h->advance(2.4f);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(l->dustState(i), 5);
    EXPECT_TRUE(l->door()->isVisible());
    EXPECT_GT(l->panel()->item(SettingPanal::NextButton)->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(l->celebration()->storedFullScreen());
    h->advance(1.0f);
    EXPECT_NEAR(startedAt("SFX_fullScreen_Sparcle.mp3") - put, 5.8, kFrameSlack);
    EXPECT_EQ(plays("particle 1.mp3"), 7) << "one small burst per put";

    // The last line at 7.3 s, cut at 11.6 s; the end screen at 12.6 s.
    h->advance(2.0f);
    EXPECT_NEAR(startedAt("LAST SENTENCE3 .mp3") - put, 7.3, kFrameSlack);
    while (!phase3_last && h->now() < put + 14) h->frames(1);
    ASSERT_NE(phase3_last, nullptr);
    EXPECT_NEAR(h->now() - put, 12.6, 3 * kFrameSlack);
    EXPECT_NEAR(cutAfter("LAST SENTENCE3 .mp3").value_or(-1), 4.3, kFrameSlack);
    EXPECT_TRUE(is_last_screen);
    EXPECT_EQ(phase3_last->getParent(), l);
    EXPECT_EQ(phase3_last->getLocalZOrder(), 10000);

    // Touches on the level do nothing now (the end screen itself takes touches only after 5 s).
    h->advance(1.0f);
    for (int i = 1; i <= 7; ++i) tapAt(kDustAt[i]);
    tapAt(kBelly);
    h->advance(1.0f);
    EXPECT_EQ(plays("dust Tap.mp3"), 7);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(l->dustState(i), 5);
    EXPECT_EQ(plays("put inside.mp3"), 7);
    EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
}

}  // namespace
}  // namespace level3test
