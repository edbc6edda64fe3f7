// The hint layer's hand and ring over time, and the celebration layer's bursts.
#include "kit_fixture.h"

#include "engine/particles/particle_system.h"
#include "game/kit/hint_animation.h"
#include "game/kit/particle_setup.h"

#include <functional>

namespace kittest {
namespace {

using sk::Vec2;

// Each axis is compared on its own with a tolerance of 0.01, and `when` is printed on failure to
// tell apart the several position checks within one test.
void expectAt(const sk::Node* n, Vec2 p, const char* when) {
    EXPECT_NEAR(n->getPositionX(), p.x, 0.01f) << when;
    EXPECT_NEAR(n->getPositionY(), p.y, 0.01f) << when;
}

// Puts a hint layer on the running root layer for each case. `hints` holds a reference, while
// `hand` and `ring` are plain pointers borrowed from that layer and must not be used after it is
// gone.
class Hints : public KitTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because it creates both the harness and the `root`
        // that the layer is added to below.
        KitTest::SetUp();
        hints = HintAnimation::create();
        // A fatal failure here ends the set-up before the null layer is used, and GoogleTest then
        // skips the test body.
        ASSERT_TRUE(hints);
        root->addChild(hints.get(), 100);
        hand = hints->hand();
        ring = hints->ring();
    }
    sk::RefPtr<HintAnimation> hints;
    sk::Sprite* hand = nullptr;
    sk::Sprite* ring = nullptr;
};

TEST_F(Hints, AFreshLayerShowsNothing) {
    // A full second passes first, so an animation started by mere creation would have had time to
    // show up in the checks.
    h->advance(1.0f);
    for (const sk::Sprite* s : {hand, ring}) {
        EXPECT_EQ(s->getOpacity(), 0);
        expectAt(s, {1000000, 1000000}, "fresh");
    }
    EXPECT_EQ(hand->getPictureName(), "Hand_indication.png");
    EXPECT_EQ(ring->getPictureName(), "Round_indication.png");
    EXPECT_FLOAT_EQ(hand->getScaleX(), kMean);
    // The ring rests at 1.5 * 1.125 = 1.6875, the same size its pulse grows to in the round hint
    // test.
    EXPECT_FLOAT_EQ(ring->getScaleY(), 1.5f * kMean);
    EXPECT_TRUE(hints->isTouchEnabled());
}

TEST_F(Hints, DelayedBlinkShowsNothingForTheDelayThenBlinksAtTheDesignScale) {
    hints->setHintRotation(30);
    hints->BlinkHint({400, 300}, 1.5f);
    // Stops 0.05 s short of the 1.5 s delay; the next advance lands exactly on its end, when the
    // hand takes its place, scale and rotation.
    h->advance(1.45f);
    EXPECT_EQ(hand->getScaleX(), 0);
    EXPECT_EQ(hand->getOpacity(), 0);
    h->advance(0.05f);
    expectAt(hand, {400, 300}, "after the delay");
    // The delayed form scales each axis by its own factor, 1.25 and 1.0, whereas the plain form
    // keeps the mean of 1.125.
    EXPECT_FLOAT_EQ(hand->getScaleX(), kPosX);
    EXPECT_FLOAT_EQ(hand->getScaleY(), kPosY);
    EXPECT_FLOAT_EQ(hand->getRotation(), 30);
    EXPECT_TRUE(hand->isVisible());
    // The cycle: in 0.5, stay 0.5, out 0.3, wait 0.2 -> 1.5 s, for ever.
    for (int cycle = 0; cycle < 2; ++cycle) {
        // Seen from the start of a cycle, the samples fall at 0.5 (fully in), 0.95 (still
        // staying), 1.3 (just faded out) and 1.5 s. The last one is the seam with the next
        // fade-in, so a small opacity is allowed there instead of exactly 0.
        h->advance(0.5f);
        EXPECT_EQ(hand->getOpacity(), 255) << cycle;
        h->advance(0.45f);
        EXPECT_EQ(hand->getOpacity(), 255) << cycle;
        h->advance(0.35f);
        EXPECT_EQ(hand->getOpacity(), 0) << cycle;
        h->advance(0.2f);
        EXPECT_LT(hand->getOpacity(), 30) << cycle;
    }
}

