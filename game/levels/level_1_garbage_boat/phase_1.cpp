/*
 * Runs a level in which the player powers up a boat, steers its collecting arm and catches
 * drifting garbage until eight pieces are in. Control passes through flags in a fixed order: the
 * green button sets powerOn_, which lets the red handle toggle engineOn_, which lets the horn and
 * wheel answer. The running engine schedules new pieces; dragging the wheel leans the arm and
 * shifts the collector, and update tests the pieces against the collector's box. The eighth catch
 * ends play and leads, after a closing line, to the end screen. Buttons and pieces carry their
 * lock in their opacity.
 */
#include "game/levels/level_1_garbage_boat/phase_1.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/director.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_layer_create.h"
#include "game/kit/custom_actions.h"
#include "game/kit/numbered_name.h"
#include "game/kit/random_draws.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK__phase_1_collect_dirt";

// --- input gating (seconds) --------------------------------------------------------------------
constexpr InputDelays kInputDelays{.touch = 3.0f, .keyBack = 5.0f, .keyBackAgain = 3.0f};

// --- voice lines and sounds --------------------------------------------------------------------
constexpr float kOpeningWait = 0.5f;
constexpr int kOpeningTag = 1;  // the opening's action on the layer
constexpr VoiceLine kOpening[] = {{"STARTING SENTECE.mp3", 7.77f}, {"PRESS THE GREEN BUTTON.mp3", 1.51f}};
constexpr const char* kSteeringPrompt = "MOVE THE STEERING LEFT OR RIGHT TO COLLECT THE GARBAGE .mp3";
constexpr const char* kGreenTap = "Green Button Tap.mp3";
constexpr const char* kHandleSound = "Handle move down.mp3";
constexpr const char* kHorn = "Boat Horn.mp3";
constexpr const char* kWheelSound = "Boa Wheel move Left & Right.mp3";
constexpr VoiceLine kGarbageOut{"When dust go outside.mp3", 2.0f};
constexpr float kGarbageOutWait = 2.0f;
constexpr VoiceLine kBeltSound{"Boat Belt Move When Dust Pick.mp3", 3.0f};
// A cheer by a random number mod 4; the last slot says nothing.
constexpr const char* kCheers[4] = {"GOOD GOING .mp3", "WELL DONE .mp3", "SUOERB JOB .mp3", nullptr};
constexpr float kLastWait = 2.5f;
constexpr VoiceLine kLastLine{"LAST SENTENCE1 .mp3", 4.3f};

// --- pictures ----------------------------------------------------------------------------------
constexpr const char* kGreenOff = "phase_1_green_off-.png";
constexpr const char* kGreenOn = "phase_1_green_on.png";
constexpr const char* kGlow = "phase_1_up-effect.png";
constexpr const char* kRing = "Round_indication.png";
constexpr const char* kRedOff = "phase_1_red_off.png";
constexpr const char* kRedOn = "phase_1_red_on.png";
constexpr const char* kHornPicture = "phase1_handel.png";
constexpr const char* kWheelPicture = "phase1_wheel_ship-handel.png";
constexpr const char* kArmPicture = "phase1_up-part.png";
// The first picture comes again at the end, so the run finishes on the picture the belt rests on.
constexpr const char* kBeltFrames[] = {"phase_1_midel-part-animation_1.png", "phase_1_midel-part-animation_2.png",
                                       "phase_1_midel-part-animation_1.png"};
constexpr const char* kCollectorPicture = "phase1_dummy_color-part.png";
constexpr const char* kBoatFrontPicture = "phase1_ship-front-part.png";
constexpr const char* kSmoke = "smokeParticle.plist";
constexpr const char* kTreePicture = "level_1_Tree_3.png";
constexpr const char* kGarbageFormat = "phase_1_Dust-%d.png";
constexpr int kGarbagePictures = 4;

// --- the objects that take part in play --------------------------------------------------------
constexpr Vec2 kGreenAt{708, 107}, kGlowAt{708, 108}, kGreenRingAt{708, 114};
constexpr Vec2 kRedOffAt{100, 157}, kRedOnAt{102, 63}, kRedRingAt{100, 165};
constexpr Vec2 kHornAt{867, 766}, kHornAnchor{0.5f, 0.7f};
constexpr Vec2 kWheelAt{493, 151};
constexpr Vec2 kArmAt{522, 251}, kArmAnchor{0.5f, 0.2f};
constexpr float kArmScaleY = 1.3f;
constexpr Vec2 kBeltAt{351, 114};          // in the arm's own units
constexpr Vec2 kArmTopAt{350, 117}, kArmBackAt{350, 116};
constexpr Vec2 kCollectorAt{525, 415}, kCollectorAnchor{0.5f, 0.2f};
// The height is squashed to 5%, which leaves a thin strip. It lies below the sky in drawing order,
// and its box is what update tests for catches.
constexpr float kCollectorScaleX = 0.57f, kCollectorScaleY = 0.05f;
constexpr Vec2 kBoatFrontAt{519, 244};
constexpr Vec2 kSmokeAt{851, 288};
constexpr int kButtonZ = 11, kGlowZ = 12, kRingZ = 13, kArmZ = 5, kBeltZ = -1, kArmPartZ = -3;
constexpr int kCollectorZ = -6, kBoatFrontZ = 6, kSmokeZ = 6, kTreeZ = 6, kOverlayZ = 100000, kEndScreenZ = 1000;

