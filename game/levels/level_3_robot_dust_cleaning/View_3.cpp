/*
 * Runs a cleaning screen in which the child taps each piece of dust, a robot arm carries it back,
 * and a tap on the robot's belly puts it inside. Each piece moves through the states in
 * dust_state, while dust_busy and door_busy make picking and putting take turns; timers clear
 * these flags once the arm has had time to move. Picking starts a reach, then a pull back; putting
 * hides the carried copy, flies the real piece in and sends the arm to rest. When every piece is
 * inside, the cleaning animation plays, then the celebration, the last line and the end screen.
 */
#include "game/levels/level_3_robot_dust_cleaning/View_3.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/particles/particle_system.h"
#include "engine/runtime/director.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_layer_create.h"
#include "game/platform/google_analytics.h"
#include "game/kit/custom_actions.h"
#include "game/kit/hint_animation.h"
#include "game/kit/node_effects.h"
#include "game/kit/numbered_name.h"
#include "game/kit/random_draws.h"
#include "game/kit/skeleton_sprite.h"
#include "game/platform/demo_class.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK_View_3_cleaning_graden_dirt";

// --- input gating (seconds) --------------------------------------------------------------------
// Touch is on from the start.
constexpr InputDelays kInputDelays{.touch = std::nullopt, .keyBack = 1.5f, .keyBackAgain = 5.0f};

// --- voice lines and sounds --------------------------------------------------------------------
constexpr float kOpeningWait = 0.5f;
constexpr VoiceLine kOpening{"STARTING SENTENCE3.mp3", 7.0f};
constexpr const char* kDustTap = "dust Tap.mp3";
constexpr const char* kArmMove = "Robot Right-Left Hand Move.mp3";
constexpr float kArmMoveStep = 0.5f;
// Longer than kComplimentAfterPut (0.1 s), because the compliment begins by stopping all effects.
// The put sound has to start after that stop.
constexpr float kPutSoundWait = 0.2f;
constexpr VoiceLine kPutSound{"put inside.mp3", 0.1f};
constexpr const char* kDoorSound[2] = {"idle_open_right_hand.mp3", "idle_open_Left_hand.mp3"};  // [left]
constexpr const char* kCleanSound = "dust_clean.mp3";
// A compliment by a random number mod 5; the last slot says nothing.
constexpr const char* kCompliments[5] = {"GOOD JOB .mp3", "WEL DONE .mp3", "YOU DOING GREAT .mp3", "JUST SOME MORE .mp3",
                                         nullptr};
// The end runs in this order: 2.5 s of waiting, the last voice line, 1 s more, then the end
// screen.
constexpr float kLastWait = 2.5f, kEndWait = 1.0f;
constexpr VoiceLine kLastLine{"LAST SENTENCE3 .mp3", 4.3f};

// --- the robot ---------------------------------------------------------------------------------
constexpr const char* kRobotJson = "robot front_view_3.json";
constexpr const char* kRobotAtlas = "robot front_view_3.atlas";
// The time scale belongs to the whole skeleton, so each change of animation that needs another
// speed sets it again: 0.5 for idling, 0.9 for doors and cleaning, 1.0 for a blink.
constexpr float kRobotLoaderScale = 0.6f, kRobotIdleSpeed = 0.5f, kRobotBusySpeed = 0.9f, kRobotBlinkSpeed = 1.0f;
constexpr Vec2 kRobotAt{547, 231}, kShadowAt{550, 317};
constexpr int kRobotZ = 1, kShadowZ = 0;
constexpr const char* kIdle = "idle";
constexpr const char* kTurn[2] = {"Idle_Right", "Idle_Left"};  // [left]
constexpr const char* kDoorOpen[2] = {"idle_open_right_hand", "idle_open_Left_hand"};
constexpr const char* kBlink = "idle_EB";
constexpr const char* kClean = "dust_clean";

// --- dusts -------------------------------------------------------------------------------------
struct Dust { Vec2 at; bool left; Vec2 shadow; };
// One row per dust, where dust i uses row i - 1. `at` is in design coordinates, `left` picks the
// arm and the matching entry of every [left] table, and `shadow` is a fraction of the dust
// picture's own size.
constexpr Dust kDustTable[View_3::kDusts] = {
    {{334, 104}, true, {1 / 2.f, 1 / 2.8f}},  {{509, 184}, true, {1 / 2.f, 1 / 9.f}},
    {{677, 255}, false, {1 / 2.f, 1 / 2.5f}}, {{759, 170}, false, {1 / 1.8f, 1 / 4.f}},
    {{402, 238}, true, {1 / 1.5f, 1 / 4.f}},  {{300, 182}, true, {1 / 2.f, 1 / 3.5f}},
    {{661, 101}, false, {1 / 2.5f, 1 / 14.f}},
};
constexpr const char* kDustFormat = "view3_dust-%d.png";
constexpr const char* kDustShadowFormat = "view3_dust-%d-shadow.png";
// The touch areas sit below the pieces, and the shadow's -1 is relative to its dust, which puts it
// behind that picture only.
constexpr int kDustZ = 1, kDustShadowZ = -1, kDustAreaZ = 0;
constexpr float kAreaScale = 0.3f, kSmallAreaScale = 0.2f;
constexpr int kSmallArea = 6;
constexpr float kInnerDustScale = 0.3f;
constexpr float kJellyStep = 0.2f;
constexpr float kWiggleAngle = -5, kWiggleStep = 0.2f;
constexpr unsigned kWiggles = 3;
// A piece moves only forward through these values: tapped, put inside, cleaned, done. The level's
// progress is read from them, so a step that skips one would stop the checks in Dust_cleanProcess
// and view_complete from passing.
enum : int { kOnGround = 0, kPicked = 1, kInside = 2, kCleaning = 3, kDone = 5 };

// --- door and belly ----------------------------------------------------------------------------
constexpr const char* kDoorPicture = "view3_Door_open_close.png";
constexpr Vec2 kDoorOffset{-27, -3};
constexpr float kDoorOffsetScale = 0.1f;
// The first value counts from the opening of the door for a put, the second from the start of the
// cleaning. The first must stay below kCleanCheckAfterPut (2.5 s), or its pending show would bring
// the door back during the cleaning.
constexpr float kDoorShowAgain = 2.0f, kDoorAfterClean = 2.3f;
constexpr const char* kBellyPicture = "home.png";
constexpr Vec2 kBellyAt{550, 410};
// Below the backdrop's 0, so the belly picture is covered and serves only as a touch area and as
// the place of the burst.
constexpr int kBellyZ = -10;
constexpr float kBellyScale = 0.8f;

