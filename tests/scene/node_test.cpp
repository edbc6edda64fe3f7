/*
 * Checks node geometry, child order, what removal does to actions and timers, and how sprites take
 * their size. The geometry tests compare against numbers worked out by hand and need no frames,
 * with y growing upwards and positive rotation clockwise. The lifetime tests put nodes into a
 * running scene and step frames, since timers and actions advance only there.
 */
#include "engine/actions/vocabulary.h"
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

#include <gtest/gtest.h>

using namespace sk;
using namespace sk::act;

namespace {
RefPtr<Node> box(float w, float h) {
    auto n = Node::create();
    n->setContentSize({w, h});
    return n;
}

// The tolerance absorbs the rounding that rotation and skew bring in.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}
}  // namespace

TEST(Node, BoundingBoxFollowsAnchorScaleRotationAndSkew) {
    Harness h;
    auto n = box(100, 50);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(200, 100);
    // The anchor is the middle, so the left edge is 200 - 100 / 2 = 150 and the bottom 100 - 50 /
    // 2 = 75.
    expectRect(n->getBoundingBox(), 150, 75, 100, 50);
    n->setScale(2, 0.5f);
    // Scaling works about the anchor: 200 x 25 around (200, 100) starts at 100 and 87.5.
    expectRect(n->getBoundingBox(), 100, 87.5f, 200, 25);
    n->setScale(1);
    n->setRotation(90);  // clockwise: the width now runs downwards
    expectRect(n->getBoundingBox(), 175, 50, 50, 100);
    n->setRotation(0);
    n->setSkewX(45);  // x shifts by y: the box widens by the height
    // Measured from the anchor, the top edge (+25) and the bottom edge (-25) slide 25 in opposite
    // directions, so the left side goes from 150 to 125 and the width from 100 to 150.
    expectRect(n->getBoundingBox(), 125, 75, 150, 50);
    n->setSkewX(0);
    n->setScaleX(-1);  // a mirrored node keeps its box
    expectRect(n->getBoundingBox(), 150, 75, 100, 50);
}

