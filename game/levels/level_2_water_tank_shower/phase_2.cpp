/*
 * Runs a watering scene: pushing a lever fills a tank, and dragging the shower over the plants
 * spends the water and grows them picture by picture. init builds the objects and starts the hint
 * and the opening voice; after that touches drive play, through endTouch to pushLever, or through
 * grabShower, dragShower and releaseShower. While the shower is dragged with water in the tank,
 * ShowerProcess ticks the supply down and chains ShowerMove and GrowPlants, which compare a probe
 * sprite with the plants. water_level selects the tank pictures and water_units counts ticks, so
 * the two have to be changed together. Once the growth entries have all reached kGrown,
 * ViewCompleted ends play and leads to last_screen_open.
 */
#include "game/levels/level_2_water_tank_shower/phase_2.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/log.h"
#include "engine/runtime/director.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_layer_create.h"
#include "game/kit/custom_actions.h"
#include "game/kit/numbered_name.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK__phase_2_grow_plant";

// --- input gating (seconds) --------------------------------------------------------------------
// Touch comes on with the next frame.
constexpr InputDelays kInputDelays{.touch = 0.0f, .keyBack = 5.0f, .keyBackAgain = 3.0f};
// Longer than the lever's squash (0.2 s down plus 0.1 s up), so the lever is at rest again before
// start_touch runs.
constexpr float kPushLock = 0.5f;

// --- voice lines and sounds --------------------------------------------------------------------
constexpr float kOpeningWait = 0.5f;
constexpr int kOpeningTag = 1;  // the opening's action on the layer
constexpr VoiceLine kOpening[] = {{"STARTING SENTENCE2.mp3", 4.3f},
                             {"MOVE THE LEVER UP AND DOWN TO FILL WATER IN THE WATER TANK .mp3", 5.03f}};
constexpr float kFullTankWait = 0.5f;
constexpr VoiceLine kFullTankLine{"NOW LET'S WATER ALL THE PLANTS 1 BY 1.mp3", 4.3f};
constexpr float kLastWait = 1.5f;
constexpr VoiceLine kLastLine{"LAST SENTENCE2 .mp3", 5.5f};
constexpr const char* kPourSound = "water pour.mp3";
constexpr const char* kPushSound = "Water Bottle Handle Push.mp3";
constexpr const char* kDrainSound = "Water empty in bottle.mp3";

// --- pictures and files ------------------------------------------------------------------------
constexpr const char* kTankWaterFormat = "water_anim_%d.png";
constexpr const char* kPlantFormat = "ph2_tree_%d.png";
constexpr const char* kArrowPicture = "Arrow_Indication.png";
constexpr const char* kCloudPicture = "phase5_white-cloud.png";

// --- the objects that take part in play --------------------------------------------------------
constexpr Vec2 kTankWaterAt{107.6797f, 163}, kTankAt{119.1523f, 204.5273f};
constexpr Vec2 kLeverAt{108.6797f, 336.3164f}, kLeverAnchor{0.5f, 0};
constexpr Vec2 kShowerHome{209.6328f, 144.1641f}, kShowerAnchor{0.23f, 0.15f};
// The 5 is added after scaling by POSX, so it stays 5 units at any screen scale; kHoseOffsetX
// works the same way.
constexpr float kShowerHomeOffsetX = 5, kShowerRotation = 345;
constexpr Vec2 kHoseAt{195, 123}, kHoseAnchor{0, 0.5f};
constexpr float kHoseOffsetX = 5, kHoseRotation = -46.01f, kHoseFolded = 0.04f;
// Far away from the garden: a probe put here meets no plant box, so a growth check that fires
// after the shower was let go changes nothing.
constexpr Vec2 kParked{10000, 10000};
constexpr float kProbeScale = 0.5f, kArrowScale = 0.5f;
constexpr Vec2 kLeverArrowTop{106, 425}, kLeverArrowBottom{106, 336}, kShowerArrowAt{220, 190};
constexpr int kTankZ = 2, kShowerZ = 5, kSprayZ = 1000, kProbeZ = -100, kBedZ = 0, kPlantZ = 1;
constexpr int kArrowZ = 100, kButterflyZ = 10000, kButterflyShadowZ = -1, kOverlayZ = 100000, kEndScreenZ = 10000;