// --- hints -------------------------------------------------------------------------------------
constexpr const char* kHandHintPicture = "Hand_indication copy.png";
constexpr Vec2 kHandHintAt{550.9107f, 467.73907f};
constexpr int kHandHintZ = 50;
constexpr float kHandHintScale = 0.5f, kHopHeight = 10, kHopTime = 0.2f;
constexpr int kHops = 2;
constexpr Vec2 kFirstHintOffset{70, -30};
constexpr float kFirstHintDelay = 1.5f;

// --- the arms ----------------------------------------------------------------------------------
struct Piece { const char* picture; Vec2 at; float rotation; };
// Everything that differs between the two arms. The upper pieces and armAt are placed on the
// holder under the shoulder, clawHome is a design point on the layer, and the finger and carried
// positions are inside the claw picture.
struct ArmTable {
    const char* shoulder; const char* bone; Vec2 offset; float rotation;
    Piece upperA, upperB;
    Vec2 armAt;
    const char* claw; Vec2 clawHome;
    Piece finger;
    Vec2 fingerBackAt; float fingerBackScaleX;
    Vec2 carriedAt;
};
constexpr const char* kArmPicture = "view3_lefthand-part03 copy.png";
constexpr ArmTable kArms[2] = {  // [left]
    {"view3_righthand.png", "bone5", {80, -80}, -10,
     {"view3_righthand-part01.png", {33, 143}, 7}, {"view3_righthand-part02.png", {58, 137}, 0},
     {63.716274f, 131.323624f},
     "view3_righthand-part04.png", {683.693481f, 363.977203f},
     {"view3_rightfinger01.png", {11, 6}, 0},
     {50, 6}, 1,
     {32.91197f, 1.540215f}},
    {"view3_lefthand.png", "bone4", {-85, -80}, 8,
     {"view3_lefthand-part01.png", {99, 142}, -7}, {"view3_lefthand-part02.png", {73, 139}, 0},
     {67.76948f, 131.32362f},
     "view3_lefthand-part04.png", {414.23685f, 363.9772f},
     {"view3_leftfinger01.png", {38, 7}, 0},
     {3, 11}, -1,
     {33.88474f, 1.540215f}},
};
constexpr int kArmLayerZ = 1, kUpperAZ = 3, kUpperBZ = 1, kArmZ = -1, kClawZ = 11, kFingerZ = 1, kFingerBackZ = 3,
              kCarriedZ = 1;
// The pivot is the middle of the picture's right edge, so an unrotated arm extends to the left of
// its shoulder point. The angle computed in aim relies on this.
constexpr Vec2 kArmAnchor{1, 0.5f};
// With the pivot on the right edge, -90 makes the arm hang straight down. The reaches are
// horizontal scale factors: 0.3 shows the arm at 30 percent of its picture's length, before the
// screen factor.
constexpr float kRestRotation = -90, kRestReach = 0.3f, kFoldedReach = 0.25f, kClawScale = 1.2f;
constexpr const char* kOpenFinger = "finger-back01.png";
constexpr const char* kClosedFinger = "finger-back02.png";
// Degrees in one radian, 180 / pi.
constexpr float kDegrees = 57.29578f;
constexpr float kReachTilt = 0.08f, kLeftPutTilt = -0.2f, kRightTilt = -0.08f;

// Reaching (Hand_action / Hand_action1).
constexpr float kReachWait = 1.0f, kReachWaitDust6 = 1.12f, kTurnTime = 0.5f;
// Counted from the tap. The longest reach ends at 1.0 + 1.0 = 2.0 s, so the pull back starts just
// after the claw has arrived.
constexpr float kBringBackAfter = 2.1f;
// `shorten` is taken off the computed scale factor, so the arm ends a little short of the touch,
// and clawOffset is added to the touch point to place the claw.
struct LeftReach { float shorten, stretchTime; Vec2 clawOffset; float clawTime; };
constexpr LeftReach kLeftReachDust6{0.15f, 0.8f, {10, 40}, 0.7f};
constexpr LeftReach kLeftReachDust2{0.07f, 1.0f, {-20, 30}, 0.7f};
constexpr LeftReach kLeftReachOther{0.03f, 1.0f, {-20, 30}, 1.0f};
constexpr float kDust2ClawAngle = -30, kDust2ClawTurn = 1.0f;
constexpr float kRightShorten = 0.03f, kRightStretchTime = 1.0f, kRightClawTime = 1.0f;
constexpr Vec2 kRightClawOffsetDust7{30, 30}, kRightClawOffset{20, 40};

// Bringing back (move_back_hand / move_back_hand1).
constexpr float kBackWait = 1.0f, kBackWaitDust2 = 1.2f, kBackTime = 1.0f;
constexpr Vec2 kLeftClawBack{413.10196f, 377.9202f};
constexpr float kLeftClawJumpX = -23;
constexpr Vec2 kLeftDustBack{405.15768f, 327.9848f}, kRightDustBack{702.6624f, 312.94617f};
constexpr Vec2 kRightClawBack{683.6935f, 363.9772f};
constexpr int kRightDustBackZ = 10;

// Putting in (move_to_robot_lest_work_*).
constexpr float kPutTurn = 0.2f, kPutStretch = 0.5f, kPutShorten = 0.09f, kPutLoggedLonger = 0.03f;
// The piece flies in for 0.3 s, which ends before the copy inside the robot appears at
// kInnerShowAfterPut (0.4 s).
constexpr float kDustInAngle = -70, kDustInTime = 0.3f;
constexpr Vec2 kDustIn{557.8822f, 405.88727f};
constexpr float kClawInAngle[2] = {70, -70};  // [left]
constexpr Vec2 kClawIn[2] = {{575.878418f, 400.861298f}, {493.03104f, 415.85812f}};
// The rest movement starts 0.4 s after the put, when the claw's 0.3 s move into the belly is over.
constexpr float kRestAfterPut = 0.4f, kRestTime = 0.2f, kRightFingerOpenWait = 1.0f;

