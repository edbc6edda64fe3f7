/*
 * Runs a cleaning level in three turns: a press on the red button sends a helicopter whose jet
 * leaves wet streaks, a dragged robot then wipes the dirt off the glass, and a second press sends
 * the helicopter back to pop the foam and open the end screen. stage_, robotState_ and the
 * button's opacity decide which touch counts at a given moment. Contact is tested with hidden
 * probe sprites that travel along with the visible figures. Per-frame checks, one-shot timers and
 * action sequences share one timeline, so their lengths and the order in which they are scheduled
 * have to agree.
 */
#include "game/levels/level_5_helicopter_building_cleaning/phase_5.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/director.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_layer_create.h"
#include "game/kit/custom_actions.h"
#include "game/kit/random_draws.h"
#include "game/kit/skeleton_sprite.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK__phase_5_building_clean";

// --- input gating (seconds) --------------------------------------------------------------------
constexpr InputDelays kInputDelays{.touch = 3.0f, .keyBack = 5.0f, .keyBackAgain = 3.0f};
constexpr float kGrabLock = 0.2f, kReleaseLock = 1.1f, kDoneLock = 2.0f;

// --- voice lines and sounds --------------------------------------------------------------------
constexpr float kOpeningWait = 0.5f, kBetweenLines = 0.5f;
constexpr int kOpeningTag = 1;  // the opening's action on the layer
constexpr VoiceLine kOpening[] = {{"STARTING SENTENCE5.mp3", 5.0f}, {"TAP THE RED BUTON.mp3", 4.0f}};
constexpr VoiceLine kRobotEntry{"Robot Entry.mp3", 3.0f};
constexpr VoiceLine kGlassPrompt{"NOW LET'S CLEAN THE GLASS.mp3", 4.0f};
constexpr VoiceLine kLastLine{"LAST SENTENCE5 .mp3", 5.0f};
constexpr float kPromptWait = 1.0f, kLastWait = 1.0f;
constexpr const char* kButtonTap = "Red button Tap.mp3";
constexpr const char* kHeliSound = "Helicopter.mp3";
constexpr const char* kWaterSound = "water pour.mp3";
constexpr const char* kRubSound = "Step_2.mp3";
constexpr const char* kGoodGoing = "GOOD GOING .mp3";
constexpr const char* kGoodJob = "GOOD JOB .mp3";
constexpr const char* kFantastic = "FANTASTIC .mp3";

// --- pictures and files ------------------------------------------------------------------------
constexpr const char* kDirtPicture = "phase5_dust.png";
constexpr const char* kButtonOff = "phase5_off.png";
constexpr const char* kButtonOn = "phase5_on.png";
constexpr const char* kProbePicture = "phase5_Towel.png";
constexpr const char* kCirclePicture = "circle.png";
constexpr const char* kDropPicture = "phase5_water.png";
constexpr const char* kWaterFrames[] = {"phase5_water-2.png", "phase5_water-3.png", "phase5_water-1.png"};
constexpr float kWaterFrame = 0.2f;

// --- the objects that take part in play --------------------------------------------------------
constexpr Vec2 kCentre{512, 384};
constexpr Vec2 kBuildingAt{512, 477}, kDirtSourceAt{531, 527}, kDirtAreaAt{531, 535};
constexpr float kDirtAreaX = 0.6f, kDirtAreaY = 0.56f;
constexpr int kCanvasWidth = 1024, kCanvasHeight = 768;
constexpr float kBrushScale = 0.75f;
constexpr Vec2 kRemoteAt{98, 139}, kButtonAt{93, 110}, kGlowAt{99, 114}, kRingAt{99, 118};
constexpr float kGlowScale = 0.6f;
constexpr Vec2 kProbesAt{98, 139};
constexpr float kTowelScale = 0.4f, kWipeScale = 0.03f;
constexpr Vec2 kRobotStart{531, -350}, kRobotDown{531, -40}, kRobotRest{531, 270};
constexpr float kRobotScale = 0.4f;
// With kHoldBelow this puts the hand at finger + (130, 110): a finger at (400, 400) gives the
// robot (400, 230) and the hand (530, 510).
constexpr Vec2 kHand{130, 280};        // the towel hand from the robot's position
constexpr float kHoldBelow = 170;      // the robot hangs this far below the finger
constexpr Vec2 kHeliStart{-500, 337};
constexpr float kHeliTimeScale = 0.75f;
constexpr Vec2 kJetOffset{130, 45};
// The end points in kLegs repeat this offset, so a change here has to be carried over there.
constexpr Vec2 kJetProbeFromHeli{200, 250};
constexpr float kJetProbeScale = 0.7f, kJetProbePopScale = 1.2f;
constexpr Vec2 kArrowAt{530, 190}, kArrowTop{530, 453}, kArrowBottom{525, 220};
constexpr Vec2 kShineAt{512, 530};
constexpr Vec2 kBurstAt{550, 550};
constexpr float kCelebrationDelay = 2.0f;
constexpr Vec2 kParked{10000, 10000};
constexpr Vec2 kPopped{154250, 154256};
constexpr size_t kBubbleCapacity = 2000;
// This is compared with the finger, not the hand, which is 110 higher.
constexpr float kBubbleBelow = 550;     // no bubbles with the finger higher than this
constexpr Vec2 kBubbleOffset{105, 115};
constexpr float kBubbleBig = 0.45f, kBubbleSmall = 0.35f;
constexpr int kBubbleTagStep = 2;
// These two form a ratio, 60 of 72; buildObjects() applies it to the number of markers that can
// really be reached.
constexpr int kToFinish = 60, kMarkers = phase_5::kMarkers;

