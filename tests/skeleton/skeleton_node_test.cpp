// SkeletonNode on the headless harness: loading file pairs (and refusing bad ones), sharing
// data, ticking only while running, bone lookup, drawing through the renderer.
#include "engine/skeleton/skeleton_node.h"
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/scene.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace sk;
namespace fs = std::filesystem;

namespace {

// An asset folder holding the fixtures plus broken copies of them.
struct AssetDir {
    // Per-instance folder: created by the constructor, deleted with its contents by the
    // destructor.
    fs::path dir;
    AssetDir() {
        // The process id alone is not unique where every process has the same one (wasm under node).
        dir = fs::temp_directory_path() /
              ("skeleton_node_test_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        // A fixture that is missing makes copy_file throw, so a test can't go on with a
        // half-filled folder.
        for (const char* f : {"skel38.json", "skel38.atlas", "skel4.json", "skel4.atlas", "skel.png"})
            fs::copy_file(fs::path(SK_TEST_FIXTURES) / "skeleton" / f, dir / f, fs::copy_options::overwrite_existing);
    }
    ~AssetDir() {
        // The error_code overload keeps a failed removal from throwing, since an exception leaving
        // a destructor would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Binary mode keeps the bytes and the length exact, which the random files and the size limit
    // case rely on. The temporary stream closes at the end of the statement, so the file is
    // complete before a loader opens it.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
};

// A linear congruential generator: unsigned arithmetic wraps modulo 2^32, so one seed gives the
// same bytes on every run and platform. Each byte comes from the top eight bits because the low
// bits of such a generator repeat after short periods.
std::string randomBytes(uint32_t seed, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.push_back((char)(seed >> 24));
    }
    return s;
}

// Gives each test its own asset folder, harness and scene. Members are destroyed in reverse order,
// so the folder, declared first, outlives the harness that reads from it.
struct SkeletonNodeTest : ::testing::Test {
    AssetDir assets;
    std::unique_ptr<Harness> h;
    RefPtr<Scene> scene;
    void SetUp() override {
        HarnessOptions o;
        o.assetRoot = assets.dir.string();
        h = std::make_unique<Harness>(std::move(o));
        // Tests compare cachedSkeletonCount() with exact numbers, so entries left by an earlier
        // test would break them.
        clearSkeletonCache();
        scene = Scene::create();
        Director::get().runWithScene(scene);
        h->frames(1);
    }
    // The scene reference goes while the harness still exists; the test's local nodes are already
    // gone by then, as they end with the test body.
    void TearDown() override {
        scene.reset();
        h.reset();
        clearSkeletonCache();
    }
};

}  // namespace

// Runs the same questions against both export formats, so the two fixtures have to keep the same
// animations, in the same order, and the same bone pose.
TEST_F(SkeletonNodeTest, CreatesFromAFilePairAndAnswersTheGamesQuestions) {
    for (const char* base : {"skel38", "skel4"}) {
        SCOPED_TRACE(base);
        auto node = SkeletonNode::create(std::string(base) + ".json", std::string(base) + ".atlas", 1);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->animationNames(), (std::vector<std::string>{"wave", "idle", "jump"}));
        EXPECT_TRUE(node->hasAnimation("jump"));
        Bone* hand = node->findBone("hand");
        ASSERT_TRUE(hand);
        EXPECT_NEAR(hand->getWorldX(), 100, 1e-4);
        EXPECT_NEAR(hand->getWorldY(), 70, 1e-4);
        EXPECT_NEAR(hand->getWorldScaleX(), 2, 1e-5);
        EXPECT_FLOAT_EQ(node->findBone("arm")->getRotation(), 90);
        // Bone names are matched with their case.
        EXPECT_EQ(node->findBone("Hand"), nullptr);

        node->setPosition(10, 20);
        node->setScale(2);
        scene->addChild(node);
        // Scale applies before position: x is 10 + 2 * 100 = 210 and y is 20 + 2 * 70 = 160.
        Vec2 w = node->boneWorldToScene(*hand);
        EXPECT_NEAR(w.x, 10 + 200, 1e-3);
        EXPECT_NEAR(w.y, 20 + 140, 1e-3);

        EXPECT_EQ(node->currentAnimationName(0), "");
        // Track 1 is used while track 0 stays empty, so tracks need not be filled from 0 up.
        node->setAnimation(1, "idle", true);
        EXPECT_EQ(node->currentAnimationName(1), "idle");
        // Queues behind "idle" instead of replacing it: the current entry stays and "jump" becomes
        // its next.
        node->addAnimation(1, "jump", false, 0.5f);
        ASSERT_TRUE(node->getCurrent(1)->getNext());
        EXPECT_EQ(node->getCurrent(1)->getNext()->getAnimationName(), "jump");
        // Both passes share one scene, so the node is detached before the next pass adds its own.
        node->removeFromParent();
    }
}

