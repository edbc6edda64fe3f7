// The level screen on the headless harness.
#include "game_harness.h"

#include "engine/core/random.h"
#include "engine/particles/particle_system.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/app/level_registry.h"
#include "game/base/screen_conventions.h"
#include "game/app/splash_screen.h"
#include "game/screens/loading_picture.h"
#include "game/kit/skeleton_sprite.h"
#include "game/screens/level_placeholder.h"
#include "game/screens/level_screen.h"
#include "game/screens/main_screen.h"

#include <algorithm>

namespace gametest {
namespace {

// The scene class of each level, as the trace names it.
constexpr const char* kLevelClasses[8] = {"",        "phase_1", "phase_2", "View_3", "New_Plant_View",
                                          "phase_5", "phase_6", "Level7_Dirtcleaning"};

class Levels : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }
    // Opens the level screen and runs one frame, then `after` more seconds; pass at least 0.3 if
    // the test is going to tap. Returns null if the running scene has no such layer. The pointer
    // belongs to the scene, so it must not be used once the screen has been replaced or start()
    // called.
    Level_screen* open(float after = 0) {
        sk::Director::get().runWithScene(Level_screen::scene());
        h->frames(1);
        auto* s = screen<Level_screen>();
        if (s && after > 0) h->advance(after);
        return s;
    }
    // Taps are given where things are drawn, while the sites are listed in design coordinates, so
    // each tap goes through the screen's current scale and squeeze.
    sk::Vec2 onScreen(const Level_screen* s, sk::Vec2 design) const { return s->convertToWorldSpace(design); }
    sk::Vec2 middle(const sk::Node* n) const {
        const sk::Rect b = game::boundingBoxOf(n);
        return {b.midX(), b.midY()};
    }
};

