// Level 1's rules one by one: the input gates, the order the controls open up in, the locks,
// the garbage timer, the steering rules, catching, and leaving with the back key.
#include "level1_fixture.h"

#include "engine/core/random.h"
#include "engine/scene/transition.h"
#include "game/app/level_registry.h"
#include "game/kit/particle_setup.h"
#include "game/screens/level_screen.h"
#include "game/level_kit/setting_panal.h"

namespace level1test {
namespace {

TEST_F(Level1, RegistryStartsThisScene) {
    auto scene = game::levelScene(1);
    ASSERT_TRUE(scene);
    ASSERT_FALSE(scene->getChildren().empty());
    EXPECT_TRUE(dynamic_cast<phase_1*>(scene->getChildren().front().get()));
}

TEST_F(Level1, ControlsOpenUpInOrderAfterTheTouchGate) {
    phase_1* l = open();
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->getScaleX(), 0.8f);

    // Nothing answers during the first 3 s.
    h->advance(2.8f);
    tapAt(kGreen);
    EXPECT_FALSE(l->powerOn());
    EXPECT_EQ(l->greenButton()->getOpacity(), 255);
    EXPECT_EQ(plays("Green Button Tap.mp3"), 0);

    // Red handle, horn and wheel before the green button: nothing.
    h->advance(0.3f);
    tapAt(kRed);
    tapAt(kHorn);
    steer({90, 120});
    EXPECT_FALSE(l->engineOn());
    EXPECT_FALSE(l->wheelHeld());
    EXPECT_EQ(l->arm()->getSkewX(), 0);
    EXPECT_EQ(plays("Handle move down.mp3") + plays("Boat Horn.mp3"), 0);
    // Every touch that ends restarts the wheel's swing; the swings never pile up.
    EXPECT_EQ(l->wheel()->getNumberOfRunningActions(), 1);

    // Power on; the horn and the wheel still wait for the engine.
    tapAt(kGreen);
    EXPECT_TRUE(l->powerOn());
    EXPECT_EQ(plays("Green Button Tap.mp3"), 1);
    tapAt(kHorn);
    steer({90, 120});
    EXPECT_EQ(plays("Boat Horn.mp3"), 0);
    EXPECT_EQ(l->arm()->getSkewX(), 0);
    tapAt(kGreen);  // pressed once for good
    EXPECT_EQ(plays("Green Button Tap.mp3"), 1);

    // Engine on; a second pull within the 2 s lock is ignored, one after it switches off.
    tapAt(kRed);
    ASSERT_TRUE(l->engineOn());
    EXPECT_EQ(l->redHandle()->getOpacity(), 254);
    h->advance(1.0f);
    tapAt(kRedOn);
    EXPECT_TRUE(l->engineOn());
    EXPECT_EQ(plays("Handle move down.mp3"), 1);
    h->advance(1.0f);
    tapAt(kRedOn);
    EXPECT_FALSE(l->engineOn());
    EXPECT_EQ(plays("Handle move down.mp3"), 2);
    EXPECT_EQ(l->redHandle()->getPictureName(), "phase_1_red_off.png");
    EXPECT_EQ(l->redHandle()->getPosition(), (sk::Vec2{100, 157}));
    // The steering prompt is spoken the first time only.
    h->advance(2.1f);
    tapAt(kRed);
    EXPECT_TRUE(l->engineOn());
    EXPECT_EQ(plays("MOVE THE STEERING LEFT OR RIGHT TO COLLECT THE GARBAGE .mp3"), 1);
    EXPECT_EQ(plays("Boat Horn.mp3"), 2);  // each engine start sounds the horn