// --- drifting trees: the left tree runs points 1-4, the right one 5-8 --------------------------
constexpr Vec2 kTreePath[2][4] = {{{422, 640}, {326, 615}, {142, 583}, {66, 554}},
                                  {{600, 640}, {740, 615}, {885, 583}, {1010, 513}}};
constexpr float kTreeFar = 0.1f, kTreeMiddle = 0.3f;
constexpr float kTreeLeg = 1.0f, kTreeLastLeg = 0.4f;

// --- rings, glow, wheel swing, horn wobble, boat bob ---------------------------------------------
constexpr float kGlowIn = 1.2f, kGlowOut = 0.1f;
constexpr float kRingGrow = 1.0f, kRingBlink = 0.1f;
constexpr float kSwingAngle = 10, kSwingTime = 1.0f;
// One round of the horn's loop takes 3 s of rest, three wobbles of 1.4 s and 0.7 s back to
// upright: 7.9 s.
constexpr float kWobbleWait = 3.0f, kWobbleAngle = 5, kWobbleTime = 0.7f;
constexpr unsigned kWobbles = 3;
constexpr float kHornReset = 0.2f, kHornPull = 20, kHornPullTime = 0.5f;
constexpr float kHandleLock = 2.0f, kHornLock = 3.0f;
constexpr float kBobDepth = 10, kBobTime = 0.3f, kBobRest = 0.1f;

// --- garbage -----------------------------------------------------------------------------------
constexpr float kGarbageEvery = 4.0f, kFirstGarbage = 3.1f;
struct GarbagePath { Vec2 from, to; };
// The first path runs right, the second left. The right one crosses the collector's height, y 415,
// at about x 702, 1.27 s after the start; the left one at about x 340. A piece is therefore met by
// leaning to its side, which moves the collector from x 525 to 599 or 445.
constexpr GarbagePath kGarbagePaths[2] = {{{556, 588}, {900, 180}}, {{491, 593}, {140, 180}}};
constexpr float kGarbageFar = 0.1f;
// Growth outlasts travel by a second, so a missed piece reaches its end point at about 0.78 of
// full size and goes on growing there.
constexpr float kGarbageTravel = 3.0f, kGarbageGrow = 4.0f;
constexpr int kGarbageZ = 4;
// The mark is far above the goal so that a finished level falls outside update's test for
// completion and inside creategarbage's test for making no more.
constexpr int kToComplete = 8, kCompleteMark = 50;

// --- steering ----------------------------------------------------------------------------------
constexpr float kArmedLow = 20, kArmedHigh = 340;  // a later lean needs both angles strictly inside
// turnWheel compares the arm's skew with exactly this value, so a lean has to end precisely on it
// before the opposite lean is allowed.
constexpr float kLean = 33, kLeanTime = 1.0f;
constexpr Vec2 kCollectorLeft{445, 415}, kCollectorRight{599, 415};
constexpr float kWheelSoundLock = 4.0f;

// --- a catch -----------------------------------------------------------------------------------
constexpr uint8_t kReady = 255, kUsed = 254;
// A caught piece shows above the scenery for a moment, then drops to 5, just under the boat's
// front at 6, so it sinks in behind the front.
constexpr int kCaughtZ = 5000, kCaughtSettledZ = 5;
constexpr float kCaughtWait = 0.2f, kCaughtTravel = 5.0f;
constexpr Vec2 kCaughtTo{493, 151};
constexpr float kCheerDelay = 1.5f;
constexpr Vec2 kBurstAt{517, 334};
constexpr float kBurstDelay = 2.0f;
// The celebration layer keeps one pending burst: a request while one is pending keeps the
// first one's time and takes the new kind and place. So the level asks for a catch's burst only
// this long before it is due, after the eighth catch's full-screen one (0.2 s) has gone; catches
// in the same frame ask this far apart.
constexpr float kBurstAsk = 0.1f, kBurstSpacing = 0.15f;
constexpr float kBeltDelay = 0.2f, kBeltFrame = 0.7f;
constexpr float kCelebrationDelay = 0.2f, kArmBack = 0.2f;