TEST_F(Levels, OpeningGatesAndHostRequests) {
    // Both globals are set before the screen opens: the first so that opening has to clear it, the
    // second so that the muted music has to show as volume 0.
    is_last_screen = true;
    music = 0;
    auto* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(is_last_screen);
    EXPECT_EQ(h->audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(s->getScaleX(), 0.8f);
    // Compares the whole list, so an extra or early request fails as well as a missing one.
    EXPECT_EQ(hostMethods(), std::vector<std::string>{"mainScreenFalse"});
    int hits = 0;
    // Adds 1 for each matching log line. The closing & makes the name match in full, so a longer
    // name that begins the same way is not counted.
    for (const auto& l : h->logLines()) hits += l.find("cd=BRWK_level_screen&") != std::string::npos;
    EXPECT_EQ(hits, 1);

    // Touch is off for 0.3 s.
    h->advance(0.2f);
    // The point lies on the level 1 site. At 0.2 s the tap must do nothing, which shows as no
    // sound effect played.
    h->tap(onScreen(s, {197, 116}));
    EXPECT_TRUE(h->effectsPlayed().empty());
    h->advance(0.7f);  // 0.93 s: full-screen ad at 0.5 s, promotion at 0.8 s
    EXPECT_EQ(hostMethods(), (std::vector<std::string>{"mainScreenFalse", "showInterstitialAd", "showMore"}));
    EXPECT_EQ(h->missingAssets(), std::vector<std::string>{});

    // The back key is off for 5 s, then leads to the title screen.
    h->advance(3.9f);
    // About 4.8 s after opening, so this press comes too early. The 0.2 s that follow carry the
    // clock past 5 s, and the second press counts.
    h->back();
    h->advance(0.2f);
    EXPECT_TRUE(h->trace("transition").empty());
    h->back();
    // The key is switched off as soon as it is accepted, so pressing it again during the fade
    // cannot start another.
    EXPECT_FALSE(s->isKeypadEnabled());
    h->advance(1.1f);
    auto fades = h->trace("transition");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_NE(fades[0].fields.find("duration=1.00 to=Main_Screen"), std::string::npos) << fades[0].fields;
    EXPECT_NE(screen<Main_Screen>(), nullptr);
}

TEST_F(Levels, EverySiteStartsItsLevel) {
    // `at` is a design point chosen on the named picture, and `level` is what WhichLevel must hold
    // after one tap there.
    struct Case { const char* site; sk::Vec2 at; int level; };
    const Case cases[] = {
        {"level 1 site", {197, 116}, 1}, {"flower 3", {779, 162}, 2}, {"sand 3 under flower 1", {894, 38}, 2},
        {"dust 1", {773, 265}, 3},       {"robot", {857, 316}, 3},    {"tree 4", {751, 567}, 4},
        {"tree 3", {1060, 560}, 4},      {"building", {491, 563}, 5}, {"big tree", {156, 640}, 6},
        {"pipe site", {164, 325}, 7},
        // Dust heap 5 lies on sand 4 and flower 5: slot 5 matches last.
        {"dust 5 over sand 4", {918, 97}, 3},
    };
    for (const auto& c : cases) {
        // A new harness for each site, because the trace of transitions adds up and the check
        // below expects exactly one.
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        auto* s = open(0.5f);
        ASSERT_NE(s, nullptr);
        h->tap(onScreen(s, c.at));
        // The level is chosen during the tap itself, while the scene changes only after a delay.
        // Touch and back key go off at once, so nothing can alter the choice in between.
        EXPECT_EQ(WhichLevel, c.level) << c.site;
        EXPECT_FALSE(s->isTouchEnabled()) << c.site;
        EXPECT_FALSE(s->isKeypadEnabled()) << c.site;
        EXPECT_EQ(h->effectsPlayed().back(), "particle 1.mp3") << c.site;
        // Covers the second between the tap and the redirect. The fade has then begun but not
        // ended, and the 0.6 s further down see its 0.5 s through.
        h->advance(1.0f);
        auto fades = h->trace("transition");
        ASSERT_EQ(fades.size(), 1u) << c.site;
        EXPECT_NE(fades[0].fields.find("duration=0.50"), std::string::npos) << c.site;
        h->advance(0.6f);
        // A level that is built runs its own scene; one that is not, the stand-in naming it.
        if (game::isLevelRegistered(c.level)) {
            EXPECT_NE(fades[0].fields.find(std::string("to=") + kLevelClasses[c.level]), std::string::npos) << c.site;
        } else {
            auto* level = screen<Level_placeholder>();
            ASSERT_NE(level, nullptr) << c.site;
            EXPECT_EQ(level->level(), c.level) << c.site;
        }
        EXPECT_EQ(h->trace("transition").size(), 1u) << c.site;  // one tap, one level
    }
}

// A site picked just before the back key's own 5 s timer: the timer must not switch the back key
// on again, so a back key in the redirect's second starts no fade to the title, and the one
// change the trace reports is the level's, which then runs.
TEST_F(Levels, APickedSiteIsFinalEvenWhenTheBackKeyTimerComesDue) {
    auto* s = open(4.5f);
    ASSERT_NE(s, nullptr);
    h->tap(onScreen(s, {197, 116}));
    // Stops here if the tap missed the site, since the checks on the timer mean nothing without a
    // pending level.
    ASSERT_EQ(WhichLevel, 1);
    h->advance(0.7f);  // 5.2 s: the back key's timer was due at 5 s
    EXPECT_FALSE(s->isKeypadEnabled());
    // Pressed at about 5.2 s, after the timer's moment but before the redirect at about 5.5 s, the
    // only span in which a revived key could do harm.
    h->back();
    h->advance(2.0f);
    auto fades = h->trace("transition");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_NE(fades[0].fields.find(std::string("to=") + (game::isLevelRegistered(1) ? kLevelClasses[1] : "Level_placeholder")),
              std::string::npos) << fades[0].fields;
    auto scenes = h->scenes();
    ASSERT_FALSE(scenes.empty());
    EXPECT_NE(scenes.back(), "Main_Screen");
    // Looks through the whole history of scenes, so even a short visit to the title would be
    // caught.
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "Main_Screen"), 0);
}

TEST_F(Levels, RobotTapPlaysDustCleanAndPicksLevelThree) {
    auto* s = open(0.5f);
    ASSERT_NE(s, nullptr);
    // The count before the tap is the baseline: the tap has to add one action and leave the
    // running one in place, giving 2.
    EXPECT_EQ(s->robot()->getNumberOfRunningActions(), 1);
    h->tap(onScreen(s, {857, 316}));
    // Reads track 1 only, so the test says nothing about what the skeleton plays on other tracks.
    EXPECT_EQ(s->robot()->currentAnimationName(1), "dust_clean");
    EXPECT_EQ(s->robot()->getNumberOfRunningActions(), 2);
    EXPECT_EQ(WhichLevel, 3);
}

TEST_F(Levels, LastSiteMatchedByOneTapWins) {
    auto* s = open(0.5f);
    ASSERT_NE(s, nullptr);
    // Lay the pipe site over the level 1 site: both match, the pipe is tested later.
    s->pipeSite()->stopAllActions();
    s->pipeSite()->setPosition(s->level1Site()->getPosition() - sk::Vec2{0, 50});
    h->tap(onScreen(s, middle(s->level1Site())));
    // The tap matches level 1 as well, but the sites are tested in turn without stopping at the
    // first match, so the later one overwrites the number. Changing the order of the tests changes
    // which level wins.
    EXPECT_EQ(WhichLevel, 7);
    h->advance(1.1f);
    auto fades = h->trace("transition");
    ASSERT_EQ(fades.size(), 1u);
    // The target depends on whether level 7 is registered in this build, so the test holds in both
    // states.
    const std::string to = game::isLevelRegistered(7) ? kLevelClasses[7] : "Level_placeholder";
    EXPECT_NE(fades[0].fields.find("to=" + to), std::string::npos) << fades[0].fields;
}