// --- the garden: beds and plants in reading order ------------------------------------------------
struct Bed { Vec2 bed, plant; };
// The row number is the plant's identity: the same index is used in beds_, plants_ and growth.
// Raising kPlants without adding rows would leave the extra beds and plants at (0, 0).
constexpr Bed kGarden[phase_2::kPlants] = {
    {{424.3164f, 402.293f}, {415.9727f, 465.75f}},    {{659.2891f, 402.293f}, {651.4883f, 464.9727f}},
    {{899.3867f, 404.3789f}, {890.9688f, 465.4609f}}, {{425.3477f, 253.168f}, {416.2773f, 314.3633f}},
    {{659.5f, 252.4727f}, {651.7383f, 314.8086f}},    {{900.6914f, 253.5156f}, {891.0273f, 314.8086f}},
    {{425.6094f, 79.94922f}, {416.3594f, 142.2422f}}, {{659.4531f, 79.94531f}, {650.7891f, 141.8047f}},
    {{901.207f, 79.15234f}, {891.457f, 141.0586f}},
};

// --- the lever and the tank ----------------------------------------------------------------------
constexpr float kPushDrop = 50;  // the finger must end at least this much lower than it began
constexpr float kSquashY = 0.4f, kSquashDown = 0.2f, kSquashUp = 0.1f;
// Five pushes from an empty tank give level 5 and 25 units.
constexpr int kFullLevel = 5, kUnitsPerPush = 5;
constexpr Vec2 kToolBurstAt{106, 409};
constexpr float kToolBurstDelay = 1.0f;
constexpr float kTankFrame = 0.05f;
// First and last frame of the fill and of the drain, by water level (index 0 unused).
struct Frames { int from, to; };
// Row n runs from the picture of level n - 1 to that of level n, so the second push plays frames 7
// to 14. Neighbouring rows share a frame, which keeps the water from jumping between pushes.
constexpr Frames kFill[kFullLevel + 1] = {{1, 1}, {1, 7}, {7, 14}, {14, 21}, {21, 28}, {28, 32}};
// The row is chosen after the level has been lowered: the drop from 5 to 4 plays row 4, frames 28
// down to 21.
constexpr Frames kDrain[kFullLevel + 1] = {{1, 1}, {7, 1}, {14, 7}, {21, 14}, {28, 21}, {32, 28}};
constexpr int kEmptyFrame = 1;

// --- hints ---------------------------------------------------------------------------------------
constexpr float kArrowTravel = 1.0f, kArrowFade = 0.2f;
constexpr float kBlinkWait = 1.0f, kBlinkShown = 0.5f;

// --- watering ------------------------------------------------------------------------------------
constexpr float kTickEvery = 0.5f, kCheckAfter = 2.0f, kGrowAfter = 0.1f;
constexpr Vec2 kSprayOffset{85, 85}, kProbeOffset{100, 10};
constexpr float kRadToDeg = 57.29578f;
// What the tank shows as the units run out: at these counts the level drops to its target.
struct Drain { int units, level; bool sound; };
// Counts are matched exactly, which works because each tick takes one unit. From 25 units, 20
// changes nothing as the level is already 5; then 15 gives level 4, 10 gives 3, 5 gives 2 and 1
// gives 1. Level 0 is not in the table: ShowerProcess sets it when the units fall below zero.
constexpr Drain kDrainSteps[] = {{20, 5, false}, {15, 4, true}, {10, 3, true}, {5, 2, true}, {1, 1, true}};
constexpr float kGlideHome = 2.0f;
constexpr float kGlideAboveY = 250, kGlideRightOfX = 210;

// --- growth and completion -----------------------------------------------------------------------
constexpr int kLastPicture = 5, kGrown = 6;
constexpr float kPlantBurstDelay = 0.1f;
// Plants grown in one check ask for their bursts this far apart: the celebration layer keeps a
// single pending burst, so requests in the same moment would show only the last plant's.
constexpr float kPlantBurstSpacing = 0.15f;
constexpr float kCompleteAfter = 0.5f, kCelebrationDelay = 0.1f;

