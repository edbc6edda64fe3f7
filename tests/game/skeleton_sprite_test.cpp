// SkeletonSprite on a small skeleton whose bone values are known by hand: a "hand" bone at
// (10, 20), rotated 30 degrees, scaled (2, 1.5); "wave" turns it by 0..60 degrees over 1 s.
#include "game_harness.h"

#include "engine/skeleton/skeleton_node.h"
#include "game/kit/skeleton_sprite.h"

namespace gametest {
namespace {

class BoneSprite : public GameTest {
protected:
    void SetUp() override {
        start(1024, 768, fixtures());
        auto scene = sk::Scene::create();
        sk::Director::get().runWithScene(scene);
        arm = sk::SkeletonNode::create("arm.json", "arm.atlas", 1);
        ASSERT_TRUE(arm);
        scene->addChild(arm.get());
        h->frames(1);
    }
    // The error lines are the game's own fixed texts, matched whole.
    bool logged(const std::string& line) const {
        for (const auto& l : h->logLines())
            if (l == line) return true;
        return false;
    }
    sk::RefPtr<sk::SkeletonNode> arm;
};

TEST_F(BoneSprite, FollowsTheBonePlusOffsets) {
    auto s = SkeletonSprite::create("arm.png", arm.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getParent(), arm.get());
    s->AttachBone("hand", 5, -4, 0.5f, 0.25f, 12);
    EXPECT_EQ(s->GetBone(), arm->findBone("hand"));
    h->frames(1);
    EXPECT_NEAR(s->getPositionX(), 15, 1e-4);
    EXPECT_NEAR(s->getPositionY(), 16, 1e-4);
    EXPECT_NEAR(s->getScaleX(), 2.5f, 1e-4);
    EXPECT_NEAR(s->getScaleY(), 1.75f, 1e-4);
    EXPECT_NEAR(s->getRotation(), 12 - 30, 1e-4);

    // The local rotation follows the animation.
    arm->setAnimation(0, "wave", false);
    h->advance(0.5f);
    EXPECT_NEAR(s->getRotation(), 12 - 60, 0.5f);
}

TEST_F(BoneSprite, ZeroScaleOffsetsTakeTheBoneScaleAndSwitchesLeaveTheOwnersValues) {
    auto s = SkeletonSprite::create("arm.png", arm.get());
    ASSERT_TRUE(s);
    s->AttachBone("hand", 1, 1);
    s->CanUpdateScaling(false);
    s->CanUpdateRotation(false);
    s->CanUpdatePosition(false);
    s->setPosition(70, 80);
    s->setScale(3);
    s->setRotation(8);
    h->frames(2);
    EXPECT_EQ(s->getPosition(), (sk::Vec2{70, 80}));
    EXPECT_FLOAT_EQ(s->getScaleX(), 3);
    EXPECT_FLOAT_EQ(s->getRotation(), 8);

    s->CanUpdateScaling(true);
    h->frames(1);
    EXPECT_NEAR(s->getScaleX(), 2, 1e-4);  // the bone's own world scale, not the design scale
    EXPECT_NEAR(s->getScaleY(), 1.5f, 1e-4);
    EXPECT_EQ(s->getPosition(), (sk::Vec2{70, 80}));
}

TEST_F(BoneSprite, UnknownBoneLogsAndStaysUnattached) {
    auto s = SkeletonSprite::create("arm.png", arm.get());
    ASSERT_TRUE(s);
    s->setPosition(40, 50);
    s->AttachBone("elbow", 1, 2);
    EXPECT_TRUE(logged("Argument must be non-NULL, Can not find Bone"));
    EXPECT_EQ(s->GetBone(), nullptr);
    h->frames(2);
    EXPECT_EQ(s->getPosition(), (sk::Vec2{40, 50}));
}

TEST_F(BoneSprite, ExcludedAnimationsHideTheSprite) {
    auto s = SkeletonSprite::create("arm.png", arm.get());
    ASSERT_TRUE(s);
    // An empty list never touches visibility.
    s->setVisible(false);
    arm->setAnimation(0, "wave", true);
    h->frames(2);
    EXPECT_FALSE(s->isVisible());
    s->setVisible(true);
    h->frames(1);
    EXPECT_TRUE(s->isVisible());

    s->ExcludedAnimationInList("wave");
    h->frames(1);
    EXPECT_FALSE(s->isVisible());
    arm->setAnimation(0, "rest", true);
    h->frames(1);
    EXPECT_TRUE(s->isVisible());

    // Forced visibility ignores the list; with it off again the list decides.
    arm->setAnimation(0, "wave", true);
    s->SetForcedVisibility(true);
    s->setVisible(true);
    h->frames(1);
    EXPECT_TRUE(s->isVisible());
    s->SetForcedVisibility(false);
    h->frames(1);
    EXPECT_FALSE(s->isVisible());

    // No animation on track 0: visibility stays as the owner set it.
    arm->clearTracks();
    s->setVisible(true);
    h->frames(1);
    EXPECT_TRUE(s->isVisible());

    EXPECT_FALSE(logged("Invalid Animation Name"));
    s->ExcludedAnimationInList("dance");
    EXPECT_TRUE(logged("Invalid Animation Name"));
    EXPECT_EQ(s->excludedAnimations(), (std::vector<std::string>{"wave", "dance"}));
}

TEST_F(BoneSprite, CreateNeedsAPictureAndASkeleton) {
    // A picture that is gone still gives a bone sprite: a placeholder square the level can hold.
    auto missing = SkeletonSprite::create("no such picture.png", arm.get());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->getContentSize(), (sk::Size{64, 64}));
    EXPECT_FALSE(SkeletonSprite::create("arm.png", nullptr));
    auto part = SkeletonSprite::create("arm.png", sk::Rect{2, 2, 20, 10}, arm.get());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getContentSize(), (sk::Size{20, 10}));
    auto empty = SkeletonSprite::create();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getSkeletonNode(), nullptr);
    empty->AttachBone("hand");  // no skeleton: logged, nothing attached
    EXPECT_EQ(empty->GetBone(), nullptr);
}

TEST_F(BoneSprite, MovedOffItsSkeletonItNoLongerReachesIt) {
    auto s = SkeletonSprite::create("arm.png", arm.get());
    ASSERT_TRUE(s);
    s->AttachBone("hand");
    auto holder = sk::Node::create();
    sk::Director::get().getRunningScene()->addChild(holder.get());
    s->removeFromParentAndCleanup(false);
    holder->addChild(s.get());
    arm->removeFromParent();
    arm.reset();  // the skeleton node is gone
    h->frames(2);
    EXPECT_EQ(s->getSkeletonNode(), nullptr);
    s->AttachBone("hand");
    s->ExcludedAnimationInList("wave");
    h->frames(1);
}

}  // namespace
}  // namespace gametest