TEST_F(SkeletonNodeTest, AnimatesOnlyWhileRunningAtItsTimeScale) {
    auto node = SkeletonNode::create("skel4.json", "skel4.atlas");
    ASSERT_TRUE(node);
    node->setTimeScale(0.5f);
    node->setAnimation(0, "idle", true);
    h->advance(0.5f);  // not in the scene: nothing moves
    EXPECT_FLOAT_EQ(node->getCurrent(0)->getTrackTime(), 0);

    scene->addChild(node);
    h->frames(60);  // one second at half speed: root x 0 -> 40 over 2 s gives 10
    // Each of the 60 frames advances the track by 1/120 s, which moves the root by about 0.17. The
    // 0.05 tolerance below is smaller than that, so one frame too many or too few fails.
    EXPECT_NEAR(node->getCurrent(0)->getTrackTime(), 0.5f, 1e-3);
    EXPECT_NEAR(node->findBone("root")->getWorldX(), 10, 0.05);
    // The hand follows the root through its parents: 100 in the setup pose plus the root's 10.
    EXPECT_NEAR(node->findBone("hand")->getWorldX(), 110, 0.05);

    node->clearTracks();
    h->frames(5);
    EXPECT_NEAR(node->findBone("root")->getWorldX(), 10, 0.05);  // clearing keeps the pose
    node->setToSetupPose();
    EXPECT_FLOAT_EQ(node->findBone("root")->getWorldX(), 0);
}

// The scale is part of what identifies shared data: a and b use the default and share one entry,
// while c at 0.5 gets its own, hence a count of 2.
TEST_F(SkeletonNodeTest, NodesOfOneFilePairShareTheirData) {
    auto a = SkeletonNode::create("skel38.json", "skel38.atlas");
    auto b = SkeletonNode::create("skel38.json", "skel38.atlas");
    auto c = SkeletonNode::create("skel38.json", "skel38.atlas", 0.5f);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(&a->data(), &b->data());
    EXPECT_NE(&a->data(), &c->data());
    EXPECT_EQ(cachedSkeletonCount(), 2u);
    a->setAnimation(0, "wave", false);  // each node poses on its own
    EXPECT_EQ(b->getCurrent(0), nullptr);
    // With c gone, nothing but the cache refers to the half-scale data, so the sweep drops it; a
    // and b still hold the other entry.
    c.reset();
    removeUnusedSkeletons();
    EXPECT_EQ(cachedSkeletonCount(), 1u);
}

TEST_F(SkeletonNodeTest, DrawsRegionsInDrawOrderWithPremultipliedColours) {
    auto node = SkeletonNode::create("skel38.json", "skel38.atlas");
    ASSERT_TRUE(node);
    node->setPosition(5, 7);
    skeltest::RecordingRenderer r;
    // Visited directly with an identity parent and outside the scene, so the recorded vertices
    // carry just the node's own position.
    node->visit(r, Affine::identity(), 255);
    ASSERT_EQ(r.quads.size(), 2u);
    EXPECT_EQ(r.quads[0].tex, Director::get().textureCache().get("skel.png").get());
    EXPECT_EQ(r.quads[0].blend, kBlendNormal);

    // The hand quad: bone-space BL (-4, -2) through the hand's [0 -0.5; 2 0] at (100, 70).
    const skeltest::Quad& hand = r.quads[1];
    // Worked through: x = 0 * -4 - 0.5 * -2 + 100 = 101 and y = 2 * -4 + 0 * -2 + 70 = 62, then
    // the node's (5, 7) is added.
    EXPECT_NEAR(hand.v[0].x, 5 + 101, 1e-3);
    EXPECT_NEAR(hand.v[0].y, 7 + 62, 1e-3);
    EXPECT_FLOAT_EQ(hand.v[0].u, 36 / 64.f);  // turned region: BL takes (u2, v2)
    EXPECT_FLOAT_EQ(hand.v[0].v, 12 / 32.f);
    // Slot alpha 0x80 premultiplies the white.
    EXPECT_EQ(hand.v[0].color, (Color4B{128, 128, 128, 128}));
    EXPECT_EQ(r.quads[0].v[0].color, (Color4B{255, 255, 255, 255}));

    // Opacity and tint apply on top (the menu's black shadow).
    node->setOpacity(150);
    node->setColor({0, 0, 0});
    // The recorder appends, so it is emptied before each new visit.
    r.quads.clear();
    node->visit(r, Affine::identity(), 255);
    ASSERT_EQ(r.quads.size(), 2u);
    EXPECT_EQ(r.quads[0].v[0].color, (Color4B{0, 0, 0, 150}));
    // The slot's alpha and the node's opacity multiply: 128 * 150 / 255 is about 75. The black
    // tint zeroes the colour channels and leaves alpha alone.
    EXPECT_EQ(r.quads[1].v[0].color, (Color4B{0, 0, 0, 75}));

    // Halfway through "wave" the hand is switched off and body is red-blue; at 0.75 the hand
    // shows a mesh, which is not drawn.
    node->setOpacity(255);
    node->setColor(Color3B::white());
    node->setAnimation(0, "wave", false);
    node->update(0.5f);
    r.quads.clear();
    node->visit(r, Affine::identity(), 255);
    ASSERT_EQ(r.quads.size(), 1u);
    EXPECT_EQ(r.quads[0].v[0].color, (Color4B{128, 0, 128, 255}));
    // Updates add up: 0.5 + 0.25 puts the track at 0.75.
    node->update(0.25f);
    r.quads.clear();
    node->visit(r, Affine::identity(), 255);
    EXPECT_EQ(r.quads.size(), 1u);
}

