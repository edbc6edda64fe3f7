// Level 7's rules one by one: when items come and what they carry, what can be picked and
// dragged, when each kind of germ starts, where the spray and the current reach, when the level
// ends, the back key, and a touch taken away mid-gesture.
#include "level7_fixture.h"

#include "game/screens/level_screen.h"

namespace level7test {
namespace {

TEST_F(Level7, DirtComesEveryFourSecondsFromSixWhetherOrNotTheNetIsDown) {
    Level7_Dirtcleaning* l = open();
    h->advance(5.9f);
    // The counter is the tag of the newest item and starts at 10, so the first item gets tag 11.
    // The fixture's searches by tag start at 11 to match.
    EXPECT_EQ(l->tagCounter(), 10);
    h->advance(0.2f);
    ASSERT_EQ(l->tagCounter(), 11);
    EXPECT_TRUE(h->logged("jrmtagctr 11"));
    ASSERT_NE(item(11), nullptr);
    EXPECT_NE(dynamic_cast<sk::Sprite*>(item(11)), nullptr);
    EXPECT_TRUE(l->dirtPhase());
    // Items come at about 6, 10 and 14 s. The clock now stands near 14.1 s, so two more have
    // arrived and the counter goes from 11 to 13.
    h->advance(8.0f);
    EXPECT_EQ(l->tagCounter(), 13);
    // Net up: the first piece floated the whole path and is gone; nothing was caught.
    h->advance(3.0f);
    // The lookup goes through the layer's children, so null means the piece has been removed, not
    // merely hidden.
    EXPECT_EQ(item(11), nullptr);
    EXPECT_EQ(l->caughtCount(), 0);
    EXPECT_EQ(plays("dust touch on net.mp3"), 0);
}

TEST_F(Level7, TapsOnTheNetAfterItIsDownAndOnUnreadyButtonsAreIgnored) {
    Level7_Dirtcleaning* l = open();
    tapAt(kStopper);
    tapAt(kShock);
    EXPECT_FALSE(l->sprayRunning());
    EXPECT_FALSE(l->shockOn());
    lowerNet();
    const sk::Vec2 down = l->net()->getPosition();
    EXPECT_EQ(down, (sk::Vec2{768, 369}));
    // The net's position is already in the layer's own coordinates, so it can be tapped as it is.
    // The one shutter sound counted below is from lowerNet; a second would mean this tap had set
    // the net moving again.
    tapAt(down);
    h->advance(0.6f);
    EXPECT_EQ(l->net()->getPosition(), down);
    EXPECT_EQ(plays("Net Shutter Down.mp3"), 1);
    EXPECT_EQ(plays("tap button.mp3") + plays("Red button Tap.mp3"), 0);
}

TEST_F(Level7, ACaughtPieceWaitsForItsNudgeAndDragsOnlyVerticallyInsideTheBand) {
    Level7_Dirtcleaning* l = open();
    lowerNet();
    ASSERT_TRUE(until([&] { return l->caughtCount() == 1; }, 10));
    sk::Node* piece = item(11);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->getLocalZOrder(), 3);
    EXPECT_TRUE(l->arrowHint()->isVisible()) << "the drag hint follows the first catch";
    tapAt(piece->getPosition());
    EXPECT_EQ(l->heldTag(), 0) << "still nudging";
    // The catch is counted before the nudge ends, and half a second outlasts it. pickablePiece
    // relies on the same sign: z 3 with no action running.
    h->advance(0.5f);
    ASSERT_EQ(piece->getNumberOfRunningActions(), 0);