TEST(Node, ClockwiseRotationAndWorldConversionsRoundTrip) {
    Harness h;
    auto parent = box(10, 10);
    parent->setPosition(100, 100);
    parent->setRotation(90);
    auto child = box(10, 10);
    child->setPosition(20, 0);
    parent->addChild(child);
    Vec2 w = child->convertToWorldSpace({0, 0});
    EXPECT_NEAR(w.x, 100, 1e-4);  // +x of the parent points down after a clockwise quarter turn
    // The child's 20 along the parent's x becomes 20 downwards: 100 - 20 = 80.
    EXPECT_NEAR(w.y, 80, 1e-4);
    Vec2 back = child->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST(Node, EqualZKeepsArrivalAndAZChangeResorts) {
    Harness h;
    auto root = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create();
    root->addChild(a, 1);
    root->addChild(b, 0);
    root->addChild(c, 1);
    auto order = [&] {
        std::string s;
        for (auto& n : root->getChildren()) s += n == a ? "a" : n == b ? "b" : "c";
        return s;
    };
    // b has the lowest z and goes first; a and c share z 1 and stay in the order they were added.
    EXPECT_EQ(order(), "bac");
    a->setLocalZOrder(1);  // unchanged z keeps the place
    EXPECT_EQ(order(), "bac");
    b->setLocalZOrder(1);  // moved to z 1 arrives after the others there
    EXPECT_EQ(order(), "acb");
    c->setLocalZOrder(-1);
    EXPECT_EQ(order(), "cab");
}

TEST(Node, LayerScaledAboutItsTopEdgeKeepsTheTopFixed) {
    Harness h;
    auto layer = Layer::create();
    // Moves only the pivot of the scaling; the layer itself is not shifted by the new anchor.
    layer->setAnchorPoint({0.5f, 1});
    layer->setScale(0.8f, 0.9f);
    // The layer's own point (512, 768) stays at the top centre; its bottom rises by 10 %.
    Vec2 top = layer->convertToWorldSpace({512, 768});
    Vec2 bottom = layer->convertToWorldSpace({0, 0});
    EXPECT_NEAR(top.x, 512, 1e-3);
    EXPECT_NEAR(top.y, 768, 1e-3);
    // Half the width shrinks to 409.6, which puts the left edge at 102.4; the height of 691.2
    // hangs from 768 and ends at 76.8.
    EXPECT_NEAR(bottom.x, 512 - 0.8f * 512, 1e-3);
    EXPECT_NEAR(bottom.y, 768 * 0.1f, 1e-3);
}

TEST(Node, RemovalWithCleanupEndsActionsAndTimers) {
    Harness h;
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    auto n = Node::create();
    scene->addChild(n);
    int ticks = 0;
    n->schedule("t", [&](float) { ++ticks; }, 0);
    n->runAction(forever(moveBy(1, {10, 0})));
    h.frames(3);
    EXPECT_EQ(ticks, 3);
    // Plain removal cleans up as well. The test's own reference keeps the node alive, so it can be
    // asked and added again.
    n->removeFromParent();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(n->isScheduled("t"));
    scene->addChild(n);
    h.frames(3);
    // Adding the node back does not revive what the cleanup ended.
    EXPECT_EQ(ticks, 3);
    // Without cleanup, they pause and come back.
    n->schedule("t", [&](float) { ++ticks; }, 0);
    n->removeFromParentAndCleanup(false);
    h.frames(2);
    EXPECT_EQ(ticks, 3);
    scene->addChild(n);
    h.frames(2);
    // The two frames outside the scene add nothing and the two after the return add one each: 3 +
    // 2 = 5.
    EXPECT_EQ(ticks, 5);
}

TEST(Node, ANodeRemovedByItsOwnCallbackIsFreedSafely) {
    Harness h;
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    struct Probe : Node {
        bool* dead;
        explicit Probe(bool* d) : dead(d) {}
        ~Probe() override { *dead = true; }
    };
    bool timerDead = false, actionDead = false;
    {
        RefPtr<Node> p(new Probe(&timerDead));
        scene->addChild(p);
        // A RefPtr in the callback would be one more holder of the node, and removal could then
        // not drop the last reference. Leaving this block releases p and q, so the scene is the
        // sole owner.
        Node* raw = p.get();
        p->scheduleOnce("bye", [raw](float) { raw->removeFromParent(); }, 0.1f);
        RefPtr<Node> q(new Probe(&actionDead));
        scene->addChild(q);
        // The moveBy would work on a freed node if the sequence went on after removeSelf.
        q->runAction(seq(delay(0.1f), removeSelf(), moveBy(1, {1, 1})));
    }
    h.advance(0.5f);
    EXPECT_TRUE(timerDead);
    EXPECT_TRUE(actionDead);
}

TEST(Sprite, TakesItsSizeFromThePictureAndSwaps) {
    // Writes two pictures into a temporary asset folder.
    char tmpl[] = "/tmp/sk-sprite-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
    std::string dir = mkdtemp(tmpl);
    for (auto [name, w, hgt] : {std::tuple{"a.png", 30, 20}, std::tuple{"b.png", 8, 40}}) {
        Image img;
        img.width = w;
        img.height = hgt;
        // Four bytes a pixel: 30 x 20 needs 2400.
        img.rgba.assign((size_t)w * hgt * 4, 200);
        ASSERT_TRUE(savePng(img, dir + "/" + name));
    }
    HarnessOptions o;
    o.assetRoot = dir;
    Harness h(std::move(o));
    auto s = Sprite::create("a.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getContentSize(), Size(30, 20));
    EXPECT_TRUE(s->setTexture("b.png"));
    EXPECT_EQ(s->getContentSize(), Size(8, 40));
    EXPECT_EQ(s->getPictureName(), "b.png");
    // A missing picture is a placeholder (of no shipped size here), and still reported.
    auto missing = Sprite::create("missing.png");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->getContentSize(), Size(64, 64));
    EXPECT_EQ(h.missingAssets(), std::vector<std::string>{"missing.png"});
}
