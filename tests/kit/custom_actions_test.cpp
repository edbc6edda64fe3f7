// The picture, sound and z-order actions inside sequences and spawns: when each takes effect,
// what stopping early does, and what clone and reverse give.
#include "kit_fixture.h"

#include "engine/actions/vocabulary.h"
#include "engine/audio/recording/recording_audio.h"
#include "game/kit/custom_actions.h"

namespace kittest {
namespace {

using namespace sk::act;
using sk::AudioEvent;

constexpr const char* kLongLine = "STARTING SENTECE.mp3";  // about 7.8 s
constexpr const char* kFirst = "Hand_indication.png";
constexpr const char* kSecond = "Round_indication.png";

class CustomActions : public KitTest {
protected:
    /// Time the sound with this id was stopped (by id), or -1.
    double stoppedAt(sk::SoundId id) const {
        // Returns the first matching stop in event order. The -1 for no match lies far from any
        // expected time, so the EXPECT_NEAR checks fail on it.
        for (const auto& e : h->audio().events())
            if (e.kind == AudioEvent::Stop && e.id == id) return e.time;
        return -1;
    }
};

// The delay runs to 0.5 s, the long line from 0.5 to 1.5 s, and the button sound starts at 1.5 s.
// The checks fall at 0.45, 0.55, 1.45 and 1.55 s, just either side of those two changes.
TEST_F(CustomActions, ASoundShorterThanItsFileIsCutWhenItsStepEnds) {
    // The file must outlast its 1 s step by a wide margin, otherwise the sound could end by itself
    // and the cut would go unproven.
    ASSERT_GT(sk::mp3Duration(kLongLine), 5.0);
    auto s = sprite();
    auto line = SoundAction::create(kLongLine, 1.0f);
    auto next = SoundAction::create("Other button.mp3", 0.5f);
    s->runAction(seq(delay(0.5f), line, next));
    h->advance(0.45f);
    // An id of 0 means the action has not started its sound yet.
    EXPECT_EQ(line->getID(), 0u);
    h->advance(0.1f);
    const sk::SoundId id = line->getID();
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(h->audio().isEffectPlaying(id));
    EXPECT_EQ(h->audio().fileOf(id), kLongLine);
    h->advance(0.9f);
    EXPECT_TRUE(h->audio().isEffectPlaying(id)) << "cut before its 1 s";
    h->advance(0.1f);
    EXPECT_FALSE(h->audio().isEffectPlaying(id));
    EXPECT_NEAR(stoppedAt(id), 1.5, 0.02);
    ASSERT_NE(next->getID(), 0u) << "the next step starts as this one ends";
    EXPECT_EQ(h->effectsPlayed(), (std::vector<std::string>{kLongLine, "Other button.mp3"}));
}

// Covers two ways an action can end before its time: its node is told to stop, or the scene
// holding the node goes away.
TEST_F(CustomActions, StoppingTheNodeOrLeavingTheSceneCutsTheSoundAtOnce) {
    struct Case { const char* name; bool leaveScene; };
    for (const Case c : {Case{"stopAllActions", false}, Case{"scene replaced", true}}) {
        auto s = sprite();
        // A 7 s step is still running at 0.5 s, so only the interruption can explain the stop.
        auto line = SoundAction::create(kLongLine, 7.0f);
        s->runAction(seq(line, call([] {})));
        h->advance(0.5f);
        const sk::SoundId id = line->getID();
        ASSERT_TRUE(h->audio().isEffectPlaying(id)) << c.name;
        const double when = h->now();
        if (c.leaveScene) {
            sk::Director::get().replaceScene(sk::Scene::create());
            // The replacement is given one frame to take effect, while stopAllActions below is
            // checked with no frame in between.
            h->frames(1);
        } else {
            s->stopAllActions();
        }
        EXPECT_FALSE(h->audio().isEffectPlaying(id)) << c.name;
        EXPECT_NEAR(stoppedAt(id), when, 0.02) << c.name;
        if (c.leaveScene) {  // back to a running screen for the next case
            auto scene = sk::Scene::create();
            // The fixture's root has to move to the new scene as well, because sprite() puts its
            // nodes under it.
            root = sk::Layer::create();
            scene->addChild(root.get());
            sk::Director::get().replaceScene(scene);
            h->frames(1);
        }
    }
}

// The spawn lasts as long as its longer part, the 1 s move, although its sound is cut at 0.5 s.
// The two rounds of the repeat then run from 1.0 to 1.2 s and from 1.2 to 1.4 s, so everything is
// over by the last check at 1.55 s.
TEST_F(CustomActions, SoundStepsComposeInSpawnsAndRepeats) {
    auto s = sprite();
    auto inSpawn = SoundAction::create(kLongLine, 0.5f);
    s->runAction(seq(spawn(inSpawn, moveBy(1.0f, {100, 0})), repeat(SoundAction::create("Other button.mp3", 0.2f), 2)));
    h->advance(0.55f);
    EXPECT_FALSE(h->audio().isEffectPlaying(inSpawn->getID())) << "the spawn's sound ends with its own length";
    h->advance(0.5f);
    h->advance(0.5f);
    const auto plays = audioEvents(AudioEvent::Play);
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[1].file, "Other button.mp3");
    // Each round starts a sound of its own, so the second must not reuse the id of the first.
    EXPECT_NE(plays[1].id, plays[2].id);
    EXPECT_EQ(audioEvents(AudioEvent::Stop).size(), 3u) << "each round's sound stopped by its id";
    EXPECT_TRUE(h->audio().activeIds().empty());
}

// The duration is a wait before the swap: the old picture is still there at 0.95 s and the new one
// at 1.05 s. The last check, at 3.05 s, comes after the whole sequence has ended at 2 s.
TEST_F(CustomActions, ImageChangeSwapsWhenItsStepEndsAndKeepsThePicture) {
    auto s = sprite(kFirst);
    s->runAction(seq(ImageChange::create(kSecond, 1.0f), delay(1.0f)));
    h->advance(0.95f);
    EXPECT_EQ(s->getPictureName(), kFirst);
    h->advance(0.1f);
    EXPECT_EQ(s->getPictureName(), kSecond);
    h->advance(2.0f);
    EXPECT_EQ(s->getPictureName(), kSecond) << "the earlier picture is not restored";
}

// Stopping only the sequence halfway through the wait still leaves the new picture, whereas
// stopAllActions leaves the old one. Code that interrupts a script has to choose between the two
// calls with this in mind.
TEST_F(CustomActions, ImageChangeStoppedEarlySwapsUnlessAllTheNodesActionsStopped) {
    struct Case { const char* name; bool all; const char* after; };
    for (const Case c : {Case{"its sequence stopped", false, kSecond}, Case{"all actions stopped", true, kFirst}}) {
        auto s = sprite(kFirst);
        sk::Action* script = s->runAction(seq(ImageChange::create(kSecond, 1.0f), delay(1.0f)));
        h->advance(0.5f);
        if (c.all) s->stopAllActions();
        else s->stopAction(script);
        // Moves on to 1.2 s, past the moment the swap was due, so an unchanged picture means it
        // was really dropped and not merely pending.
        h->advance(0.7f);
        EXPECT_EQ(s->getPictureName(), c.after) << c.name;
        s->removeFromParent();
    }
}

TEST_F(CustomActions, InstantImageChangeSwapsInTheNextFrame) {
    auto s = sprite(kFirst);
    s->runAction(ImageChange::create(kSecond));
    h->frames(1);
    h->frames(1);
    EXPECT_EQ(s->getPictureName(), kSecond);
    // The sprite must take on the size of the new picture too, so it is compared with a sprite
    // created from that picture.
    EXPECT_EQ(s->getContentSize(), sk::Sprite::create(kSecond)->getContentSize());
}

// The mover starts lowest, at 0 under siblings at 1 and 2, and ends highest at 3, so its place
// among the children goes from first to last.
TEST_F(CustomActions, ZorderChangeMidSequenceReordersWhenThePreviousStepEnds) {
    auto back = sprite(kFirst, 1);
    auto mover = sprite(kSecond, 0);
    auto front = sprite(kFirst, 2);
    mover->runAction(seq(delay(0.5f), ZorderChange::create(3), delay(1.0f)));
    h->advance(0.45f);
    EXPECT_EQ(mover->getLocalZOrder(), 0);
    EXPECT_EQ(root->getChildren().front().get(), mover.get());
    // Stops right at 0.5 s, so the new order has to arrive in the same frame in which the delay
    // ends.
    h->advance(0.05f);
    EXPECT_EQ(mover->getLocalZOrder(), 3);
    EXPECT_EQ(root->getChildren().back().get(), mover.get()) << "re-sorted above its siblings";
    // The trailing 1 s delay keeps the sequence alive here, which shows that the change neither
    // ended it nor held it up.
    EXPECT_TRUE(mover->hasActions()) << "it takes no time of its own";
}

// Reversing a sound gives the same file and length again, so clone and reverse can share one set
// of checks.
TEST_F(CustomActions, CloneAndReverseMakeTheSameKindOfAction) {
    auto sound = SoundAction::create(kLongLine, 1.5f);
    for (const auto& copy : {sound->clone(), sound->reverse()}) {
        auto* s = dynamic_cast<SoundAction*>(copy.get());
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s, sound.get());
        EXPECT_EQ(s->getFileName(), kLongLine);
        EXPECT_FLOAT_EQ(s->getDuration(), 1.5f);
        // A copy begins without a sound id, so it cannot stop a sound that another action started.
        EXPECT_EQ(s->getID(), 0u);
    }
    auto image = ImageChange::create(kSecond, 0.7f);
    auto imageCopy = image->clone();
    auto* i = dynamic_cast<ImageChange*>(imageCopy.get());
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->getFileName(), kSecond);
    EXPECT_FLOAT_EQ(i->getDuration(), 0.7f);
    EXPECT_FLOAT_EQ(ImageChange::create(kSecond)->getDuration(), 0);
    auto z = ZorderChange::create(7);
    // For this action getFileName returns the z-order it was created with, as an unsigned number.
    EXPECT_EQ(z->getFileName(), 7u);
    EXPECT_FLOAT_EQ(z->getDuration(), 0);

    // A cloned sequence with a sound in it plays and cuts its own copy.
    auto s = sprite();
    auto original = seq(SoundAction::create(kLongLine, 0.3f));
    // Only the clone runs, so the single play counted below must be its own, and at 0.4 s its 0.3
    // s step has already cut it.
    s->runAction(original->clone());
    h->advance(0.4f);
    ASSERT_EQ(audioEvents(AudioEvent::Play).size(), 1u);
    EXPECT_TRUE(h->audio().activeIds().empty());
}

}  // namespace
}  // namespace kittest