    // Pressed during the first line, the green button ends the opening: no later prompt for it.
    h->advance(6.0f);
    EXPECT_EQ(plays("PRESS THE GREEN BUTTON.mp3"), 0);
}

TEST_F(Level1, ControlsAnswerWhateverTheViewScale) {
    for (float scalePixels : {100.0f, 90.0f, -90.0f}) {
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        ScalePixels = scalePixels;
        phase_1* l = open();
        EXPECT_FLOAT_EQ(l->getScaleY(), std::abs(scalePixels) / 100) << scalePixels;
        startEngine();
        steer({90});
        EXPECT_EQ(l->arm()->getNumberOfRunningActions(), 1) << scalePixels;
    }
}

TEST_F(Level1, HornLocksForThreeSecondsAndWobblesAgain) {
    phase_1* l = open();
    startEngine();
    const int horns = plays("Boat Horn.mp3");
    tapAt(kHorn);
    EXPECT_EQ(plays("Boat Horn.mp3"), horns + 1);
    EXPECT_EQ(l->horn()->getOpacity(), 254);
    EXPECT_TRUE(l->smoke()->isActive());
    h->advance(2.8f);
    tapAt(kHorn);
    EXPECT_EQ(plays("Boat Horn.mp3"), horns + 1);
    h->advance(0.2f);
    // Back up at its place, wobbling (the loop is its one action) and ready again.
    EXPECT_FLOAT_EQ(l->horn()->getPositionY(), 766);
    EXPECT_EQ(l->horn()->getNumberOfRunningActions(), 1);
    EXPECT_EQ(l->horn()->getOpacity(), 255);
    tapAt(kHorn);
    EXPECT_EQ(plays("Boat Horn.mp3"), horns + 2);
}

TEST_F(Level1, EngineStartsAndStopsGarbageBoatAndTrees) {
    phase_1* l = open();
    startEngine();
    EXPECT_TRUE(l->tree(0)->isVisible());
    EXPECT_TRUE(l->tree(0)->isFlippedX());
    EXPECT_FALSE(l->tree(1)->isFlippedX());
    h->advance(3.0f);
    EXPECT_EQ(l->garbageMade(), 0);
    h->advance(0.2f);  // 3.1 s after the pull
    ASSERT_EQ(l->garbageMade(), 1);
    EXPECT_EQ(piece(0)->getLocalZOrder(), 4);
    const std::string picture = piece(0)->getPictureName();
    EXPECT_TRUE(picture.rfind("phase_1_Dust-", 0) == 0 && picture.size() == 18) << picture;
    h->advance(4.0f);
    EXPECT_EQ(l->garbageMade(), 2);

    // Off: the boat front and the trees hold still, no more garbage.
    h->advance(0.5f);
    tapAt(kRedOn);
    ASSERT_FALSE(l->engineOn());
    const sk::Vec2 front = l->boatFront()->getPosition(), tree = l->tree(1)->getPosition();
    h->advance(10.0f);
    EXPECT_EQ(l->garbageMade(), 2);
    EXPECT_EQ(l->boatFront()->getPosition(), front);
    EXPECT_EQ(l->tree(1)->getPosition(), tree);
    EXPECT_TRUE(l->tree(1)->areActionsPaused());

    // On again: the first piece 3.1 s later, the trees go on from where they stood.
    tapAt(kRed);
    h->advance(3.0f);
    EXPECT_EQ(l->garbageMade(), 2);
    EXPECT_NE(l->tree(1)->getPosition(), tree);
    h->advance(0.2f);
    EXPECT_EQ(l->garbageMade(), 3);
}

TEST_F(Level1, BoatFrontDoesNotSinkWhenTheEngineIsToggled) {
    phase_1* l = open();
    startEngine();
    for (int i = 0; i < 6; ++i) {
        h->advance(2.15f + 0.1f * (float)i);  // stop at different points of the bob
        tapAt(l->engineOn() ? kRedOn : kRed);
    }
    if (l->engineOn()) tapAt(kRedOn);
    EXPECT_GE(l->boatFront()->getPositionY(), 244 - 10 - 2);
}

TEST_F(Level1, FirstTurnLeansAtOnceLaterTurnsNeedTheArmedRange) {
    phase_1* l = open();
    startEngine();
    // Before the first turn any increase of the angle from 0 leans right at once.
    h->press(onScreen(kWheel));
    EXPECT_TRUE(l->wheelHeld());
    EXPECT_EQ(l->wheel()->getNumberOfRunningActions(), 0);
    h->moveTo(onScreen(aroundWheel(90)));
    EXPECT_NEAR(l->wheel()->getRotation(), 90, 0.01);
    EXPECT_EQ(l->arm()->getNumberOfRunningActions(), 1);
    EXPECT_TRUE(h->logged("Rotating Right"));
    EXPECT_EQ(l->panel()->menu(SettingPanal::MenuButton)->getPositionX(), 10000);
    h->release(onScreen(aroundWheel(90)));
    EXPECT_FALSE(l->wheelHeld());
    EXPECT_NE(l->panel()->menu(SettingPanal::MenuButton)->getPositionX(), 10000);
    EXPECT_EQ(l->wheel()->getNumberOfRunningActions(), 1);
    h->advance(1.0f);
    EXPECT_EQ(l->arm()->getSkewX(), 33);
    EXPECT_EQ(l->collector()->getSkewX(), 33);
    EXPECT_EQ(l->collector()->getPosition(), (sk::Vec2{599, 415}));

    // Each row is one touch on the wheel; the skew the arm holds afterwards.
    struct Case { const char* what; std::vector<float> angles; float skew; };
    const Case cases[] = {
        {"a single move only arms the turn", {150}, 33},
        {"a > p from a right lean: no lean", {180, 210}, 33},
        {"p outside 20..340", {10, 5}, 33},
        {"a outside 20..340", {100, 15}, 33},
        {"a < p from a right lean: left", {180, 150}, -33},
        {"a < p from a left lean: no lean", {180, 150}, -33},
        {"a > p from a left lean: right", {180, 210}, 33},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        steer(cases[i].angles);
        h->advance(1.1f);
        EXPECT_EQ(l->arm()->getSkewX(), cases[i].skew) << cases[i].what;
        // The wheel sound plays once per 4 s of steering: first at 0 s, again in the fourth row (4.5 s).
        if (i == 2) {
            EXPECT_EQ(plays("Boa Wheel move Left & Right.mp3"), 1);
        } else if (i == 3) {
            EXPECT_EQ(plays("Boa Wheel move Left & Right.mp3"), 2);
        }
    }
    EXPECT_EQ(l->collector()->getPosition(), (sk::Vec2{599, 415}));
    EXPECT_TRUE(h->logged("Rotating Left"));

    // A turn while the arm still leans is not a lean.
    steer({180, 150});
    steer({180, 210});
    h->advance(1.1f);
    EXPECT_EQ(l->arm()->getSkewX(), -33);
    EXPECT_EQ(l->collector()->getPosition(), (sk::Vec2{445, 415}));
}

TEST_F(Level1, CollectorCatchesOnlyOnTheSideItLeansTo) {
    // The collector as each lean leaves it; pieces come down both paths on the level's timer.
    struct Lean { const char* name; float skew; sk::Vec2 at; };
    const Lean leans[] = {{"upright", 0, {525, 415}}, {"left", -33, {445, 415}}, {"right", 33, {599, 415}}};
    for (const auto& lean : leans) {
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        phase_1* l = open();
        startEngine();
        l->collector()->setSkewX(lean.skew);
        l->collector()->setPosition(lean.at);
        bool sideSeen[2] = {false, false};
        int caughtSoFar = 0;
        for (int n = 0; n < 12 && !(sideSeen[0] && sideSeen[1]); ++n) {
            while (l->garbageMade() <= n) h->frames(1);
            sk::Sprite* p = piece(n);
            ASSERT_NE(p, nullptr);
            const bool left = p->getPositionX() < 520;
            h->advance(3.0f);  // the path is over; the next piece comes 1 s later
            const bool caught = p->getOpacity() == 254;
            const bool expected = (left && lean.skew < 0) || (!left && lean.skew > 0);
            EXPECT_EQ(caught, expected) << lean.name << (left ? ": left piece" : ": right piece");
            caughtSoFar += caught;
            EXPECT_EQ(l->garbageCollected(), caughtSoFar) << lean.name;
            sideSeen[left ? 0 : 1] = true;
        }
        EXPECT_TRUE(sideSeen[0] && sideSeen[1]) << lean.name;
    }
}

TEST_F(Level1, CaughtPieceIsCountedOnce) {
    phase_1* l = open();
    startEngine();
    l->creategarbage(0);
    sk::Sprite* p = piece(0);
    ASSERT_NE(p, nullptr);
    // Hold the piece on the collector for a while.
    for (int i = 0; i < 30; ++i) {
        p->stopAllActions();
        p->setPosition(l->collector()->getPosition());
        h->frames(1);
    }
    EXPECT_EQ(l->garbageCollected(), 1);
    EXPECT_EQ(p->getOpacity(), 254);
}

TEST_F(Level1, EveryCatchGetsItsBurstAndTheEighthCelebratesAtOnce) {
    phase_1* l = open();
    startEngine();
    const auto catchNow = [&](int pieces) {
        std::vector<sk::Sprite*> made;
        for (int i = 0; i < pieces; ++i) {
            l->creategarbage(0);
            made.push_back(piece(l->garbageMade() - 1));
            ASSERT_NE(made.back(), nullptr);
            made.back()->stopAllActions();
            made.back()->setPosition(l->collector()->getPosition());
        }
        h->frames(1);
    };
    // Six catches 2.5 s apart, then the seventh and eighth in one frame.
    for (int n = 0; n < 6; ++n) {
        catchNow(1);
        h->advance(2.5f);
    }
    catchNow(2);
    const double done = h->now();
    ASSERT_EQ(l->garbageCollected(), 50);
    h->advance(2.5f);
    EXPECT_NEAR(startedAt("SFX_fullScreen_Sparcle.mp3") - done, 0.2, 1.5 / 60);
    // Every catch showed its own burst: 8 small ones and the full-screen one.
    ASSERT_EQ(plays("particle 1.mp3"), 8);
    EXPECT_NEAR(startedAt("particle 1.mp3", 6) - done, 2.0, 1.5 / 60);
    EXPECT_NEAR(startedAt("particle 1.mp3", 7) - done, 2.15, 1.5 / 60);
    EXPECT_EQ(l->celebration()->getChildren().size(), 9u);
}

TEST_F(Level1, BackKeyCutsTheVoiceLineAndLeavesOnce) {
    phase_1* l = open();
    h->advance(4.8f);
    h->back();
    EXPECT_TRUE(h->trace("transition").empty()) << "back key is off for 5 s";
    h->advance(0.3f);
    const auto started = events(sk::AudioEvent::Play, "STARTING SENTECE.mp3");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_TRUE(h->audio().isEffectPlaying(started.front().id));
    const size_t stops = events(sk::AudioEvent::StopAll).size();
    h->back();
    EXPECT_FALSE(h->audio().isEffectPlaying(started.front().id));
    EXPECT_EQ(events(sk::AudioEvent::StopAll).size(), stops + 1);
    EXPECT_FALSE(l->isKeypadEnabled());
    h->back();
    h->advance(1.2f);
    auto fades = h->trace("transition");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_NE(fades[0].fields.find("duration=1.00 to=Level_screen"), std::string::npos) << fades[0].fields;
    EXPECT_NE(screen<Level_screen>(), nullptr);
}

}  // namespace
}  // namespace level1test