// Body spans x 97.5..102.5, y 30..70 and the hand x 98..101, y 62..78 in the setup pose.
TEST_F(SkeletonNodeTest, BoundingBoxCoversTheDrawnAttachmentsInTheParentsSpace) {
    // The union takes its x range and its bottom from the body and its top, 78, from the hand.
    auto node = SkeletonNode::create("skel38.json", "skel38.atlas");
    ASSERT_TRUE(node);
    Rect b = node->getSkeletonBounds();
    EXPECT_NEAR(b.minX(), 97.5, 1e-3);
    EXPECT_NEAR(b.maxX(), 102.5, 1e-3);
    EXPECT_NEAR(b.minY(), 30, 1e-3);
    EXPECT_NEAR(b.maxY(), 78, 1e-3);
    node->setPosition(5, 7);
    node->setScale(2);
    // Scale, then position: the left edge is 97.5 * 2 + 5 = 200 and the top is 78 * 2 + 7 = 163.
    b = node->getBoundingBox();
    EXPECT_NEAR(b.minX(), 200, 1e-2);
    EXPECT_NEAR(b.maxY(), 163, 1e-2);
    EXPECT_TRUE(b.containsPoint({205, 100}));
    // The node's own origin lies outside, because the drawn parts start well away from the
    // skeleton's origin.
    EXPECT_FALSE(b.containsPoint({5, 7}));
}

TEST_F(SkeletonNodeTest, DrawOrderKeysPutSlotsInFront) {
    auto node = SkeletonNode::create("skel4.json", "skel4.atlas");
    ASSERT_TRUE(node);
    // Keep the hand visible past 0.5 by holding the attachment key's first value on track 1.
    node->setAnimation(0, "wave", false);
    node->update(0.5f);
    // Written straight into the slot, after the update and before the visit: the update has
    // applied the key that hides the hand, and another one could hide it again.
    node->findSlot("hand")->attachment = node->data().findAttachment(1, "hand");
    skeltest::RecordingRenderer r;
    node->visit(r, Affine::identity(), 255);
    ASSERT_EQ(r.quads.size(), 2u);
    // Body (red-blue) now draws after the hand.
    EXPECT_EQ(r.quads[1].v[0].color, (Color4B{128, 0, 128, 255}));
}

