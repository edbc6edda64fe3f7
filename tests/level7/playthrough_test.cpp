// A child plays level 7 from its creation to the end screen: the opening voice lines, the net,
// five pieces of dirt caught and dragged into the bin, five germs sprayed, five killed by the
// power line, the celebration, the last voice line and the end screen, after which touches on
// the level do nothing.
#include "level7_fixture.h"

#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/level_kit/last_screen.h"
#include "game/level_kit/setting_panal.h"

namespace level7test {
namespace {

constexpr double kFrameSlack = 2.0 / 60;

TEST_F(Level7, PlayThroughToTheEndScreen) {
    ASSERT_TRUE(game::isLevelRegistered(7));
    Level7_Dirtcleaning* l = open();
    ASSERT_NE(l, nullptr);
    const double created = h->now() - sk::Harness::kFrame;
    int hits = 0;
    for (const auto& line : h->logLines()) hits += line.find("cd=BRWK_Level7_Dirtcleaning&") != std::string::npos;
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(l->isTouchEnabled()) << "touch comes on with the next frame";
    EXPECT_FALSE(l->isKeypadEnabled());

    // The opening: three lines, each after a 0.5 s wait and cut when its step ends.
    h->advance(11.5f);
    struct Cut { const char* file; double at, seconds; };
    for (const Cut& c : {Cut{"STARTING SENTENCE7.mp3", 0.5, 3}, Cut{"LET'S COLLECTIN THIS BIN .mp3", 4.0, 3},
                         Cut{"TO STOP THE TRASH NET .mp3", 7.5, 4}}) {
        EXPECT_NEAR(startedAt(c.file) - created, c.at, kFrameSlack) << c.file;
        EXPECT_NEAR(cutAfter(c.file).value_or(-1), c.seconds, kFrameSlack) << c.file;
    }
    EXPECT_TRUE(l->isKeypadEnabled());
    // The net was up: the pieces so far floated past.
    EXPECT_EQ(l->caughtCount(), 0);
    EXPECT_GE(l->tagCounter(), 12);

    // Step 1: the net, then five pieces caught and binned, each a little further right.
    lowerNet();
    EXPECT_EQ(plays("Net Shutter Down.mp3"), 1);
    EXPECT_TRUE(l->pipeFlow()->isVisible());
    EXPECT_EQ(l->tubWater()->getPictureName(), "View7_Watertube_water2.png");
    EXPECT_EQ(l->tubFalldown()->getPictureName(), "view7_tubwater_falldown_2.png");
    std::vector<sk::Node*> binned;
    while (l->binnedCount() < 5) {
        ASSERT_TRUE(until([&] { return pickablePiece() != nullptr; }, 12)) << "no piece to bin";
        sk::Node* piece = pickablePiece();
        binPiece(piece);
        binned.push_back(piece);
    }
    EXPECT_EQ(l->caughtCount(), 5);
    EXPECT_EQ(plays("dust touch on net.mp3"), 5);
    EXPECT_EQ(plays("dust Tap.mp3"), 5);
    EXPECT_EQ(p, 51);
    h->advance(0.6f);
    for (size_t i = 0; i < binned.size(); ++i) {
        EXPECT_EQ(binned[i]->getPosition(), (sk::Vec2{864.0f + 10 * i, 108})) << i;
        EXPECT_EQ(binned[i]->getLocalZOrder(), 1);
    }
    EXPECT_NEAR(cutAfter("put in dust bin.mp3").value_or(-1), 0.86, kFrameSlack);
    h->advance(3.0f);
    EXPECT_NEAR(cutAfter("KILL THE DOWN .mp3").value_or(-1), 3, kFrameSlack);

    // Step 2: germs come; each spray hits the germ in reach.
    ASSERT_TRUE(until([&] { return l->net()->getOpacity() == 253; }, 4.1f));
    EXPECT_FALSE(l->dirtPhase());
    hitFive();
    EXPECT_EQ(l->stunnedCount(), 5);
    h->advance(0.3f);
    EXPECT_EQ(l->stopperButton()->getOpacity(), 254);
    EXPECT_EQ(l->stopperButton()->getPictureName(), "View7_jurm_stoper_btn_ON.png");
    EXPECT_TRUE(l->spray()->isVisible());
    EXPECT_EQ(l->spray()->getOpacity(), 255);
    EXPECT_EQ(l->tubWater()->getPictureName(), "View7_Watertube_water3.png");
    h->advance(2.8f);
    EXPECT_NEAR(cutAfter("KILL THOSE GERMS NOW BY .mp3").value_or(-1), 2.5, kFrameSlack);
    h->advance(3.0f);
    EXPECT_TRUE(l->spray()->isVisible()) << "the stopper stays on";

    // Step 3: hold the shock button once the current can kill, until five are killed.
    ASSERT_TRUE(until([&] { return l->net()->getOpacity() == 252; }, 10));
    h->press(onScreen(kShock));
    ASSERT_TRUE(l->shockOn());
    EXPECT_EQ(l->powerCurrent()->getPictureName(), "View7_Power_current_ON.png");
    EXPECT_EQ(l->powerCurrent()->getLocalZOrder(), 20);
    ASSERT_TRUE(until([&] { return l->killedCount() == 5; }, 40));
    const int lastGerm = l->lastGermTag();
    EXPECT_FALSE(l->isScheduled(&Level7_Dirtcleaning::creategerms));
    h->release(onScreen(kShock));
    EXPECT_FALSE(l->shockOn());
    EXPECT_EQ(l->powerCurrent()->getPictureName(), "View7_Power_current_OFF.png");
    EXPECT_EQ(l->powerCurrent()->getLocalZOrder(), 1);
    EXPECT_EQ(plays("spark.mp3"), 1);
    EXPECT_TRUE(stopped(events(sk::AudioEvent::Play, "spark.mp3").front().id));

    // The end waits for the last germ to leave the pipe.
    ASSERT_TRUE(until([&] { return item(lastGerm) == nullptr; }, 12));
    h->frames(2);
    const double done = h->now();
    EXPECT_FALSE(l->isTouchEnabled());
    EXPECT_EQ(l->panel()->state(), 2) << "the option column unfolds";
    EXPECT_TRUE(l->celebration()->storedFullScreen());
    h->advance(0.6f);
    EXPECT_EQ(plays("SFX_fullScreen_Sparcle.mp3"), 1);
    h->advance(0.6f);
    EXPECT_NEAR(startedAt("LAST SENTENCE7 .mp3") - done, 1.0, 3 * kFrameSlack);
    EXPECT_EQ(lstscr, nullptr);
    h->advance(1.0f);
    ASSERT_NE(lstscr, nullptr);
    EXPECT_EQ(lstscr->getParent(), l);
    EXPECT_EQ(lstscr->getLocalZOrder(), 1000);
    EXPECT_TRUE(is_last_screen);
    h->advance(2.0f);
    EXPECT_NEAR(cutAfter("LAST SENTENCE7 .mp3").value_or(-1), 3, kFrameSlack);

    // Touches on the level do nothing now, even with its touch switched back on.
    l->setTouchEnabled(true);
    const int taps = plays("Red button Tap.mp3"), drops = plays("Water Drops.mp3");
    h->press(onScreen(kShock));
    EXPECT_FALSE(l->shockOn());
    h->release(onScreen(kShock));
    tapAt(kStopper);
    EXPECT_EQ(plays("Red button Tap.mp3"), taps);
    EXPECT_EQ(plays("Water Drops.mp3"), drops);
    EXPECT_EQ(l->killedCount(), 5);
    EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
}

}  // namespace
}  // namespace level7test
