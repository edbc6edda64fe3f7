// View scaling, the touch conversion and the entry effects, on the running director.
#include "game_harness.h"

#include "engine/actions/vocabulary.h"
#include "engine/scene/layer.h"
#include "game/base/screen_conventions.h"
#include "game/kit/entry_effects.h"
#include "game/platform/demo_class.h"
#include "game/screens/level_screen.h"
#include "game/screens/main_screen.h"

namespace gametest {
namespace {

// A bare screen that records where its touches land.
class Probe : public sk::Layer {
public:
    static sk::RefPtr<Probe> create() { return sk::RefPtr<Probe>(new Probe()); }
    // Stores the point after touchInLayer has converted it, so the tests can compare hits with
    // design coordinates directly. One entry is added per began event, and moves and ends are not
    // recorded.
    void onTouchesBegan(const std::vector<sk::Touch>& t) override { hits.push_back(game::touchInLayer(this, t)); }
    // Grows until a test clears it, which is why the tests empty it before each tap and then
    // expect exactly one entry.
    std::vector<sk::Vec2> hits;
};

class Conventions : public GameTest {
protected:
    // The size is set after the base set-up because start() is meant to put the globals back. A
    // test that calls start() again has to set it again too.
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }
    // Puts a new probe in a running scene, scales it and runs one frame. Set ScalePixels before
    // calling, since the scale is applied here at once and not animated. The returned reference
    // keeps the probe usable for the caller.
    sk::RefPtr<Probe> runProbe() {
        auto probe = Probe::create();
        auto scene = sk::Scene::create();
        scene->addChild(probe.get());
        sk::Director::get().runWithScene(scene);
        probe->setTouchEnabled(true);
        game::applyViewScaleNow(probe.get());
        // The horizontal squeeze is separate from the host's vertical scale: it stays the same
        // whatever ScalePixels holds.
        probe->setScaleX(game::kViewSqueezeX);
        h->frames(1);
        return probe;
    }
};

TEST_F(Conventions, ScalePixelsPicksTheFixedEdgeAndTheHeight) {
    // The sign of `pixels` picks the edge that stays put and its size gives the height. 90 keeps
    // the top: the bottom edge moves to 768 - 0.9 * 768 = 76.8. -90 keeps the bottom: the top edge
    // comes down to 0.9 * 768 = 691.2.
    struct Case { float pixels; sk::Vec2 anchor; float scaleY, bottom, top; };
    // bottom/top: where the screen's lower and upper design edges end up on the window.
    const Case cases[] = {{100, {0.5f, 1}, 1.0f, 0, 768},
                          {90, {0.5f, 1}, 0.9f, 76.8f, 768},
                          {-90, {0.5f, 0}, 0.9f, 0, 691.2f}};
    for (const auto& c : cases) {
        ScalePixels = c.pixels;
        // Raised before each case so that the check below shows that applying the scale lowers it
        // again.
        IsScaleWithAnimation = true;
        auto probe = runProbe();
        EXPECT_EQ(probe->getAnchorPoint(), c.anchor) << c.pixels;
        EXPECT_FLOAT_EQ(probe->getScaleY(), c.scaleY) << c.pixels;
        EXPECT_FALSE(IsScaleWithAnimation);
        EXPECT_NEAR(probe->convertToWorldSpace({512, 0}).y, c.bottom, 1e-3) << c.pixels;
        EXPECT_NEAR(probe->convertToWorldSpace({512, 768}).y, c.top, 1e-3) << c.pixels;
        // The squeeze keeps the middle: design x -128 .. 1152 fills the window.
        EXPECT_NEAR(probe->convertToWorldSpace({-128, 0}).x, 0, 1e-3);
        // The probe is squeezed to 0.8 about x 512, so 1152 lies 640 to the right and lands at 512
        // + 640 * 0.8 = 1024.
        EXPECT_NEAR(probe->convertToWorldSpace({1152, 0}).x, 1024, 1e-3);
    }
}

TEST_F(Conventions, TouchesLandInDesignCoordinatesUnderAnyScaling) {
    struct Case { float w, h, pixels; };
    // The windows differ in shape as well as size (4:3, 16:10 and 3:2), so an error in fitting the
    // design area to the window would show as an offset in at least one row.
    const Case cases[] = {{1024, 768, 100}, {1280, 800, 90}, {2048, 1536, -90}, {960, 640, 50}};
    for (const auto& c : cases) {
        // Replaces the harness that SetUp made, so `h` now points to the new one and nothing
        // obtained from the old one may be used after this.
        start(c.w, c.h, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        ScalePixels = c.pixels;
        auto probe = runProbe();
        // Wherever the design point is drawn, a tap there lands on it.
        for (sk::Vec2 design : {sk::Vec2{512, 384}, sk::Vec2{100, 700}, sk::Vec2{1000, 20}}) {
            probe->hits.clear();
            // A round trip: the probe's own transform says where the design point is drawn, and
            // touchInLayer has to undo that transform to get the same point back.
            h->tap(probe->convertToWorldSpace(design));
            ASSERT_EQ(probe->hits.size(), 1u);
            EXPECT_NEAR(probe->hits[0].x, design.x, 0.05f) << c.w << "x" << c.h << " " << c.pixels;
            EXPECT_NEAR(probe->hits[0].y, design.y, 0.05f) << c.w << "x" << c.h << " " << c.pixels;
        }
        // The window's centre is design (512, 384) while the full height is used.
        if (c.pixels == 100) {
            probe->hits.clear();
            // Goes in as raw window coordinates, without the probe's transform, so it checks the
            // conversion independently of the round trip above. At another scale the centre would
            // show a different design point: with 90, y would be 768 - 384 / 0.9, about 341.
            sk::Director::get().queueTouch(sk::TouchPhase::Began, 99, {c.w / 2, c.h / 2});
            h->frames(1);
            ASSERT_EQ(probe->hits.size(), 1u);
            EXPECT_NEAR(probe->hits[0].x, 512, 0.05f);
            EXPECT_NEAR(probe->hits[0].y, 384, 0.05f);
        }
    }
}

TEST_F(Conventions, HostScaleChangeAnimatesOnceAndLaterScreensStartThere) {
    auto scene = Level_screen::scene();
    sk::Director::get().runWithScene(scene);
    h->frames(1);
    auto* screen = this->screen<Level_screen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(screen->getScaleX(), 0.8f);

    demoClass::ScaleMyView("89");  // ScalePixels 90
    h->frames(1);
    // One frame is enough for the screen to take up the request and lower the flag, so the same
    // change cannot start a second animation.
    EXPECT_FALSE(IsScaleWithAnimation);
    h->advance(0.25f);
    // After about a quarter of a second the height must be strictly between the old and new scale,
    // which shows that it is animated and not set in one jump.
    EXPECT_GT(screen->getScaleY(), 0.9f);
    EXPECT_LT(screen->getScaleY(), 1.0f);
    h->advance(0.3f);
    EXPECT_FLOAT_EQ(screen->getScaleY(), 0.9f);
    // The host's change affects the height only, and the squeeze keeps its 0.8.
    EXPECT_FLOAT_EQ(screen->getScaleX(), 0.8f);
    EXPECT_EQ(screen->getAnchorPoint(), (sk::Vec2{0.5f, 1}));

    // A screen created now starts at the new scale at once.
    auto fresh = Main_Screen::create();
    EXPECT_FLOAT_EQ(fresh->getScaleY(), 0.9f);
    demoClass::ScaleMyView("-91");  // ScalePixels -90: the bottom edge stays
    h->advance(0.6f);
    // Going from 90 to -90 leaves the height at 0.9, so only the anchor shows that the change was
    // applied.
    EXPECT_FLOAT_EQ(screen->getScaleY(), 0.9f);
    EXPECT_EQ(screen->getAnchorPoint(), (sk::Vec2{0.5f, 0}));
}

TEST_F(Conventions, HostScaleDuringAFadeReachesTheIncomingScreen) {
    // The incoming screen is made (and scaled) before the fade starts; a change the host asks
    // for mid-fade must not be used up by the screen that is going away.
    sk::Director::get().runWithScene(Main_Screen::scene());
    h->frames(1);
    game::replaceWithFade(Level_screen::scene(), 1.0f);
    h->advance(0.3f);
    // Makes sure the fade is still under way, at 0.3 s of 1 s, since the request below must arrive
    // while both screens exist.
    ASSERT_NE(dynamic_cast<sk::TransitionScene*>(sk::Director::get().getRunningScene()), nullptr);
    demoClass::ScaleMyView("79");  // ScalePixels 80
    // Long enough for the remaining 0.7 s of the fade and for the scale animation after it.
    h->advance(2.0f);
    auto* screen = this->screen<Level_screen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(h->scenes().back(), "Level_screen");
    // Both scales are 0.8 for different reasons: the height comes from the host's 80, the width
    // from the constant squeeze.
    EXPECT_FLOAT_EQ(screen->getScaleY(), 0.8f);
    EXPECT_FLOAT_EQ(screen->getScaleX(), 0.8f);
    EXPECT_FALSE(IsScaleWithAnimation);
}

// --- entry effects --------------------------------------------------------------------------

class Entry : public GameTest {
protected:
    // The node sits in a running scene because its actions advance only with the frames. Its place
    // (300, 200) is the origin of the expected positions in the tests below.
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
        auto scene = sk::Scene::create();
        sk::Director::get().runWithScene(scene);
        node = sk::Node::create();
        node->setPosition(300, 200);
        scene->addChild(node.get());
        h->frames(1);
    }
    sk::RefPtr<sk::Node> node;
};

TEST_F(Entry, EveryEffectEndsWhereItShould) {
    // `end` is where the node rests. Exits travel one full screen from (300, 200): ExitTop ends at
    // 200 + 768 = 968 and ExitLeft at 300 - 1024 = -724. `sx` and `sy` count only for effects that
    // change the scale.
    struct Case { ActionEffects e; sk::Vec2 end; float sx, sy; };
    const Case cases[] = {
        {FromTop, {300, 200}, 1, 1},        {FromBottom, {300, 200}, 1, 1},   {FromLeft, {300, 200}, 1, 1},
        {FromRight, {300, 200}, 1, 1},      {ExitTop, {300, 968}, 1, 1},      {ExitBottom, {300, -568}, 1, 1},
        {ExitLeft, {-724, 200}, 1, 1},      {ExitRight, {1324, 200}, 1, 1},   {PulseSmall, {300, 200}, 1, 1},
        {PulseLarge, {300, 200}, 1, 1},     {FlipHorizontal, {300, 200}, 1, 1}, {FlipVertical, {300, 200}, 1, 1},
        {Hop, {300, 200}, 1, 1},            {Jitter, {300, 200}, 1, 1},       {Wobble, {300, 200}, 1, 1},
    };
    for (const auto& c : cases) {
        node->stopAllActions();
        node->setPosition(300, 200);
        // Starting from half size separates effects that finish by setting the scale to 1 from
        // those that leave it alone.
        node->setScale(0.5f);
        EntryEffects::EntryAction(node.get(), 0.4f, 0.2f, c.e);
        // Well past the 0.2 s delay and the 0.4 s duration, so even a springy finish has settled.
        h->advance(2.0f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0) << c.e;
        EXPECT_NEAR(node->getPositionX(), c.end.x, 1e-3) << c.e;
        EXPECT_NEAR(node->getPositionY(), c.end.y, 1e-3) << c.e;
        // Depends on the order of the enum: the entering and leaving effects have to come before
        // PulseSmall. Hop and Jitter come after it but move the node only, so they are taken out
        // by name.
        const bool scales = c.e >= PulseSmall && c.e != Hop && c.e != Jitter;
        EXPECT_FLOAT_EQ(node->getScaleX(), scales ? c.sx : 0.5f) << c.e;
        EXPECT_FLOAT_EQ(node->getScaleY(), scales ? c.sy : 0.5f) << c.e;
    }
}

TEST_F(Entry, FlourishesReachTheirExtremes) {
    // The lowest and highest value seen over the whole effect, not its start and end. Equal bounds
    // such as {200, 200} mean that the property must not move.
    struct Range { float lo, hi; };
    struct Case { ActionEffects e; Range sx, sy, y; };
    const Case cases[] = {
        {PulseSmall, {0.8f, 1}, {0.8f, 1}, {200, 200}},  {PulseLarge, {1, 1.1f}, {1, 1.1f}, {200, 200}},
        {FlipHorizontal, {-1, 1}, {1, 1}, {200, 200}},  {FlipVertical, {1, 1}, {-1, 1}, {200, 200}},
        {Hop, {1, 1}, {1, 1}, {200, 240}},              {Wobble, {1, 1.2f}, {1, 1.2f}, {200, 200}},
        {Jitter, {1, 1}, {1, 1}, {195, 203}},
    };
    for (const auto& c : cases) {
        node->stopAllActions();
        node->setPosition(300, 200);
        node->setScale(1);
        EntryEffects::EntryAction(node.get(), 0.3f, 0.1f, c.e);
        // Each range starts inside out, so the first sample replaces both bounds.
        Range sx{1e9f, -1e9f}, sy{1e9f, -1e9f}, y{1e9f, -1e9f};
        auto widen = [](Range& r, float v) { r.lo = std::min(r.lo, v); r.hi = std::max(r.hi, v); };
        // Samples after each frame, because an extreme lasts only a moment. 120 frames are about 2
        // s, which covers the 0.1 s delay and the 0.3 s duration.
        for (int f = 0; f < 120; ++f) {
            h->frames(1);
            widen(sx, node->getScaleX());
            widen(sy, node->getScaleY());
            widen(y, node->getPositionY());
        }
        EXPECT_NEAR(sx.lo, c.sx.lo, 0.02f) << c.e;
        EXPECT_NEAR(sx.hi, c.sx.hi, 0.02f) << c.e;
        EXPECT_NEAR(sy.lo, c.sy.lo, 0.02f) << c.e;
        EXPECT_NEAR(sy.hi, c.sy.hi, 0.02f) << c.e;
        EXPECT_NEAR(y.lo, c.y.lo, 1.0f) << c.e;  // frames sample the 0.03 s jitter steps coarsely
        EXPECT_NEAR(y.hi, c.y.hi, 1.0f) << c.e;
    }
}

TEST_F(Entry, FromLeftWaitsOffScreenThenArrivesWithOvershoot) {
    EntryEffects::EntryAction(node.get(), 1.0f, 0.5f, FromLeft);
    h->advance(0.45f);
    // Still inside the 0.5 s delay, the node already waits one screen width to the left, at -724,
    // so it is not seen in its final place before it enters.
    EXPECT_FLOAT_EQ(node->getPositionX(), 300 - 1024);
    float most = -1e9f;
    for (int i = 0; i < 60; ++i) {
        h->frames(1);
        most = std::max(most, node->getPositionX());
    }
    EXPECT_GT(most, 300);  // elastic overshoot past the place
    h->advance(0.1f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 300);
}

TEST_F(Entry, ShortFormsAndUnknownValues) {
    // No duration: an entering node is in its place on the next step.
    node->setPosition(300, 200);
    // The node is moved to its starting point during the call itself, before any frame runs, so
    // the position can be checked right away.
    EntryEffects::EntryAction(node.get(), FromTop);
    EXPECT_FLOAT_EQ(node->getPositionY(), 200 + 768);
    h->frames(1);
    EXPECT_FLOAT_EQ(node->getPositionY(), 200);

    // Values that name no effect must neither start an action nor move the node from where FromTop
    // left it.
    for (int e : {15, 99, -1}) {
        EntryEffects::EntryAction(node.get(), 1, 1, static_cast<ActionEffects>(e));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0) << e;
        EXPECT_EQ(node->getPosition(), (sk::Vec2{300, 200})) << e;
    }
}

TEST_F(Entry, JitterStopsWhatRanAndEndsOnTheSpotAfterItsSteps) {
    // Without the stop, this move would have carried the node about 24 units to the right by the
    // first check at 0.49 s.
    node->runAction(sk::act::moveBy(10, {500, 0}));
    EntryEffects::EntryAction(node.get(), 5, 0.5f, Jitter);
    h->advance(0.49f);
    EXPECT_EQ(node->getPosition(), (sk::Vec2{300, 200}));  // the move was stopped
    h->advance(0.01f);
    h->advance(0.24f);
    // About halfway through the steps, at 0.74 s, the node must be off its spot, with a single
    // action driving it.
    EXPECT_NE(node->getPosition(), (sk::Vec2{300, 200}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    h->advance(0.25f);  // 0.48 s of steps in all
    // Delay and steps end at 0.5 + 0.48 = 0.98 s and the clock is now at 0.99 s. The duration of 5
    // passed in has no effect on this one.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getPosition(), (sk::Vec2{300, 200}));
}

}  // namespace
}  // namespace gametest
