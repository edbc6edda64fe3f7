/*
 * Checks how particles are born, age, move and are drawn by running systems in a scene with chosen
 * frame lengths and reading the quads that a scene visit emits. The fixture builds the scene and a
 * white texture, add() puts a configured system into the tree, frames() lets time pass and drawn()
 * records the result without moving time. The Director, the asset root and the random seed are
 * shared by the whole program, so SetUp sets them afresh for each test. Later tests load systems
 * from description files, and the last one, outside the fixture, runs every description in the
 * resource folder.
 */
#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/particles/particle_system.h"
#include "engine/render/null/null_renderer.h"
#include "engine/runtime/director.h"
#include "engine/scene/scene.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace sk;

namespace {

/// Keeps every quad it is given (a real backend for what the scene visit emits).
class QuadRecorder : public NullRenderer {
public:
    // Corners run bottom left, bottom right, top left, top right. The texture is a borrowed
    // pointer, good for comparing while its owner lives.
    struct Quad { Texture* tex; BlendFunc blend; Vertex v[4]; };
    std::vector<Quad> quads;
    void drawQuad(Texture* tex, BlendFunc blend, const Vertex v[4]) override {
        // The corners are copied, because the caller's array need not outlive the call.
        Quad q{tex, blend, {v[0], v[1], v[2], v[3]}};
        quads.push_back(q);
        NullRenderer::drawQuad(tex, blend, v);
    }
    // Corners 0 and 3 are opposite, so their midpoint is the centre even when the quad is turned.
    // A missing quad makes at() throw.
    Vec2 centre(size_t i) const {
        const Vertex* v = quads.at(i).v;
        return {(v[0].x + v[3].x) / 2, (v[0].y + v[3].y) / 2};
    }
};

/// A still, uniform emitter: every particle lives exactly `life` seconds at its spawn point.
ParticleConfig plainConfig(int max, float life) {
    // Fields not set here keep their defaults. The emission rate follows as capacity over life:
    // 100 particles living 1 s give 100 per second.
    ParticleConfig c;
    c.maxParticles = max;
    c.life = life;
    c.startSize = 10;
    return c;
}

/// Counts its update calls, to show a finished system is no longer ticked.
class CountingSystem : public ParticleSystem {
public:
    int updates = 0;
    void update(float dt) override {
        ++updates;
        ParticleSystem::update(dt);
    }
};

// Some tests call SetUp and TearDown again for each case to get an empty scene, so both must stand
// being run repeatedly within one test.
class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::get().reset();
        Director::get().textureCache().removeAll();
        // The main loop then only updates. Quads come from the explicit visit in drawn().
        Director::get().setDrawingEnabled(false);
        files::setAssetRoot(std::string(SK_TEST_FIXTURES) + "/particles");
        // A fixed seed makes the tests with random variance give the same result on every run.
        seedRandom(1234);
        scene = Scene::create();
        Director::get().runWithScene(scene);
        // 2 x 2 pixels of 4 bytes are the 16 bytes. Being opaque white, the texture leaves a
        // quad's colour to the particle alone.
        texture = Texture::fromImage(Image{2, 2, true, std::vector<uint8_t>(16, 255)}, "white");
    }
    void TearDown() override {
        Director::get().reset();
        // Tests outside this fixture read the real resources, so the fixture folder must not stay
        // set.
        files::setAssetRoot(SK_RESOURCES);
    }
    RefPtr<ParticleSystem> add(const ParticleConfig& c, Node* parent = nullptr) {
        auto ps = ParticleSystem::createWithConfig(c, texture);
        (parent ? parent : scene.get())->addChild(ps);
        return ps;
    }
    // Moves the clock by n times dt; 15 frames at the default length are 0.25 s.
    static void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) Director::get().mainLoop(dt);
    }
    QuadRecorder drawn() {
        QuadRecorder r;
        scene->visit(r, Affine::identity(), 255);
        return r;
    }
    RefPtr<Scene> scene;
    RefPtr<Texture> texture;
};