// --- timers after a pick and a put (seconds) ---------------------------------------------------
constexpr float kDoorFreeAfterPick = 5.0f, kHandHintAfterPick = 4.5f;
constexpr float kComplimentAfterPut = 0.1f, kInnerShowAfterPut = 0.4f, kBurstAfterPut = 1.0f;
// These count from the put. The next pick is possible after 1 s, but its own put takes at least 5
// s more, so the check at 2.5 s has run before another put can schedule it again.
constexpr float kDustFreeAfterPut = 1.0f, kCleanCheckAfterPut = 2.5f, kTouchOffAfterPut = 1.0f;
constexpr float kCelebrationDelay = 1.0f;
constexpr Vec2 kCelebrationAt{512, 700};

// --- backdrop ----------------------------------------------------------------------------------
constexpr int kBackdropZ = 0;
// The order matters: the end screen covers the hints and the celebration at 100, and the settings
// panel stays above the end screen.
constexpr int kPanelZ = 1000000, kHintsZ = 100, kEndScreenZ = 10000;
constexpr Vec2 kCentre{512, 384}, kSkyParticleAt{512, 500}, kBuildingAt{512, 381}, kFlowersFrontAt{905.484497f, 34.533249f};
constexpr float kBackdropStretchX = 1.25f;
constexpr int kFlowers = 86;
constexpr Range kFlowerX{895.432556f, 1015.245117f}, kFlowerY{172.260925f, 324.985443f};
constexpr float kFlowerScale = 0.3f, kFlowerScaleSpread = 0.2f, kFlowerSway = 10;
constexpr Vec2 kFlowerAnchor{0.8f, 0};

// One round trip: wait, travel from `from` to `to`, jump to `back`, rest. Only the first trip
// starts at `from`; later ones start at `back`.
struct Flight { Vec2 from; float wait; Vec2 to; Vec2 back; float rest; };
constexpr const char* kCloudPicture = "view3_cloud.png";
constexpr float kCloudTravel = 40;
constexpr Flight kClouds[] = {{{-150, 703}, 0, {1500, 703}, {-150, 703}, 0},
                              {{-300, 686}, 15, {1500, 686}, {-300, 686}, 0},
                              {{-450, 686}, 25, {1500, 690}, {-450, 686}, 0}};
constexpr const char* kBirdFormat = "mapBird0%d.png";
constexpr int kBirdFrames = 9;
constexpr float kBirdFrame = 0.05f, kBirdHop = 20, kBirdHopTime = 1, kBirdTravel = 10;
// Each row adds up to the same round of 15 s with the 10 s flight: 5 + 10, and 4.6 + 10 + 0.4. The
// birds therefore keep their spacing from round to round.
constexpr Flight kBirds[] = {{{-150, 630}, 5, {1200, 680}, {-200, 660}, 0},
                             {{-150, 660}, 4.6f, {1200, 650}, {-200, 630}, 0.4f},
                             {{-150, 690}, 5, {1200, 620}, {-200, 600}, 0}};

// --- helpers -----------------------------------------------------------------------------------

float randomeInterval() { return 3 + 2 * unit(); }
// The remainder is 0, 1 or 2, so the result is 5, 6 or 7 whole seconds.
float eyeblinkInterval() { return static_cast<float>(sk::random32() % 3 + 5); }

// Returns null when the picture can't be created, so callers test the result before adding it.
sk::RefPtr<sk::Sprite> meanSprite(const std::string& picture, Vec2 at, float f = 1) {
    auto s = sk::Sprite::create(picture);
    if (!s) return nullptr;
    s->setPosition(atDesign(at.x, at.y));
    setMeanScale(s.get(), f);
    return s;
}

// Three clicks of the arm's motor, each cut after half a second.
sk::RefPtr<sk::Sequence> armClicks(float wait, int n) {
    // The clicks follow one another after the wait: with a wait of 1 s and n = 3 they start at
    // 1.0, 1.5 and 2.0 s.
    std::vector<A> steps{delay(wait)};
    for (int k = 0; k < n; ++k) steps.push_back(SoundAction::create(kArmMove, kArmMoveStep));
    return seqList(std::move(steps));
}

}  // namespace

// --- creation ----------------------------------------------------------------------------------

template class game::ScreenLayer<View_3>;

void View_3::TouchOn(float) { setTouchEnabled(true); }
void View_3::TouchOff() { setTouchEnabled(false); }

bool View_3::init() {
    // Nothing has been picked yet, so the belly must not answer. The first pick's timer,
    // remove_durt_menage, is what opens it.
    door_busy = true;
    gateInput(kInputDelays);

    addPanel(kPanelZ);
    setting = panel_;

    // Nothing of the screens before is needed here.
    sk::Director::get().textureCache().removeAll();

    demoClass::ZELPromotion_ShowHomeScreenPopup(false);
    demoClass::ZELPromotion_HideMoreButton();

    addCelebration(kHintsZ);
    hints_ = HintAnimation::create();
    if (hints_) addChild(hints_.get(), kHintsZ);

    runAction(seq(delay(kOpeningWait), SoundAction::create(kOpening)));

    buildHandHint();
    buildBackdrop();
    buildSkyLife();
    buildDusts();
    schedule(&View_3::Randomeeffct, randomeInterval());

    // The robot has to exist first: the arms, the inner dusts and the door all attach to its
    // skeleton, and their builders return at once without it.
    buildRobot();
    buildArm(true);
    buildArm(false);
    buildInnerDustsAndDoor();
    buildAreas();

    if (hints_) {
        // The hint points beside the first dust: 334 + 70 and 104 - 30 give the design point (404,
        // 74).
        const Vec2 first = kDustTable[0].at;
        hints_->BlinkHint(atDesign(first.x + kFirstHintOffset.x, first.y + kFirstHintOffset.y), kFirstHintDelay);
    }

    doorArea_ = meanSprite(kBellyPicture, kBellyAt, kBellyScale);
    if (doorArea_) addChild(doorArea_.get(), kBellyZ);

    // The second draw replaces the interval of the first.
    schedule(&View_3::Randomeeffct, randomeInterval());

    reportScreen(this, kScreenName);
    followViewScale();
    // Sets the width of the three backdrop pictures to 1.25 times the horizontal screen factor. It
    // comes after followViewScale so that this width is the last one written.
    for (auto& s : stretched_)
        if (s) s->setScaleX(kBackdropStretchX * POSX());
    return true;
}