// --- backdrop ----------------------------------------------------------------------------------
struct Cloud { Vec2 from; float wait; };
constexpr const char* kCloudPicture = "phase5_white-cloud.png";
// The wait is part of the loop and not just a first delay: with the 40 s crossing, the first cloud
// comes round every 42 s and the third every 87 s.
constexpr Cloud kClouds[] = {{{-300, 720}, 2.0f}, {{-200, 690}, 18.333332f}, {{-400, 680}, 47.0f}};
constexpr float kCloudScale = 0.6f, kCloudTravel = 40.0f, kCloudEndX = 1500;
constexpr int kSkyZ = 1, kCloudZ = 2, kMountainZ = 2, kWaterZ = 3, kWavesZ = 4, kGrassZ = 5, kSilencerZ = 6, kFrontZ = 10;
constexpr Vec2 kSkyAt{514, 563}, kSkyParticleAt{384, 800}, kMountainAt{520, 619}, kWaterAt{507, 377};
constexpr Vec2 kWavesAt{501, 453}, kGrassAt{483, 513}, kSilencerAt{852, 279}, kFrontAt{513, 383};
constexpr float kSkyStretchX = 1.3f, kWaterStretchX = 1.5f, kWaveFrame = 0.2f;
constexpr const char* kWaveFormat = "water_animaion%d.png";
constexpr int kWaveFrames = 8;
struct Ripple { const char* picture; Vec2 at; float rotation; };
constexpr Ripple kRipples[] = {
    {"phase_1_water-up-part.png", {510, 550}, 0},    {"phase_1_water-up-part-4.png", {266, 463}, 0},
    {"phase_1_water-up-part-4.png", {95, 377}, 0},   {"phase_1_water-up-part-4.png", {855, 420}, 80},
    {"phase_1_water-up-part-4.png", {945, 358}, 90}, {"phase_1_water-up-part--3.png", {315, 390}, 0},
};
constexpr float kRippleRise = 10;
constexpr Range kRippleMove{1.0f, 2.0f}, kRippleFade{1.0f, 2.5f};

// --- helpers -----------------------------------------------------------------------------------

// The rings' loop: grow to full size, blink out, shrink away, blink back in.
sk::RefPtr<sk::RepeatForever> ringLoop() {
    // The shrinking happens while the ring is faded out, so only the growth is seen; fading in
    // again at scale 0 makes the next growth visible. One round takes 1.3 s.
    return forever(seq(scaleTo(kRingGrow, POSX(), POSY()), fadeOut(kRingBlink), scaleTo(kRingBlink, 0), fadeIn(kRingBlink)));
}

// The turns are relative, so the wheel swings from whatever angle it has when this starts: 10
// degrees anticlockwise and back, 2 s a round.
sk::RefPtr<sk::RepeatForever> swing() {
    return forever(seq(rotateBy(kSwingTime, -kSwingAngle), rotateBy(kSwingTime, kSwingAngle)));
}

// Opacity back to ready after a lock.
sk::RefPtr<sk::Sequence> unlockAfter(float seconds) {
    return seq(delay(seconds), callN([](sk::Node* n) { n->setOpacity(kReady); }));
}

// Keeps out the 20 degrees on either side of straight up, where the angle wraps. A small right
// turn from 355 to 5 would otherwise read as a drop in angle, that is, as a left turn.
bool strictlyArmed(float angle) { return angle > kArmedLow && angle < kArmedHigh; }

}  // namespace

// --- creation ----------------------------------------------------------------------------------

template class game::ScreenLayer<phase_1>;

// The objects are built before the opening is spoken, and update runs from the start, although
// pieces appear only once the engine has scheduled them.
bool phase_1::init() {
    openLevel(kInputDelays, kScreenName, kOverlayZ);
    buildObjects();
    buildBackdrop();
    scheduleUpdate();
    followViewScale();
    speakOpening();
    return true;
}