// The backdrop starts at z 1, so what has a negative z on the layer (dirt source, dirt area,
// brush, probes, markers) is drawn before the sky and stays behind it. Those sprites serve as
// boxes or as drawing sources, and they are hidden by order, not by visibility.
constexpr int kBuildingZ = 3, kDirtSourceZ = -1, kDirtAreaZ = -4, kCanvasZ = 5, kBrushZ = -5;
constexpr int kRemoteZ = 4, kButtonZ = 5, kGlowZ = 6, kRingZ = 8, kProbeZ = -14, kRobotZ = 6;
constexpr int kHeliZ = 6, kWaterJetZ = -5, kDropZ = 5, kBatchZ = 5, kBubbleZ = 5, kMarkerZ = -15;
constexpr int kArrowZ = 50, kShineZ = 100, kSplashZ = 5, kOverlayZ = 100000, kEndScreenZ = 1000;
constexpr sk::Color3B kRed{255, 0, 0};
// One step of opacity cannot be seen, so the sprite itself carries the flag: 255 is still to be
// pressed or wiped, 254 is done. A fade on the button or on a marker would destroy that state.
constexpr uint8_t kArmed = 255, kPressed = 254, kDirty = 255, kWiped = 254;

// Action tags on single nodes.
constexpr int kStreakTag = 7, kPopTag = 8;

// --- the placed drops and the wiping grid ------------------------------------------------------
constexpr Vec2 kDropsAt[] = {
    {291, 654}, {290, 574}, {291, 498}, {297, 391}, {332, 624}, {346, 561}, {345, 496}, {340, 397},
    {395, 580}, {403, 498}, {411, 380}, {449, 586}, {458, 507}, {465, 438}, {508, 634}, {509, 541},
    {527, 469}, {559, 651}, {562, 545}, {587, 465}, {576, 389}, {636, 654}, {625, 573}, {650, 478},
    {646, 404}, {686, 674}, {679, 580}, {681, 507}, {706, 415}, {729, 641}, {733, 540}, {742, 480},
    {779, 647}, {466, 357}, {360, 357}, {767, 381}, {791, 537}, {780, 599}};
// The array takes its length from kMarkers, so leaving out an entry still compiles and gives
// default-constructed positions at the end instead of an error.
constexpr Vec2 kMarkersAt[phase_5::kMarkers] = {
    {277, 656}, {317, 670}, {369, 663}, {428, 650}, {489, 646}, {558, 647}, {614, 654}, {667, 663},
    {717, 657}, {761, 676}, {697, 700}, {273, 609}, {277, 561}, {271, 509}, {268, 459}, {270, 405},
    {300, 368}, {318, 619}, {368, 616}, {419, 600}, {472, 597}, {531, 596}, {591, 596}, {641, 605},
    {691, 609}, {746, 604}, {746, 551}, {696, 555}, {641, 549}, {577, 546}, {520, 541}, {472, 541},
    {421, 552}, {367, 557}, {318, 561}, {313, 507}, {321, 457}, {329, 410}, {355, 376}, {406, 363},
    {408, 405}, {380, 442}, {366, 493}, {422, 492}, {437, 452}, {483, 492}, {543, 484}, {596, 494},
    {651, 501}, {701, 493}, {756, 490}, {747, 428}, {693, 438}, {632, 443}, {582, 442}, {521, 434},
    {474, 420}, {568, 390}, {632, 390}, {700, 378}, {528, 680}, {236, 531}, {473, 367}, {521, 387},
    {745, 383}, {661, 412}, {471, 691}, {414, 697}, {237, 641}, {786, 556}, {786, 612}, {799, 676}};
static_assert(std::size(kDropsAt) == 38);

// --- the flight ----------------------------------------------------------------------------------
struct Leg { Vec2 heli, probe; float seconds; };
// The helicopter and its probe share the seconds of a leg and so stay together. Flying right the
// probe is 200 ahead in x (74 and 274); on the way back it is 200 to the left (832 and 632), still
// the front. The leg of 0 seconds is a jump to the lower return height, made beyond the right edge
// of the 1024 wide design.
constexpr Leg kLegs[5] = {
    {{74, 337}, {274, 587}, 1.5f},   {{1400, 337}, {1600, 587}, 5.0f}, {{1500, 204}, {1700, 454}, 0.0f},
    {{832, 204}, {632, 454}, 1.5f},  {{-500, 204}, {-700, 454}, 5.0f}};
// The water is on from 1.2 to 3.8 s and from 7.5 to 9.7 s. That brackets the probe's way over the
// drops (x 290 to 790): outward it leaves x 790 at about 3.4 s, on the return it reaches 790 at
// about 7.8 s and 290 at about 9.3 s. Changing the legs means working these times out again.
constexpr float kSprayStart = 1.2f, kSprayFirst = 2.6f, kSprayGap = 3.7f, kSpraySecond = 2.2f;
// The five legs add up to 13 s, so the wash counts as over one second before the helicopter has
// finished its last leg.
constexpr float kWashEnd = 12.0f, kHeliSoundAt = 1.0f, kHeliSoundOff = 5.5f;
constexpr float kRobotTurnAt = 12.0f, kFinalWashAt = 2.0f, kShineDelay = 0.1f;