// --- butterflies ---------------------------------------------------------------------------------
struct Butterfly { const char* json; const char* atlas; Vec2 start; float wait; Vec2 a, b; };
// Each flight is a wait, 2 s to a, 2 s of hovering and 3 s to b, so the first butterfly needs 8 s
// and the third 10 s.
constexpr Butterfly kFlights[phase_2::kButterflies] = {
    {"orange_Butterfly.json", "orange_Butterfly.atlas", {1209, 598}, 1, {716, 253}, {-102, 656}},
    {"orangeBlue1.json", "orangeBlue1.atlas", {1350, 392}, 1, {950, 392}, {-200, 280}},
    {"pinkBlueButterfly1png.json", "pinkBlueButterfly1png.atlas", {1222, 129}, 3, {932, 63}, {-214, 529}},
    {"pinkBlueButterflypng.json", "pinkBlueButterflypng.atlas", {1240, 739}, 3, {667, 377}, {537, 1214}},
};
constexpr const char* kFly = "Fly";
constexpr int kFlyTrack = 1;
constexpr float kButterflyScale = 0.67f;
constexpr float kToA = 2.0f, kAtA = 2.0f, kToB = 3.0f;

// --- backdrop ------------------------------------------------------------------------------------
struct Picture { const char* file; Vec2 at; };
constexpr Picture kBackdrop[] = {{"ph2_bg_sky.png", {512, 509.9961f}},
                                 {"ph2_bg_back_building.png", {514.0664f, 383.9844f}},
                                 {"ph2_bg_front_part.png", {512.332f, 382.8594f}}};
constexpr float kBackdropStretchX = 1.3f;
constexpr int kBackdropZ = 0, kSkyParticleZ = 1, kCloudZ = 2;
constexpr Vec2 kSkyParticleAt{384, 930};
struct Cloud { Vec2 from; float wait; };
constexpr Cloud kClouds[] = {{{-300, 750}, 2.0f}, {{-200, 700}, 18.333332f}, {{-400, 680}, 47.0f}};
constexpr float kCloudTravel = 40.0f, kCloudEndX = 1500;
constexpr Picture kShadow{"ph2_bottel_shadow.png", {109.0664f, 87.5f}};
constexpr Picture kTankBase{"phase2_up-part.png", {107.6797f, 90}};
constexpr float kTankBaseScaleX = 0.95f;
constexpr Picture kPumpTop{"ph2_back_part.png", {107.0039f, 343}};

// --- helpers -------------------------------------------------------------------------------------

Vec2 showerHome() { return {kShowerHome.x * POSX() + kShowerHomeOffsetX, kShowerHome.y * POSY()}; }

// Gives null when the skeleton can't be created, and the caller then skips that butterfly or its
// shadow.
sk::RefPtr<sk::SkeletonNode> flyingButterfly(const Butterfly& b) {
    auto node = sk::SkeletonNode::create(b.json, b.atlas, 1);
    if (!node) return nullptr;
    node->setToSetupPose();
    node->setAnimation(kFlyTrack, kFly, true);
    return node;
}

}  // namespace

// --- creation ----------------------------------------------------------------------------------

template class game::ScreenLayer<phase_2>;

// The order matters: leverHint does nothing unless buildTank has made the arrow, and the garden
// must be added after the backdrop because both use z 0.
bool phase_2::init() {
    openLevel(kInputDelays, kScreenName, kOverlayZ);
    buildBackdrop();
    buildGarden();
    buildTank();
    followViewScale();
    leverHint();
    speakOpening();
    buildButterflies();
    // Sets the x scale outright, replacing the one the sprite had so far, so it has to come after
    // the building steps.
    for (auto& s : backdrop_)
        if (s) s->setScaleX(kBackdropStretchX);
    return true;
}

void phase_2::buildBackdrop() {
    const float m = meanScale();
    for (size_t i = 0; i < backdrop_.size(); ++i) {
        backdrop_[i] = designSprite(kBackdrop[i].file, kBackdrop[i].at);
        if (backdrop_[i]) addChild(backdrop_[i].get(), kBackdropZ);
    }
    if (auto sparkle = sk::ParticleSystem::create("SkyParticle.plist")) {
        sparkle->setPosition(atDesign(kSkyParticleAt.x, kSkyParticleAt.y));
        sparkle->setScale(m);
        addChild(sparkle.get(), kSkyParticleZ);
    }
    for (const Cloud& c : kClouds) {
        auto cloud = designSprite(kCloudPicture, c.from);
        if (!cloud) continue;
        cloud->setScale(m);
        addChild(cloud.get(), kCloudZ);
        // The jump back happens at the end of the round, so the cloud spends its next wait at its
        // starting point left of the scene.
        cloud->runAction(forever(seq(delay(c.wait), moveTo(kCloudTravel, atDesign(kCloudEndX, c.from.y)),
                                     place(atDesign(c.from.x, c.from.y)))));
    }
}