TEST_F(Levels, HomeStopsThePendingLevelAndGoesToTheTitle) {
    auto* s = open(3.0f);
    ASSERT_NE(s, nullptr);
    // The home button over the level 1 site: the site schedules its level, home cancels it.
    s->homeButton()->stopAllActions();
    s->homeButton()->setPosition(s->level1Site()->getPosition());
    // Kept so that a later comparison can show that the pointer has stopped hopping.
    const sk::Vec2 pointerBefore = s->pointer()->getPosition();
    h->tap(onScreen(s, s->level1Site()->getPosition()));
    EXPECT_EQ(h->effectsPlayed().back(), "Other button.mp3");
    // Home has to cancel three schedules: the redirect that the same tap has just set up, the
    // pointer's hops and the random animations. A redirect left running would replace the title
    // screen about a second later.
    EXPECT_FALSE(s->isScheduled(&Level_screen::Redirect_Level));
    EXPECT_FALSE(s->isScheduled(&Level_screen::move_indi_parti));
    EXPECT_FALSE(s->isScheduled(&Level_screen::random_animation));
    h->advance(0.4f);
    EXPECT_EQ(s->pointer()->getPosition(), pointerBefore);
    h->advance(2.0f);
    auto fades = h->trace("transition");
    // 2.4 s have passed since the tap, more than the redirect needs, so a single transition to the
    // title proves that the level's own never fired.
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_NE(fades[0].fields.find("duration=1.00 to=Main_Screen"), std::string::npos);
    EXPECT_NE(screen<Main_Screen>(), nullptr);
}

TEST_F(Levels, PointerHopsAmongTheSitesAtAFixedInterval) {
    // The design positions at which the pointer may stop. A stop added to the screen has to be
    // added here too, or the search below fails when the pointer reaches it.
    const sk::Vec2 stops[] = {{228, 106}, {116, 357}, {163, 600}, {462, 508}, {851, 581}, {861, 363}, {795, 96}};
    std::vector<float> intervals;
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        start(1024, 768, SK_RESOURCES);
        // Seeded after the harness is made and before the screen opens, so that what the screen
        // draws at random while opening follows from this seed.
        sk::seedRandom(seed);
        My_ScreenSize = {1024, 768};
        auto* s = open();
        ASSERT_NE(s, nullptr);
        const float interval = s->pointerInterval();
        intervals.push_back(interval);
        // The pointer only ever moves on a tick, and always to a listed stop.
        const double t0 = h->now();
        sk::Vec2 last = s->pointer()->getPosition();
        int moves = 0;
        // Half a second more than four intervals, so four ticks fit: an interval of 3 gives 12.5
        // s, or 750 frames.
        for (int f = 0; f < static_cast<int>((4 * interval + 0.5f) * 60); ++f) {
            h->frames(1);
            const sk::Vec2 now = s->pointer()->getPosition();
            // A tick may pick the stop where the pointer already is, which looks like no move.
            // That is why the count may be anything from 1 to 4.
            if (now == last) continue;
            ++moves;
            const double since = h->now() - t0;
            // Measures the distance to the nearest multiple of the interval. With an interval of 3
            // and a move seen at 6.02 s, the nearest is 2 * 3 = 6 and the distance 0.02, within
            // the two frames (0.033 s) allowed.
            EXPECT_NEAR(since - interval * std::round(since / interval), 0.0, 2.0 / 60) << since;
            EXPECT_TRUE(std::find(std::begin(stops), std::end(stops), now) != std::end(stops));
            last = now;
        }
        EXPECT_GE(moves, 1);
        EXPECT_LE(moves, 4);
    }
    for (float i : intervals) EXPECT_TRUE(i == 3 || i == 4 || i == 5) << i;
    // At least two of the six seeds must give different intervals, so a constant would fail.
    EXPECT_GT(*std::max_element(intervals.begin(), intervals.end()), *std::min_element(intervals.begin(), intervals.end()));
}