TEST_F(SkeletonNodeTest, BadFilesGiveNullAndOneClearLogLine) {
    const std::string json = skeltest::fixture("skel38.json"), atlas = skeltest::fixture("skel38.atlas");
    assets.write("empty.json", "");
    assets.write("cut.json", json.substr(0, json.size() * 2 / 3));
    assets.write("random.json", randomBytes(7, 2048));
    assets.write("empty.atlas", "");
    // These cuts depend on the fixture's text: if find() misses, substr keeps the whole atlas and
    // the case would load instead of failing.
    assets.write("cut.atlas", atlas.substr(0, atlas.find("  size: 8, 6")));
    assets.write("random.atlas", randomBytes(9, 2048));
    assets.write("nohand.atlas", atlas.substr(0, atlas.find("hand")));
    assets.write("nopage.atlas", "ghost.png\nsize: 64,32\nbody\nbounds: 0,0,4,4\nhand\nbounds: 0,0,4,4\n");
    assets.write("escape.atlas", "../skel.png\nsize: 64,32\nbody\nbounds: 0,0,4,4\nhand\nbounds: 0,0,4,4\n");
    assets.write("ghostbone.json", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"ghost"}]})");
    assets.write("ghostslot.json", R"({"bones":[{"name":"root"}],"animations":{"a":{"slots":{"ghost":{}}}}})");
    // 10^6 bones, each the child of the one before: refused by its size. As many as fit under the
    // size (400,000 with short names, no parents): refused by their count, at the 10,001st bone.
    std::string million = "{\"bones\":[{\"name\":\"b0\"}", tight = "{\"bones\":[{\"name\":\"0\"}";
    // Reserves 39,845,888 bytes, above the 37,777,772 of the finished file, so the string doesn't
    // regrow while it is filled.
    million.reserve(38u << 20);
    for (int i = 1; i < 1000000; ++i) {
        const std::string n = std::to_string(i), parent = std::to_string(i - 1);
        million.append(",{\"name\":\"b").append(n).append("\",\"parent\":\"b").append(parent).append("\"}");
        // Ends at 7,088,901 bytes, under the limit of 8,388,608, so the bone count is what refuses
        // it.
        if (i < 400000) tight.append(",{\"name\":\"").append(n).append("\"}");
    }
    assets.write("million.json", million + "]}");
    assets.write("tight.json", tight + "]}");

    // The line is a part to search for, so a case can leave out details such as the line number in
    // random.atlas.
    struct Case { const char* json; const char* atlas; const char* line; };
    const Case cases[] = {
        {"empty.json", "skel38.atlas", "[skeleton] empty.json: empty file"},
        {"cut.json", "skel38.atlas", "[skeleton] cut.json: not valid JSON"},
        {"random.json", "skel38.atlas", "[skeleton] random.json: not valid JSON"},
        {"skel38.json", "empty.atlas", "[skeleton] empty.atlas: no pages"},
        {"skel38.json", "cut.atlas", "[skeleton] cut.atlas: region 'hand' has no size"},
        {"skel38.json", "random.atlas", "[skeleton] random.atlas: line"},
        {"skel38.json", "nohand.atlas", "[skeleton] skel38.json: atlas has no region 'hand'"},
        {"skel38.json", "nopage.atlas", "[skeleton] nopage.atlas: atlas page 'ghost.png' cannot be loaded"},
        {"skel38.json", "escape.atlas", "[skeleton] escape.atlas: atlas page name '../skel.png' leaves the asset folder"},
        {"ghostbone.json", "skel38.atlas", "[skeleton] ghostbone.json: slot 's': bone 'ghost' not found"},
        {"ghostslot.json", "skel38.atlas", "[skeleton] ghostslot.json: animation 'a' names slot 'ghost'"},
        {"million.json", "skel38.atlas", "[skeleton] million.json: 37,777,772 bytes is far more than a skeleton export (at most 8,388,608)"},
        {"tight.json", "skel38.atlas", "[skeleton] tight.json: asks for more than 10,000 bones (far beyond any real export)"},
        {"missing.json", "skel38.atlas", "[skeleton] missing.json: cannot read the file"},
        {"skel38.json", "missing.atlas", "[skeleton] missing.atlas: cannot read the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json + std::string(" + ") + c.atlas);
        // Marks where this case's log begins, so a line from an earlier case can't satisfy it.
        size_t before = h->logLines().size();
        EXPECT_FALSE(SkeletonNode::create(c.json, c.atlas, 1));
        bool found = false;
        int skeletonLines = 0;
        for (size_t i = before; i < h->logLines().size(); ++i) {
            const std::string& l = h->logLines()[i];
            // rfind from position 0 tests for a prefix.
            if (l.rfind("[skeleton]", 0) == 0) ++skeletonLines;
            if (l.find(c.line) != std::string::npos) found = true;
        }
        EXPECT_TRUE(found) << (h->logLines().size() > before ? h->logLines().back() : "no log line");
        EXPECT_EQ(skeletonLines, 1);
    }
    // A refused pair leaves no entry in the cache.
    EXPECT_EQ(cachedSkeletonCount(), 0u);
}

TEST_F(SkeletonNodeTest, DescribeSummarisesAPair) {
    bool ok = false;
    std::string text = describeSkeleton("skel38.json", "skel38.atlas", ok);
    EXPECT_TRUE(ok);
    // The mesh that cannot play is listed in the text, yet ok stays true: it doesn't fail the
    // pair.
    for (const char* part : {"editor version 3.8.99", "bones: 4", "hand <- arm", "slots: 2", "animations: 3",
                             "wave 1.000 s", "idle 2.000 s", "jump 0.500 s", "cannot play: mesh 'fist'"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    const std::string dir = std::string(SK_TEST_FIXTURES) + "/skeleton/";
    text = describeSkeleton(dir + "skel4.json", dir + "skel4.atlas", ok);  // the tool passes paths
    EXPECT_TRUE(ok) << text;
    EXPECT_NE(text.find("editor version 4.2.22"), std::string::npos) << text;
    // ok is true from the call before, so this also shows that a failure writes it.
    text = describeSkeleton("skel38.json", "missing.atlas", ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(text.find("missing.atlas"), std::string::npos) << text;
}