    const sk::Vec2 at = piece->getPosition();
    h->press(onScreen(at));
    ASSERT_EQ(l->heldTag(), 11);
    EXPECT_EQ(piece->getLocalZOrder(), 20);
    EXPECT_FALSE(l->arrowHint()->isVisible());
    struct Move { float x, y, expectY; };
    // The band runs from 112 to 359, both ends included. A move outside it is ignored, not
    // clamped: after 200, a touch at 111 leaves the piece at 200 and not at 112, and 400 leaves it
    // at 359. The order of the rows matters, since a refused move expects the height of the last
    // accepted one. The sideways offsets of 80 and -50 must not show in x.
    for (const Move& m : {Move{at.x + 80, 200, 200}, Move{at.x, 111, 200}, Move{at.x, 360, 200}, Move{at.x, 112, 112},
                          Move{at.x - 50, 359, 359}, Move{at.x, 400, 359}}) {
        h->moveTo(onScreen({m.x, m.y}));
        EXPECT_FLOAT_EQ(piece->getPositionY(), m.expectY) << m.y;
        EXPECT_FLOAT_EQ(piece->getPositionX(), at.x);
    }
    // Let go anywhere: into the bin.
    h->release(onScreen({100, 700}));
    // Letting go clears the held tag and counts the piece at once. The trip to the bin takes
    // longer, so the position is checked only after 0.6 s.
    EXPECT_EQ(l->heldTag(), 0);
    EXPECT_EQ(l->binnedCount(), 1);
    h->advance(0.6f);
    EXPECT_EQ(piece->getPosition(), (sk::Vec2{864, 108}));
}

TEST_F(Level7, GermsForTheSprayStartOnlyWithFivePiecesInTheBin) {
    Level7_Dirtcleaning* l = open();
    lowerNet();
    while (l->binnedCount() < 4) {
        ASSERT_TRUE(until([&] { return pickablePiece() != nullptr; }, 12));
        binPiece(pickablePiece());
    }
    ASSERT_TRUE(until([&] { return l->caughtCount() == 5; }, 12));
    // Eight seconds is two of the 4 s intervals, long enough for a wrongly started germ or a sixth
    // piece to show up. It also lets the fifth piece finish its nudge, so pickablePiece finds it
    // further down.
    h->advance(8.0f);
    EXPECT_EQ(l->net()->getOpacity(), 254);
    // germ() gives null both for a tag that is gone and for a plain sprite, so this passes with
    // dirt still on the layer.
    for (int t = 11; t <= l->tagCounter(); ++t) EXPECT_EQ(germ(t), nullptr) << t;
    EXPECT_EQ(l->caughtCount(), 5) << "no dirt after five catches";
    tapAt(kStopper);
    EXPECT_FALSE(l->sprayRunning()) << "the stopper waits for the fifth piece";

    binPiece(pickablePiece());
    ASSERT_EQ(l->binnedCount(), 5);
    EXPECT_TRUE(l->arrowHint()->isVisible());
    const int before = l->tagCounter();
    ASSERT_TRUE(until([&] { return l->tagCounter() > before; }, 4.1f));
    ASSERT_NE(germ(l->tagCounter()), nullptr);
    EXPECT_EQ(germ(l->tagCounter())->currentAnimationName(), "Animation_1");
    // The net's opacity tells which step the level is in: 254 once the net is down, 253 while
    // germs come for the spray, 252 in the last step. The differences are too small to see, but
    // code that fades the net would upset these checks.
    EXPECT_EQ(l->net()->getOpacity(), 253);
    auto floats = events(sk::AudioEvent::Play);
    ASSERT_FALSE(floats.empty());
    EXPECT_TRUE(floats.back().loop);
    EXPECT_NE(floats.back().file.find("Animation_1.mp3"), std::string::npos);
}

TEST_F(Level7, TheSprayHitsOnlyGermsInReachWhileItShows) {
    Level7_Dirtcleaning* l = open();
    binFive();
    ASSERT_TRUE(until([&] { return germ(l->tagCounter()) != nullptr; }, 4.1f));
    sk::SkeletonNode* g = germ(l->tagCounter());
    // A spray while the germ is still right of x 302 misses it.
    // Sprayed on the middle pipe, the spray is over before the germ gets near.
    ASSERT_TRUE(until([&] { return g->getPositionX() < 700; }, 10));
    tapAt(kStopper);
    ASSERT_TRUE(l->sprayRunning());
    // The id is kept so that the check below proves this very sound was stopped, not another play
    // of the same file.
    const sk::SoundId drops = events(sk::AudioEvent::Play, "Water Drops.mp3").back().id;
    tapAt(kStopper);
    EXPECT_EQ(plays("tap button.mp3"), 1) << "no second spray while one runs";
    ASSERT_TRUE(until([&] { return !l->sprayRunning(); }, 3));
    EXPECT_TRUE(stopped(drops));
    EXPECT_FALSE(l->spray()->isVisible());
    EXPECT_EQ(l->stopperButton()->getPictureName(), "View7_jurm_stoper_btn_OFF.png");
    ASSERT_TRUE(until([&] { return g->getPositionX() < 302; }, 5));
    h->frames(5);
    // The germ is in the same reach here and after the next tap; only the spray differs, so the
    // hit that follows can only come from the spray.
    EXPECT_EQ(g->getOpacity(), 255) << "in reach, but the spray is off";
    EXPECT_EQ(l->stunnedCount(), 0);

    tapAt(kStopper);
    h->frames(2);
    EXPECT_EQ(l->stunnedCount(), 1);
    // Opacity 254 marks a germ as hit. germInReach looks for 255, so hitFive does not spend a
    // spray on the same germ twice.
    EXPECT_EQ(g->getOpacity(), 254);
    EXPECT_EQ(g->currentAnimationName(), "Animation_2");
    EXPECT_GT(g->getNumberOfRunningActions(), 0) << "a hit germ floats on";
}

TEST_F(Level7, InTheLastStepGermsShrinkOnceAndDieOnlyWhileTheButtonIsHeld) {
    Level7_Dirtcleaning* l = open();
    binFive();
    hitFive();
    ASSERT_TRUE(until([&] { return l->net()->getOpacity() == 252; }, 10));
    EXPECT_GT(l->lastGermTag(), 0);
    tapAt(kShock);
    EXPECT_FALSE(l->shockOn());
    // A shrunken germ has 0.35 of the mean scale, so with a mean of 1 the search below looks for
    // 0.35. The floats are compared exactly, so the level's own product must come out identical.
    // Opacity 255 shows that the germ is still alive.
    const float m = game::meanScale();
    // Let germs pass with the button up: they shrink in the spray and float on alive.
    ASSERT_TRUE(until([&] {
        for (int t = 11; t <= l->tagCounter(); ++t)
            if (auto* g = germ(t); g && g->getOpacity() == 255 && g->getScale() == m * 0.35f) return true;
        return false;
    }, 12));
    EXPECT_EQ(l->killedCount(), 0);
    // The number of plays so far serves as the index of the first later one, so the loop below
    // looks only at sounds requested during the next ten frames.
    const int shrinks = (int)events(sk::AudioEvent::Play).size();
    h->frames(10);
    int germSounds = 0;
    for (size_t i = (size_t)shrinks; i < events(sk::AudioEvent::Play).size(); ++i)
        germSounds += events(sk::AudioEvent::Play)[i].file.find("Animation_2") != std::string::npos;
    EXPECT_EQ(germSounds, 0) << "a germ shrinks once";

    // One press is held across the whole wait, because germs are killed only while the current is
    // on.
    h->press(onScreen(kShock));
    ASSERT_TRUE(until([&] { return l->killedCount() == 5; }, 40));
    h->release(onScreen(kShock));
    // After the fifth kill no more germs come, and the end waits for the last one to go.
    const int tags = l->tagCounter();
    const int last = l->lastGermTag();
    EXPECT_EQ(last, tags);
    // The germ is looked up again each frame, since its node goes away during this loop. Until
    // then touch must stay on and the end screen must not exist.
    while (item(last)) {
        EXPECT_TRUE(l->isTouchEnabled());
        EXPECT_EQ(lstscr, nullptr);
        h->frames(1);
    }
    h->frames(2);
    EXPECT_FALSE(l->isTouchEnabled());
    EXPECT_EQ(l->tagCounter(), tags);
    h->advance(2.1f);
    EXPECT_NE(lstscr, nullptr);
}

TEST_F(Level7, TheBackKeyLeavesForTheLevelScreenOnce) {
    Level7_Dirtcleaning* l = open();
    h->back();
    EXPECT_EQ(h->scenes().back(), "Level7_Dirtcleaning") << "the key is off for 5 s";
    h->advance(5.0f);
    ASSERT_TRUE(l->isKeypadEnabled());
    h->back();
    // The first press switches the keypad off, which is why the second one below adds no further
    // change of scene.
    EXPECT_FALSE(l->isKeypadEnabled());
    EXPECT_EQ(events(sk::AudioEvent::StopAll).size(), 1u);
    h->back();
    h->advance(1.2f);
    auto scenes = h->scenes();
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "Level_screen"), 1);
    EXPECT_NE(screen<Level_screen>(), nullptr);
}