// Makes the things that take part in play and leaves the later ones idle: the red ring has scale 0
// and no loop until pressGreen, while the smoke is stopped and the trees are hidden until
// startEngine.
void phase_1::buildObjects() {
    const float m = meanScale();

    green_ = designSprite(kGreenOff, kGreenAt);
    if (green_) addChild(green_.get(), kButtonZ);
    greenGlow_ = designSprite(kGlow, kGlowAt);
    if (greenGlow_) {
        greenGlow_->setScale(m);
        addChild(greenGlow_.get(), kGlowZ);
        greenGlow_->runAction(forever(seq(fadeIn(kGlowIn), fadeOut(kGlowOut))));
    }
    greenRing_ = designSprite(kRing, kGreenRingAt);
    if (greenRing_) {
        greenRing_->setScale(0);
        addChild(greenRing_.get(), kRingZ);
        greenRing_->runAction(ringLoop());
    }

    red_ = designSprite(kRedOff, kRedOffAt);
    if (red_) addChild(red_.get(), kButtonZ);
    redRing_ = designSprite(kRing, kRedRingAt);
    if (redRing_) {
        redRing_->setScale(0);
        addChild(redRing_.get(), kRingZ);
    }

    horn_ = designSprite(kHornPicture, kHornAt);
    if (horn_) {
        horn_->setAnchorPoint(kHornAnchor);
        addChild(horn_.get(), kButtonZ);
        startWobble();
    }

    wheel_ = designSprite(kWheelPicture, kWheelAt);
    if (wheel_) {
        addChild(wheel_.get(), kButtonZ);
        wheel_->runAction(swing());
    }

    arm_ = designSprite(kArmPicture, kArmAt);
    if (arm_) {
        arm_->setAnchorPoint(kArmAnchor);
        // The belt and the two other parts are children of the arm, so they take on this scale and
        // later its skew; their positions are in the arm's units and need no conversion to the
        // screen.
        arm_->setScale(POSX(), kArmScaleY * POSY());
        addChild(arm_.get(), kArmZ);
        belt_ = sk::Sprite::create(kBeltFrames[0]);
        if (belt_) {
            belt_->setPosition(kBeltAt);
            arm_->addChild(belt_.get(), kBeltZ);
        }
        if (auto top = sk::Sprite::create("phase1_up-part-2.png")) {
            top->setPosition(kArmTopAt);
            arm_->addChild(top.get(), kArmPartZ);
        }
        if (auto back = sk::Sprite::create("phase_1_back-part.png")) {
            back->setPosition(kArmBackAt);
            arm_->addChild(back.get(), kArmPartZ);
        }
    }

    collector_ = designSprite(kCollectorPicture, kCollectorAt);
    if (collector_) {
        collector_->setAnchorPoint(kCollectorAnchor);
        collector_->setScale(kCollectorScaleX * POSX(), kCollectorScaleY * POSY());
        addChild(collector_.get(), kCollectorZ);
    }

    boatFront_ = designSprite(kBoatFrontPicture, kBoatFrontAt);
    if (boatFront_) addChild(boatFront_.get(), kBoatFrontZ);

    smoke_ = sk::ParticleSystem::create(kSmoke);
    if (smoke_) {
        smoke_->setPosition(atDesign(kSmokeAt.x, kSmokeAt.y));
        addChild(smoke_.get(), kSmokeZ);
        // Stopped straight after being added, so nothing is emitted until the engine starts or the
        // horn is pulled, both of which call resetSystem.
        smoke_->stopSystem();
    }

    for (size_t i = 0; i < trees_.size(); ++i) {
        const Vec2 start = kTreePath[i][0];
        trees_[i] = designSprite(kTreePicture, start);
        if (!trees_[i]) continue;
        trees_[i]->setScale(kTreeFar * POSX(), kTreeFar * POSY());
        // One picture serves both sides; the left tree is its mirror image.
        trees_[i]->setFlippedX(i == 0);
        trees_[i]->setVisible(false);
        addChild(trees_[i].get(), kTreeZ);
    }
}

