// Level 6's rules one by one: the input gates and the disarmed button, the trees' taps and their
// 3 s locks, a tap on the whole tree that must not bring it back after the first cut, the robot's
// queue of expressions, and leaving with the back key.
#include "level6_fixture.h"

#include "engine/skeleton/skeleton_node.h"
#include "game/app/level_registry.h"
#include "game/screens/level_screen.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace level6test {
namespace {

std::vector<std::string> queued(sk::SkeletonNode* robot) {
    std::vector<std::string> names;
    for (const sk::TrackEntry* e = robot->getCurrent(0); e; e = e->getNext()) names.push_back(e->getAnimationName());
    return names;
}

TEST_F(Level6, RegistryStartsThisScene) {
    auto scene = game::levelScene(6);
    ASSERT_TRUE(scene);
    ASSERT_FALSE(scene->getChildren().empty());
    EXPECT_TRUE(dynamic_cast<phase_6*>(scene->getChildren().front().get()));
}

TEST_F(Level6, InputGatesAndTheDisarmedButton) {
    phase_6* l = open();
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->getScaleX(), 0.8f);

    // Touch is off for 2 s.
    h->advance(1.8f);
    tapAt(kFirstTree);
    EXPECT_EQ(l->smallTree(0)->getOpacity(), 255);
    h->advance(0.3f);
    tapAt(kFirstTree);
    EXPECT_EQ(l->smallTree(0)->getOpacity(), 254);

    // The button does nothing before CutAgain first runs (4.5 s).
    h->advance(2.2f);
    ASSERT_FALSE(l->introDone());
    tapAt(kButton);
    EXPECT_FALSE(l->trimmerReady());
    EXPECT_EQ(plays("Red Button Tap.mp3"), 0);
    EXPECT_EQ(l->redButton()->getOpacity(), 254);

    // The back key is off for 5 s.
    h->back();
    h->frames(2);
    EXPECT_TRUE(h->trace("transition").empty());
    h->advance(0.3f);
    EXPECT_TRUE(l->introDone());
    EXPECT_EQ(plays("USE THE RED BUTTON TO CUT THE TREE.mp3"), 1);
    tapAt(kButton);
    EXPECT_TRUE(l->trimmerReady());
    EXPECT_EQ(l->cutIndex(), 0);

    // Re-armed 3 s later; the prompt is not spoken again at later armings.
    h->advance(3.1f);
    tapAt(kButton);
    EXPECT_EQ(l->cutIndex(), 1);
    h->advance(2.3f);
    EXPECT_EQ(l->redButton()->getOpacity(), 255);
    EXPECT_TRUE(l->buttonGlow()->isVisible());
    EXPECT_EQ(plays("USE THE RED BUTTON TO CUT THE TREE.mp3"), 1);
}

TEST_F(Level6, ButtonAndMarginTreeAnswerUnderTheHostsViewScales) {
    for (float scalePixels : {100.0f, 90.0f, -90.0f}) {
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        ScalePixels = scalePixels;
        phase_6* l = open();
        EXPECT_FLOAT_EQ(l->getScaleY(), std::abs(scalePixels) / 100) << scalePixels;
        h->advance(2.1f);
        tapAt(kSecondTree);  // in the left margin, outside the 1024-wide design
        EXPECT_EQ(l->smallTree(1)->getOpacity(), 254) << scalePixels;
        h->advance(2.5f);
        tapAt(kButton);
        EXPECT_TRUE(l->trimmerReady()) << scalePixels;
    }
}