void phase_2::buildGarden() {
    for (int i = 0; i < kPlants; ++i) {
        const Bed& g = kGarden[i];
        beds_[(size_t)i] = designSprite("ph2_Garden_back_part.png", g.bed);
        if (beds_[(size_t)i]) addChild(beds_[(size_t)i].get(), kBedZ);
        plants_[(size_t)i] = designSprite(numbered(kPlantFormat, 1), g.plant);
        if (plants_[(size_t)i]) addChild(plants_[(size_t)i].get(), kPlantZ);
    }
}

void phase_2::buildTank() {
    // At z 2 the drawing order is the order of adding: shadow, water, base, glass, pump top,
    // lever, hose.
    if (auto shadow = designSprite(kShadow.file, kShadow.at)) addChild(shadow.get(), kTankZ);
    // Kept as a member because runTankFrames animates it and ShowerProcess reads its picture name
    // to see whether the tank still shows water.
    tank_water_ = designSprite(numbered(kTankWaterFormat, kEmptyFrame), kTankWaterAt);
    if (tank_water_) addChild(tank_water_.get(), kTankZ);
    if (auto base = designSprite(kTankBase.file, kTankBase.at)) {
        base->setScaleX(kTankBaseScaleX * POSX());
        addChild(base.get(), kTankZ);
    }
    tank_ = designSprite("ph2_bottel.png", kTankAt);
    if (tank_) addChild(tank_.get(), kTankZ);
    if (auto top = designSprite(kPumpTop.file, kPumpTop.at)) addChild(top.get(), kTankZ);

    lever_ = designSprite("ph2_up_part.png", kLeverAt);
    if (lever_) {
        // Anchored at the middle of its lower edge, so the squash in pushLever lowers the top
        // while the foot stays in place.
        lever_->setAnchorPoint(kLeverAnchor);
        addChild(lever_.get(), kTankZ);
    }

    hose_ = sk::Sprite::create("ph2_paip.png");
    if (hose_) {
        // Anchored at its left end: dragShower turns and stretches the hose about this point,
        // which must stay fixed.
        hose_->setAnchorPoint(kHoseAnchor);
        hose_->setPosition({kHoseAt.x * POSX() + kHoseOffsetX, kHoseAt.y * POSY()});
        hose_->setRotation(kHoseRotation);
        hose_->setScale(kHoseFolded * POSX(), POSY());
        addChild(hose_.get(), kTankZ);
    }

    shower_ = sk::Sprite::create("ph2_shower.png");
    if (shower_) {
        shower_->setAnchorPoint(kShowerAnchor);
        shower_->setPosition(showerHome());
        shower_->setRotation(kShowerRotation);
        setDesignScale(shower_.get());
        addChild(shower_.get(), kShowerZ);
    }

    spray_ = sk::ParticleSystem::create("showerI5Partical.plist");
    if (spray_) {
        spray_->setPosition(kParked);
        addChild(spray_.get(), kSprayZ);
        // Stopped at once, so nothing sprays until grabShower resets the system with water in the
        // tank.
        spray_->stopSystem();
    }

    // Only the bounding box counts: GrowPlants treats it as the wet area. Changing the picture or
    // kProbeScale changes which plants are reached.
    water_probe_ = sk::Sprite::create("ph1_clock_p1.png");
    if (water_probe_) {
        water_probe_->setPosition(kParked);
        setDesignScale(water_probe_.get(), kProbeScale);
        addChild(water_probe_.get(), kProbeZ);
    }

    lever_arrow_ = designSprite(kArrowPicture, kLeverArrowTop);
    if (lever_arrow_) {
        setDesignScale(lever_arrow_.get(), kArrowScale);
        addChild(lever_arrow_.get(), kArrowZ);
    }
    shower_arrow_ = designSprite(kArrowPicture, kShowerArrowAt);
    if (shower_arrow_) {
        setDesignScale(shower_arrow_.get(), kArrowScale);
        // Starts transparent; the blink that pushLever starts at a full tank makes it appear.
        shower_arrow_->setOpacity(0);
        addChild(shower_arrow_.get(), kArrowZ);
    }
}