// Builds scenery that runs by itself: nothing here is kept in a member, so the loops given to it
// now go on without any part in play.
void phase_1::buildBackdrop() {
    const float m = meanScale();
    if (auto sky = designSprite("phase_1_sky.png", kSkyAt)) {
        addChild(sky.get(), kSkyZ);
        sky->setScaleX(kSkyStretchX);
    }
    if (auto sparkle = sk::ParticleSystem::create("SkyParticle.plist")) {
        sparkle->setPosition(atDesign(kSkyParticleAt.x, kSkyParticleAt.y));
        sparkle->setScale(m);
        addChild(sparkle.get(), kSkyZ);
    }
    for (const Cloud& c : kClouds) {
        auto cloud = designSprite(kCloudPicture, c.from);
        if (!cloud) continue;
        cloud->setScale(kCloudScale * m);
        addChild(cloud.get(), kCloudZ);
        // The jump back to the start comes once the cloud has reached x 1500, and the next wait is
        // then spent at the starting place.
        cloud->runAction(forever(seq(delay(c.wait), moveTo(kCloudTravel, atDesign(kCloudEndX, c.from.y)),
                                     place(atDesign(c.from.x, c.from.y)))));
    }
    if (auto mountain = designSprite("phase_1_mouten.png", kMountainAt)) addChild(mountain.get(), kMountainZ);
    if (auto water = designSprite("phase_1_water.png", kWaterAt)) {
        addChild(water.get(), kWaterZ);
        water->setScaleX(kWaterStretchX);
    }
    // Names frames 1 to 8; the first also serves as the sprite's resting picture. At 0.2 s a frame
    // the cycle takes 1.6 s.
    std::vector<std::string> waves;
    for (int i = 1; i <= kWaveFrames; ++i) waves.push_back(numbered(kWaveFormat, i));
    if (auto wave = designSprite(waves.front(), kWavesAt)) {
        addChild(wave.get(), kWavesZ);
        if (auto frames = animate(waves, kWaveFrame)) wave->runAction(forever(frames));
        wave->setScaleX(kWaterStretchX);
    }
    for (const Ripple& r : kRipples) {
        auto ripple = designSprite(r.picture, r.at);
        if (!ripple) continue;
        ripple->setRotation(r.rotation);
        addChild(ripple.get(), kWavesZ);
        // The durations are drawn once, while the loop is being built, and then repeat unchanged,
        // so the ripples keep separate rhythms. The rise and the fall are equal, which keeps a
        // ripple from wandering off over many rounds.
        ripple->runAction(forever(seq(moveBy(drawn(kRippleMove), {0, kRippleRise}), fadeTo(drawn(kRippleFade), 255),
                                      fadeOut(drawn(kRippleFade)), moveBy(drawn(kRippleMove), {0, -kRippleRise}),
                                      fadeIn(drawn(kRippleFade)))));
    }
    if (auto grass = designSprite("phase_1_grass.png", kGrassAt)) addChild(grass.get(), kGrassZ);
    if (auto silencer = designSprite("phase1_silencer.png", kSilencerAt)) addChild(silencer.get(), kSilencerZ);
    if (auto front = designSprite("phase_1_front-part.png", kFrontAt)) addChild(front.get(), kFrontZ);
}

void phase_1::speakOpening() {
    std::vector<A> steps{delay(kOpeningWait)};
    for (const VoiceLine& l : kOpening) steps.push_back(SoundAction::create(l));
    // The lines run as one tagged action so that pressGreen can drop those not yet spoken by
    // stopping that tag.
    runAction(tagged(seqList(std::move(steps)), kOpeningTag));
}

// --- touches, in the order they are tested --------------------------------------------------------

void phase_1::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    // The tests below are separate ifs, not a chain: one touch may pass several, and an earlier
    // handler's changes are already in force when the later tests are made.
    if (is_last_screen) return;
    const Vec2 at = touchInLayer(this, touches);

    if (hitTest(green_.get(), at) && green_->getOpacity() == kReady) pressGreen();
    if (hitTest(red_.get(), at) && red_->getOpacity() == kReady && powerOn_ && !engineOn_) handleOn();
    // After handleOn has run for this same touch, engineOn_ is already true. The opacity it set to
    // 254 is what fails this test and stops the handle from being switched straight back off.
    if (hitTest(red_.get(), at) && red_->getOpacity() == kReady && powerOn_ && engineOn_) handleOff();
    if (hitTest(horn_.get(), at) && engineOn_ && horn_->getOpacity() == kReady) pullHorn();
    if (hitTest(wheel_.get(), at) && engineOn_) {
        // The swing has to stop, or it would go on turning the wheel against the angles that
        // turnWheel sets. Once wheelHeld_ is set, moves steer even when the finger slides off the
        // wheel.
        wheel_->stopAllActions();
        wheelHeld_ = true;
    }
}

void phase_1::pressGreen() {
    auto& audio = sk::Director::get().audio();
    // The opening goes quiet for good: its later line would still ask for the green button.
    stopActionByTag(kOpeningTag);
    audio.stopAllEffects();
    audio.playEffect(kGreenTap);
    // Opacity doubles as the lock: 254 still looks solid but fails the touch test for 255. No
    // unlock is started here, unlike for the handle and the horn.
    green_->setOpacity(kUsed);  // never pressed again
    green_->setTexture(kGreenOn);
    for (sk::Sprite* s : {greenGlow_.get(), greenRing_.get()}) {
        if (!s) continue;
        s->stopAllActions();
        s->setVisible(false);
    }
    powerOn_ = true;
    // The red ring was made at scale 0, so it appears only now, when the handle has begun to
    // answer.
    if (redRing_) redRing_->runAction(ringLoop());
}