TEST_F(Hints, BlinkAgainMovesAndRestartsAndHideThenBlinkShowsAgain) {
    hints->BlinkHint({100, 100});
    h->advance(0.75f);
    ASSERT_EQ(hand->getOpacity(), 255);
    hints->BlinkHint({200, 150});
    expectAt(hand, {200, 150}, "moved");
    // 0.6 s after the restart the hand is in its stay phase. The first cycle would be at 0.75 +
    // 0.6 = 1.35 s, past its fade-out, so full opacity proves the restart.
    h->advance(0.6f);
    EXPECT_EQ(hand->getOpacity(), 255) << "the cycle started again (the old one would be faded out by now)";
    // Now 1.2 s into the new cycle: the fade-out runs from 1.0 to 1.3 s, so about a third of 255,
    // or 85, is left.
    h->advance(0.6f);
    EXPECT_LT(hand->getOpacity(), 100) << "fading out a second after the restart";
    EXPECT_FLOAT_EQ(hand->getScaleX(), kMean) << "the plain form keeps the hand's own scale";

    hints->HideHint();
    EXPECT_EQ(hand->getOpacity(), 0);
    expectAt(hand, {10000, 100000}, "hidden");
    h->advance(1.0f);
    EXPECT_EQ(hand->getOpacity(), 0) << "nothing left running";
    hints->BlinkHint({50, 60});
    h->advance(0.6f);
    EXPECT_EQ(hand->getOpacity(), 255);
    expectAt(hand, {50, 60}, "shown again");
}

// A delayed blink keeps the hand at scale 0 until its delay is over; a level that moves on to
// another hint before then must still get a hand it can see.
TEST_F(Hints, AHintAfterADelayedBlinkCutShortIsSeen) {
    // `next` is whatever a level might call while the delayed blink is still waiting.
    struct Case { const char* name; std::function<void(HintAnimation&)> next; };
    const Case cases[] = {
        {"hide, then blink", [](HintAnimation& a) { a.HideHint(); a.BlinkHint({50, 60}); }},
        {"blink elsewhere", [](HintAnimation& a) { a.BlinkHint({50, 60}); }},
        {"one-way drag", [](HintAnimation& a) { a.OneWayHintAnimation(0, 50, 60, 300, 60, 3, 1); }},
        {"two-way drag", [](HintAnimation& a) { a.TwoWayHintAnimation(0, 50, 60, 300, 60, 3, 1); }},
    };
    for (const Case& c : cases) {
        hints->BlinkHint({400, 300}, 1.5f);
        // Only 0.5 s of the 1.5 s delay has passed, so the hand is still at scale 0 when the next
        // hint takes over.
        h->advance(0.5f);
        c.next(*hints);
        h->advance(0.6f);
        // Every follow-up has to bring back the mean scale itself, on both axes; opacity alone
        // would not reveal a hand left at scale 0.
        EXPECT_FLOAT_EQ(hand->getScaleX(), kMean) << c.name;
        EXPECT_FLOAT_EQ(hand->getScaleY(), kMean) << c.name;
        EXPECT_GT(hand->getOpacity(), 200) << c.name;
        hints->HideHint();
    }
}

TEST_F(Hints, RoundHintPulsesAboveEverythingAndHides) {
    // The hand is already blinking when the ring is requested, so the ring has to end up behind it
    // in the child list to pass the order check.
    hints->BlinkHint({10, 10});
    hints->RoundHint({300, 300}, 0);
    h->advance(0.02f);
    EXPECT_EQ(ring->getLocalZOrder(), 100000);
    EXPECT_EQ(hints->getChildren().back().get(), ring);
    EXPECT_EQ(ring->getOpacity(), 255);
    expectAt(ring, {300, 300}, "placed");
    // The tolerance is wider here because the pulse has already begun: it shrinks from 1.125 to
    // 0.9 in about half a second.
    EXPECT_NEAR(ring->getScaleX(), kMean, 0.05f);
    h->advance(0.5f);
    EXPECT_NEAR(ring->getScaleX(), 0.8f * kMean, 0.01f);
    h->advance(0.51f);
    EXPECT_NEAR(ring->getScaleX(), 1.5f * kMean, 0.01f);
    hints->HideRoundHint();
    h->advance(0.3f);
    EXPECT_EQ(ring->getOpacity(), 0);
    expectAt(ring, {10000, 100000}, "hidden");
    // Zero opacity is not enough: a pulse left running would go on changing a ring that is meant
    // to be idle.
    EXPECT_FALSE(ring->hasActions());
}

TEST_F(Hints, OneWayDragRestartsFromTheStartAndTwoWayComesBack) {
    hints->OneWayHintAnimation(0.5f, 100, 100, 300, 200, 2, 1);
    // The one-way drag shifts both ends by 50 * 1.25 = 62.5 in x, so it runs from (162.5, 100) to
    // (362.5, 200). The two-way drag below uses its points unshifted.
    const Vec2 from{100 + 50 * kPosX, 100}, to{300 + 50 * kPosX, 200};
    expectAt(hand, from, "at once");
    h->advance(0.45f);
    EXPECT_EQ(hand->getOpacity(), 0);
    h->advance(0.05f);
    EXPECT_EQ(hand->getOpacity(), 255);
    EXPECT_TRUE(hand->isVisible());
    // The wait ended at 0.5 s and one drag lasts 1 s, so at 1.0 s the hand is at the midpoint,
    // (262.5, 150).
    h->advance(0.5f);
    expectAt(hand, (from + to) * 0.5f, "half-way");
    // At 1.55 s the first of the two drags has just ended.
    h->advance(0.55f);
    expectAt(hand, from, "jumped back");
    EXPECT_FALSE(hand->isVisible()) << "hidden for the pause";
    h->advance(0.2f);
    EXPECT_TRUE(hand->isVisible());
    h->advance(1.2f);
    expectAt(hand, from, "after both drags");
    EXPECT_FALSE(hand->hasActions());

    // Hiding sets the opacity to 0, which the check during the two-way wait depends on.
    hints->HideHint();
    hints->TwoWayHintAnimation(0.5f, 100, 100, 300, 200, 1, 1);
    h->advance(0.45f);
    EXPECT_EQ(hand->getOpacity(), 0) << "keeps its opacity during the wait";
    h->advance(1.05f);
    expectAt(hand, {300, 200}, "there");
    h->advance(1.0f);
    expectAt(hand, {100, 100}, "and back");
}