// The butterflies flap from the start but wait at their start points until ViewCompleted sends
// them off.
void phase_2::buildButterflies() {
    for (int i = 0; i < kButterflies; ++i) {
        const Butterfly& b = kFlights[i];
        auto fly = flyingButterfly(b);
        if (!fly) continue;
        // As a child, the shadow takes on the butterfly's scale and follows its flight without
        // actions of its own.
        if (auto shadow = flyingButterfly(b)) fly->addChild(shadow.get(), kButterflyShadowZ);
        fly->setScale(-kButterflyScale * POSX(), kButterflyScale * POSY());  // mirrored: they fly leftwards
        fly->setPosition(atDesign(b.start.x, b.start.y));
        addChild(fly.get(), kButterflyZ);
        butterflies_[(size_t)i] = fly;
    }
}

// The lever hint: the arrow slides down onto the lever, vanishes, comes back up, reappears.
void phase_2::leverHint() {
    // One round takes 2.4 s. The loop never ends by itself, so a caller that restarts it must stop
    // the arrow's old actions first, or two loops would move the same arrow.
    if (!lever_arrow_) return;
    lever_arrow_->runAction(forever(seq(moveTo(kArrowTravel, atDesign(kLeverArrowBottom.x, kLeverArrowBottom.y)),
                                        fadeTo(kArrowFade, 0),
                                        moveTo(kArrowTravel, atDesign(kLeverArrowTop.x, kLeverArrowTop.y)),
                                        fadeTo(kArrowFade, 255))));
}

void phase_2::speakOpening() {
    // The lines go into one tagged sequence, so pushLever can end the whole opening with a single
    // stopActionByTag.
    std::vector<A> steps{delay(kOpeningWait)};
    for (const VoiceLine& l : kOpening) steps.push_back(SoundAction::create(l));
    runAction(tagged(seqList(std::move(steps)), kOpeningTag));
}

// --- touches, in the order they are tested --------------------------------------------------------

void phase_2::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    const Vec2 at = touchInLayer(this, touches);
    touch_point = at;
    // endTouch measures the lever push from this point; touch_point moves on with the finger.
    touch_start = at;
    if (is_last_screen) return;

    // The lever is tested first and returns, so where the two boxes overlap the shower is not
    // grabbed.
    if (hitTest(lever_.get(), at)) {
        lever_held = true;
        if (lever_arrow_) {
            lever_arrow_->setVisible(false);
            lever_arrow_->stopAllActions();
        }
        return;
    }
    if (hitTest(shower_.get(), at)) grabShower();
}

// Needs a shower that exists, which the hit test before the call ensures. Effects are stopped
// before the pour starts, since the other order would silence the new loop too.
void phase_2::grabShower() {
    auto& audio = sk::Director::get().audio();
    audio.stopAllEffects();
    shower_held = true;
    // A shower still gliding home would otherwise keep moving against the finger.
    shower_->stopAllActions();
    if (hose_) hose_->stopAllActions();
    if (shower_arrow_) {
        shower_arrow_->setVisible(false);
        shower_arrow_->stopAllActions();
    }
    // An empty shower can still be dragged, but without spray or sound.
    if (water_level > 0) {
        if (spray_) spray_->resetSystem();
        pour_sound_id = audio.playEffect(kPourSound, true);
    }
    if (spray_) spray_->setPosition(shower_->getPosition() + Vec2{kSprayOffset.x * POSX(), kSprayOffset.y * POSY()});
}

void phase_2::onTouchesMoved(const std::vector<sk::Touch>& touches) {
    const Vec2 at = touchInLayer(this, touches);
    touch_point = at;
    // The end screen takes the level's touches: a shower still held stays where it is.
    if (!shower_held || is_last_screen) return;
    dragShower(at);
}