// Switches the engine on. The effects are silenced before startEngine, because that call sounds
// the horn, and a later silencing would cut it off.
void phase_1::handleOn() {
    auto& audio = sk::Director::get().audio();
    audio.stopAllEffects();
    audio.playEffect(kHandleSound);
    red_->setOpacity(kUsed);
    // For 2 s the handle ignores touches; the action then puts the opacity back to 255.
    red_->runAction(unlockAfter(kHandleLock));
    // The two handle pictures have different centres, so the position changes together with the
    // texture, from y 157 to y 63 in design units.
    red_->setPosition(atDesign(kRedOnAt.x, kRedOnAt.y));
    red_->setTexture(kRedOn);
    if (redRing_) {
        redRing_->stopAllActions();
        redRing_->setVisible(false);
    }
    engineOn_ = true;
    startEngine();
    // The flag outlives the engine's stops, so the steering prompt is spoken at the first start
    // only.
    if (!steeringPromptGiven_) {
        audio.playEffect(kSteeringPrompt);
        steeringPromptGiven_ = true;
    }
}

void phase_1::handleOff() {
    auto& audio = sk::Director::get().audio();
    audio.stopAllEffects();
    audio.playEffect(kHandleSound);
    red_->setOpacity(kUsed);
    red_->runAction(unlockAfter(kHandleLock));
    red_->setPosition(atDesign(kRedOffAt.x, kRedOffAt.y));
    red_->setTexture(kRedOff);
    engineOn_ = false;
    stopEngine();
}

// The wobble is stopped before the unlock is started; the other way round, the unlock would be
// dropped too and the horn would stay locked. The pull takes 0.2 + 0.5 + 0.5 = 1.2 s, well inside
// the 3 s lock, so another pull cannot stop it halfway and leave the horn out of place.
void phase_1::pullHorn() {
    horn_->stopAllActions();
    sk::Director::get().audio().playEffect(kHorn);
    horn_->setOpacity(kUsed);
    horn_->runAction(unlockAfter(kHornLock));
    horn_->runAction(seq(rotateTo(kHornReset, 0), moveBy(kHornPullTime, {0, -kHornPull}),
                         moveBy(kHornPullTime, {0, kHornPull}), call([this] { startWobble(); })));
    if (smoke_) smoke_->resetSystem();
}

// The loop never ends by itself, so it may be started only when no other wobble is running: at
// creation, and at the end of a pull, which has stopped the old one.
void phase_1::startWobble() {
    horn_->runAction(forever(seq(delay(kWobbleWait),
                                 repeat(seq(rotateTo(kWobbleTime, -kWobbleAngle), rotateTo(kWobbleTime, kWobbleAngle)), kWobbles),
                                 rotateTo(kWobbleTime, 0))));
}

// --- the engine ----------------------------------------------------------------------------------

void phase_1::startEngine() {
    if (smoke_) smoke_->resetSystem();
    sk::Director::get().audio().playEffect(kHorn);
    if (boatFront_) {
        // Back to its rest place first: a bob cut short by the last stop would otherwise add
        // up, toggle after toggle, and sink the boat's front.
        boatFront_->setPosition(atDesign(kBoatFrontAt.x, kBoatFrontAt.y));
        boatFront_->runAction(forever(seq(backOut(moveBy(kBobTime, {0, -kBobDepth})), delay(kBobRest),
                                          backOut(moveBy(kBobTime, {0, kBobDepth})), delay(kBobRest))));
    }
    for (auto& t : trees_)
        if (t) t->setVisible(true);
    // The first piece comes 3.1 s after a start, later ones every 4 s. Stopping unschedules this,
    // so a restart waits the 3.1 s again.
    schedule(&phase_1::creategarbage, kGarbageEvery, sk::kRepeatForever, kFirstGarbage);
    // The paths are endless and must be given to the trees once only; a second copy would move the
    // same tree at the same time.
    if (!treesStarted_) {
        startTreePaths();
        treesStarted_ = true;
    }
    // Undoes the pause made by stopEngine, so the trees go on from where they stood.
    for (auto& t : trees_)
        if (t) t->resumeActions();
}

// Stops only the bob, the trees and the making of new pieces. Pieces already on their way keep
// moving and can still be caught, since update goes on running.
void phase_1::stopEngine() {
    if (boatFront_) boatFront_->stopAllActions();
    for (auto& t : trees_)
        if (t) t->pauseActions();  // the trees stand where they are until the engine runs again
    unschedule(&phase_1::creategarbage);
}

void phase_1::startTreePaths() {
    const float sx = POSX(), sy = POSY();
    for (size_t i = 0; i < trees_.size(); ++i) {
        if (!trees_[i]) continue;
        const Vec2* p = kTreePath[i];
        auto path = forever(seq(callN([](sk::Node* n) { n->setOpacity(255); }),
                                spawn(moveTo(kTreeLeg, atDesign(p[1].x, p[1].y)), scaleTo(kTreeLeg, kTreeMiddle * sx, kTreeMiddle * sy)),
                                spawn(moveTo(kTreeLeg, atDesign(p[2].x, p[2].y)), scaleTo(kTreeLeg, sx, sy)),
                                moveTo(kTreeLastLeg, atDesign(p[3].x, p[3].y)),
                                callN([](sk::Node* n) { n->setOpacity(0); }),
                                place(atDesign(p[0].x, p[0].y)),
                                scaleTo(0, kTreeFar * sx, kTreeFar * sy)));
        trees_[i]->runAction(path);
    }
}