TEST_F(Levels, LoadingPictureWaitsThenShowsMirroredOnTop) {
    auto* s = open(0.5f);
    ASSERT_NE(s, nullptr);
    h->tap(onScreen(s, {491, 563}));
    sk::Sprite* loading = nullptr;
    for (const auto& c : s->getChildren())
        if (auto* sp = dynamic_cast<sk::Sprite*>(c.get()); sp && sp->getPictureName() == "loading-screen.png") loading = sp;
    ASSERT_NE(loading, nullptr);
    // The high order keeps the picture above the screen's other children, whatever is added after
    // it.
    EXPECT_EQ(loading->getLocalZOrder(), 100000);
    EXPECT_TRUE(loading->isFlippedX());
    EXPECT_FALSE(loading->isVisible());
    h->advance(0.25f);
    // Present from the tap on but hidden: it has to appear between 0.25 s and 0.35 s, not at once.
    EXPECT_FALSE(loading->isVisible());
    h->advance(0.1f);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_FLOAT_EQ(loading->getScaleX(), 1.0f);

    // The first picture was made with this flag off and has scale 1.0. A second one made now must
    // be enlarged to 1.2, so the flag matters when the picture is created.
    isIphone = true;
    auto small = game::showLoadingPicture(s);
    ASSERT_TRUE(small);
    EXPECT_FLOAT_EQ(small->getScaleX(), 1.2f);
}

TEST_F(Levels, RobotCarriesItsHandsOnTwoBones) {
    auto* s = open(0.5f);
    ASSERT_NE(s, nullptr);
    // `offset` is added to the bone's position and `rotation` is the hand's own fixed angle, not
    // one relative to the bone.
    struct Hand { SkeletonSprite* sprite; const char* bone; sk::Vec2 offset; float rotation; };
    for (const Hand& hand : {Hand{s->leftHand(), "bone4", {-85, -80}, 8}, Hand{s->rightHand(), "bone5", {80, -80}, -10}}) {
        ASSERT_NE(hand.sprite, nullptr) << hand.bone;
        ASSERT_NE(hand.sprite->GetBone(), nullptr) << hand.bone;
        EXPECT_EQ(hand.sprite->getBoneName(), hand.bone);
        // With both kinds of following switched off, the hand takes only its position from the
        // bone, so its rotation stays at 8 or -10 however the bone turns.
        EXPECT_FALSE(hand.sprite->GetAttachedRotation());
        EXPECT_FALSE(hand.sprite->GetAttachedScaling());
        EXPECT_FLOAT_EQ(hand.sprite->getRotation(), hand.rotation);
        const sk::Bone* b = hand.sprite->GetBone();
        // The left hand, for example, must sit 85 to the left of bone4 and 80 below it. The bone
        // is read in the same frame, so its animation does not disturb the comparison.
        EXPECT_NEAR(hand.sprite->getPositionX(), b->getWorldX() + hand.offset.x, 1e-3);
        EXPECT_NEAR(hand.sprite->getPositionY(), b->getWorldY() + hand.offset.y, 1e-3);
        EXPECT_EQ(hand.sprite->getChildrenCount(), 1u);  // the layer of part pictures
        const sk::Node* parts = hand.sprite->getChildren()[0].get();
        EXPECT_EQ(parts->getChildrenCount(), 8u);
        // Each arm's tube hangs straight down from the shoulder covers to the claw, whichever
        // way its picture lies in the file.
        const sk::Node* tube = nullptr;
        sk::Rect claw;
        for (const auto& c : parts->getChildren()) {
            // Relies on each child of the parts layer being a Sprite, as the cast does not check
            // it. The parts are then told apart by picture name, not by their order.
            const std::string name = static_cast<const sk::Sprite*>(c.get())->getPictureName();
            if (name.find("part03") != std::string::npos) tube = c.get();
            if (name.find("part04") != std::string::npos) claw = game::boundingBoxOf(c.get());
        }
        ASSERT_NE(tube, nullptr) << hand.bone;
        const sk::Rect box = game::boundingBoxOf(tube);
        // The tube runs from -250 up to -70, 180 high, so its box must be less than 90 wide. A
        // picture left lying on its side would fail here.
        EXPECT_GT(box.size.height, 2 * box.size.width) << hand.bone;
        EXPECT_NEAR(box.maxY(), -70, 1) << hand.bone;
        EXPECT_NEAR(box.minY(), -250, 1) << hand.bone;
        // The middle of the tube's lower end has to lie inside the claw's box, so that no gap
        // shows between the two.
        EXPECT_TRUE(claw.containsPoint({box.midX(), box.minY()})) << hand.bone;
    }
}

TEST_F(Levels, PlaceholderBackKeyReturnsToTheLevelScreen) {
    sk::Director::get().runWithScene(Level_placeholder::scene(4));
    h->advance(3.1f);
    h->back();
    h->advance(1.1f);
    EXPECT_NE(screen<Level_screen>(), nullptr);
    // Only 1 to 7 are levels. The numbers just outside on either side must give no scene at all,
    // so a caller has to expect null.
    EXPECT_EQ(Level_placeholder::scene(0), nullptr);
    EXPECT_EQ(Level_placeholder::scene(8), nullptr);
}

}  // namespace
}  // namespace gametest