// --- streaks, hints, entry, backdrop -------------------------------------------------------------
constexpr float kStreakRun = 2, kStreakMin = 6;
constexpr float kGlowIn = 1.2f, kGlowOut = 0.1f, kRingGrow = 1.0f, kRingBlink = 0.1f;
constexpr float kArrowTravel = 2.0f, kArrowOut = 0.2f, kArrowIn = 0.1f;
constexpr float kEntryWait = 0.5f, kEntryMove = 2.0f, kRobotMove = 1.0f;
constexpr float kRubLock = 1.3f, kSplashLock = 1.5f;
struct Cloud { Vec2 from; float wait; };
constexpr const char* kCloudPicture = "phase5_white-cloud.png";
constexpr Cloud kClouds[] = {{{-300, 750}, 2.0f}, {{-200, 700}, 18.333332f}, {{-400, 680}, 47.0f}};
constexpr float kCloudScale = 0.5f, kCloudTravel = 40.0f, kCloudEndX = 1500;
constexpr int kSkyZ = 1, kFrontZ = 2, kCloudZ = 2;
constexpr Vec2 kSkyParticleAt{384, 800};
constexpr float kSkyParticleScale = 0.5f, kBackdropStretchX = 1.3f;

// --- helpers -----------------------------------------------------------------------------------

// u: a random value scaled into [0, 1) (the streaks) or [0, 1] (the bubbles).
float unitClosed() { return static_cast<float>(sk::random32() / 4294967295.0); }
// Takes the lowest bit of the draw, an even choice between two praise sounds.
bool randomBit() { return (sk::random32() & 1u) != 0; }

// A missing node counts as no contact, so callers can pass pictures that failed to load without a
// check of their own.
bool overlaps(const sk::Node* a, const sk::Node* b) {
    return a && b && boundingBoxOf(a).intersectsRect(boundingBoxOf(b));
}

// Whether some hand point puts the towel probe over the dirt area and the wipe probe over the
// marker at once (both probes are centred on the hand, boxes touch inclusively).
bool reachable(const sk::Rect& marker, const sk::Rect& dirt, sk::Size towel, sk::Size wipe) {
    auto axis = [](float mLo, float mHi, float dLo, float dHi, float t, float w) {
        // On one axis the hand may stand up to half a probe outside a box and still touch it,
        // which gives one interval for the marker and one for the dirt. Marker 100 to 120 with a
        // wipe probe of 4 allows 98 to 122; dirt from 150 with a towel of 40 allows 130 and up, so
        // no hand position fits. A towel of 60 would allow 120 and up, and then 120 to 122 fits.
        const float lo = std::max(mLo - w / 2, dLo - t / 2), hi = std::min(mHi + w / 2, dHi + t / 2);
        return lo <= hi;
    };
    // The boxes are upright, so x and y can be decided separately: a hand position exists exactly
    // when both axes have one.
    return axis(marker.minX(), marker.maxX(), dirt.minX(), dirt.maxX(), towel.width, wipe.width) &&
           axis(marker.minY(), marker.maxY(), dirt.minY(), dirt.maxY(), towel.height, wipe.height);
}

sk::RefPtr<sk::RepeatForever> glowLoop() { return forever(seq(fadeIn(kGlowIn), fadeOut(kGlowOut))); }
// The ring shrinks back to 0 while it is faded out, so the child sees it grow and vanish but not
// collapse. One round takes 1.3 s, and the first one relies on armButton() having set the scale to
// 0.
sk::RefPtr<sk::RepeatForever> ringLoop() {
    return forever(seq(scaleTo(kRingGrow, POSX(), POSY()), fadeOut(kRingBlink), scaleTo(kRingBlink, 0), fadeIn(kRingBlink)));
}

// A water streak on the glass: it appears, runs down a little, fades, and comes back later.
sk::RefPtr<sk::RepeatForever> streak() {
    // The four times are drawn once per call and then repeat, so a streak keeps its own rhythm
    // while neighbours drift apart. Fades last 1, 2 or 3 s, the run and the rest 6 to 7 s each,
    // which makes a round of 14 to 20 s.
    const float in = static_cast<float>(sk::random32() % 3 + 1);
    const float out = static_cast<float>(sk::random32() % 3 + 1);
    const float run = kStreakMin + unit();
    const float rest = kStreakMin + unit();
    // The move back up happens after hide() and cancels the run of 2 down; without it the streak
    // would creep lower with each round.
    return forever(seq(fadeIn(in), show(), moveBy(run, {0, -kStreakRun}), fadeOut(out), hide(),
                       moveBy(0, {0, kStreakRun}), delay(rest)));
}

}  // namespace

// --- creation ----------------------------------------------------------------------------------

template class game::ScreenLayer<phase_5>;

// The objects must exist before robotEntry() can move the robot. Building the backdrop after them
// does no harm, because the z values decide what is drawn in front. A picture that fails to load
// is skipped by the builders, and init() still succeeds.
bool phase_5::init() {
    openLevel(kInputDelays, kScreenName, kOverlayZ);
    buildObjects();
    buildBackdrop();
    robotEntry();
    speakOpening();
    followViewScale();
    return true;
}