TEST_F(ParticleSystemTest, EmitsCapacityOverLifePerSecond) {
    auto ps = add(plainConfig(100, 1.0f));  // 100 per second
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 100);
    struct Step { int frames; int expected; };
    // The frame numbers are added up: 0.25 s gives 25 and 0.5 s gives 50. From 1 s on births and
    // deaths balance at 100. The tolerance of 2 takes up rounding at frame edges.
    const Step steps[] = {{15, 25}, {15, 50}, {30, 100}, {60, 100}, {120, 100}};
    for (const Step& s : steps) {
        frames(s.frames);
        EXPECT_NEAR(ps->getParticleCount(), s.expected, 2) << "after " << Director::get().getTotalFrames() << " frames";
        EXPECT_LE(ps->getParticleCount(), 100);
    }
    EXPECT_TRUE(ps->isActive());  // duration -1: endless
}

TEST_F(ParticleSystemTest, FiniteDurationStopsEmittingAndParticlesDieAtEndOfLife) {
    auto c = plainConfig(100, 1.0f);
    // 100 per second for 0.25 s gives about 25 particles, the last of them due to die at about
    // 1.25 s.
    c.duration = 0.25f;
    auto ps = add(c);
    frames(18);  // 0.3 s
    EXPECT_FALSE(ps->isActive());
    int emitted = ps->getParticleCount();
    EXPECT_NEAR(emitted, 25, 2);
    frames(30);  // 0.8 s: none has reached its life yet
    EXPECT_EQ(ps->getParticleCount(), emitted);
    frames(36);  // 1.4 s: all have
    EXPECT_EQ(ps->getParticleCount(), 0);
    EXPECT_TRUE(ps->isFinished());
    EXPECT_TRUE(drawn().quads.empty());
    EXPECT_EQ(ps->getParent(), scene.get());  // finished systems stay in the tree
}