void View_3::buildHandHint() {
    handHint_ = sk::Sprite::create(kHandHintPicture);
    if (!handHint_) return;
    handHint_->setPosition(atDesign(kHandHintAt.x, kHandHintAt.y));
    // Scale 0 hides the hand while its hopping keeps running, so showing or hiding it later is
    // only a change of scale and needs no action to be started or stopped.
    handHint_->setScale(0);
    addChild(handHint_.get(), kHandHintZ);
    handHint_->runAction(forever(jumpBy(kHopTime, {0, 0}, kHopHeight, kHops)));
}

void View_3::buildBackdrop() {
    stretched_[0] = designSprite("view3_sky.png", kCentre);
    if (stretched_[0]) addChild(stretched_[0].get(), kBackdropZ);
    if (auto sparkle = sk::ParticleSystem::create("SkyParticle.plist")) {
        sparkle->setPosition(atDesign(kSkyParticleAt.x, kSkyParticleAt.y));
        sparkle->setScale(meanScale());
        addChild(sparkle.get(), kBackdropZ);
    }
    stretched_[1] = designSprite("view3_building.png", kBuildingAt);
    if (stretched_[1]) addChild(stretched_[1].get(), kBackdropZ);
    stretched_[2] = designSprite("view3_front-bg.png", kCentre);
    if (stretched_[2]) addChild(stretched_[2].get(), kBackdropZ);

    const float margin = 2.0f * static_cast<float>(I5_Width);
    for (int k = 0; k < kFlowers; ++k) {
        auto flower = sk::Sprite::create("flower-single.png");
        // All the flowers share one picture, so if it fails once the rest would fail too.
        if (!flower) break;
        const float x = drawn({kFlowerX.low + margin, kFlowerX.high + margin});
        const float y = drawn(kFlowerY);
        flower->setPosition(atDesign(x, y));
        flower->setScale(kFlowerScale + kFlowerScaleSpread * unit());
        flower->setAnchorPoint(kFlowerAnchor);
        addChild(flower.get(), kBackdropZ);
        // Drawn once per flower and then repeated, so each one sways at its own pace and the bed
        // doesn't move in step.
        const float there = 1 + unit(), back = 1 + unit();
        flower->runAction(forever(seq(rotateTo(there, -kFlowerSway), rotateTo(back, kFlowerSway))));
    }
    if (auto front = designSprite("flowe02r.png", kFlowersFrontAt)) addChild(front.get(), kBackdropZ);
}

void View_3::buildSkyLife() {
    for (const Flight& c : kClouds) {
        auto cloud = meanSprite(kCloudPicture, c.from);
        if (!cloud) continue;
        addChild(cloud.get(), kBackdropZ);
        std::vector<A> steps;
        // The wait is inside the repeated sequence and so comes back every round: the second cloud
        // takes 15 + 40 = 55 s per round, the first only 40 s.
        if (c.wait > 0) steps.push_back(delay(c.wait));
        steps.push_back(moveTo(kCloudTravel, atDesign(c.to.x, c.to.y)));
        steps.push_back(place(atDesign(c.back.x, c.back.y)));
        cloud->runAction(forever(seqList(std::move(steps))));
    }
    std::vector<std::string> frames;
    for (int k = 0; k < kBirdFrames; ++k) frames.push_back(numbered(kBirdFormat, k));
    for (const Flight& b : kBirds) {
        auto bird = designSprite(frames.front(), b.from);
        if (!bird) continue;
        addChild(bird.get(), kBackdropZ);
        if (auto flap = animate(frames, kBirdFrame)) bird->runAction(forever(flap));
        // A jump with no net distance. It adds the bobbing while the separate sequence below
        // carries the bird across.
        bird->runAction(forever(jumpBy(kBirdHopTime, {0, 0}, kBirdHop, 1)));
        std::vector<A> steps{delay(b.wait), moveTo(kBirdTravel, atDesign(b.to.x, b.to.y)), place(atDesign(b.back.x, b.back.y))};
        if (b.rest > 0) steps.push_back(delay(b.rest));
        bird->runAction(forever(seqList(std::move(steps))));
    }
}

void View_3::buildDusts() {
    for (int i = 1; i <= kDusts; ++i) {
        const Dust& d = kDustTable[i - 1];
        auto dust = meanSprite(numbered(kDustFormat, i), d.at);
        if (!dust) continue;
        if (auto shadow = sk::Sprite::create(numbered(kDustShadowFormat, i))) {
            const sk::Size size = dust->getContentSize();
            // Places the shadow by fractions of the picture: dust 2 has 1/2 and 1/9, so a picture
            // 90 high puts its shadow 10 above the bottom edge. As a child, the shadow moves,
            // turns and shrinks with its dust.
            shadow->setPosition(size.width * d.shadow.x, size.height * d.shadow.y);
            dust->addChild(shadow.get(), kDustShadowZ);
        }
        addChild(dust.get(), kDustZ);
        dusts_[(size_t)i - 1] = dust;
    }
}

void View_3::buildRobot() {
    if (auto shadow = designSprite("view3_shadow.png", kShadowAt)) addChild(shadow.get(), kShadowZ);
    robot_ = sk::SkeletonNode::create(kRobotJson, kRobotAtlas, kRobotLoaderScale);
    if (!robot_) return;
    robot_->setPosition(atDesign(kRobotAt.x, kRobotAt.y));
    setDesignScale(robot_.get());
    robot_->setAnimation(0, kIdle, true);
    robot_->setTimeScale(kRobotIdleSpeed);
    addChild(robot_.get(), kRobotZ);
}

