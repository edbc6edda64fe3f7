// A child plays level 6 from the level screen to the end screen: the site tap, the opening line,
// the arming prompt, the unfolding press, twelve cuts (each row of the cutting table checked where
// its movements end), the fold-back and the rain, the celebration, the last line and the end
// screen, after which touches on the level do nothing.
#include "level6_fixture.h"

#include "engine/skeleton/skeleton_node.h"
#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/kit/skeleton_sprite.h"
#include "game/level_kit/last_screen.h"
#include "game/screens/level_screen.h"
#include "game/level_kit/setting_panal.h"

namespace level6test {
namespace {

constexpr double kFrameSlack = 2.0 / 60;

// Where each press leaves the trimmer once its movements are over: the hand's angle, the cutter
// head in the stick's units (the stick is 40 x 640) and the pole's fill. Row 0 is the unfolding.
struct Pose { float hand; sk::Vec2 head; float pole; };
constexpr Pose kPoses[13] = {
    {115, {20, 70}, 100},  {115, {20, 70}, 100},  {125, {20, 170}, 80}, {130, {20, 310}, 60},
    {118, {20, 440}, 40},  {90, {20, 470}, 30},   {80, {20, 380}, 50},  {85, {20, 260}, 70},
    {85, {20, 120}, 90},   {86, {40, 30}, 100},   {95, {20, 25}, 100},  {100, {20, 20}, 100},
    {110, {20, 20}, 100},
};

TEST_F(Level6, PlayThroughFromTheLevelScreen) {
    ASSERT_TRUE(game::isLevelRegistered(6));
    sk::Director::get().runWithScene(Level_screen::scene());
    h->frames(1);
    h->advance(0.5f);
    auto* sites = screen<Level_screen>();
    ASSERT_NE(sites, nullptr);
    const sk::Rect tree = game::boundingBoxOf(sites->bigTree());
    h->tap(sites->convertToWorldSpace({tree.midX(), tree.midY()}));
    h->advance(1.6f);  // 1 s loading picture, 0.5 s fade
    phase_6* l = level();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(h->scenes().back(), "phase_6");
    EXPECT_EQ(WhichLevel, 6);
    EXPECT_EQ(phase_partiObj.get(), l->celebration());
    int hits = 0;
    for (const auto& line : h->logLines()) hits += line.find("cd=BRWK__phase_6_cutting_tree&") != std::string::npos;
    EXPECT_EQ(hits, 1);

    // The opening line, then the prompt 4 s later when the button is armed with glow and ring.
    for (int i = 0; i < 600 && plays("USE THE RED BUTTON TO CUT THE TREE.mp3") == 0; ++i) h->frames(1);
    const double opening = startedAt("STARTING SENTENCE6.mp3");
    ASSERT_GE(opening, 0);
    EXPECT_NEAR(startedAt("USE THE RED BUTTON TO CUT THE TREE.mp3") - opening, 4.0, kFrameSlack);
    EXPECT_EQ(l->redButton()->getOpacity(), 255);
    EXPECT_GT(l->buttonGlow()->getNumberOfRunningActions(), 0);
    EXPECT_GT(l->buttonRing()->getNumberOfRunningActions(), 0);

    // Unfolding: the blade spins, the pole grows, the button comes back after 3 s, ring only.
    tapAt(kButton);
    ASSERT_TRUE(l->trimmerReady());
    EXPECT_EQ(l->cutIndex(), 0);
    EXPECT_EQ(l->redButton()->getPictureName(), "phase5_on.png");
    EXPECT_FALSE(l->buttonGlow()->isVisible());
    EXPECT_FALSE(l->buttonRing()->isVisible());
    h->advance(3.1f);
    EXPECT_EQ(l->redButton()->getOpacity(), 255);
    EXPECT_EQ(l->redButton()->getPictureName(), "phase5_off.png");
    EXPECT_TRUE(l->buttonRing()->isVisible());
    EXPECT_FALSE(l->buttonGlow()->isVisible());
    EXPECT_EQ(l->blade()->getNumberOfRunningActions(), 1);

    const auto poseIs = [&](int row) {
        const Pose& p = kPoses[row];
        EXPECT_NEAR(l->hand()->getRotation(), p.hand, 0.01) << "after press " << row;
        EXPECT_NEAR(l->cutterHead()->getPositionX(), p.head.x, 0.01) << "after press " << row;
        EXPECT_NEAR(l->cutterHead()->getPositionY(), p.head.y, 0.01) << "after press " << row;
        EXPECT_NEAR(l->pole()->getPercentage(), p.pole, 0.01) << "after press " << row;
    };
    poseIs(0);

    double pressedAt = 0;
    for (int n = 1; n <= phase_6::kCuts; ++n) {
        const int taps = plays("Red Button Tap.mp3");
        pressedAt = h->now();
        tapAt(kButton);
        ASSERT_EQ(l->cutIndex(), n);
        EXPECT_EQ(plays("Red Button Tap.mp3"), taps + 1);
        if (n == 6) {
            EXPECT_NEAR(l->pole()->getPercentage(), 35, 0.5) << "the fill jumps from 30 to 35";
        }
        tapAt(kButton);  // disarmed until CutAgain
        EXPECT_EQ(l->cutIndex(), n);
        h->advance(1.1f);
        // The cut shows: the picture before goes, this stage and its shadow come.
        EXPECT_EQ((n == 1 ? l->fullTree() : l->cutStage(n - 1))->getOpacity(), 0) << n;
        EXPECT_EQ(l->cutStage(n)->getOpacity(), 255) << n;
        EXPECT_EQ(l->shadow()->getPictureName(), "phase_6_shadow_" + std::to_string(n) + ".png");
        EXPECT_TRUE(l->cutLeaves()->isActive() || n == phase_6::kCuts) << n;
        if (n == 6) h->advance(1.5f);  // its fill runs 2.5 s
        if (n < phase_6::kCuts) {
            h->advance(1.15f);
            EXPECT_EQ(l->redButton()->getOpacity(), 255) << "armed again after cut " << n;
            poseIs(n);
        }
        if (n == 4) {
            EXPECT_TRUE(l->treePart(2)->isVisible());
        }
    }
    EXPECT_TRUE(h->logged("7"));
    // The trimmer's loop starts at cut 1 and runs until the fold-back stops every sound.
    const auto trimmer = events(sk::AudioEvent::Play, "tree trimmer.mp3");
    ASSERT_EQ(trimmer.size(), 1u);
    EXPECT_TRUE(trimmer.front().loop);
    EXPECT_TRUE(h->audio().isEffectPlaying(trimmer.front().id));
    EXPECT_FALSE(l->cutLeaves()->isActive());

    // After cut 12 the button stays disarmed.
    const int taps = plays("Red Button Tap.mp3");
    tapAt(kButton);
    EXPECT_EQ(plays("Red Button Tap.mp3"), taps);
    poseIs(12);

    // Fold-back 2.2 s after the last press, then rain and the poured water.
    h->advance(1.2f);
    ASSERT_FALSE(stopAlls().empty());
    EXPECT_NEAR(stopAlls().back() - pressedAt, 2.2, kFrameSlack);
    EXPECT_FALSE(h->audio().isEffectPlaying(trimmer.front().id));
    EXPECT_EQ(l->blade()->getRotation(), 0);
    EXPECT_EQ(l->blade()->getNumberOfRunningActions(), 0);
    EXPECT_EQ(l->pole()->getPercentage(), 10);
    EXPECT_EQ(l->cutterHead()->getPosition(), (sk::Vec2{20, 590}));
    EXPECT_TRUE(l->rain()->isActive());
    EXPECT_EQ(plays("Rain new.mp3"), 1);
    const auto water = events(sk::AudioEvent::Play, "water pour.mp3");
    ASSERT_EQ(water.size(), 1u);
    EXPECT_TRUE(water.front().loop);
    EXPECT_TRUE(l->treePart(1)->isVisible());
    h->advance(1.0f);
    EXPECT_NEAR(l->hand()->getRotation(), 0, 0.01);

    // Four seconds of rain: the level is done.
    h->advance(3.1f);
    EXPECT_NEAR(cutAfter("water pour.mp3").value_or(-1), 4.0, kFrameSlack);
    EXPECT_FALSE(l->isTouchEnabled());
    EXPECT_FALSE(l->rain()->isActive());
    EXPECT_FALSE(l->isScheduled(&phase_6::RandomEXpresstion));
    EXPECT_EQ(l->robot()->currentAnimationName(0), "Idle_Front_face");
    EXPECT_EQ(l->fullTree()->getPosition(), (sk::Vec2{10000, 10000}));
    EXPECT_GT(l->panel()->item(SettingPanal::NextButton)->getNumberOfRunningActions(), 0);
    EXPECT_EQ(plays("SFX_fullScreen_Sparcle.mp3"), 1);
    const double lastLine = startedAt("LAST SENTENCE6 .mp3");
    ASSERT_GE(lastLine, 0);
    EXPECT_NEAR(lastLine - water.front().time, 4.0, kFrameSlack);
    for (int n = 4; n <= 7; ++n) {
        EXPECT_TRUE(l->treePart(n)->isVisible()) << n;
        EXPECT_EQ(l->treePart(n)->getLocalZOrder(), 20) << n;
    }
    h->advance(2.0f);
    for (int n = 4; n <= 7; ++n) EXPECT_EQ(l->treePart(n)->getOpacity(), 255) << n;
    EXPECT_EQ(phase6lst, nullptr);

    for (int i = 0; i < 120 && !phase6lst; ++i) h->frames(1);
    ASSERT_NE(phase6lst, nullptr);
    EXPECT_TRUE(is_last_screen);
    EXPECT_EQ(phase6lst->getParent(), l);
    EXPECT_EQ(phase6lst->getLocalZOrder(), 1000);
    EXPECT_NEAR(h->now() - lastLine, 3.5, kFrameSlack);

    // Touches on the level do nothing now, even with its touch switched back on.
    l->TouchEnable(0);
    const int taps12 = plays("Red Button Tap.mp3"), moves = plays("Robot Hand Move.mp3");
    tapAt(kButton);
    tapAt(kFirstTree);
    tapAt(kSecondTree);
    EXPECT_EQ(l->cutIndex(), phase_6::kCuts);
    EXPECT_EQ(l->smallTree(0)->getOpacity(), 255);
    EXPECT_EQ(l->smallTree(1)->getOpacity(), 255);
    EXPECT_EQ(l->smallTree(1)->getNumberOfRunningActions(), 0);
    EXPECT_EQ(plays("Red Button Tap.mp3"), taps12);
    EXPECT_EQ(plays("Robot Hand Move.mp3"), moves);
    EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
}

}  // namespace
}  // namespace level6test
