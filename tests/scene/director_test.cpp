/*
 * Steps the director frame by frame through a headless harness and checks the order of work in a
 * frame, scene replacement, transitions, touch mapping, input switches and pausing. Probe layers
 * append what happens to them to one event list, which the fixture points at its own vector for
 * each test. Scene changes and queued input take effect when frames run, so a test makes its
 * requests, advances the harness, then compares events, the running scene or the harness's list of
 * scenes. A wrapped scene goes by its layer's name, which is how tests tell scenes apart.
 */
#include "engine/actions/vocabulary.h"
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"

#include <gtest/gtest.h>

using namespace sk;
using namespace sk::act;

namespace {
// Set only between SetUp and TearDown. The Probe destructor accepts null here, but its other
// handlers do not, so a probe must be driven only while a test is running.
std::vector<std::string>* g_events = nullptr;

struct Probe : Layer {
    std::string name;
    explicit Probe(std::string n) : name(std::move(n)) {}
    ~Probe() override { if (g_events) g_events->push_back("free " + name); }
    // The scene's screenName comes out as this name, which the checks on "A", "B" and "D" rely on.
    const char* className() const override { return name.c_str(); }
    void update(float) override { g_events->push_back("update"); }
    // Keeps only the first touch of the batch, both as delivered (last) and converted to this
    // layer's own space (local), so a test can check the two mappings separately.
    void onTouchesBegan(const std::vector<Touch>& t) override {
        g_events->push_back("touch");
        last = t[0].location;
        local = touchToNode(t[0]);
    }
    void onKeyBackClicked() override { g_events->push_back("back " + name); }
    Vec2 last, local;
};

// The scene holds its own reference to the layer, so a test can drop its pointer and the layer
// lives exactly as long as the scene does.
RefPtr<Scene> wrap(RefPtr<Layer> l) {
    auto s = Scene::create();
    s->addChild(l);
    return s;
}
}  // namespace

struct DirectorTest : ::testing::Test {
    std::vector<std::string> events;
    void SetUp() override { g_events = &events; }
    void TearDown() override { g_events = nullptr; }
};

TEST_F(DirectorTest, OneFrameRunsTimersThenActionsThenUpdatesThenInput) {
    Harness h;
    RefPtr<Probe> p(new Probe("P"));
    p->setTouchEnabled(true);
    Director::get().runWithScene(wrap(p));
    // Interval 0 fires on every frame, so a single frame is enough to see it.
    p->schedule("timer", [&](float) { events.push_back("timer"); }, 0);
    // The call stands before the delay so that it runs in the very first frame; the one second
    // delay keeps it from repeating within the test.
    p->runAction(forever(seq(call([&] { events.push_back("action"); }), delay(1))));
    p->scheduleUpdate();
    // Queued before the frame starts, yet expected last in the list: input is handed out after the
    // updates.
    Director::get().queueTouch(TouchPhase::Began, 1, {10, 10});
    h.frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"timer", "action", "update", "touch"}));
}