// Builds one arm in two parts. The shoulder, upper pieces and stretching arm follow a robot bone,
// while the claw is a child of the layer and is moved on its own. Reaching therefore animates both
// toward the same touch. `left` also serves as the index into kArms.
void View_3::buildArm(bool left) {
    if (!robot_) return;
    const ArmTable& t = kArms[left];
    const float m = meanScale();
    auto shoulder = SkeletonSprite::create(t.shoulder, robot_.get());
    if (!shoulder) return;
    // The bone gives only its position; the shoulder's angle comes from the table and stays fixed
    // through the robot's animations.
    shoulder->CanUpdateRotation(false);
    shoulder->CanUpdateScaling(false);
    shoulder->AttachBone(t.bone, t.offset.x * POSX(), t.offset.y * POSY());
    shoulder->setRotation(t.rotation);
    (left ? leftShoulder_ : rightShoulder_) = shoulder;

    // The arm's pictures sit on a plain node so they follow the robot's body with the shoulder.
    auto holder = sk::Node::create();
    shoulder->addChild(holder.get(), kArmLayerZ);
    for (const auto& [p, z] : {std::pair{&t.upperA, kUpperAZ}, std::pair{&t.upperB, kUpperBZ}}) {
        auto part = sk::Sprite::create(p->picture);
        if (!part) continue;
        part->setPosition(atDesign(p->at.x, p->at.y));
        part->setRotation(p->rotation);
        part->setScale(m);
        holder->addChild(part.get(), z);
    }
    auto arm = sk::Sprite::create(kArmPicture);
    if (arm) {
        arm->setAnchorPoint(kArmAnchor);
        arm->setPosition(atDesign(t.armAt.x, t.armAt.y));
        arm->setRotation(kRestRotation);
        // Only the horizontal factor is shortened, so the resting arm gets shorter and keeps its
        // thickness.
        arm->setScale(kRestReach * POSX(), POSY());
        holder->addChild(arm.get(), kArmZ);
    }
    (left ? leftArm_ : rightArm_) = arm;

    auto claw = designSprite(t.claw, t.clawHome);
    if (!claw) return;
    setDesignScale(claw.get(), kClawScale);
    addChild(claw.get(), kClawZ);
    (left ? leftClaw_ : rightClaw_) = claw;
    if (auto finger = sk::Sprite::create(t.finger.picture)) {
        finger->setPosition(t.finger.at);
        claw->addChild(finger.get(), kFingerZ);
    }
    auto back = sk::Sprite::create(kOpenFinger);
    if (back) {
        back->setPosition(t.fingerBackAt);
        back->setScale(t.fingerBackScaleX, 1);
        claw->addChild(back.get(), kFingerBackZ);
    }
    (left ? leftFingerBack_ : rightFingerBack_) = back;
    auto& carried = left ? leftCarried_ : rightCarried_;
    // The claw holds a copy of every dust at scale 0. Carrying a piece means showing its copy and
    // hiding the real one, which saves moving a node between parents.
    for (int i = 1; i <= kDusts; ++i) {
        auto piece = sk::Sprite::create(numbered(kDustFormat, i));
        if (!piece) continue;
        piece->setPosition(t.carriedAt);
        piece->setScale(0);
        claw->addChild(piece.get(), kCarriedZ);
        carried[(size_t)i - 1] = piece;
    }
}

void View_3::buildInnerDustsAndDoor() {
    if (!robot_) return;
    for (int i = 1; i <= kDusts; ++i) {
        const std::string picture = numbered(kDustFormat, i);
        auto inner = SkeletonSprite::create(picture.c_str(), robot_.get());
        if (!inner) continue;
        inner->CanUpdateRotation(false);
        inner->CanUpdateScaling(false);
        inner->AttachBone(numbered("dust-%d", i).c_str(), 0, 0);
        inner->setScale(kInnerDustScale);
        // Each copy rides on its own bone and stays hidden until put shows it.
        inner->setVisible(false);
        innerDusts_[(size_t)i - 1] = inner;
    }
    door_ = SkeletonSprite::create(kDoorPicture, robot_.get());
    if (door_) {
        door_->CanUpdateRotation(true);
        door_->CanUpdatePosition(true);
        door_->CanUpdateScaling(false);
        door_->AttachBone("Door_open_close", kDoorOffset.x * POSX(), kDoorOffset.y * POSY());
        door_->SetOffsetScaleX(kDoorOffsetScale);
        door_->SetOffsetScaleY(kDoorOffsetScale);
    }
}

// Creates the invisible touch areas at the dusts' starting places. They are separate from the
// dusts because those are shrunk and moved away once picked, while an area stays where it is.
void View_3::buildAreas() {
    for (int i = 1; i <= kDusts; ++i) {
        auto area = meanSprite(numbered(kDustFormat, i), kDustTable[i - 1].at, i == kSmallArea ? kSmallAreaScale : kAreaScale);
        if (!area) continue;
        area->setVisible(false);
        addChild(area.get(), kDustAreaZ);
        dustAreas_[(size_t)i - 1] = area;
    }
}

// --- touches -----------------------------------------------------------------------------------

void View_3::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    touch_point = touchInLayer(this, touches);
    // The touch point is still stored, but taps do nothing once the end screen is up.
    if (is_last_screen) return;
    const Vec2 at = touch_point;
    // The first match wins and returns, so one tap causes at most one pick or one put. dust_busy
    // stays set from a pick until 1 s after its put, so no more than one piece is in the picked
    // state and the belly test can find only that one.
    for (int i = 1; i <= kDusts; ++i) {
        sk::Sprite* d = dust(i);
        // Only a piece still on the ground answers: a tap on the old place of one already inside
        // would bring a copy back out, and during the cleaning would stop the level for good.
        if (hitTest(dustArea(i), at) && d && d->getNumberOfRunningActions() == 0 && !dust_busy &&
            dust_state[(size_t)i - 1] == kOnGround) {
            pick(i, at);
            return;
        }
        if (hitTest(doorArea_.get(), at) && dust_state[(size_t)i - 1] == kPicked && !door_busy) {
            put(i, at);
            return;
        }
    }
}

void View_3::onTouchesMoved(const std::vector<sk::Touch>& touches) { touch_point = touchInLayer(this, touches); }

void View_3::onTouchesEnded(const std::vector<sk::Touch>& touches) {
    touch_point = touchInLayer(this, touches);
    sk::log("\n%1f*POSX,%1f*POSY", touch_point.x, touch_point.y);
}

// Starts the blink interval afresh with a newly drawn length, so that a blink doesn't fall at once
// on top of the movement that the tap starts.
void View_3::restartEyeblink() {
    unschedule(&View_3::Robot_Eyeblink);
    schedule(&View_3::Robot_Eyeblink, eyeblinkInterval());
}