// --- steering ----------------------------------------------------------------------------------

void phase_1::onTouchesMoved(const std::vector<sk::Touch>& touches) {
    if (!wheelHeld_ || is_last_screen) return;
    if (panel_) panel_->hideSettingPanal();
    // A drag sends a stream of moves, so the sound is held to one start in 4 s. Letting go of the
    // wheel does not lift this lock; only the timer does.
    if (!wheelSoundLock_) {
        wheelSoundLock_ = true;
        sk::Director::get().audio().playEffect(kWheelSound);
        scheduleOnce(&phase_1::unlockWheelSound, kWheelSoundLock);
    }
    turnWheel(touchInLayer(this, touches));
}

void phase_1::unlockWheelSound(float) { wheelSoundLock_ = false; }

void phase_1::turnWheel(Vec2 at) {
    // Angle from straight up, clockwise, in [0, 360).
    const Vec2 d = at - wheel_->getPosition();
    // With x given first, atan2 measures from straight up and clockwise: a touch directly right of
    // the wheel gives 90, one directly left gives -90, which becomes 270.
    float a = static_cast<float>(std::atan2(d.x, d.y) * 180.0 / std::numbers::pi);
    if (a < 0) a += 360;
    wheel_->setRotation(a);

    const float p = previousAngle_;
    // A lean starts only while the arm is at rest, so the one in progress always gets its full
    // second and its skew ends on the value compared below.
    if (arm_ && arm_->getNumberOfRunningActions() == 0) {
        // On the first turn the arm is upright and has no lean to reverse, so either direction is
        // accepted and the angle limits are not applied.
        if (!firstTurnDone_) {
            if (a < p) lean(true);
            else if (a > p) lean(false);
        } else if (turnArmed_ && strictlyArmed(a) && strictlyArmed(p)) {
            // Leans alternate: left only from a full right lean, right only from a full left one.
            if (a < p && arm_->getSkewX() == kLean) lean(true);
            else if (a > p && arm_->getSkewX() == -kLean) lean(false);
        }
    }
    firstTurnDone_ = true;
    if (a > p) sk::log("Rotating Right");
    else if (a < p) sk::log("Rotating Left");
    // Stored after the comparisons, which need the angle of the move before. It survives a
    // release, so turnArmed_ makes the first move of a new drag just record its angle: letting go
    // at 90 and grabbing again at 200 must not count as a right turn.
    previousAngle_ = a;
    turnArmed_ = true;
}

// The caller must have found the arm present and at rest. Arm and collector move for the same
// time, so an arm at rest also means that the collector has arrived.
void phase_1::lean(bool left) {
    const float skew = left ? -kLean : kLean;
    const Vec2 to = left ? kCollectorLeft : kCollectorRight;
    arm_->runAction(skewTo(kLeanTime, skew, 0));
    if (collector_) collector_->runAction(spawn(skewTo(kLeanTime, skew, 0), moveTo(kLeanTime, atDesign(to.x, to.y))));
}

void phase_1::onTouchesEnded(const std::vector<sk::Touch>&) { releaseWheel(); }
void phase_1::onTouchesCancelled(const std::vector<sk::Touch>&) { releaseWheel(); }

// Runs at the end of a touch whether or not it held the wheel. Clearing turnArmed_ makes the next
// drag begin with a fresh angle, and the swing starts again from the angle the wheel was left at.
void phase_1::releaseWheel() {
    wheelHeld_ = false;
    if (panel_) panel_->showSettingPanal();
    turnArmed_ = false;
    swingWheel();
}

void phase_1::swingWheel() {
    // One swing at a time: a swing started on top of a running one would double its reach.
    wheel_->stopAllActions();
    wheel_->runAction(swing());
}

// --- garbage -----------------------------------------------------------------------------------

void phase_1::creategarbage(float) {
    if (garbageCollected_ > kToComplete) return;
    // The remainder is 0 to 3, and the pictures are numbered from 1 to 4.
    const int picture = 1 + static_cast<int>(sk::random32() % kGarbagePictures);
    auto piece = sk::Sprite::create(numbered(kGarbageFormat, picture));
    if (!piece) return;
    piece->setScale(kGarbageFar * POSX(), kGarbageFar * POSY());
    // The running number becomes the tag by which update finds the piece. It advances only after a
    // piece has really been made, so a picture that fails to load leaves no gap.
    addChild(piece.get(), kGarbageZ, garbageMade_);
    ++garbageMade_;

    const GarbagePath& path = kGarbagePaths[sk::random32() % 2];
    piece->setPosition(atDesign(path.from.x, path.from.y));
    piece->runAction(spawn(moveTo(kGarbageTravel, atDesign(path.to.x, path.to.y)), scaleTo(kGarbageGrow, POSX(), POSY())));
    // The sound waits in an action on the piece itself, so catching the piece within 2 s silences
    // it before it starts.
    piece->runAction(seq(delay(kGarbageOutWait), SoundAction::create(kGarbageOut)));
}