void phase_2::dragShower(Vec2 at) {
    shower_->setPosition(at);
    if (spray_) spray_->setPosition(at + Vec2{kSprayOffset.x * POSX(), kSprayOffset.y * POSY()});
    if (panel_) panel_->hideSettingPanal();
    if (water_probe_)
        water_probe_->setPosition(water_level >= 1 ? at + Vec2{kProbeOffset.x * POSX(), kProbeOffset.y * POSY()} : kParked);
    // Moves arrive in quick succession, and rescheduling on each would keep restarting the 0.5 s
    // interval, so tick_running lets only the first one through. Water is therefore spent from the
    // first move on, and goes on being spent while the finger rests.
    if (water_level > 0 && !tick_running) {
        tick_running = true;
        unschedule(&phase_2::ShowerProcess);
        schedule(&phase_2::ShowerProcess, kTickEvery);
        sk::log("gogogogogogogogogo");
    }
    if (hose_) {
        // The hose runs from its fixed end along its +x axis; it turns (clockwise) and stretches
        // so that its far end sits under the finger.
        const Vec2 d = at - hose_->getPosition();
        // atan2 takes x first, giving the clockwise angle from straight up; minus 90 makes it the
        // angle from +x. A finger directly to the right gives 90 - 90 = 0, one directly above
        // gives 0 - 90 = -90.
        hose_->setRotation(std::atan2(d.x, d.y) * kRadToDeg - 90);
        const float w = hose_->getContentSize().width;
        // The stretch is distance over picture width: with POSX 1, a 200 wide hose and a finger
        // 300 away give 1.5. The check on w avoids a division by zero.
        if (w > 0) hose_->setScaleX(POSX() * std::sqrt(d.x * d.x + d.y * d.y) / w);
    }
}

void phase_2::onTouchesEnded(const std::vector<sk::Touch>& touches) {
    touch_point = touchInLayer(this, touches);
    // With the end screen up the touch still lets go of what it held, but no longer pumps.
    endTouch(!is_last_screen);
}

// A cancelled touch (the app going to the background) lets go of what it held but pushes nothing.
void phase_2::onTouchesCancelled(const std::vector<sk::Touch>& touches) {
    touch_point = touchInLayer(this, touches);
    endTouch(false);
}

void phase_2::endTouch(bool mayPush) {
    stopWatering();

    const bool onLever = lever_held;
    // Cleared at every touch end: a hold left over from a touch at a full tank must not turn a
    // later shower drag into a push.
    lever_held = false;
    // A touch that began at y 400 must end at 350 or lower. A full tank takes no more, and a lever
    // still squashing ignores the push, so one movement can't count twice.
    if (onLever && mayPush && water_level <= kFullLevel - 1 && touch_point.y <= touch_start.y - kPushDrop && lever_ &&
        lever_->getNumberOfRunningActions() == 0)
        pushLever();

    if (shower_held) releaseShower();

    sk::log("ccp(POSX*%2.0f,POSY*%2.0f)", touch_point.x, touch_point.y);
}

// Ends the ticks and the sound but leaves a pending ShowerMove or GrowPlants running; parking the
// probe is what makes those come to nothing.
void phase_2::stopWatering() {
    tick_running = false;
    unschedule(&phase_2::ShowerProcess);
    stopPour();
}

void phase_2::stopPour() {
    if (pour_sound_id) sk::Director::get().audio().stopEffect(pour_sound_id);
    // Zero means no pour is playing, so a second call does nothing.
    pour_sound_id = 0;
}

void phase_2::pushLever() {
    lever_->runAction(seq(scaleTo(kSquashDown, POSX(), kSquashY * POSY()), scaleTo(kSquashUp, POSX(), POSY())));
    // The level has to rise before call_animation, which picks the fill row by the new level.
    water_level += 1;
    water_units += kUnitsPerPush;
    sk::Director::get().audio().playEffect(kPushSound, false);
    call_animation();
    setTouchEnabled(false);
    scheduleOnce(&phase_2::start_touch, kPushLock);

    if (water_level != kFullLevel) return;
    if (celebration_) celebration_->ResetParticle(false, atDesign(kToolBurstAt.x, kToolBurstAt.y), kToolBurstDelay);
    if (shower_arrow_) {
        shower_arrow_->stopAllActions();
        // Blinks until grabShower or ViewCompleted stops it. Old actions are stopped first because
        // the tank can be filled again while an earlier blink still runs.
        shower_arrow_->runAction(forever(seq(delay(kBlinkWait), fadeTo(kArrowFade, 255), delay(kBlinkShown), fadeTo(kArrowFade, 0))));
    }
    if (!water_voice_done) {
        // Set once, so refilling the tank later does not repeat the line.
        water_voice_done = true;
        // A child who pumps quickly fills the tank while the opening still speaks; its lever
        // instruction is done with, and two voice lines must not talk at once.
        stopActionByTag(kOpeningTag);
        runAction(seq(delay(kFullTankWait), SoundAction::create(kFullTankLine)));
    }
}