// Starts the carrying of dust i, which was tapped at `at`. The state changes at once, but the
// belly opens only after the timer at the end, when the arm has come back with the piece.
void View_3::pick(int i, Vec2 at) {
    const bool left = kDustTable[i - 1].left;
    restartEyeblink();
    if (hints_) hints_->HideHint();
    // Blocks every other piece until this one has been put inside; mange_durt_touch clears it.
    dust_busy = true;
    NodeEffects::BouncingJelly(dust(i), kJellyStep, 0);
    dust_state[(size_t)i - 1] = kPicked;
    sk::Director::get().audio().playEffect(kDustTap);
    selected_dust = i;
    // Kept because the pull back runs 2.1 s later, when touch_point may already hold another tap.
    pickPoint_ = at;
    if (robot_) robot_->setAnimation(0, kTurn[left], false);
    if (left) Hand_action(at, i);
    else Hand_action1(at, i);
    scheduleOnce(&View_3::remove_durt_menage, kDoorFreeAfterPick);
    scheduleOnce(&View_3::durt_remoe_hint, kHandHintAfterPick);
}

// Puts the waiting dust i into the robot. The real piece flies to the belly, its copy on the
// skeleton appears, and timers release the next pick and check whether this was the last piece.
void View_3::put(int i, Vec2 at) {
    const bool left = kDustTable[i - 1].left;
    restartEyeblink();
    Robot_DoorOpen(i);
    if (handHint_) handHint_->setScale(0);
    dust_state[(size_t)i - 1] = kInside;
    // Closes the belly until the next pick's timer opens it again.
    door_busy = true;
    if (left) move_to_robot_lest_work_left(at, i);
    else move_to_robot_lest_work_right(at, i);
    scheduleOnce(&View_3::Appricition, kComplimentAfterPut);
    runAction(seq(delay(kPutSoundWait), SoundAction::create(kPutSound)));
    if (SkeletonSprite* inner = innerDust(i)) inner->runAction(seq(delay(kInnerShowAfterPut), show()));
    if (celebration_ && doorArea_) celebration_->ResetParticle(false, doorArea_->getPosition(), kBurstAfterPut);
    scheduleOnce(&View_3::mange_durt_touch, kDustFreeAfterPut);
    // Runs after every put; it does nothing until all the pieces are inside.
    scheduleOnce(&View_3::Dust_cleanProcess, kCleanCheckAfterPut);
    TouchOff();
    // Drops a pending switch-on first, so that touch stays off for the full second counted from
    // this put.
    unschedule(&View_3::TouchOn);
    scheduleOnce(&View_3::TouchOn, kTouchOffAfterPut);
}

// --- angles and reach ----------------------------------------------------------------------------

float View_3::changingAngleAccordingToCoordinateSystem(Vec2, Vec2, float angle) {
    // Moves the negative half of the circle up by a full turn, so -90 becomes 270, while 45 stays
    // 45. The two points play no part in the result.
    if (angle >= -180 && angle < 0) return angle + 360;
    return angle;
}

// Computes how to turn and stretch an arm so that it goes from its shoulder to `target`. `c` is a
// correction in radians. The results come back in rotation (degrees), reach (horizontal scale) and
// theta (the angle before its sign is turned).
void View_3::aim(sk::Sprite* arm, Vec2 target, float c, float& rotation, float& reach, float& theta) const {
    // The arm hangs under the shoulder on the skeleton, so its position is converted to the
    // layer's space, where the touch point is also given.
    const Vec2 p = convertToNodeSpace(arm->getParent()->convertToWorldSpace(arm->getPosition()));
    // The vector runs from the target to the shoulder because the unrotated arm points left. For a
    // target straight below, the difference is (0, 100), which gives 90 degrees; with c = 0.08
    // theta is about 94.6 and rotation about -94.6, close to the hanging pose.
    theta = static_cast<float>((std::atan2(p.y - target.y, p.x - target.x) + c) * kDegrees);
    theta = changingAngleAccordingToCoordinateSystem(p, target, theta);
    rotation = -theta;
    const float w = arm->getContentSize().width;
    const float d = std::hypot(p.x - target.x, p.y - target.y);
    // The scale that makes the picture as long as the distance: a width of 200 and a distance of
    // 150 give 0.75. A picture without width gives 0 and avoids the division.
    reach = w > 0 ? d / w : 0;
}

// --- the left arm ------------------------------------------------------------------------------

void View_3::Hand_action(Vec2 touch, int i) {
    if (!leftArm_ || !leftClaw_) return;
    float rotation = 0, reach = 0, theta = 0;
    aim(leftArm_.get(), touch, kReachTilt, rotation, reach, theta);
    // The turn and the stretch below are separate actions that overlap, so the arm swings and
    // grows at the same time. For dust 6 the turn starts 0.12 s after the stretch.
    leftArm_->runAction(seq(delay(i == 6 ? kReachWaitDust6 : kReachWait), rotateTo(kTurnTime, rotation)));
    leftArm_->setScaleY(POSY());
    runAction(armClicks(kReachWait, 3));

    // Ends any leftover movement, so that only the new reach sets the claw's position.
    leftClaw_->stopAllActions();
    const LeftReach& r = i == 6 ? kLeftReachDust6 : i == 2 ? kLeftReachDust2 : kLeftReachOther;
    // The left arm thickens as it reaches: both its factors go to the reach.
    leftArm_->runAction(seq(delay(kReachWait), scaleTo(r.stretchTime, reach - r.shorten)));
    leftClaw_->runAction(seq(delay(kReachWait), moveTo(r.clawTime, touch + r.clawOffset)));
    if (i == 2) leftClaw_->runAction(seq(delay(kReachWait), rotateTo(kDust2ClawTurn, kDust2ClawAngle)));

    // The follow-up runs on the layer with i captured, so it doesn't depend on the actions of the
    // arm or the claw.
    runAction(seq(delay(kBringBackAfter), call([this, i] { move_back_hand(i); })));
}