void phase_1::update(float) {
    if (!collector_) return;
    // The box is taken afresh each frame, because leaning moves and skews the collector.
    const sk::Rect catcher = boundingBoxOf(collector_.get());
    int caughtNow = 0;
    // The last tag tried is the next piece's number, which has no piece yet; a lookup that finds
    // nothing is passed over below.
    for (int tag = 0; tag <= garbageMade_; ++tag) {
        auto* piece = dynamic_cast<sk::Sprite*>(getChildByTag(tag));
        // Caught pieces stay on the layer while they sink, and their opacity of 254 keeps them
        // from being counted again.
        if (!piece || piece->getOpacity() != kReady) continue;
        if (boundingBoxOf(piece).intersectsRect(catcher)) collect(piece, caughtNow++);
    }
    // At or past eight: two catches in one frame must still finish the level.
    if (garbageCollected_ >= kToComplete && garbageCollected_ < kCompleteMark) levelComplete();
}

// Counts the piece, takes over its movement and sets off the rewards: the belt after 0.2 s, the
// cheer after 1.5 s, the burst after 2 s. The cheer and burst run on the layer, so they do not
// depend on the piece's actions.
void phase_1::collect(sk::Sprite* piece, int nthThisFrame) {
    ++garbageCollected_;
    piece->stopAllActions();  // also cuts its pending "outside" sound
    piece->setOpacity(kUsed);
    piece->setLocalZOrder(kCaughtZ);
    piece->runAction(seq(delay(kCaughtWait), ZorderChange::create(kCaughtSettledZ),
                         spawn(moveTo(kCaughtTravel, atDesign(kCaughtTo.x, kCaughtTo.y)), scaleTo(kCaughtTravel, POSX(), POSY()))));

    runAction(seq(delay(kCheerDelay), call([this] { cheer(); })));
    if (celebration_) {
        ParticleSetup* c = celebration_.get();
        const Vec2 at = atDesign(kBurstAt.x, kBurstAt.y);
        // The first catch of a frame asks at 1.9 s for a burst due at 2.0 s; a second in the same
        // frame asks at 2.05 s, when the first burst has already gone off.
        runAction(seq(delay(kBurstDelay - kBurstAsk + kBurstSpacing * static_cast<float>(nthThisFrame)),
                      call([c, at] { c->ResetParticle(false, at, kBurstAsk); })));
    }

    if (belt_) {
        std::vector<std::string> frames(std::begin(kBeltFrames), std::end(kBeltFrames));
        // A catch made while the belt is still running starts it again from the first frame.
        belt_->stopAllActions();
        belt_->runAction(seq(delay(kBeltDelay),
                             spawn(animate(frames, kBeltFrame), SoundAction::create(kBeltSound))));
    }
}

void phase_1::cheer() {
    auto& audio = sk::Director::get().audio();
    // Other effects are cut even when the draw falls on the empty slot, so one catch in four on
    // average brings just silence.
    audio.stopAllEffects();
    if (const char* line = kCheers[sk::random32() % 4]) audio.playEffect(line);
}

// --- the end -----------------------------------------------------------------------------------

void phase_1::levelComplete() {
    if (panel_) panel_->zoom_next();
    if (celebration_) celebration_->ResetParticle(true, atDesign(512, 384), kCelebrationDelay);
    unschedule(&phase_1::creategarbage);
    // Raising the count to 50 makes update's completion test false, so the ending cannot be
    // started a second time.
    garbageCollected_ = kCompleteMark;
    unscheduleUpdate();
    if (arm_) {
        // A lean may be under way and would pull against the return to upright, so it is dropped
        // first.
        arm_->stopAllActions();
        arm_->runAction(skewTo(kArmBack, 0, 0));
    }
    preloadEndScreen();  // the end screen is coming
    // The wait of 2.5 s lets the eighth catch's cheer (1.5 s) and burst (2 s) pass first; the
    // cheer silences all effects and would cut off a closing line started earlier. The end screen
    // opens when the line's step is done.
    runAction(seq(delay(kLastWait), SoundAction::create(kLastLine), call([this] { last_screen_open(); })));
}

void phase_1::last_screen_open() { openEndScreen(phase1_last, kEndScreenZ); }