TEST_F(Level6, TreesAnswerOncePerThreeSeconds) {
    phase_6* l = open();
    h->advance(2.1f);
    sk::ParticleSystem* leaves = l->tapLeaves();
    const sk::Vec2 leavesAt = leaves->getPosition();
    EXPECT_EQ(leavesAt, l->smallTree(0)->getPosition());

    // The first small tree only shakes.
    tapAt(kFirstTree);
    EXPECT_EQ(l->smallTree(0)->getOpacity(), 254);
    EXPECT_EQ(l->smallTree(0)->getNumberOfRunningActions(), 2);  // the lock and the shake
    EXPECT_FALSE(leaves->isActive());
    EXPECT_EQ(leaves->getPosition(), leavesAt);
    h->advance(1.0f);
    tapAt(kFirstTree);  // locked: no second shake
    EXPECT_EQ(l->smallTree(0)->getNumberOfRunningActions(), 1);
    h->advance(2.0f);
    EXPECT_EQ(l->smallTree(0)->getOpacity(), 255);

    // The second one also drops leaves 50 units below its position.
    tapAt(kSecondTree);
    EXPECT_EQ(l->smallTree(1)->getOpacity(), 254);
    EXPECT_TRUE(leaves->isActive());
    EXPECT_EQ(leaves->getPosition(), (l->smallTree(1)->getPosition() - sk::Vec2{0, 50}));
    EXPECT_EQ(leaves->getLocalZOrder(), 1);

    // The whole tree squashes and drops leaves over itself.
    tapAt(kWholeTree);
    EXPECT_EQ(l->fullTree()->getOpacity(), 254);
    EXPECT_EQ(leaves->getLocalZOrder(), 20);
    EXPECT_EQ(leaves->getPosition(), l->fullTree()->getPosition());
    h->advance(0.35f);
    EXPECT_FLOAT_EQ(l->fullTree()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(l->fullTree()->getScaleY(), 1);
    h->advance(2.7f);
    EXPECT_EQ(l->fullTree()->getOpacity(), 255);
    EXPECT_EQ(l->smallTree(1)->getOpacity(), 255);
}

TEST_F(Level6, WholeTreeTappedBeforeTheFirstCutStaysCut) {
    phase_6* l = open();
    unfold();
    tapAt(kButton);  // cut 1; its picture changes 1.1 s later
    h->advance(0.5f);
    tapAt(kWholeTree);
    ASSERT_EQ(l->fullTree()->getOpacity(), 254);
    h->advance(3.0f);
    EXPECT_EQ(l->fullTree()->getOpacity(), 0) << "the tree's 3 s lock must not bring the uncut tree back";
    EXPECT_EQ(l->cutStage(1)->getOpacity(), 255);
    const int z = l->tapLeaves()->getLocalZOrder();
    l->tapLeaves()->setLocalZOrder(-5);
    tapAt(kWholeTree);
    EXPECT_EQ(l->tapLeaves()->getLocalZOrder(), -5) << "a hidden tree is not tapped";
    l->tapLeaves()->setLocalZOrder(z);
}

TEST_F(Level6, RobotExpressionsFollowTheIntroductionAndRefillOnlyWhenRunDown) {
    phase_6* l = open();
    sk::SkeletonNode* robot = l->robot();
    ASSERT_NE(robot, nullptr);
    // During the introduction: every animation without "idle", each followed by talking.
    std::vector<std::string> expected{"Lipsing"};
    for (const std::string& name : robot->animationNames()) {
        std::string low = name;
        for (char& c : low) c = (char)std::tolower((unsigned char)c);
        if (low.find("idle") != std::string::npos) continue;
        expected.push_back(name);
        expected.push_back("Lipsing");
    }
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(queued(robot), expected);
    h->frames(30);
    EXPECT_LE(queued(robot).size(), expected.size()) << "the queue is not refilled while it holds entries";

    // Once CutAgain has run: every animation without "lipsing", each followed by "Idle".
    h->advance(4.6f);
    ASSERT_TRUE(l->introDone());
    robot->clearTracks();
    h->frames(1);
    expected.clear();
    for (const std::string& name : robot->animationNames()) {
        if (name == "Lipsing") continue;
        expected.push_back(name);
        expected.push_back("Idle");
    }
    EXPECT_EQ(queued(robot), expected);
}

TEST_F(Level6, BackKeyStopsTheSoundsAndLeavesOnce) {
    phase_6* l = open();
    unfold();
    tapAt(kButton);  // cut 1 starts the trimmer's loop
    h->advance(0.2f);
    const auto trimmer = events(sk::AudioEvent::Play, "tree trimmer.mp3");
    ASSERT_EQ(trimmer.size(), 1u);
    ASSERT_TRUE(h->audio().isEffectPlaying(trimmer.front().id));
    h->back();
    EXPECT_FALSE(h->audio().isEffectPlaying(trimmer.front().id));
    EXPECT_FALSE(l->isKeypadEnabled());
    h->back();
    h->advance(1.2f);
    auto fades = h->trace("transition");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_NE(fades[0].fields.find("duration=1.00 to=Level_screen"), std::string::npos) << fades[0].fields;
    EXPECT_NE(screen<Level_screen>(), nullptr);
}

}  // namespace
}  // namespace level6test