void phase_2::releaseShower() {
    if (panel_) panel_->showSettingPanal();
    if (spray_) spray_->stopSystem();
    shower_held = false;
    shower_->stopAllActions();
    if (hose_) hose_->stopAllActions();
    stopPour();
    // Let go in the upper right area, the shower glides home in 2 s; anywhere else it goes back in
    // 0 s.
    const bool glide = touch_point.y > kGlideAboveY && touch_point.x > kGlideRightOfX;
    sendShowerHome(glide ? kGlideHome : 0);
    if (water_probe_) water_probe_->setPosition(kParked);
}

void phase_2::sendShowerHome(float seconds) {
    shower_->runAction(moveTo(seconds, showerHome()));
    // The angle is reset only after the hose has folded, so it keeps its direction while it
    // shrinks.
    if (hose_)
        hose_->runAction(seq(scaleTo(seconds, kHoseFolded * POSX(), POSY()), callN([](sk::Node* n) { n->setRotation(kHoseRotation); })));
}

// --- watering ------------------------------------------------------------------------------------

void phase_2::ShowerProcess(float) {
    tick_running = true;
    // One check at a time: later ticks don't push back the pending one, so growth comes about
    // every 2 s of watering however often ShowerProcess runs.
    if (!check_pending) {
        check_pending = true;
        unschedule(&phase_2::ShowerMove);
        scheduleOnce(&phase_2::ShowerMove, kCheckAfter);
    }
    water_units -= 1;
    sk::log("CNTShowerWater ==> %d", water_units);

    auto& audio = sk::Director::get().audio();
    // Sees the level 0 set by an earlier tick, so spray and sound end one tick after the tank ran
    // dry.
    if (water_level == 0) {
        if (spray_) spray_->stopSystem();
        if (water_probe_) water_probe_->setPosition(kParked);
        stopPour();
    }

    if (water_units < 0) {
        // Run dry. After a single push the level never dropped, so the tank still shows the
        // water of that push: drain it now, so an empty tank looks empty.
        water_units = 0;
        // Holding the units at 0 keeps further dry ticks from building up a debt, and the next
        // push gives a full 5. After a single push, the ticks count 4, 3, 2, 1, 0, and the sixth
        // ends here.
        water_level = 0;
        if (tank_water_ && tank_water_->getPictureName() != numbered(kTankWaterFormat, kEmptyFrame)) {
            audio.playEffect(kDrainSound, false);
            runTankFrames(kDrain[1].from, kDrain[1].to);
        }
        // The flag keeps the following dry ticks from restarting the hint every half second;
        // call_animation_emepty clears it.
        if (!lever_hint_on) {
            lever_hint_on = true;
            if (lever_arrow_) {
                lever_arrow_->setVisible(true);
                lever_arrow_->setOpacity(255);  // it may have been stopped while faded out
                lever_arrow_->stopAllActions();
                leverHint();
            }
        }
        return;
    }
    for (const Drain& d : kDrainSteps) {
        if (d.units != water_units) continue;
        if (water_level == d.level) return;
        if (d.sound) audio.playEffect(kDrainSound, false);
        water_level = d.level;
        call_animation_emepty();
        return;
    }
}

void phase_2::runTankFrames(int from, int to) {
    if (!tank_water_) return;
    std::vector<std::string> frames;
    const int step = from <= to ? 1 : -1;
    // Both ends are included and the direction follows from the arguments: 7 to 1 gives seven
    // frames, 0.35 s, and equal ends give one frame.
    for (int f = from;; f += step) {
        frames.push_back(numbered(kTankWaterFormat, f));
        if (f == to) break;
    }
    // One animation at a time: a fill still running must not fight the drain that follows it.
    tank_water_->stopAllActions();
    if (auto a = animate(frames, kTankFrame)) tank_water_->runAction(a);
}

void phase_2::call_animation() {
    // The clamp keeps the level within the six rows of the table.
    const int level = std::clamp(water_level, 0, kFullLevel);
    runTankFrames(kFill[level].from, kFill[level].to);
}

void phase_2::call_animation_emepty() {
    lever_hint_on = false;
    const int level = std::clamp(water_level, 0, kFullLevel);
    runTankFrames(kDrain[level].from, kDrain[level].to);
}