// The old scene is gone (its running actions too) by the time the change is announced.
TEST_F(DirectorTest, ReplacementWaitsForTheNextFrameAndFreesTheOldScene) {
    Harness h;
    RefPtr<Probe> a(new Probe("A"));
    Director::get().runWithScene(wrap(a));
    Director::get().setSceneChangeHook([&](Scene* s) { events.push_back("now " + s->screenName()); });
    a->runAction(forever(delay(1)));
    int ticks = 0;
    a->schedule("t", [&](float) {
        ++ticks;
        RefPtr<Probe> b(new Probe("B"));
        Director::get().replaceScene(wrap(b));  // from inside a timer
    }, 0);
    // Drops the test's own reference; otherwise A would outlive its scene and "free A" would never
    // be recorded.
    a = nullptr;
    h.frames(1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(Director::get().getRunningScene()->screenName(), "A");  // still A until the frame ends
    h.frames(1);
    EXPECT_EQ(Director::get().getRunningScene()->screenName(), "B");
    // The timer fires every frame, so a count still at 1 shows that A's timers did not run in the
    // second frame.
    EXPECT_EQ(ticks, 1);
    const auto freed = std::find(events.begin(), events.end(), "free A");
    EXPECT_NE(freed, events.end());
    EXPECT_LT(freed, std::find(events.begin(), events.end(), "now B"));
    EXPECT_EQ(h.scenes(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(DirectorTest, TouchLandsInDesignSpaceUnderAnyWindowAndLayerScale) {
    // The first and last windows are 4:3 like the 1024 x 768 design space, the middle one is
    // wider; the centre must land on 512, 384 in all three.
    for (auto [w, hgt] : {std::pair{1024.f, 768.f}, std::pair{1280.f, 800.f}, std::pair{2048.f, 1536.f}}) {
        HarnessOptions o;
        o.frameWidth = w;
        o.frameHeight = hgt;
        Harness h(std::move(o));
        RefPtr<Probe> p(new Probe("P"));
        p->setTouchEnabled(true);
        // Anchored at the middle of the top edge, the layer keeps x 512 and y 768 in place when
        // scaled, which the expected local values depend on.
        p->setAnchorPoint({0.5f, 1});
        p->setScale(0.8f, 0.9f);
        Director::get().runWithScene(wrap(p));
        Director::get().queueTouch(TouchPhase::Began, 1, {w / 2, hgt / 2});  // window centre
        h.frames(1);
        EXPECT_NEAR(p->last.x, 512, 1e-3);
        EXPECT_NEAR(p->last.y, 384, 1e-3);
        // In the squeezed layer the centre is x 512 and 384 / 0.9 + ... from the fixed top edge.
        EXPECT_NEAR(p->local.x, 512, 1e-3);
        // The touch is 384 below the fixed top edge. At scale 0.9 that is 384 / 0.9 = 426.67 layer
        // units, so local y is 768 - 426.67 = 341.33.
        EXPECT_NEAR(p->local.y, 768 - 384 / 0.9f, 1e-2);
    }
}

TEST_F(DirectorTest, BackKeyReachesEnabledLayersOnlyAndTouchWaitsForItsSwitch) {
    Harness h;
    RefPtr<Probe> a(new Probe("A")), b(new Probe("B"));
    auto s = wrap(a);
    s->addChild(b);
    Director::get().runWithScene(s);
    // Only A listens for the key, so B must stay silent although it is in the same scene.
    a->setKeypadEnabled(true);
    h.back();
    EXPECT_EQ(events, std::vector<std::string>{"back A"});
    h.tap({100, 100});
    EXPECT_EQ(events.size(), 1u);  // touch is off
    b->setTouchEnabled(true);
    h.tap({100, 100});
    EXPECT_EQ(events.back(), "touch");
}

TEST_F(DirectorTest, PauseStopsTimersAndActionsButNotDrawing) {
    Harness h;
    RefPtr<Probe> a(new Probe("A"));
    Director::get().runWithScene(wrap(a));
    int ticks = 0;
    a->schedule("t", [&](float) { ++ticks; }, 0);
    // 60 units in one second is one unit a frame at 60 frames a second, so the ten frames after
    // resume give 10.
    a->runAction(moveBy(1, {60, 0}));
    Director::get().pause();
    h.frames(10);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(a->getPositionX(), 0);
    Director::get().resume();
    h.frames(10);
    // Exactly 10, not 20: the frames spent paused are not made up afterwards.
    EXPECT_EQ(ticks, 10);
    EXPECT_NEAR(a->getPositionX(), 10, 1e-3);
}

namespace {
struct HalfwaySwap : TransitionScene {
    static RefPtr<HalfwaySwap> create(float d, RefPtr<Scene> in) {
        RefPtr<HalfwaySwap> t(new HalfwaySwap());
        t->initWithDuration(d, std::move(in));
        return t;
    }
    void onEnter() override {
        TransitionScene::onEnter();
        // The incoming scene is entered but stays hidden until the midpoint.
        getInScene()->setVisible(false);
        runAction(seq(delay(getDuration() / 2), call([this] { hideOutShowIn(); }), delay(getDuration() / 2),
                      call([this] { finish(); })));
    }
    const char* className() const override { return "HalfwaySwap"; }
};
}  // namespace

TEST_F(DirectorTest, TransitionRunsBothScenesThenHandsOverAndDropsInput) {
    Harness h;
    RefPtr<Probe> a(new Probe("A")), b(new Probe("B"));
    b->setTouchEnabled(true);
    Director::get().runWithScene(wrap(a));
    auto bs = wrap(b);
    int bTicks = 0;
    b->schedule("t", [&](float) { ++bTicks; }, 0);
    a = nullptr;
    Director::get().replaceScene(HalfwaySwap::create(1.0f, bs));
    h.frames(2);
    EXPECT_GT(bTicks, 0);  // the incoming scene runs during the transition
    // B has touch enabled and is already running, so only the transition can be what keeps this
    // tap from it.
    h.tap({10, 10});
    EXPECT_EQ(std::count(events.begin(), events.end(), "touch"), 0);
    // Together with the frames already run, this takes the one second transition past its end.
    h.advance(1.0f);
    EXPECT_EQ(Director::get().getRunningScene(), bs.get());
    EXPECT_NE(std::find(events.begin(), events.end(), "free A"), events.end());
    h.tap({10, 10});
    EXPECT_EQ(std::count(events.begin(), events.end(), "touch"), 1);
    // The transition does not appear as a scene of its own, only the scenes on either side of it.
    EXPECT_EQ(h.scenes(), (std::vector<std::string>{"A", "B"}));
}

// The first scene change wins. A request made while one is pending (the same frame) or while its
// transition runs (a leaving screen's timer) is refused with a log line; a transition that was
// reported always runs to its own scene.
TEST_F(DirectorTest, AChangeRequestedWhileAnotherIsUnderWayIsRefusedAndTheFirstRunsToItsEnd) {
    // With secondAfter at 0 no frame runs between the two requests, so the first is still pending;
    // 0.5 lands in the middle of the one second fade.
    struct Case { const char* name; bool firstFades; float secondAfter; };
    const Case cases[] = {
        {"second in the same frame", true, 0.0f},
        {"second during the fade", true, 0.5f},
        {"second before a plain change applies", false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        RefPtr<Probe> a(new Probe("A"));
        Director::get().runWithScene(wrap(a));
        auto b = wrap(RefPtr<Probe>(new Probe("B")));
        if (c.firstFades) Director::get().replaceScene(HalfwaySwap::create(1.0f, b));
        else Director::get().replaceScene(b);
        if (c.secondAfter > 0) h.advance(c.secondAfter);
        // True both for a change still waiting for its frame and for a transition already running.
        EXPECT_TRUE(Director::get().isChangingScene());
        // The leaving screen asks for another change, with a fade of its own.
        Director::get().replaceScene(HalfwaySwap::create(1.0f, wrap(RefPtr<Probe>(new Probe("C")))));
        // The line names the scenes C and B themselves, not the transitions wrapped around them.
        EXPECT_TRUE(h.logged("[director] scene change to C refused: the change to B comes first")) << c.name;
        a = nullptr;
        // Two seconds outlast the one second fade even when it had not started yet.
        h.advance(2.0f);
        EXPECT_EQ(Director::get().getRunningScene(), b.get());
        EXPECT_FALSE(Director::get().isChangingScene());
        EXPECT_EQ(h.scenes(), (std::vector<std::string>{"A", "B"}));
        auto fades = h.trace("transition");
        // The refused request for C asked for a fade as well, so a second entry here would mean it
        // had started.
        ASSERT_EQ(fades.size(), c.firstFades ? 1u : 0u);
        if (c.firstFades) {
            EXPECT_NE(fades[0].fields.find("to=B"), std::string::npos);
        }
        // Once it has handed over, a new change goes through.
        Director::get().replaceScene(wrap(RefPtr<Probe>(new Probe("D"))));
        h.frames(1);
        EXPECT_EQ(Director::get().getRunningScene()->screenName(), "D");
    }
}

namespace {
// Takes single touches: returning true from onTouchBegan claims the press, and its end or cancel
// then comes to this layer. The log must outlive the layer, which keeps only a pointer.
struct Claimer : Layer {
    std::vector<std::string>* log;
    explicit Claimer(std::vector<std::string>* l) : log(l) {}
    bool claimsTouches() const override { return true; }
    bool onTouchBegan(const Touch&) override { log->push_back("began"); return true; }
    void onTouchEnded(const Touch&) override { log->push_back("ended"); }
    void onTouchCancelled(const Touch&) override { log->push_back("cancelled"); }
};
}  // namespace

TEST_F(DirectorTest, AClaimerSwitchedOffMidPressHearsACancelAndNobodyGetsTheRest) {
    Harness h;
    RefPtr<Probe> below(new Probe("below"));
    below->setTouchEnabled(true);
    RefPtr<Claimer> c(new Claimer(&events));
    c->setTouchEnabled(true);
    auto s = wrap(below);
    s->addChild(c);
    Director::get().runWithScene(s);
    h.press({50, 50});
    // Switched off while the press is held: the claimer hears a cancel in place of the end.
    c->setTouchEnabled(false);
    h.release({50, 50});
    // No "ended" follows the release, and no "touch" shows that the layer below never received the
    // claimed press.
    EXPECT_EQ(events, (std::vector<std::string>{"began", "cancelled"}));
}
