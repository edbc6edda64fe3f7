// Level 3's rules one at a time: the gates around a pick and a put, which arm fetches which
// piece and where its claw goes, the smaller tap area of dust 6, a wiggling piece ignoring taps,
// the compliment drawn by a random number, pieces inside staying inside, the view scaling under
// either banner edge, the back key and the end screen's gate.
#include "level3_fixture.h"

#include "engine/core/random.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/kit/skeleton_sprite.h"

#include <cmath>

namespace level3test {
namespace {

// The gates are walked in time order from a single pick. The belly opens 5 s after it, so the tap
// at 3.0 + 1.8 = 4.8 s must fail. After the put, the next piece is refused at 0.5 s and taken at
// 1.05 s.
TEST_F(Level3, BellyAndDustGatesAroundAPickAndAPut) {
    View_3* l = open();
    EXPECT_TRUE(l->doorBusy()) << "the belly refuses taps from the start";
    ASSERT_TRUE(pick(1));
    const double picked = h->now();

    h->advance(3.0f);
    tapAt(kDustAt[2]);
    EXPECT_EQ(l->dustState(2), 0) << "no second pick while one is in progress";
    h->advance(1.8f);  // 4.8 s after the pick
    tapAt(kBelly);
    EXPECT_EQ(l->dustState(1), 1) << "the belly takes a tap only from 5 s after the pick";
    while (l->doorBusy()) h->frames(1);
    // The loop stops on the first frame with the belly free, so the clock now reads the length of
    // the gate to within two frames.
    EXPECT_NEAR(h->now() - picked, 5.0, kFrameSlack);
    tapAt(kBelly);
    ASSERT_EQ(l->dustState(1), 2);

    h->advance(0.5f);
    tapAt(kDustAt[2]);
    EXPECT_EQ(l->dustState(2), 0) << "touch is off and the last pick still counts for 1 s after a put";
    h->advance(0.55f);
    EXPECT_TRUE(pick(2));
    // Only about 1 s has passed since the second pick, so this tap meets a gate that the pick has
    // closed afresh, although the belly was open for the first piece.
    h->advance(1.0f);
    tapAt(kBelly);
    EXPECT_EQ(l->dustState(2), 1) << "the pick before set the belly busy again";
}

TEST_F(Level3, EachArmFetchesItsOwnPieces) {
    // Dust 6's arm stops 0.15 of its picture short, so its tip stays further from the piece.
    struct Case { int dust; sk::Vec2 clawOffset; float tipWithin; };
    // The offset is added to the piece's own position: dust 1 at {334, 104} with {-20, 30} puts
    // the claw at {314, 134}. Pieces 1, 2, 5 and 6 belong to the left arm, the others to the
    // right.
    const Case cases[] = {{1, {-20, 30}, 60}, {2, {-20, 30}, 60}, {3, {20, 40}, 60}, {4, {20, 40}, 60},
                          {5, {-20, 30}, 60}, {6, {10, 40}, 100}, {7, {30, 30}, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dust);
        // Each case needs a level with nothing picked yet, since a pick in progress blocks the
        // next. SetUp gave My_ScreenSize its value for the first run only, so it is set again
        // after each start.
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        View_3* l = open();
        const bool left = kLeftArm[c.dust];
        const sk::Vec2 otherHome = l->claw(!left)->getPosition();
        ASSERT_TRUE(pick(c.dust));
        EXPECT_EQ(l->robot()->currentAnimationName(0), left ? "Idle_Left" : "Idle_Right");
        h->advance(2.0f);  // the claw has arrived (it travels from 1 s for at most 1 s)
        const sk::Vec2 want = kDustAt[c.dust] + c.clawOffset;
        EXPECT_NEAR(l->claw(left)->getPositionX(), want.x, 0.5f);
        EXPECT_NEAR(l->claw(left)->getPositionY(), want.y, 0.5f);
        EXPECT_EQ(l->claw(!left)->getPosition(), otherHome);
        // The stretched arm's tip reaches close to the tapped piece.
        sk::Sprite* arm = l->arm(left);
        // The tip is the middle of the picture's left edge, for either arm. Going through world
        // space takes in the arm's own transform, and coming back gives level coordinates that
        // compare with kDustAt.
        const sk::Vec2 tip = l->convertToNodeSpace(arm->convertToWorldSpace({0, arm->getContentSize().height / 2}));
        EXPECT_LT(std::hypot(tip.x - kDustAt[c.dust].x, tip.y - kDustAt[c.dust].y), c.tipWithin) << tip.x << "," << tip.y;
        // This makes 2.2 s since the pick, when the claw has closed. Each arm has its own carried
        // copy of the piece, and only the fetching arm's copy may show.
        h->advance(0.2f);
        EXPECT_EQ(l->carried(left, c.dust)->getScaleX(), 1);
        EXPECT_EQ(l->carried(!left, c.dust)->getScaleX(), 0);
    }
}

TEST_F(Level3, DustSixHasTheSmallerTapArea) {
    // 25 units beside the centre: inside a 60-unit area, outside a 40-unit one.
    struct Case { int dust; bool picked; };
    // Measured from the centre, a 60-unit area reaches 30 units and a 40-unit one 20, so a tap 25
    // units off separates the two.
    for (const Case c : {Case{1, true}, Case{5, true}, Case{6, false}}) {
        SCOPED_TRACE(c.dust);
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        View_3* l = open();
        // A moving piece ignores taps, so without this wait dust 6 could refuse the tap for its
        // wiggle and not for its smaller area.
        unsigned guard = 0;
        while (l->dust(c.dust)->getNumberOfRunningActions() > 0 && guard++ < 200) h->frames(1);
        tapAt(kDustAt[c.dust] + sk::Vec2{25, 0});
        EXPECT_EQ(l->dustState(c.dust), c.picked ? 1 : 0);
    }
}

TEST_F(Level3, AWigglingPieceIgnoresTaps) {
    View_3* l = open();
    // Which piece wiggles is left to chance, so the call is repeated until dust 3 is among the
    // moving ones. No frame runs in between, so its wiggle cannot end before the loop sees it.
    for (int k = 0; k < 200 && l->dust(3)->getNumberOfRunningActions() == 0; ++k) l->Randomeeffct(0);
    ASSERT_GT(l->dust(3)->getNumberOfRunningActions(), 0);
    tapAt(kDustAt[3]);
    EXPECT_EQ(l->dustState(3), 0);
    EXPECT_EQ(plays("dust Tap.mp3"), 0);
    EXPECT_TRUE(pick(3)) << "once the wiggle is over";
}

TEST_F(Level3, TheComplimentFollowsTheRandomNumberAndCutsTheVoice) {
    // The index is the random number's remainder by 5. Remainder 4 has no line: the voice is still
    // cut, but nothing is said.
    const char* lines[5] = {"GOOD JOB .mp3", "WEL DONE .mp3", "YOU DOING GREAT .mp3", "JUST SOME MORE .mp3", nullptr};
    for (unsigned want = 0; want < 5; ++want) {
        SCOPED_TRACE(want);
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        View_3* l = open();
        h->advance(1.0f);  // the opening line plays
        uint64_t seed = 1;
        // Looks for a seed whose first number leaves the wanted remainder.
        for (;; ++seed) {
            sk::seedRandom(seed);
            if (sk::random32() % 5 == want) break;
        }
        // The search has already used up that first number, so the same seed is set again and
        // Appricition draws it anew.
        sk::seedRandom(seed);
        l->Appricition(0);
        EXPECT_EQ(events(sk::AudioEvent::StopAll).size(), 1u) << "the opening line is cut whatever follows";
        int said = 0;
        for (const char* line : lines)
            if (line) said += plays(line);
        EXPECT_EQ(said, lines[want] ? 1 : 0);
        if (lines[want]) {
            EXPECT_EQ(plays(lines[want]), 1);
        }
    }
}

TEST_F(Level3, APieceInsideStaysInside) {
    View_3* l = open();
    ASSERT_TRUE(pick(1));
    putAfterPick();
    ASSERT_EQ(l->dustState(1), 2);
    // By 1.5 s after the put the 1 s block is over, so only the piece's own state can refuse the
    // tap.
    h->advance(1.5f);
    tapAt(kDustAt[1]);
    EXPECT_EQ(l->dustState(1), 2);
    EXPECT_FALSE(l->dustBusy());
    EXPECT_EQ(plays("dust Tap.mp3"), 1);
    EXPECT_TRUE(pick(2)) << "the other pieces still answer";
}

TEST_F(Level3, TheClawLeavesFromThePickNotALaterTap) {
    View_3* l = open();
    ASSERT_TRUE(pick(1));
    h->advance(1.5f);
    tapAt({900, 600});  // nothing there
    while (l->carried(true, 1)->getScaleX() == 0) h->frames(1);
    // The loop ends on the frame the carried piece appears. The claw is then at 334 - 23 = 311,
    // level with the piece at 104, whatever was tapped in between.
    EXPECT_NEAR(l->claw(true)->getPositionX(), kDustAt[1].x - 23, 1.0f);
    EXPECT_NEAR(l->claw(true)->getPositionY(), kDustAt[1].y, 1.0f);
    h->advance(2.1f);
    EXPECT_NEAR(l->claw(true)->getPositionX(), 413.10196f, 0.01f);
    EXPECT_NEAR(l->claw(true)->getPositionY(), 377.9202f, 0.01f);
}

TEST_F(Level3, ViewScalingKeepsTheBannerEdgeFree) {
    struct Case { float pixels; sk::Vec2 anchor; float scaleY; };
    // The size of the number is the height in percent and its sign picks the fixed edge: 90 gives
    // 0.9 held at the top, -90 gives 0.9 held at the bottom. The width stays 0.8 in each case.
    for (const Case c : {Case{100, {0.5f, 1}, 1.0f}, Case{90, {0.5f, 1}, 0.9f}, Case{-90, {0.5f, 0}, 0.9f}}) {
        SCOPED_TRACE(c.pixels);
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        // Set before open(), because the view takes its scale and anchor while it is being
        // created.
        ScalePixels = c.pixels;
        View_3* l = open();
        EXPECT_EQ(l->getAnchorPoint(), c.anchor);
        EXPECT_NEAR(l->getScaleY(), c.scaleY, 1e-6);
        EXPECT_NEAR(l->getScaleX(), 0.8f, 1e-6);
        EXPECT_FALSE(IsScaleWithAnimation);
    }
}

TEST_F(Level3, BackKeyAfterOneAndAHalfSeconds) {
    View_3* l = open();
    h->advance(1.0f);
    h->back();
    h->frames(1);
    EXPECT_EQ(level(), l) << "the key is off for 1.5 s";
    h->advance(0.6f);
    ASSERT_TRUE(l->isKeypadEnabled());
    h->back();
    h->frames(1);
    EXPECT_FALSE(l->isKeypadEnabled());
    EXPECT_FALSE(events(sk::AudioEvent::StopAll).empty());
    // The first press switched the key off, so this one must not start a second transition.
    h->back();
    h->advance(1.2f);
    EXPECT_EQ(h->trace("transition").size(), 1u);
    EXPECT_EQ(h->scenes().back(), "Level_screen");
}

TEST_F(Level3, NothingAnswersWhileTheEndScreenShows) {
    View_3* l = open();
    ASSERT_TRUE(pick(1));
    // Waiting past the 5 s gate means the belly would take the tap by now, which leaves the end
    // screen as the reason it does not.
    h->advance(5.05f);
    l->last_screen_open();
    ASSERT_TRUE(is_last_screen);
    tapAt(kBelly);
    tapAt(kDustAt[2]);
    h->advance(0.5f);
    EXPECT_EQ(l->dustState(1), 1);
    EXPECT_EQ(l->dustState(2), 0);
    EXPECT_EQ(plays("dust Tap.mp3"), 1);
}

}  // namespace
}  // namespace level3test