TEST_F(ParticleSystemTest, LifeVarianceSpreadsDeaths) {
    auto c = plainConfig(1000, 1.0f);
    c.lifeVar = 0.5f;
    // 1000 per second for 0.05 s gives about 50 births, all within the first three frames.
    c.duration = 0.05f;
    auto ps = add(c);
    frames(3);
    int born = ps->getParticleCount();
    ASSERT_GT(born, 30);
    frames(57);  // ~1 s: about half have died
    EXPECT_GT(ps->getParticleCount(), born / 4);
    EXPECT_LT(ps->getParticleCount(), born * 3 / 4);
    // Lives range from 0.5 to 1.5 s, so the last possible death is at about 1.55 s. The 100 frames
    // so far are 1.67 s.
    frames(40);  // ~1.7 s: past the longest life
    EXPECT_EQ(ps->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, ColourSizeAndSpinMoveLinearlyOverLife) {
    auto c = plainConfig(1, 1.0f);
    c.startColor = {1, 0, 0, 1};
    c.endColor = {0, 0, 1, 0};
    c.startSize = 10;
    c.endSize = 30;
    c.startSpin = 0;
    c.endSpin = 90;
    auto ps = add(c);
    // Capacity 1 over 1 s would give one particle per second; the high rate removes that wait, and
    // the capacity still allows only one.
    ps->setEmissionRate(1000);  // the single particle is born in the first frame
    ps->setPosition(200, 100);
    frames(2, 0.25f);  // age 0.5: mid-life
    auto r = drawn();
    ASSERT_EQ(r.quads.size(), 1u);
    // Premultiplied bytes: 0.5 x 0.5 x 255 = 63.75, so red and blue are about 64, and alpha is 0.5
    // x 255, about 128.
    const Vertex* v = r.quads[0].v;
    // Premultiplied: half-way colour (0.5, 0, 0.5) at alpha 0.5.
    EXPECT_NEAR(v[0].color.r, 64, 1);
    EXPECT_EQ(v[0].color.g, 0);
    EXPECT_NEAR(v[0].color.b, 64, 1);
    EXPECT_NEAR(v[0].color.a, 128, 1);
    // Size 20, turned 45 degrees clockwise, centred on the emitter.
    Vec2 bottomEdge{v[1].x - v[0].x, v[1].y - v[0].y};
    EXPECT_NEAR(bottomEdge.length(), 20, 0.01);
    EXPECT_NEAR(bottomEdge.x, 20 * std::cos(kPi / 4), 0.01);
    // A clockwise turn takes the bottom edge to the right and down: 20 x cos 45° = 14.14 in x and
    // -14.14 in y.
    EXPECT_NEAR(bottomEdge.y, -20 * std::sin(kPi / 4), 0.01);
    EXPECT_NEAR(r.centre(0).x, 200, 1e-3);
    EXPECT_NEAR(r.centre(0).y, 100, 1e-3);
    EXPECT_EQ(r.quads[0].tex, texture.get());
    EXPECT_EQ(r.quads[0].blend, kBlendNormal);
}

TEST_F(ParticleSystemTest, EndSizeSentinelKeepsStartSize) {
    auto c = plainConfig(1, 1.0f);
    c.startSize = 12;
    c.endSize = kParticleSameAsStart;
    c.endSizeVar = 50;  // ignored with the sentinel
    auto ps = add(c);
    ps->setEmissionRate(1000);
    // At 0.75 of the life any change of size, or any use of the variance of 50, would show clearly
    // against the 12.
    frames(3, 0.25f);
    auto r = drawn();
    ASSERT_EQ(r.quads.size(), 1u);
    EXPECT_NEAR(r.quads[0].v[1].x - r.quads[0].v[0].x, 12, 1e-3);
}

TEST_F(ParticleSystemTest, MovesInBothModes) {
    // Gravity: from rest under (0, -100) with semi-implicit Euler steps of 0.1 s for 1 s.
    auto g = plainConfig(1, 10);
    g.gravity = {0, -100};
    auto grav = add(g);
    grav->setEmissionRate(1000);
    // Radius: start 100 at angle 0, shrinking to 50 over the 10 s life, 90 degrees per second.
    auto rc = plainConfig(1, 10);
    rc.mode = EmitterMode::Radius;
    rc.startRadius = 100;
    rc.endRadius = 50;
    rc.rotatePerSecond = 90;
    auto rad = add(rc);
    rad->setEmissionRate(1000);
    rad->setPosition(500, 500);
    frames(10, 0.1f);
    auto r = drawn();
    // Quads come in the order the systems were added: 0 is the gravity one, 1 the radius one.
    ASSERT_EQ(r.quads.size(), 2u);
    EXPECT_NEAR(r.centre(0).x, 0, 1e-3);
    // 100 x 0.01 x 55 gives -55, not the -50 of exact motion, because each step updates the speed
    // before the position.
    EXPECT_NEAR(r.centre(0).y, -100 * 0.1f * 0.1f * 55, 0.05);  // a dt^2 (1 + ... + 10)
    // After 1 s: angle 90 degrees, radius 95; the radius mode sits opposite its angle.
    EXPECT_NEAR(r.centre(1).x, 500, 0.01);
    // A tenth of the way from 100 to 50 the radius is 95, which puts the centre at y 405.
    EXPECT_NEAR(r.centre(1).y, 500 - 95, 0.01);
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveAndResetStartsAgain) {
    auto ps = add(plainConfig(100, 1.0f));
    frames(30);
    int live = ps->getParticleCount();
    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
    // After 36 frames the oldest particle is 0.6 s old, below its life of 1 s, so the count can
    // only stay the same.
    frames(6);
    EXPECT_EQ(ps->getParticleCount(), live);  // no new ones, none old enough to die
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    EXPECT_EQ(ps->getParticleCount(), 0);
    frames(30);
    EXPECT_NEAR(ps->getParticleCount(), 50, 2);
}

TEST_F(ParticleSystemTest, FinishedSystemIsNotTickedUntilReset) {
    // Built with setters because createWithConfig returns a plain ParticleSystem, whose updates
    // cannot be counted.
    auto ps = make<CountingSystem>();
    ps->setTexture(texture);
    ps->setTotalParticles(10);
    ps->setEmissionRate(100);
    ps->setLife(0.1f);
    ps->setStartSize(4);
    ps->setDuration(0.05f);
    scene->addChild(ps);
    // Emission ends at 0.05 s and the last particle dies by about 0.15 s, so after 0.5 s the
    // system has long finished.
    frames(30);
    ASSERT_TRUE(ps->isFinished());
    int calls = ps->updates;
    frames(60);
    EXPECT_EQ(ps->updates, calls);
    EXPECT_TRUE(drawn().quads.empty());
    ps->resetSystem();
    frames(2);
    // Exactly one update per frame shows that the reset put the system back into the tick once,
    // not twice.
    EXPECT_EQ(ps->updates, calls + 2);
    EXPECT_GT(ps->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, CreatedStoppedStaysQuietUntilRestarted) {
    auto ps = ParticleSystem::createWithConfig(plainConfig(10, 1), texture);
    // Stopping before the system joins the scene must hold, since entering the tree may not start
    // emission again.
    ps->stopSystem();
    scene->addChild(ps);
    frames(30);
    EXPECT_EQ(ps->getParticleCount(), 0);
    ps->resetSystem();
    frames(30);
    EXPECT_GT(ps->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, AutoRemoveTakesAFinishedSystemOut) {
    auto c = plainConfig(10, 0.1f);
    c.duration = 0.05f;
    RefPtr<ParticleSystem> keep = add(c), gone = add(c);
    gone->setAutoRemoveOnFinish(true);
    ParticleSystem* raw = gone.get();
    // The system now has to survive its own removal from the scene. The raw pointer is only
    // compared, never followed.
    gone = nullptr;  // only the scene holds it now
    EXPECT_EQ(scene->getChildrenCount(), 2u);
    frames(30);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren()[0].get(), keep.get());
    EXPECT_NE(scene->getChildren()[0].get(), raw);
}

TEST_F(ParticleSystemTest, PositionTypesDecideWhoCarriesLiveParticles) {
    struct Case { PositionType type; bool followsEmitter, followsParent; };
    const Case cases[] = {
        {PositionType::Free, false, false},
        {PositionType::Relative, false, true},
        {PositionType::Grouped, true, true},
    };
    for (const Case& k : cases) {
        // A fresh scene per case keeps the quads of the previous case out of the count.
        SetUp();
        auto parent = Node::create();
        parent->setPosition(100, 100);
        scene->addChild(parent);
        auto c = plainConfig(1, 10);
        c.positionType = k.type;
        auto ps = add(c, parent);
        ps->setEmissionRate(1000);
        ps->setPosition(10, 20);
        frames(1);
        ASSERT_EQ(ps->getParticleCount(), 1);
        ps->setPosition(60, 20);     // the emitter moves by (50, 0)
        parent->setPosition(100, 130);  // its parent by (0, 30)
        // No frame runs between the moves and this drawing, so the live particle can shift only
        // through the transforms above it.
        auto r = drawn();
        ASSERT_EQ(r.quads.size(), 1u);
        // Birth was at 100 + 10, 100 + 20. After the moves Free stays at (110, 120), Relative is
        // at (110, 150) and Grouped at (160, 150).
        Vec2 want{110.0f + (k.followsEmitter ? 50 : 0), 120.0f + (k.followsParent ? 30 : 0)};
        EXPECT_NEAR(r.centre(0).x, want.x, 1e-3) << (int)k.type;
        EXPECT_NEAR(r.centre(0).y, want.y, 1e-3) << (int)k.type;
        // New particles are born where the emitter now is, whatever the type.
        ps->setTotalParticles(2);
        // The second particle needed the larger capacity. It is born at the emitter's new place,
        // 100 + 60 and 130 + 20.
        frames(1);
        auto r2 = drawn();
        ASSERT_EQ(r2.quads.size(), 2u);
        EXPECT_NEAR(r2.centre(1).x, 160, 1e-3) << (int)k.type;
        EXPECT_NEAR(r2.centre(1).y, 150, 1e-3) << (int)k.type;
        TearDown();
    }
}

TEST_F(ParticleSystemTest, ScaleAppliesToTheWholeSystem) {
    struct Case { float sx, sy; };
    const Case cases[] = {{1, 1}, {2, 2}, {0.5f, 3}};
    for (const Case& k : cases) {
        SetUp();
        auto c = plainConfig(1, 10);
        c.speed = 100;  // along +x
        c.startSize = 10;
        auto ps = add(c);
        ps->setEmissionRate(1000);
        ps->setPosition(300, 300);
        ps->setScale(k.sx, k.sy);
        // 0.5 s at speed 100 is a way of 50 units. With scale (0.5, 3) the centre lands at x 325
        // and the quad measures 5 by 30, so scale acts on both path and size.
        frames(5, 0.1f);
        auto r = drawn();
        ASSERT_EQ(r.quads.size(), 1u);
        EXPECT_NEAR(r.centre(0).x, 300 + 50 * k.sx, 1e-2);
        EXPECT_NEAR(r.centre(0).y, 300, 1e-2);
        const Vertex* v = r.quads[0].v;
        EXPECT_NEAR(v[1].x - v[0].x, 10 * k.sx, 1e-3);
        EXPECT_NEAR(v[2].y - v[0].y, 10 * k.sy, 1e-3);
        TearDown();
    }
}

TEST_F(ParticleSystemTest, LongFrameNeitherHangsNorLeavesABacklog) {
    auto c = plainConfig(kMaxParticleCapacity, 1e-6f);  // ten billion a second
    auto ps = add(c);
    // A loop over every due birth would run about 10^16 times here, so returning at all is part of
    // the test.
    frames(1, 1e6f);
    EXPECT_LE(ps->getParticleCount(), kMaxParticleCapacity);
    auto slow = add(plainConfig(10, 1));
    frames(1, 100.0f);  // fills the pool; the other 990 seconds of emission are dropped
    EXPECT_EQ(slow->getParticleCount(), 0);  // they all lived 1 s, the frame was 100 s
    // Half a birth interval passes. Saved-up births would fill the pool of 10 at once.
    frames(1, 0.05f);
    EXPECT_EQ(slow->getParticleCount(), 1);  // no burst of saved-up particles
}

TEST_F(ParticleSystemTest, LoweringCapacityDropsParticles) {
    auto ps = add(plainConfig(100, 5));
    ps->setEmissionRate(200);
    // At 200 per second the pool of 100 is full after 0.5 s, and no particle dies before 5 s.
    frames(60);
    ASSERT_GT(ps->getParticleCount(), 90);
    ps->setTotalParticles(20);
    EXPECT_EQ(ps->getParticleCount(), 20);
    // Emission goes on during these frames, so the count shows that the lowered capacity also
    // limits new births.
    frames(10);
    EXPECT_EQ(ps->getParticleCount(), 20);
    // A request above the limit is cut down to it, not refused.
    ps->setTotalParticles(1 << 30);
    EXPECT_EQ(ps->getTotalParticles(), kMaxParticleCapacity);
}

TEST_F(ParticleSystemTest, CreatesFromFilesWithNamedAndEmbeddedTextures) {
    LogCapture logs;
    auto g = ParticleSystem::create("gravity.plist");
    ASSERT_TRUE(g) << logs.all();
    EXPECT_EQ(g->getFileName(), "gravity.plist");
    EXPECT_EQ(g->getPosition(), Vec2(160, 240));  // the designer's preview position
    ASSERT_TRUE(g->getTexture());
    EXPECT_EQ(g->getTexture()->width(), 8);
    EXPECT_EQ(g->getTotalParticles(), 50);
    EXPECT_FLOAT_EQ(g->getEmissionRate(), 100);

    auto r = ParticleSystem::create("radius.plist");
    ASSERT_TRUE(r) << logs.all();
    EXPECT_EQ(r->getEmitterMode(), EmitterMode::Radius);
    EXPECT_EQ(r->getBlendFunc(), kBlendAdditive);
    // A texture embedded in the description is cached under the name given there, so a second
    // system finds it without decoding again.
    ASSERT_TRUE(Director::get().textureCache().contains("star_embedded.png"));
    Texture* tex = r->getTexture();
    ASSERT_EQ(tex, Director::get().textureCache().get("star_embedded.png").get());
    EXPECT_EQ(tex->width(), 4);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->image().pixel(0, 0)[0], 255);  // top row red
    EXPECT_EQ(tex->image().pixel(0, 1)[2], 255);  // bottom row blue
    auto again = ParticleSystem::create("radius.plist");
    EXPECT_EQ(again->getTexture(), tex);  // decoded once, shared through the cache
    EXPECT_TRUE(logs.lines.empty()) << logs.all();

    // yCoordFlipped: the picture is drawn upside down (top texture row at the bottom).
    r->setEmissionRate(1000);
    scene->addChild(r);
    frames(1);
    auto q = drawn();
    ASSERT_FALSE(q.quads.empty());
    // Corner 0 is at the bottom and has texture v 0, the top row; corner 2 is at the top and has v
    // 1.
    EXPECT_EQ(q.quads[0].v[0].v, 0.0f);
    EXPECT_EQ(q.quads[0].v[2].v, 1.0f);
}

TEST_F(ParticleSystemTest, CreateFailsCleanly) {
    auto dir = std::string(SK_TEST_FIXTURES) + "/particles";
    struct Case { const char* what; std::string name; const char* log; };
    const Case cases[] = {
        {"missing file", "no such.plist", "cannot read"},
        {"not a plist", "spark.png", "not an XML property list"},
        {"missing texture", "missing_texture.plist", "cannot be loaded"},
        {"texture outside the assets", "escaping_texture.plist", "leaves the asset folder"},
    };
    for (const Case& c : cases) {
        // A new capture per case, so that a message from an earlier failure cannot satisfy this
        // one.
        LogCapture logs;
        EXPECT_FALSE(ParticleSystem::create(c.name)) << c.what;
        // The line has to name the file as well as the reason, so that a broken description can be
        // found from the log.
        EXPECT_TRUE(logs.has("[particles] " + c.name + ": ") && logs.has(c.log)) << c.what << "\n" << logs.all();
    }
}

}  // namespace

TEST(ParticleAssets, EveryShippedDescriptionLoadsAndRuns) {
    Director::get().reset();
    // This test does not use the fixture, so it sets the real resource folder itself.
    files::setAssetRoot(SK_RESOURCES);
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(SK_RESOURCES)) {
        if (e.path().extension() != ".plist") continue;
        ++count;
        std::string name = e.path().filename().string();
        LogCapture logs;
        auto ps = ParticleSystem::create(name);
        ASSERT_TRUE(ps) << name << "\n" << logs.all();
        EXPECT_TRUE(logs.lines.empty()) << name << "\n" << logs.all();
        // Updated directly, without a scene: half a second must be enough for every description to
        // emit something.
        ps->update(0.5f);
        EXPECT_GT(ps->getParticleCount(), 0) << name;
    }
    // Without this an empty folder would pass, as the loop would check nothing.
    EXPECT_GT(count, 0);
    Director::get().reset();
}