// Second half of a left pick: the finger closes, the carried copy replaces the real dust, and arm
// and claw return to the body. There they wait with the piece until the belly is tapped.
void View_3::move_back_hand(int i) {
    runAction(armClicks(kBackWait, 3));
    if (leftFingerBack_) leftFingerBack_->setTexture(kClosedFinger);
    if (sk::Sprite* c = carried(true, i)) c->setScale(1);
    if (sk::Sprite* d = dust(i)) d->setScale(0);
    sk::log("choise_durt--- %d", i);

    if (leftArm_)
        leftArm_->runAction(seq(delay(i == 2 ? kBackWaitDust2 : kBackWait),
                                spawn(scaleTo(kBackTime, kFoldedReach * POSX(), POSY()), rotateTo(kBackTime, kRestRotation))));
    if (leftClaw_) {
        const Vec2 home = atDesign(kLeftClawBack.x, kLeftClawBack.y);
        // Dust 6 straightens the claw before the way back. Dust 2 turned it by -30 while reaching,
        // and keeps that tilt until the claw is home.
        if (i == 6) {
            leftClaw_->runAction(seq(delay(kBackWait), rotateTo(0, 0), moveTo(kBackTime, home)));
        } else if (i == 2) {
            leftClaw_->runAction(seq(delay(kBackWait), moveTo(kBackTime, home), rotateTo(0, 0)));
        } else if (i == 1) {
            // The claw starts from where the child tapped this piece, not from a later tap.
            leftClaw_->setPosition(pickPoint_.x + kLeftClawJumpX * POSX(), pickPoint_.y * POSY());
            leftClaw_->runAction(seq(delay(kBackWait), moveTo(kBackTime, home)));
        } else {
            leftClaw_->runAction(seq(delay(kBackWait), moveTo(kBackTime, home)));
        }
    }
    // The real dust is at scale 0 now and travels unseen to a point near the body, so that put can
    // show it there and fly it in.
    if (sk::Sprite* d = dust(i)) d->runAction(seq(delay(kBackWait), moveTo(kBackTime, atDesign(kLeftDustBack.x, kLeftDustBack.y))));
}

void View_3::move_to_robot_lest_work_left(Vec2 touch, int i) {
    if (!leftArm_ || !leftClaw_) return;
    float rotation = 0, reach = 0, theta = 0;
    // The shoulder is aimed at the tap on the belly this time, with its own tilt.
    aim(leftArm_.get(), touch, kLeftPutTilt, rotation, reach, theta);
    leftArm_->runAction(rotateTo(kPutTurn, rotation));
    sk::log("find the -- angel -- %f", theta);
    leftArm_->setScaleY(POSY());
    leftArm_->runAction(scaleTo(kPutStretch, reach - kPutShorten, POSY()));
    sk::log("find the --- scale -- %f", reach + kPutLoggedLonger);

    if (sk::Sprite* c = carried(true, i)) c->setScale(0);
    // Instant steps surround the flight: the piece takes its angle at once, moves for 0.3 s, then
    // vanishes by scaling to 0. The copy on the skeleton takes its place.
    if (sk::Sprite* d = dust(i)) {
        d->setScale(1);
        d->runAction(seq(rotateTo(0, kDustInAngle), moveTo(kDustInTime, atDesign(kDustIn.x, kDustIn.y)), scaleTo(0, 0)));
    }
    leftClaw_->runAction(seq(rotateTo(0, kClawInAngle[1]), moveTo(kDustInTime, atDesign(kClawIn[1].x, kClawIn[1].y))));
    scheduleOnce(&View_3::left_hand_set_proper_set, kRestAfterPut);
}

// Last part of a left put: the finger opens, the arm returns to the hanging pose it was built
// with, and the claw goes back to its home point, level and empty.
void View_3::left_hand_set_proper_set(float) {
    if (leftFingerBack_) leftFingerBack_->runAction(ImageChange::create(kOpenFinger, 0));
    if (leftArm_) leftArm_->runAction(spawn(rotateTo(kRestTime, kRestRotation), scaleTo(kRestTime, kRestReach * POSX(), POSY())));
    const Vec2 home = kArms[1].clawHome;
    if (leftClaw_) leftClaw_->runAction(spawn(rotateTo(0, 0), moveTo(kRestTime, atDesign(home.x, home.y))));
}

// --- the right arm -----------------------------------------------------------------------------

void View_3::Hand_action1(Vec2 touch, int i) {
    // The right arm follows the same steps as Hand_action, but its stretch keeps the vertical
    // factor, and only dust 7 has a claw offset of its own.
    if (!rightArm_ || !rightClaw_) return;
    float rotation = 0, reach = 0, theta = 0;
    aim(rightArm_.get(), touch, kRightTilt, rotation, reach, theta);
    rightArm_->runAction(seq(delay(kReachWait), rotateTo(kTurnTime, rotation)));
    rightArm_->setScaleY(POSY());
    runAction(armClicks(kReachWait, 3));

    rightClaw_->stopAllActions();
    rightArm_->runAction(seq(delay(kReachWait), scaleTo(kRightStretchTime, reach - kRightShorten, POSY())));
    const Vec2 offset = i == 7 ? kRightClawOffsetDust7 : kRightClawOffset;
    rightClaw_->runAction(seq(delay(kReachWait), moveTo(kRightClawTime, touch + offset)));
    sk::log(i == 7 ? "dust 7" : "dust 4");

    // Same timing as on the left: the stretch and the claw are done at 2.0 s, and the pull back
    // starts at 2.1 s.
    runAction(seq(delay(kBringBackAfter), call([this, i] { move_back_hand1(i); })));
}

// The right-hand counterpart of move_back_hand. It has no special cases by dust, and the arm folds
// directly to its resting reach.
void View_3::move_back_hand1(int i) {
    sk::log("choise_durt--- %d", i);
    if (rightFingerBack_) rightFingerBack_->runAction(ImageChange::create(kClosedFinger, 0));
    if (sk::Sprite* c = carried(false, i)) c->setScale(1);
    if (sk::Sprite* d = dust(i)) d->setScale(0);

    runAction(armClicks(kBackWait, 2));
    if (rightArm_)
        rightArm_->runAction(seq(delay(kBackWait),
                                 spawn(scaleTo(kBackTime, kRestReach * POSX(), POSY()), rotateTo(kBackTime, kRestRotation))));
    if (rightClaw_) rightClaw_->runAction(seq(delay(kBackWait), moveTo(kBackTime, atDesign(kRightClawBack.x, kRightClawBack.y))));
    if (sk::Sprite* d = dust(i)) {
        // Lifts the dust above the robot at 1 and keeps it just below the claw at 11, so that it
        // stays in view when it is shown again for the put.
        d->setLocalZOrder(kRightDustBackZ);
        d->runAction(seq(delay(kBackWait), moveTo(kBackTime, atDesign(kRightDustBack.x, kRightDustBack.y))));
    }
}