void phase_5::buildObjects() {
    const float m = meanScale();

    building_ = designSprite("phase5_bilding.png", kBuildingAt);
    if (building_) addChild(building_.get(), kBuildingZ);

    dirtSource_ = designSprite(kDirtPicture, kDirtSourceAt);
    if (dirtSource_) addChild(dirtSource_.get(), kDirtSourceZ);
    dirtArea_ = sk::Sprite::create(kDirtPicture);
    if (dirtArea_) {
        // This tinted copy of the dirt is squeezed to 0.6 by 0.56 and stays behind the sky; its
        // box is the region where wiping counts, while the canvas holds the dirt that is seen.
        dirtArea_->setPosition(atDesign(kDirtAreaAt.x, kDirtAreaAt.y));
        dirtArea_->setScale(kDirtAreaX * POSX(), kDirtAreaY * POSY());
        dirtArea_->setColor(kRed);
        addChild(dirtArea_.get(), kDirtAreaZ);
    }
    // wipe() draws the brush at layer coordinates, so the canvas has to span the whole design
    // screen around its centre for the cleared spot to appear under the hand.
    dirtCanvas_ = sk::RenderCanvas::create(static_cast<int>(kCanvasWidth * POSX()), static_cast<int>(kCanvasHeight * POSY()));
    if (dirtCanvas_) {
        dirtCanvas_->setPosition(atDesign(kCentre.x, kCentre.y));
        addChild(dirtCanvas_.get(), kCanvasZ);
        if (dirtSource_) {
            // From here on only the canvas shows the dirt; wiping clears its pixels.
            dirtCanvas_->begin();
            dirtCanvas_->drawNode(dirtSource_.get());
            dirtCanvas_->end();
        }
    }
    brush_ = designSprite(kCirclePicture, kCentre, kBrushScale);
    if (brush_) {
        // Zero for source and destination writes transparent black whatever the brush picture
        // contains, which erases instead of painting. Its alpha plays no part, so the whole quad
        // is cleared and not just the circle.
        brush_->setBlendFunc({sk::BlendFactor::Zero, sk::BlendFactor::Zero});
        addChild(brush_.get(), kBrushZ);
    }

    remote_ = designSprite("phase5_remote.png", kRemoteAt);
    if (remote_) addChild(remote_.get(), kRemoteZ);
    red_ = designSprite(kButtonOff, kButtonAt);
    if (red_) {
        red_->setOpacity(kArmed);
        addChild(red_.get(), kButtonZ);
    }
    glow_ = designSprite("phase5_up-effect.png", kGlowAt);
    if (glow_) {
        glow_->setScale(kGlowScale * m);
        addChild(glow_.get(), kGlowZ);
    }
    ring_ = designSprite("Round_indication.png", kRingAt);
    if (ring_) {
        ring_->setScale(0);
        addChild(ring_.get(), kRingZ);
    }
    // Has to come after the button, glow and ring are created, since it starts the hint loops on
    // them.
    armButton();

    towelProbe_ = designSprite(kProbePicture, kProbesAt, kTowelScale);
    if (towelProbe_) addChild(towelProbe_.get(), kProbeZ);
    // The same picture at 0.03 instead of 0.4: the large probe asks whether the towel is on the
    // dirt at all, the small one which markers it rubs, so the child must really go over the
    // glass.
    wipeProbe_ = designSprite(kProbePicture, kProbesAt, kWipeScale);
    if (wipeProbe_) {
        wipeProbe_->setColor(kRed);
        addChild(wipeProbe_.get(), kProbeZ);
    }

    robot_ = sk::SkeletonNode::create("Back Robot.json", "Back Robot.atlas", 1);
    if (robot_) {
        robot_->setPosition(atDesign(kRobotStart.x, kRobotStart.y));
        setDesignScale(robot_.get(), kRobotScale);
        robot_->setAnimation(0, "Idle", true);
        addChild(robot_.get(), kRobotZ);
    }

    heli_ = sk::SkeletonNode::create("helicopter.json", "helicopter.atlas", 1);
    if (heli_) {
        heli_->setPosition(atDesign(kHeliStart.x, kHeliStart.y));
        setDesignScale(heli_.get());
        heli_->setAnimation(0, "helicopter", true);
        heli_->setTimeScale(kHeliTimeScale);
        addChild(heli_.get(), kHeliZ);
        waterJet_ = SkeletonSprite::create("phase5_water-1.png", heli_.get());
        if (waterJet_) {
            waterJet_->AttachBone("Body", kJetOffset.x, kJetOffset.y);
            waterJet_->setLocalZOrder(kWaterJetZ);
            waterJet_->setVisible(false);
            std::vector<std::string> frames(std::begin(kWaterFrames), std::end(kWaterFrames));
            if (auto a = animate(frames, kWaterFrame)) waterJet_->runAction(forever(a));
        }
    }
    // The probe starts at (-300, 587), the same lead over the helicopter that the flight keeps.
    const Vec2 probeAt = kHeliStart + kJetProbeFromHeli;
    jetProbe_ = designSprite("close123.png", probeAt, kJetProbeScale);
    if (jetProbe_) addChild(jetProbe_.get(), kProbeZ);

    for (size_t i = 0; i < drops_.size(); ++i) {
        drops_[i] = sk::Sprite::create(kDropPicture);
        if (!drops_[i]) continue;
        // The loop runs over drops_, whose length is set apart from this table, so the index is
        // checked before the table is read.
        if (i < std::size(kDropsAt)) drops_[i]->setPosition(atDesign(kDropsAt[i].x, kDropsAt[i].y));
        setDesignScale(drops_[i].get());
        drops_[i]->setVisible(false);
        addChild(drops_[i].get(), kDropZ);
    }

    bubbles_ = sk::SpriteBatch::create("phase5_bubble.png", kBubbleCapacity);
    if (bubbles_) addChild(bubbles_.get(), kBatchZ);

    for (size_t i = 0; i < markers_.size(); ++i) {
        markers_[i] = designSprite(kCirclePicture, kMarkersAt[i], 0.3f);
        if (!markers_[i]) continue;
        markers_[i]->setOpacity(kDirty);
        addChild(markers_[i].get(), kMarkerZ);
    }
    // The glass is done at 60 wiped markers of 72, taken as a share of the markers the towel can
    // reach over the dirt (not all of them can be), rounded up.
    if (dirtArea_ && towelProbe_ && wipeProbe_) {
        // The boxes are measured here with the scales set above, so a different probe or dirt size
        // changes the target with it. If one of the three sprites is missing, toFinish_ keeps its
        // initial value.
        const sk::Rect dirt = boundingBoxOf(dirtArea_.get());
        const sk::Size towel = boundingBoxOf(towelProbe_.get()).size, wipe = boundingBoxOf(wipeProbe_.get()).size;
        int canReach = 0;
        for (const auto& m : markers_)
            if (m && reachable(boundingBoxOf(m.get()), dirt, towel, wipe)) ++canReach;
        canReach_ = canReach;
        // Adding 71 before the integer division rounds up: 72 reachable markers give 60, and 70
        // give (4200 + 71) / 72 = 59. With none reachable the target is 0, and the first wipe over
        // the dirt finishes the glass.
        toFinish_ = (canReach * kToFinish + kMarkers - 1) / kMarkers;
    }

    arrow_ = designSprite("Arrow_Indication.png", kArrowAt);
    if (arrow_) {
        arrow_->setFlippedY(true);
        arrow_->setVisible(false);
        addChild(arrow_.get(), kArrowZ);
    }

    shine_ = sk::ParticleSystem::create("shineparticles2.plist");
    if (shine_) {
        shine_->setPosition(atDesign(kShineAt.x, kShineAt.y));
        setDesignScale(shine_.get());
        addChild(shine_.get(), kShineZ);
        // Stopped right after creation so that nothing is emitted yet; shine_part() restarts it at
        // the end of the level.
        shine_->stopSystem();
    }
    splash_ = sk::ParticleSystem::create("waterBalloonParticle.plist");
    if (splash_) {
        const Vec2 hand = kRobotStart + kHand;
        splash_->setPosition(atDesign(hand.x, hand.y));
        setDesignScale(splash_.get());
        addChild(splash_.get(), kSplashZ);
        splash_->stopSystem();
    }
}