// --- growth --------------------------------------------------------------------------------------

void phase_2::ShowerMove(float) {
    // Cleared before the growth step, so the next tick can already ask for another check.
    check_pending = false;
    unschedule(&phase_2::GrowPlants);
    scheduleOnce(&phase_2::GrowPlants, kGrowAfter);
}

void phase_2::GrowPlants(float) {
    if (!water_probe_) return;
    // The box is read when the check runs, not when it was asked for, so what counts is where the
    // shower is now. Several plants under it grow together.
    const sk::Rect probe = boundingBoxOf(water_probe_.get());
    int burstsAsked = 0;
    for (int i = 0; i < kPlants; ++i) {
        sk::Sprite* plant = plants_[(size_t)i].get();
        if (!plant || !boundingBoxOf(plant).intersectsRect(probe)) continue;
        int& g = growth[(size_t)i];
        // Each check adds one picture at most. A plant at 4 goes to 5, shows picture 5 and is
        // marked kGrown in the same pass, so its burst is asked for once and later watering leaves
        // it alone.
        if (g <= kLastPicture - 1) {
            ++g;
            plant->runAction(ImageChange::create(numbered(kPlantFormat, g)));
        }
        if (g != kLastPicture) continue;
        g = kGrown;
        if (celebration_) {
            const Vec2 at = plant->getPosition();
            ParticleSetup* c = celebration_.get();
            // Three plants finishing together wait 0, 0.15 and 0.30 s. The position is copied,
            // while the raw pointer relies on celebration_ staying alive as long as this layer's
            // actions run.
            runAction(seq(delay(kPlantBurstSpacing * (float)burstsAsked),
                          call([c, at] { c->ResetParticle(false, at, kPlantBurstDelay); })));
            ++burstsAsked;
        }
        if (panel_) panel_->showSettingPanal();
        unschedule(&phase_2::ViewCompleted);
        // Runs for each finished plant and restarts the wait, so the test comes 0.5 s after the
        // latest one; ViewCompleted returns early while others are still growing.
        scheduleOnce(&phase_2::ViewCompleted, kCompleteAfter);
    }
}

// --- the end -------------------------------------------------------------------------------------

void phase_2::ViewCompleted(float) {
    // Keeps the ending, with its voice line and end screen, from starting twice.
    if (completed) return;
    for (int g : growth)
        if (g != kGrown) return;

    if (panel_) {
        panel_->showSettingPanal();
        panel_->zoom_next();
    }
    completed = true;
    if (celebration_ && plants_[0]) celebration_->ResetParticle(true, plants_[0]->getPosition(), kCelebrationDelay);
    preloadEndScreen();  // the end screen is coming
    runAction(seq(delay(kLastWait), SoundAction::create(kLastLine), call([this] { last_screen_open(); })));

    // The shower is let go; its watering ticks end with it, so no drain sound talks over the
    // last voice line while the finger is still down.
    if (spray_) spray_->stopSystem();
    // Clearing the hold makes onTouchesMoved ignore a finger that is still down, so it can't drag
    // the shower away from its trip home.
    shower_held = false;
    shower_->stopAllActions();
    if (hose_) hose_->stopAllActions();
    stopWatering();

    for (int i = 0; i < kButterflies; ++i) {
        const Butterfly& b = kFlights[i];
        if (auto* fly = butterflies_[(size_t)i].get())
            fly->runAction(seq(delay(b.wait), moveTo(kToA, atDesign(b.a.x, b.a.y)), delay(kAtA), moveTo(kToB, atDesign(b.b.x, b.b.y))));
    }

    // Only the height decides here, using the last known finger position; releaseShower also looks
    // at x.
    sendShowerHome(touch_point.y > kGlideAboveY ? kGlideHome : 0);
    if (water_probe_) water_probe_->setPosition(kParked);

    // Nothing is left to do: a hint restarted by a tank that ran dry just before would point at
    // a lever that no longer answers once the end screen is up.
    for (sk::Sprite* arrow : {lever_arrow_.get(), shower_arrow_.get()}) {
        if (!arrow) continue;
        arrow->stopAllActions();
        arrow->setVisible(false);
    }
}

// Called as the last step of ViewCompleted's sequence, after the closing voice line.
void phase_2::last_screen_open() { openEndScreen(phase_2_last, kEndScreenZ); }