void View_3::move_to_robot_lest_work_right(Vec2 touch, int i) {
    if (!rightArm_ || !rightClaw_) return;
    float rotation = 0, reach = 0, theta = 0;
    aim(rightArm_.get(), touch, kRightTilt, rotation, reach, theta);
    rightArm_->runAction(rotateTo(kPutTurn, rotation));
    sk::log("find the -- angel -- %f", theta);
    rightArm_->setScaleY(POSY());
    rightArm_->runAction(scaleTo(kPutStretch, reach - kPutShorten, POSY()));

    if (sk::Sprite* c = carried(false, i)) c->setScale(0);
    if (sk::Sprite* d = dust(i)) {
        d->setScale(1);
        d->runAction(seq(rotateTo(0, kDustInAngle), moveTo(kDustInTime, atDesign(kDustIn.x, kDustIn.y)), scaleTo(0, 0)));
    }
    // Index 0 is the right-hand entry of the [left] tables, so this claw turns to 70, the mirror
    // of the left one's -70.
    rightClaw_->runAction(seq(rotateTo(0, kClawInAngle[0]), moveTo(kDustInTime, atDesign(kClawIn[0].x, kClawIn[0].y))));
    scheduleOnce(&View_3::right_hand_set_proper_set, kRestAfterPut);
}

void View_3::right_hand_set_proper_set(float) {
    // This finger opens 0.4 + 1.0 = 1.4 s after the put. The earliest next closing is 1.0 + 2.1 =
    // 3.1 s after it, so the two don't cross.
    if (rightFingerBack_) rightFingerBack_->runAction(seq(delay(kRightFingerOpenWait), ImageChange::create(kOpenFinger, 0)));
    if (rightArm_) rightArm_->runAction(spawn(rotateTo(kRestTime, kRestRotation), scaleTo(kRestTime, kRestReach * POSX(), POSY())));
    if (rightClaw_) rightClaw_->runAction(spawn(rotateTo(0, 0), moveTo(kRestTime, atDesign(kRightClawBack.x, kRightClawBack.y))));
}

// --- the robot ---------------------------------------------------------------------------------

void View_3::Robot_DoorOpen(int i) {
    const bool left = kDustTable[i - 1].left;
    unschedule(&View_3::Robot_Eyeblink);
    if (robot_) {
        // Drops the turn left by the pick and any queued blink, then resets the bones, so that the
        // door animation starts from a known pose.
        robot_->clearTracks();
        robot_->setToSetupPose();
        robot_->setTimeScale(kRobotBusySpeed);
    }
    if (door_) {
        // Hides the separate door picture while the robot's own opening animation plays, and shows
        // it again after 2 s.
        door_->setVisible(false);
        door_->runAction(seq(delay(kDoorShowAgain), show()));
    }
    if (robot_) robot_->addAnimation(1, kDoorOpen[left], false, 0);
    sk::Director::get().audio().playEffect(kDoorSound[left]);
    // Clearing the tracks also removed any queued blink, so blinking begins again with a full new
    // interval.
    schedule(&View_3::Robot_Eyeblink, eyeblinkInterval());
}

void View_3::Robot_Eyeblink(float) {
    if (!robot_) return;
    robot_->setTimeScale(kRobotBlinkSpeed);
    // Added to the queue of track 1, the one the door also uses, so a blink waits for a door
    // animation to end and doesn't cut it off.
    robot_->addAnimation(1, kBlink, false, 0);
}

// Wiggles one randomly chosen dust for 3 x 0.4 = 1.2 s to draw attention. While it wiggles it has
// running actions, so onTouchesBegan doesn't accept a tap on it.
void View_3::Randomeeffct(float) {
    const int i = static_cast<int>(sk::random32() % kDusts) + 1;
    if (sk::Sprite* d = dust(i))
        d->runAction(repeat(seq(rotateTo(kWiggleStep, kWiggleAngle), rotateTo(kWiggleStep, 0)), kWiggles));
}

void View_3::Appricition(float) {
    auto& audio = sk::Director::get().audio();
    // Silences what is still playing so that the compliment is heard alone; the put sound follows
    // 0.1 s later.
    audio.stopAllEffects();
    if (const char* line = kCompliments[sk::random32() % 5]) audio.playEffect(line);
}

void View_3::durt_remoe_hint(float) {
    if (handHint_) setMeanScale(handHint_.get(), kHandHintScale);
}
void View_3::remove_durt_menage(float) { door_busy = false; }
void View_3::mange_durt_touch(float) { dust_busy = false; }

// --- the end -----------------------------------------------------------------------------------

void View_3::Dust_cleanProcess(float) {
    // One piece in another state is enough to wait. This covers a piece picked up again within the
    // 2.5 s since the last put, which is still in the picked state here.
    for (int s : dust_state)
        if (s != kInside) return;
    unschedule(&View_3::Robot_Eyeblink);
    if (door_) door_->setVisible(false);
    // Leaving the inside state makes any later run of this check return above, so the cleaning
    // starts only once.
    for (int& s : dust_state) s = kCleaning;
    if (robot_) {
        robot_->stopAllActions();
        robot_->clearTracks();
        robot_->setToSetupPose();
        robot_->setTimeScale(kRobotBusySpeed);
        robot_->addAnimation(1, kClean, false, 0);
    }
    sk::Director::get().audio().playEffect(kCleanSound);
    // The door's own sequence keeps the time: 2.3 s after the cleaning starts it appears again and
    // the level is completed.
    if (door_) door_->runAction(seq(delay(kDoorAfterClean), show(), call([this] { view_complete(); })));
}

// Closes the level after the cleaning. The state test lets it through once, since all pieces are
// then marked done and a second call would return.
void View_3::view_complete() {
    for (int s : dust_state)
        if (s != kCleaning) return;
    for (int& s : dust_state) s = kDone;
    if (auto* panel = dynamic_cast<SettingPanal*>(setting.get())) panel->zoom_next();
    if (celebration_) celebration_->ResetParticle(true, atDesign(kCelebrationAt.x, kCelebrationAt.y), kCelebrationDelay);
    preloadEndScreen();  // the end screen is coming
    // The sequence belongs to the layer, so the last line and the end screen keep their order
    // whatever the robot and the celebration are doing.
    runAction(seq(delay(kLastWait), SoundAction::create(kLastLine), delay(kEndWait),
                  call([this] { last_screen_open(); })));
    sk::log("hello");
}

void View_3::last_screen_open() { openEndScreen(phase3_last, kEndScreenZ); }