void phase_5::buildBackdrop() {
    const float m = meanScale();
    std::vector<sk::Sprite*> stretched;
    auto sky = designSprite("phase5_sky.png", kCentre);
    if (sky) {
        addChild(sky.get(), kSkyZ);
        stretched.push_back(sky.get());
    }
    auto front = designSprite("phase5_bg1_front-bg.png", kCentre);
    if (front) {
        addChild(front.get(), kFrontZ);
        stretched.push_back(front.get());
    }
    if (auto sparkle = sk::ParticleSystem::create("SkyParticle.plist")) {
        sparkle->setPosition(atDesign(kSkyParticleAt.x, kSkyParticleAt.y));
        sparkle->setScale(kSkyParticleScale * m);
        addChild(sparkle.get(), kSkyZ);
    }
    for (const Cloud& c : kClouds) {
        auto cloud = designSprite(kCloudPicture, c.from);
        if (!cloud) continue;
        cloud->setScale(kCloudScale * m);
        addChild(cloud.get(), kCloudZ);
        // Both ends of the path lie outside the 1024 wide design, so the jump back is not seen.
        // The wait is part of the loop: the first cloud comes round every 42 s, the last every 87
        // s.
        cloud->runAction(forever(seq(delay(c.wait), moveTo(kCloudTravel, atDesign(kCloudEndX, c.from.y)),
                                     place(atDesign(c.from.x, c.from.y)))));
    }
    // Wider than the design so the squeezed view's side margins show sky, not black.
    for (sk::Sprite* s : stretched) s->setScaleX(kBackdropStretchX);
}

void phase_5::robotEntry() {
    if (!robot_) return;
    // Takes 2.5 s in all and leaves the robot low at the edge (y -40), where it waits for its
    // turn.
    robot_->runAction(seq(delay(kEntryWait), spawn(SoundAction::create(kRobotEntry),
                                                   elasticOut(moveTo(kEntryMove, atDesign(kRobotDown.x, kRobotDown.y))))));
}

void phase_5::speakOpening() {
    // The tag lets pressRedButton() stop the lines that are still to come; stopping the effects
    // alone would silence just the one being spoken.
    runAction(tagged(seq(delay(kOpeningWait), SoundAction::create(kOpening[0]), delay(kBetweenLines),
                         SoundAction::create(kOpening[1])),
                     kOpeningTag));
}

// The button's two hints, from their first frame (at creation and when it is armed again).
void phase_5::armButton() {
    // At 255 the button accepts a press again. pressRedButton() does not take its meaning from
    // here but from stage_.
    if (red_) red_->setOpacity(kArmed);
    if (glow_) {
        // A loop stopped halfway can leave any opacity or scale, so the values are reset before a
        // new loop starts; they also undo the hiding done by pressRedButton().
        glow_->stopAllActions();
        glow_->setOpacity(255);
        glow_->setVisible(true);
        glow_->runAction(glowLoop());
    }
    if (ring_) {
        ring_->stopAllActions();
        ring_->setScale(0);
        ring_->setOpacity(255);
        ring_->setVisible(true);
        ring_->runAction(ringLoop());
    }
}

// --- touches, in the order they are tested --------------------------------------------------------

