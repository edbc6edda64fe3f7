/*
 * Builds the end screen and then runs it from timers. Input starts switched off; the heart plays
 * at 2 s, the back key returns at 3 s and touch at 5 s, and the heart step itself schedules the
 * idle pick. Each picture, the robot and the sparkles are checked after loading, so one that is
 * missing is left out while the rest still works.
 */
#include "game/level_kit/last_screen.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/random.h"
#include "engine/particles/particle_system.h"
#include "engine/runtime/director.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"

using namespace sk::act;
using namespace game::design;
using sk::Vec2;

namespace {
constexpr float kKeyBackDelay = 3.0f;
constexpr float kTouchDelay = 5.0f;
constexpr float kHeartDelay = 2.0f;
constexpr float kIdleBase = 3.0f;  // plus 0, 1 or 2
constexpr float kTapGuard = 1.5f;
constexpr float kRobotTimeScale = 0.8f;

constexpr Vec2 kDimmerAt{512, 384}, kRobotAt{504, 2}, kTargetAt{507, 285};
constexpr float kDimmerScale = 5;
// The tap target lies beneath the dimmer. onTouchesBegan tests the touch point against it
// directly, so it need not be on top.
constexpr int kDimmerZ = 0, kRobotZ = 10, kTargetZ = -500, kSparklesZ = 10000000;
// The tap target's opacity is its ready flag.
constexpr uint8_t kReady = 1, kBusy = 0;

constexpr const char* kHeartSound = "Robot_Heart_1.mp3";
constexpr const char* kSparkleSound = "Ending sparkle.mp3";
}  // namespace

sk::RefPtr<last_screen> last_screen::create() {
    sk::RefPtr<last_screen> s(new last_screen());
    return s->init() ? s : nullptr;
}

bool last_screen::init() {
    setKeypadEnabled(false);
    scheduleOnce(&last_screen::start_keyback, kKeyBackDelay);
    // A global that outlives this layer; SettingPanal::changeLevel clears it when the player moves
    // to another level.
    is_last_screen = true;
    setTouchEnabled(false);
    scheduleOnce(&last_screen::start_touch, kTouchDelay);
    scheduleOnce(&last_screen::actionfinished, kHeartDelay);

    dimmer_ = sk::Sprite::create("kali kali image.png");
    if (dimmer_) {
        dimmer_->setPosition(atDesign(kDimmerAt.x, kDimmerAt.y));
        game::setMeanScale(dimmer_.get(), kDimmerScale);
        addChild(dimmer_.get(), kDimmerZ);
    }
    robot_ = sk::SkeletonNode::create("Level_Screen.json", "Level_Screen.atlas", 1);
    if (robot_) {
        robot_->setPosition(atDesign(kRobotAt.x, kRobotAt.y));
        game::setDesignScale(robot_.get());
        robot_->setTimeScale(kRobotTimeScale);
        addChild(robot_.get(), kRobotZ);
    }
    target_ = sk::Sprite::create("last_dummyy.png");
    if (target_) {
        target_->setPosition(atDesign(kTargetAt.x, kTargetAt.y));
        game::setDesignScale(target_.get());
        // An opacity of 1 out of 255 is practically invisible, yet differs from the busy value 0
        // that onTouchesBegan looks for.
        target_->setOpacity(kReady);
        addChild(target_.get(), kTargetZ);
    }
    sparkles_ = sk::ParticleSystem::create("xingxingParticle.plist");
    if (sparkles_) {
        sparkles_->setPosition(atDesign(kTargetAt.x, kTargetAt.y));
        game::setDesignScale(sparkles_.get());
        addChild(sparkles_.get(), kSparklesZ);
        // Stopped at once so that nothing sparkles before the first tap; onTouchesBegan starts it
        // again with resetSystem.
        sparkles_->stopSystem();
    }
    return true;
}

void last_screen::start_touch(float) { setTouchEnabled(true); }
void last_screen::start_keyback(float) { setKeypadEnabled(true); }
void last_screen::ScaleMyView_Init() { game::applyViewScaleNow(this); }
void last_screen::ScaleMyView(float) { game::applyPendingViewScale(this); }

void last_screen::actionfinished(float) {
    if (robot_) {
        robot_->clearTracks();
        robot_->setAnimation(0, "Heart_1", false);
        robot_->addAnimation(0, "Heart_2", false, 0);
    }
    sk::Director::get().audio().playEffect(kHeartSound, false);
    // The wait is 3, 4 or 5 s: a draw of 7 gives 7 % 3 = 1, so the idle starts 4 s from now, about
    // 6 s after creation.
    scheduleOnce(&last_screen::idel_effect, kIdleBase + static_cast<float>(sk::random32() % 3));
}

void last_screen::idel_effect(float) {
    // Drawn before the robot is checked, so a seeded run uses up the same number of random values
    // with or without a robot.
    const uint32_t r = sk::random32();
    if (!robot_) return;
    // Drops whatever is left of the two heart animations, which would otherwise play out before a
    // queued idle.
    robot_->clearTrack(0);
    switch (r % 3) {
    case 0:
        robot_->setAnimation(0, "Idle_Left", false);
        robot_->addAnimation(0, "idle_EB", true);
        break;
    case 1:
        robot_->setAnimation(0, "Idle_Right", false);
        robot_->addAnimation(0, "idle", true);
        break;
    default:
        robot_->addAnimation(0, "idle_EB", true);
        break;
    }
}

void last_screen::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    if (!target_ || touches.empty()) return;
    const Vec2 at = game::touchInLayer(this, touches);
    if (!game::hitTest(target_.get(), at) || target_->getOpacity() != kReady) return;
    target_->setOpacity(kBusy);
    // After 1.5 s the zero-length fade sets the opacity back to ready in one step. A second tap 1
    // s after the first is ignored, one after 1.6 s counts. Stopping the target's actions during
    // the wait would leave it busy for good.
    target_->runAction(seq(delay(kTapGuard), fadeTo(0, kReady)));
    if (sparkles_) sparkles_->resetSystem();
    sk::Director::get().audio().playEffect(kSparkleSound, false);
}

// Only silences the sounds; changing the scene is left to the level's own back key handler.
void last_screen::onKeyBackClicked() { sk::Director::get().audio().stopAllEffects(); }