TEST_F(Level7, ATouchTakenAwayLetsGoOfThePiece) {
    Level7_Dirtcleaning* l = open();
    lowerNet();
    ASSERT_TRUE(until([&] { return pickablePiece() != nullptr; }, 12));
    sk::Node* piece = pickablePiece();
    h->press(onScreen(piece->getPosition()));
    ASSERT_GT(l->heldTag(), 0);
    // The harness numbers its touches from 1: the net's tap was 1, this press is 2.
    sk::Director::get().queueTouch(sk::TouchPhase::Cancelled, 2, h->toView(onScreen(piece->getPosition())));
    // The queued touch is handled when a frame runs. A cancelled touch counts as letting go, so
    // the piece is binned and not left hanging.
    h->frames(1);
    EXPECT_EQ(l->heldTag(), 0);
    EXPECT_EQ(l->binnedCount(), 1);
    EXPECT_EQ(piece->getLocalZOrder(), 20) << "on its way to the bin";
    h->advance(0.6f);
    EXPECT_EQ(piece->getLocalZOrder(), 1);
}

TEST_F(Level7, EachPlayDropsItsPiecesFromTheLeftOfTheBin) {
    p = 151;  // three earlier plays in this run
    Level7_Dirtcleaning* l = open();
    EXPECT_EQ(p, 1);
    lowerNet();
    ASSERT_TRUE(until([&] { return pickablePiece() != nullptr; }, 12));
    sk::Node* piece = pickablePiece();
    binPiece(piece);
    h->advance(0.6f);
    // This is the same spot the first piece reaches in the drag test, so the value left over from
    // earlier plays has not shifted it.
    EXPECT_EQ(piece->getPosition(), (sk::Vec2{864, 108}));
    EXPECT_EQ(l->binnedCount(), 1);
}

}  // namespace
}  // namespace level7test