void phase_5::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    if (is_last_screen) return;
    touchPoint_ = touchInLayer(this, touches);
    if (hitTest(red_.get(), touchPoint_) && red_->getOpacity() == kArmed) pressRedButton();
    // The robot answers once the first flight has set stage_ to 1, and while it is neither held
    // (1) nor finished (10).
    if (hitTest(robot_.get(), touchPoint_) && stage_ == 1 && robotState_ == 0) takeRobot();
}

void phase_5::pressRedButton() {
    auto& audio = sk::Director::get().audio();
    // The opening goes quiet for good: its second line would still ask for the button.
    stopActionByTag(kOpeningTag);
    // Comes before the tap sound, which it would otherwise cut off as well.
    audio.stopAllEffects();
    audio.playEffect(kButtonTap);
    red_->setOpacity(kPressed);
    red_->setTexture(kButtonOn);
    for (sk::Sprite* s : {glow_.get(), ring_.get()}) {
        if (!s) continue;
        s->stopAllActions();
        s->setVisible(false);
    }
    // The button is armed twice, at creation with stage_ 0 and by glassDone() with stage_ 1, so
    // stage_ tells the first flight from the last.
    if (stage_ == 0) {
        action_heli();
        schedule(&phase_5::check_touch_heli);
        // Scheduled after action_heli() on purpose. Its timer falls due at 12 s together with
        // partical_heli(), which must still read stage_ 0; the other way round the first flight
        // would start the ending.
        scheduleOnce(&phase_5::change_value, kRobotTurnAt);
    } else if (stage_ == 1) {
        scheduleOnce(&phase_5::start_action_bubble, kFinalWashAt);
    }
}

void phase_5::takeRobot() {
    if (arrow_) {
        arrow_->setVisible(false);
        arrow_->stopAllActions();
    }
    setTouchEnabled(false);
    scheduleOnce(&phase_5::start_touch, kGrabLock);
    robotState_ = 1;
    robot_->stopAllActions();  // the finger decides where it is now
    // Removes an Idle that releaseRobot() may have queued, so that nothing but the two carrying
    // animations plays.
    robot_->clearTrack(0);
    robot_->setAnimation(0, "Stap_1", false);
    robot_->addAnimation(0, "Stap_2", true);
}

void phase_5::onTouchesMoved(const std::vector<sk::Touch>& touches) {
    if (robotState_ != 1 || is_last_screen) return;
    touchPoint_ = touchInLayer(this, touches);
    wipe();
}

// Runs for each move of the finger while the robot is held. The figure and both probes follow the
// finger everywhere; splash, counting, sound, erasing and foam need the towel over the dirt area,
// which is why reachable() asks for both contacts at once.
void phase_5::wipe() {
    if (panel_) panel_->hideSettingPanal();
    robot_->setPosition(touchPoint_.x, touchPoint_.y - kHoldBelow);
    const Vec2 hand = robot_->getPosition() + kHand;
    if (towelProbe_) towelProbe_->setPosition(hand);
    if (wipeProbe_) wipeProbe_->setPosition(hand);
    if (!overlaps(towelProbe_.get(), dirtArea_.get())) return;

    // Restarting the particles with each move would keep them at their first frames, so a splash
    // gets 1.5 s before the next one, and it stays where it began.
    if (!splashOn_ && splash_) {
        splashOn_ = true;
        splash_->setPosition(hand);
        splash_->resetSystem();
        scheduleOnce(&phase_5::true_partical, kSplashLock);
    }

    for (auto& m : markers_) {
        if (!m || m->getOpacity() != kDirty || !overlaps(m.get(), wipeProbe_.get())) continue;
        // Marks the spot as counted, so rubbing it again adds nothing. The count survives letting
        // go, and the child can finish the glass in several goes.
        m->setOpacity(kWiped);
        ++rubCount_;
        sk::log("counter ----------is %d", rubCount_);
    }

    if (!rubSoundOn_) {
        rubSoundOn_ = true;
        // The id is kept for releaseRobot(), which cuts the sound when the finger lifts. The lock
        // of 1.3 s stops the moves from stacking copies of it.
        rubSoundId_ = sk::Director::get().audio().playEffect(kRubSound);
        scheduleOnce(&phase_5::var_on_robot_sound, kRubLock);
    }

    if (dirtCanvas_ && brush_) {
        // The canvas is not cleared here, so the erased spots add up from move to move.
        dirtCanvas_->begin();
        brush_->setPosition(hand);
        // The cleared area is a square quad; a random turn keeps its straight edges from lining up
        // along the stroke.
        brush_->setRotation(static_cast<float>(sk::random32() % 360));
        dirtCanvas_->drawNode(brush_.get());
        dirtCanvas_->end();
    }

    if (touchPoint_.y <= kBubbleBelow) makeBubble(touchPoint_ + kBubbleOffset);

    if (rubCount_ >= toFinish_) glassDone();
}

// Adds one foam bubble per call. It stays in the batch until the second flight, when
// check_bubble_opacity() pops what the jet touches.
void phase_5::makeBubble(Vec2 at) {
    if (!bubbles_) return;
    auto bubble = sk::Sprite::createWithTexture(sk::RefPtr<sk::Texture>(bubbles_->getTexture()));
    if (!bubble) return;
    bubble->setPosition(at);
    bubble->setScale(0);
    bubbles_->addChild(bubble.get(), kBubbleZ, bubbleTag_);
    sk::log("ank is %d", bubbleTag_ + 1);
    // Moved on even for bubbles that stay invisible, so bubbleTag_ is above the tags given out so
    // far, and check_bubble_opacity() can use it as its upper limit.
    bubbleTag_ += kBubbleTagStep;
    // About one in three stays at scale 0 and is never seen.
    if (sk::random32() % 3 == 0) return;
    const float m = meanScale();
    // Each bubble draws its own times of 0.3 to 0.6 s, so the foam shimmers instead of pulsing in
    // step.
    const float grow = 0.3f + 0.3f * unitClosed();
    const float shrink = 0.3f + 0.3f * unitClosed();
    bubble->runAction(forever(seq(scaleTo(grow, kBubbleBig * m), scaleTo(shrink, kBubbleSmall * m))));
}