class Celebration : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        layer = ParticleSetup::create();
        ASSERT_TRUE(layer);
        root->addChild(layer.get(), 100000);
    }
    // Picks the particle systems out of the layer's children, in child order. The pointers are not
    // owning, so they must be fetched again after the children are removed.
    std::vector<sk::ParticleSystem*> systems() const {
        std::vector<sk::ParticleSystem*> out;
        for (const auto& c : layer->getChildren())
            if (auto* p = dynamic_cast<sk::ParticleSystem*>(c.get())) out.push_back(p);
        return out;
    }
    sk::RefPtr<ParticleSetup> layer;
};

TEST_F(Celebration, BurstsByKind) {
    struct Case {
        const char* name;
        // A member pointer lets both request methods, which share one signature, run through the
        // same table.
        void (ParticleSetup::*request)(bool, Vec2, float);
        bool full;
        std::vector<std::string> sounds;
        bool stopsAll;
        int z;
        Vec2 at;
    };
    const Case cases[] = {
        {"small", &ParticleSetup::ResetParticle, false, {"particle 1.mp3"}, false, 10000000, {200, 150}},
        {"full", &ParticleSetup::ResetParticle, true, {"SFX_fullScreen_Sparcle.mp3"}, false, 10000000, {640, 384}},
        {"quiet small", &ParticleSetup::ResetParticle1, false, {}, false, 10000, {200, 150}},
        {"quiet full", &ParticleSetup::ResetParticle1, true, {}, true, 100000, {640, 384}},
    };
    for (const auto& c : cases) {
        // Finished bursts stay on the layer and recorded sounds pile up, so both are cleared to
        // let each row count only its own.
        layer->removeAllChildren();
        h->audio().clearEvents();
        (layer.get()->*c.request)(c.full, {200, 150}, 0.5f);
        h->advance(0.45f);
        EXPECT_TRUE(systems().empty()) << c.name;
        h->advance(0.05f);
        ASSERT_EQ(systems().size(), 1u) << c.name;
        sk::ParticleSystem* p = systems()[0];
        EXPECT_EQ(h->effectsPlayed(), c.sounds) << c.name;
        bool stoppedAll = false;
        for (const auto& e : h->audio().events()) stoppedAll |= e.kind == sk::AudioEvent::StopAll;
        EXPECT_EQ(stoppedAll, c.stopsAll) << c.name;
        EXPECT_EQ(p->getLocalZOrder(), c.z) << c.name;
        expectAt(p, c.at, c.name);  // a full-screen burst ignores the point
        EXPECT_FLOAT_EQ(p->getScaleX(), kPosX) << c.name;
        EXPECT_FLOAT_EQ(p->getScaleY(), kPosY) << c.name;
        EXPECT_TRUE(p->isActive()) << c.name;
    }
}

TEST_F(Celebration, TheBurstUsesWhatIsStoredWhenItsTimerFires) {
    layer->ResetParticle(false, {100, 100}, 2.0f);
    h->advance(1.0f);
    // On its own this request would fire at 1.2 s. Nothing is there at 1.5 s; the single burst
    // comes at 2.0 s, on the first request's timer but with the second one's full-screen kind.
    layer->ResetParticle(true, {700, 700}, 0.2f);
    h->advance(0.5f);
    EXPECT_TRUE(systems().empty()) << "the pending burst is not brought forward";
    h->advance(0.5f);
    ASSERT_EQ(systems().size(), 1u) << "one burst, not two";
    EXPECT_EQ(h->effectsPlayed(), std::vector<std::string>{"SFX_fullScreen_Sparcle.mp3"});
    expectAt(systems()[0], {640, 384}, "the later request's kind");
    // Runs on well past both delays, so a second timer left pending would show up as a second
    // system.
    h->advance(2.0f);
    EXPECT_EQ(systems().size(), 1u);

    // Each later burst adds a system; the finished ones stay.
    layer->ResetParticle(false, {300, 300}, 0);
    h->frames(1);
    ASSERT_EQ(systems().size(), 2u) << "a delay of 0 fires in the next frame";
    expectAt(systems()[1], {300, 300}, "second burst");
}

}  // namespace
}  // namespace kittest