void phase_5::glassDone() {
    unschedule(&phase_5::true_partical);
    if (splash_) {
        splash_->stopSystem();
        splash_->setPosition(kParked);
    }
    setTouchEnabled(false);
    scheduleOnce(&phase_5::start_touch, kDoneLock);
    // No branch tests for 10, so the robot can no longer be taken, dragged or let go. Left at 1,
    // the finger still on the screen would keep wiping, and lifting it would make releaseRobot()
    // send the robot to its rest place in front of the glass.
    robotState_ = 10;
    robot_->runAction(moveTo(kRobotMove, atDesign(kRobotDown.x, kRobotDown.y)));
    robot_->clearTrack(0);
    robot_->setAnimation(0, "Stap_3", false);
    robot_->addAnimation(0, "Idle", true);
    if (celebration_) celebration_->ResetParticle(false, atDesign(kBurstAt.x, kBurstAt.y), 0);
    if (panel_) panel_->showSettingPanal();
    sk::Director::get().audio().playEffect(randomBit() ? kFantastic : kGoodJob);
    // The hints come back at once, but the press has to wait for the touch lock set above.
    armButton();
    // The streaks are done with; they go for good (and stop their loops).
    for (auto& d : drops_) {
        if (!d) continue;
        d->stopAllActions();
        d->setVisible(false);
        // check_touch_heli() keeps running during the second flight; a drop left in place would be
        // touched by the probe and start a new streak.
        d->setPosition(kParked);
    }
}

void phase_5::onTouchesEnded(const std::vector<sk::Touch>& touches) {
    const Vec2 at = touchInLayer(this, touches);
    if (robotState_ == 1) releaseRobot();
    sk::log("ccp(POSX*%2.0f,POSY*%2.0f)", at.x, at.y);
}

void phase_5::onTouchesCancelled(const std::vector<sk::Touch>& touches) { onTouchesEnded(touches); }

// Ends one drag with the glass unfinished: the wiped markers and the erased dirt stay, and the
// robot glides back to where it can be taken again.
void phase_5::releaseRobot() {
    sk::Director::get().audio().stopEffect(rubSoundId_);
    // The lock is cleared by hand below, so its timer goes too; left running, it could open the
    // lock early during the next drag and let two rub sounds overlap.
    unschedule(&phase_5::var_on_robot_sound);
    robotState_ = 0;
    rubSoundOn_ = false;
    setTouchEnabled(false);
    scheduleOnce(&phase_5::start_touch, kReleaseLock);
    robot_->runAction(moveTo(kRobotMove, atDesign(kRobotRest.x, kRobotRest.y)));
    robot_->clearTrack(0);
    robot_->setAnimation(0, "Stap_3", false);
    robot_->addAnimation(0, "Idle", true);
    if (panel_) panel_->showSettingPanal();
}

void phase_5::var_on_robot_sound(float) { rubSoundOn_ = false; }
void phase_5::true_partical(float) { splashOn_ = false; }

// --- the flight ----------------------------------------------------------------------------------

void phase_5::action_heli() {
    // Running actions mean a flight is under way. Leaving here comes before any timer is set, so a
    // call during a flight changes nothing.
    if (!heli_ || heli_->getNumberOfRunningActions() > 0) return;
    const float sx = POSX();
    auto leg = [](int i, bool probe) {
        const Vec2 to = probe ? kLegs[i].probe : kLegs[i].heli;
        return moveTo(kLegs[i].seconds, atDesign(to.x, to.y));
    };
    // The picture is mirrored after the jump off stage, so the turn is not seen, and turned back
    // at the end so that the next flight starts facing right. The sound starts again with the
    // return leg, 6.5 s into the flight.
    heli_->runAction(seq(leg(0, false), leg(1, false), leg(2, false), callN([sx](sk::Node* n) { n->setScaleX(-sx); }),
                         spawn(call([this] { sound_helicoper(0); }), leg(3, false)), leg(4, false),
                         callN([sx](sk::Node* n) { n->setScaleX(sx); })));
    if (jetProbe_) jetProbe_->runAction(seq(leg(0, true), leg(1, true), leg(2, true), leg(3, true), leg(4, true)));
    if (waterJet_) {
        // Runs beside the endless frame animation on the same sprite; this sequence just shows and
        // hides it and switches the sound with it.
        waterJet_->runAction(seq(delay(kSprayStart), call([this] { sound_water(0); }), show(), delay(kSprayFirst), hide(),
                                 call([this] { stop_water_sound(0); }), delay(kSprayGap), show(),
                                 call([this] { sound_water(0); }), delay(kSpraySecond), hide(),
                                 call([this] { stop_water_sound(0); })));
    }
    // Scheduled in this order: partical_heli must run before change_value when both fall due.
    scheduleOnce(&phase_5::partical_heli, kWashEnd);
    scheduleOnce(&phase_5::sound_helicoper, kHeliSoundAt);
    // Silences the outward flight. The loop started at 6.5 s comes from the action sequence and
    // not from a timer, so this call does not prevent it; partical_heli() stops that one at 12 s.
    scheduleOnce(&phase_5::stop_soundd, kHeliSoundOff);
}

void phase_5::check_touch_heli(float) {
    for (auto& d : drops_) {
        // One streak per drop: a drop stays under the jet for many frames, and streaks started
        // on top of each other would fight over its opacity and pile up without end.
        if (!d || d->getActionByTag(kStreakTag) || !overlaps(d.get(), jetProbe_.get())) continue;
        // Drops wait invisible until the jet reaches them, so the streaks appear along the
        // helicopter's path.
        d->setVisible(true);
        d->runAction(tagged(streak(), kStreakTag));
    }
}

// Closes either flight 12 s after it began. The first gets praise, the second the shine, the last
// line and the end screen.
void phase_5::partical_heli(float) {
    stop_soundd(0);
    if (stage_ == 0) {
        if (celebration_) celebration_->ResetParticle(false, atDesign(kBurstAt.x, kBurstAt.y), 0);
        sk::Director::get().audio().playEffect(randomBit() ? kGoodGoing : kGoodJob);
    } else if (stage_ == 1) {
        scheduleOnce(&phase_5::shine_part, kShineDelay);
        if (panel_) panel_->zoom_next();
        if (celebration_) celebration_->ResetParticle(true, atDesign(kCentre.x, kCentre.y), kCelebrationDelay);
        preloadEndScreen();  // the end screen is coming
        runAction(seq(delay(kLastWait), SoundAction::create(kLastLine), call([this] { last_screen_open(); })));
    }
}

void phase_5::change_value(float) {
    // From now on the robot can be taken, and the next press of the button starts the final wash.
    stage_ = 1;
    if (red_) red_->setTexture(kButtonOff);  // still pressed (254): it waits for the glass
    if (arrow_) {
        arrow_->setVisible(true);
        // The arrow shows just the upward drag: it fades out at the top, travels back unseen for 2
        // s and fades in again below. takeRobot() ends the loop.
        arrow_->runAction(forever(seq(moveTo(kArrowTravel, atDesign(kArrowTop.x, kArrowTop.y)), fadeOut(kArrowOut),
                                      moveTo(kArrowTravel, atDesign(kArrowBottom.x, kArrowBottom.y)), fadeIn(kArrowIn))));
    }
    runAction(seq(delay(kPromptWait), SoundAction::create(kGlassPrompt)));
}

void phase_5::start_action_bubble(float) {
    // The glass counts as done with some markers left over, so the remaining dirt disappears here
    // in one go as the final wash begins.
    if (dirtSource_) dirtSource_->setVisible(false);
    if (dirtCanvas_) dirtCanvas_->setVisible(false);
    action_heli();
    schedule(&phase_5::check_bubble_opacity);
}

void phase_5::check_bubble_opacity(float) {
    if (!jetProbe_ || !bubbles_) return;
    // A larger box than on the first flight (1.2 against 0.7) lets the passing jet catch more of
    // the foam.
    jetProbe_->setScale(kJetProbePopScale);
    for (const auto& c : bubbles_->getChildren()) {
        const int t = c->getTag();
        if (t < 0 || t > bubbleTag_) continue;
        // One pop per bubble: it leaves the jet's way when its fade is over.
        if (c->getActionByTag(kPopTag) || !overlaps(c.get(), jetProbe_.get())) continue;
        // The endless pulse of the bubble is still running and would undo the scale of 0, so it is
        // the far position that takes the bubble out of play. Without it the jet would start a new
        // pop as soon as this one is over.
        c->runAction(tagged(seq(fadeOut(0.5f + 0.5f * unitClosed()), scaleTo(0, 0), place(kPopped)), kPopTag));
    }
}

void phase_5::shine_part(float) {
    if (shine_) shine_->resetSystem();
}

// --- sounds --------------------------------------------------------------------------------------

void phase_5::sound_helicoper(float) {
    auto& audio = sk::Director::get().audio();
    // A loop whose id is overwritten could never be stopped again.
    if (heliSoundId_) audio.stopEffect(heliSoundId_);
    // Loops until it is stopped by id, so the id must be kept for stop_soundd() and onExit().
    heliSoundId_ = audio.playEffect(kHeliSound, true);
}

void phase_5::sound_water(float) {
    auto& audio = sk::Director::get().audio();
    if (waterSoundId_) audio.stopEffect(waterSoundId_);
    waterSoundId_ = audio.playEffect(kWaterSound, true);
}

// Stops the water alone between the two sprays, while the helicopter may still be heard;
// stop_soundd() ends both.
void phase_5::stop_water_sound(float) { sk::Director::get().audio().stopEffect(waterSoundId_); }

void phase_5::stop_soundd(float) {
    auto& audio = sk::Director::get().audio();
    audio.stopEffect(heliSoundId_);
    audio.stopEffect(waterSoundId_);
    // A start that is still waiting is cancelled too; otherwise it would bring the loop back after
    // this stop.
    unschedule(&phase_5::sound_helicoper);
    unschedule(&phase_5::sound_water);
}

// --- the end -----------------------------------------------------------------------------------

void phase_5::last_screen_open() { openEndScreen(phase5_last, kEndScreenZ); }

// Covers leaving in the middle of a flight, when the stops in the action sequences and timers have
// not been reached yet.
void phase_5::onExit() {
    // The helicopter's and the water's loops must not follow the child into the next screen.
    auto& audio = sk::Director::get().audio();
    audio.stopEffect(heliSoundId_);
    audio.stopEffect(waterSoundId_);
    sk::Layer::onExit();
}
