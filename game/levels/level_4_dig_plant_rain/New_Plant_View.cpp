/*
 * Runs a planting scene as a chain of touch steps: three shovel strokes, one sapling dragged into
 * the hole and pulled upright, three heaps of soil put back, five clouds tapped, then growth, a
 * rainbow and the end screen. init builds the pictures up front, many of them faded, hidden or off
 * screen, and later steps reveal or move them. onTouchesBegan selects an item, onTouchesMoved
 * drags or turns it, and touchEnded sends home what missed its spot. Progress lives in counters,
 * in selected_tree and selected_heap, and in exact opacity values, so changing an opacity can
 * change which step the scene is in.
 */
#include "game/levels/level_4_dig_plant_rain/New_Plant_View.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/director.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_layer_create.h"
#include "game/kit/custom_actions.h"
#include "game/kit/hint_animation.h"
#include "game/kit/numbered_name.h"
#include "game/kit/random_draws.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK__New_Plant_graow_View";

// --- input gating (seconds) --------------------------------------------------------------------
constexpr InputDelays kInputDelays{.touch = 3.0f, .keyBack = 3.0f, .keyBackAgain = 3.0f};

// --- voice lines and sounds --------------------------------------------------------------------
constexpr float kOpeningWait = 0.5f;
constexpr int kOpeningTag = 1;  // the opening's action on the layer
// A voice line pairs a file with its length in seconds. The length matters in sequences, where the
// next step waits for it. The names must match the sound files to the letter, odd spaces included.
constexpr VoiceLine kOpening[] = {{"STARTING SENTENCE4.mp3", 4.46f}, {"USE THE SHOVEL TO DIG THE SOIL .mp3", 3.8f}};
constexpr const char* kTap = "tap button.mp3";
constexpr const char* kPull = "Tree Pull Stand Up.mp3";
constexpr VoiceLine kShovelIn{"shovel.mp3", 0.7f}, kShovelOut{"shovel.mp3", 0.4f};
constexpr VoiceLine kSoilDump{"soil put.mp3", 0.3f};
constexpr const char* kSoilPut = "soil put.mp3";
constexpr const char* kDigProperly = "DIG IT PROPERLY .mp3";
constexpr float kChoosingWait = 3.7f;
constexpr VoiceLine kChoosing[] = {{"TAKE A PLANT AND PUT IT IN THE SOIL .mp3", 2.5f},
                              {"YOU CAN CHOOSE YOUR FAVORITE PLANT TO PUT IN THE SOIL .mp3", 3.81f}};
constexpr const char* kWellDone = "WEL DONE .mp3";  // a random bit set
constexpr const char* kGoodJob = "GOOD JOB .mp3";
constexpr const char* kPutTap = "put tap.mp3";
constexpr float kThunderWait = 0.2f;
constexpr VoiceLine kThunder{"thunderstorm.mp3", 3.96f};
constexpr float kCloudPromptWait = 1.5f;
constexpr VoiceLine kCloudPrompt{"TAP EACH CLOUD TO RAIN .mp3", 2.61f};
constexpr const char* kRainSound = "Rain.mp3";
constexpr const char* kRaining = "LOOK IT'S RAINING .mp3";
constexpr VoiceLine kGrowSound{"plant grow.mp3", 0.5f};
constexpr float kGrowSoundRest = 1.5f;
constexpr unsigned kGrowSounds = 5;
constexpr float kLastWait = 1.0f, kLastRest = 1.0f;
constexpr VoiceLine kLastLine{"LAST SENTENCE4 .mp3", 1.51f};

// --- pictures and files ------------------------------------------------------------------------
constexpr const char* kSoilPicture = "View4_big-sand.png";
constexpr const char* kHolePicture = "View4_stone.png";
constexpr const char* kShovelPicture = "View4_Tool1.png";
constexpr const char* kShovelDirty = "View4_Tool1_dirty.png";
constexpr const char* kHeapPicture = "View4_sand.png";
constexpr const char* kFillFormat = "View4_Sand_up_fill_%d.png";
constexpr const char* kSaplingFormat = "View4_Treee%d.png";
constexpr const char* kCarriedFormat = "View4_OnHand_Treee%d.png";
constexpr const char* kTreeFormat = "View4_Tree%d_Anim%d.png";
constexpr const char* kCloudJson = "white_cloud.json";
constexpr const char* kCloudAtlas = "white_cloud.atlas";
constexpr const char* kCloudIdle = "Idle_EB";
constexpr const char* kRainParticle = "rainParticle.plist";
constexpr const char* kDigParticle = "digging_sand_particale.plist";
constexpr const char* kLeafParticle = "Emberjack_Levelscreen_leafparticle.plist";
constexpr const char* kRainbowPicture = "View4_Rainbow.png";
constexpr const char* kArrowPicture = "Arrow_Indication.png";
constexpr const char* kBushPicture = "View4_Object_8.png";

// --- the objects that take part in play --------------------------------------------------------
constexpr Vec2 kSoilAt{525, 162};
constexpr Vec2 kHoleAt{543, 205};
constexpr float kHoleFirst = 0.57f, kHoleSecond = 0.7f;
constexpr Vec2 kShovelAt{405, 337};
constexpr Vec2 kShovelJiggle{5, -5};
constexpr float kShovelJiggleTime = 0.5f;
constexpr Vec2 kDigDustAt{543, 201};
constexpr Vec2 kHeapAt[3] = {{722, 197}, {752, 160}, {678, 144}};
constexpr float kFillX = 537, kFillY = 193, kFillStep = 5;
constexpr Vec2 kSaplingStart{405, 1000};  // above the screen until the digging is done
constexpr Vec2 kSaplingAnchor{0.9f, 0.35f};
constexpr Vec2 kPlantedAt{559, 368}, kPlantedAnchor{0.5f, 0};
constexpr float kPlantedDrop = 195;  // subtracted unscaled from the design y
// These points lie outside the 1024 by 768 design area, to the left, to the right or above it.
// StopRain sends the clouds back to the same points, so they serve as both entrance and exit.
constexpr Vec2 kCloudStart[5] = {{-200, 868}, {557, 868}, {1224, 868}, {-200, 248}, {1224, 248}};
constexpr Vec2 kCloudStage[5] = {{345, 591}, {562, 610}, {774, 589}, {466, 501}, {688, 501}};
constexpr Vec2 kRainAt{0, 70};
constexpr Vec2 kRainSkyAt{512, 700};
constexpr Vec2 kRainbowAt{547, 485};
constexpr Vec2 kShovelArrowAt{374, 516}, kShovelArrowLow{374, 476};
constexpr Vec2 kTreeArrowAt[3] = {{250, 516}, {470, 516}, {670, 516}};
constexpr float kTreeArrowLow = 476;
constexpr Vec2 kStandupArrowAt{387, 295};
constexpr Vec2 kSandArrowAt{719, 265}, kSandArrowHigh{719, 295};
constexpr Vec2 kCloudArrowAt{343, 594}, kCloudArrowBack{313, 594};
constexpr float kCloudArrowRotation = -90;
constexpr float kArrowBounce = 0.5f;
constexpr int kGroundZ = 0, kShovelZ = 10, kDustZ = 11, kFillZ = 11, kPlantedZ = 10, kCloudZ = 30, kRainZ = -1;
constexpr int kRainbowZ = 10, kArrowZ = 50, kSkyParticleZ = 1000, kOverlayZ = 100000, kEndScreenZ = 10000;
constexpr int kCarriedSaplingZ = 10, kCarriedHeapZ = 20;

// --- opacities as state ------------------------------------------------------------------------
constexpr uint8_t kOnGround = 255, kInHole = 254, kStood = 253;
// The same device for clouds: 255 has not rained yet, 254 has been tapped. It is what makes a
// cloud count once.
constexpr uint8_t kDry = 255, kWet = 254;
// Opacity of the cloud arrow until the first cloud is tapped. tapClouds drops it to 0, which hides
// the arrow and also records that the rain sound has been started.
constexpr uint8_t kNoCloudTapped = 255;

// --- digging -----------------------------------------------------------------------------------
struct Stroke {
    Vec2 dump;          // where the shovel throws its soil
    float holeWait;     // before the hole changes
    float holeScale;    // 0: the hole fades in instead
    float heapWait;     // before this stroke's heap fades in
    // Seconds without touch, counted from the tap. In the third stroke the saplings land at 3.0 +
    // 0.5 = 3.5 s, just before touch returns at 3.6 s.
    float touchOff;
};
// The waits are set against the shovel's own clock. With sounds lasting their listed lengths, it
// enters the soil at 0.5 + 0.2 + 0.3 = 1.0 s, finishes scooping at 1.0 + 0.7 + 0.4 = 2.1 s, has
// thrown the soil at 2.1 + 0.1 + 0.5 = 2.7 s and is home at 2.7 + 0.3 + 0.1 + 0.3 = 3.4 s. Change
// a move time and these numbers must follow.
constexpr Stroke kStrokes[3] = {
    {{657, 325}, 1.7f, 0, 3.0f, 3.4f},
    {{686, 290}, 1.8f, kHoleSecond, 2.8f, 3.4f},
    {{621, 276}, 1.8f, 1.0f, 2.8f, 3.6f},
};
constexpr Vec2 kStrokeLift{433, 365}, kStrokeTip{443, 355}, kStrokeIn{502, 311};
constexpr float kLiftTime = 0.5f, kTipTime = 0.2f, kInTime = 0.3f;
constexpr Vec2 kScoop{-20, 20};
constexpr float kScoopTime = 0.5f, kScoopBackTime = 0.2f, kDirtyWait = 0.1f;
constexpr float kThrowTime = 0.5f, kThrowHeight = 50, kThrowRest = 0.1f, kHomeTime = 0.3f;
constexpr float kShovelLeaveX = -200, kShovelLeaveTime = 0.5f;
constexpr float kHoleChange = 0.3f, kHeapFadeIn = 0.3f;
constexpr float kShovelArrowBack = 3.3f;
constexpr float kDustFirst = 1.0f, kDustAgain = 0.9f;
constexpr Vec2 kSaplingDropAt[3] = {{305, 385}, {546, 364}, {753, 374}};
constexpr float kSaplingDropWait = 3.0f, kSaplingDropTime = 0.5f;
constexpr Vec2 kDugBurstAt{526, 220};
constexpr float kDugBurstDelay = 3.0f, kComplimentDelay = 2.5f, kTreeArrowWait = 3.6f;

// --- planting ----------------------------------------------------------------------------------
constexpr Vec2 kCarryLift{0, 80};  // a carried item rides this far above the finger
// Target areas for a carried item. It is enough that the item's bounding box overlaps the area;
// the finger itself does not have to reach it.
constexpr sk::Rect kSaplingSpot{534, 202, 20, 20};
constexpr sk::Rect kHeapSpot{556, 212, 5, 5};
constexpr Vec2 kRingAt{534, 202};
constexpr float kRock = 3, kRockTime = 0.5f;
constexpr Vec2 kLieAtFirst{530, 200}, kLieAt{510, 200};
constexpr float kLieTime = 0.1f, kOthersFade = 1.0f;
constexpr Vec2 kStandupArrowTo{520, 369}, kStandupArrowFrom{387, 275};
constexpr float kStandupArrowTime = 1.0f, kStandupArrowJump = 20, kStandupArrowRest = 0.3f;
constexpr float kReturnTime = 0.5f, kReturnTouchOff = 0.5f;
constexpr float kDegrees = 57.29578f;
constexpr float kIdleFrom = 8, kIdleTo = 281;  // bearings that leave the sapling as it is
// The sapling's rotation is the finger's bearing plus 80, so 430 is reached at bearing 350, ten
// degrees short of straight up. It then snaps to 90.
constexpr float kTurnOffset = 80, kStandsAt = 430, kStanding = 90;
constexpr Vec2 kStoodBurstAt{515, 327};
struct Planted { Vec2 at; bool flipped; };  // per sapling kind; kind 1 keeps its own place
constexpr Planted kPlanted[3] = {{{559, 368}, false}, {{518, 368}, true}, {{535, 385}, false}};
constexpr float kSway = 2, kSwayTime = 5;
constexpr float kHeapJiggleTime = 0.07f;

// --- filling -----------------------------------------------------------------------------------
constexpr Vec2 kHeapDropAt{538, 203}, kHeapParked{10000, 10000};
constexpr float kHeapFadeOut = 0.5f, kFillFadeIn = 0.5f;
constexpr int kHeaps = 3;
constexpr Vec2 kFilledBurstAt{538, 197};
constexpr float kCloudsWait = 1.0f, kCloudsIn = 0.5f, kBob = 5, kBobTime = 1.0f;
constexpr float kFlash = 0.2f;
constexpr unsigned kFlashes = 5;
constexpr float kCloudArrowWait = 1.5f;

// --- rain, growth, ending ----------------------------------------------------------------------
constexpr int kClouds = 5;
// The planted tree already shows picture 1, so growth starts with picture 2 and runs through
// picture 5.
constexpr float kGrowFrame = 2.0f;
constexpr int kGrowFirst = 2, kGrowLast = 5;
constexpr Vec2 kGrowBurstAt{523, 444};
constexpr float kGrowBurstDelay = 6.5f, kFullBurstDelay = 2.0f;
constexpr float kRainbowWait = 0.5f, kRainbowTime = 1.0f;
constexpr float kCloudsBackWait = 1.0f, kCloudsBackTime = 0.5f, kSkyClearWait = 1.0f, kSkyClearTime = 0.5f;

// --- taps at any step --------------------------------------------------------------------------
constexpr float kBushWiggle = 3, kTreeWiggle = 1.5f, kWiggleTime = 0.1f;
constexpr unsigned kWiggles = 2;

// --- backdrop and decorations ------------------------------------------------------------------
constexpr Vec2 kCentre{512, 384};
constexpr Vec2 kSkyParticleAt{512, 1000};
constexpr float kBackdropStretchX = 1.25f;  // undoes the layer's squeeze: the backdrop fills the screen
constexpr float kMarginLeft = -88, kMarginRight = 88;
struct Placed { Vec2 at; float dx, dy; };  // at design (x, y), then unscaled offsets
constexpr Placed kBushAt[3] = {{{168, 442}, kMarginLeft, 0}, {{285, 446}, kMarginLeft, 0}, {{863, 443}, kMarginRight, 0}};
constexpr Vec2 kBushAnchor{0.38f, 0.08f};
constexpr Placed kLeavesAt[3] = {{{193, 514}, kMarginLeft, 0}, {{307, 515}, kMarginLeft, 0}, {{875, 503}, kMarginRight, 0}};
constexpr float kBushSway = 5, kBushSwayTime = 5;
enum class Motion { None, Sway, Breathe, Jet };
struct Decoration { const char* picture; Placed at; Motion motion; bool flipped = false; bool standing = false; };
constexpr Decoration kDecorations[] = {
    {"View4_Object_5.png", {{359, 475}, kMarginLeft, 0}, Motion::None},
    {"View4_Object_5.png", {{397, 474}, kMarginLeft, 0}, Motion::None},
    {"View4_Object_5.png", {{63, 457}, kMarginLeft, 0}, Motion::Breathe},
    {"View4_Object_5.png", {{106, 449}, kMarginLeft, 0}, Motion::Breathe},
    {"View4_Object_5.png", {{140, 434}, kMarginLeft, 0}, Motion::Breathe},
    {"View4_Object_5.png", {{140, 434}, kMarginLeft, 0}, Motion::Breathe},
    {"View4_Object_9.png", {{1018, 469}, kMarginRight, 0}, Motion::None},
    {"wtaer-up-laft.png", {{35, 393}, kMarginLeft, 0}, Motion::Jet, true},
    {"View4_Object_4.png", {{930, 447}, kMarginRight, 0}, Motion::Breathe},
    {"View4_Object_6.png", {{307, 38}, kMarginLeft, 0}, Motion::None},
    {"View4_Object_7.png", {{1022, 63}, kMarginRight, 0}, Motion::Breathe},
    {"View4_Object_1.png", {{142, 306}, kMarginLeft, -60}, Motion::Sway, false, true},
    {"View4_Object_2.png", {{88, 41}, kMarginLeft, -60}, Motion::Sway, false, true},
    {"View4_Object_3.png", {{953, 24}, kMarginRight, -40}, Motion::Sway, false, true},
};
constexpr float kBreatheSquash = 0.9f, kBreatheTime = 0.5f, kBreatheRestBase = 2;
constexpr unsigned kBreaths = 3;
constexpr float kSwayRestBase = 1;
constexpr float kJetAngle = 10, kJetTime = 1;
constexpr unsigned kJetRestChoices = 3;
constexpr float kJetRestBase = 2;

// --- helpers -----------------------------------------------------------------------------------

Vec2 at(Vec2 design) { return atDesign(design.x, design.y); }
// Scales the design point first and then adds the offsets as they are. At POSX 1 the first bush
// lands at 168 - 88 = 80; at POSX 2 it lands at 336 - 88 = 248, so the margin keeps its width at
// any scale.
Vec2 at(const Placed& p) { return {p.at.x * POSX() + p.dx, p.at.y * POSY() + p.dy}; }

// The system is placed but silent; a later resetSystem starts it, and can do so again on each tap.
// Returns null when the file gives no system, so callers test the result before adding it.
sk::RefPtr<sk::ParticleSystem> stoppedParticles(const char* file, Vec2 where) {
    auto p = sk::ParticleSystem::create(file);
    if (!p) return nullptr;
    p->setPosition(where);
    p->stopSystem();
    return p;
}

// Takes design points and scales them here, so callers must not pass points that went through at()
// already. The node moves to the first point first, from wherever it is.
sk::RefPtr<sk::RepeatForever> bounceBetween(Vec2 a, Vec2 b) {
    return forever(seq(moveTo(kArrowBounce, at(a)), moveTo(kArrowBounce, at(b))));
}

// The random rest is drawn once, when the action is built, and then repeats unchanged. Nodes sway
// out of step because each gets its own call, not because the rest varies from round to round.
sk::RefPtr<sk::RepeatForever> bushSway() {
    return forever(seq(delay(kSwayRestBase + 2 * unit()), rotateTo(kBushSwayTime, kBushSway), rotateTo(kBushSwayTime, 0)));
}

// Squashes and restores the height three times, then rests. scaleTo sets absolute scales, so the
// design scale has to be part of both targets; plain 0.9 and 1 would resize the picture on any
// screen where POSX or POSY is not 1.
sk::RefPtr<sk::RepeatForever> breathe() {
    const float sx = POSX(), sy = POSY();
    return forever(seq(repeat(seq(scaleTo(kBreatheTime, sx, kBreatheSquash * sy), scaleTo(kBreatheTime, sx, sy)), kBreaths),
                       delay(kBreatheRestBase + 2 * unit())));
}

// Ends at -degrees, not upright. Both the bushes and the planted tree also run an endless sway,
// which brings them back from there.
sk::RefPtr<sk::Sequence> wiggle(float degrees) {
    return seq(repeat(seq(rotateTo(kWiggleTime, degrees), rotateTo(kWiggleTime, -degrees)), kWiggles));
}

bool inside(float v, float low, float high) { return v >= low && v <= high; }

}  // namespace

// --- creation ----------------------------------------------------------------------------------

template class game::ScreenLayer<New_Plant_View>;

// The backdrop is stretched last because scaledSpriteAt has given those sprites a design scale,
// which setScaleX must replace. The hint layer goes in at the overlay z, above the play objects.
bool New_Plant_View::init() {
    openLevel(kInputDelays, kScreenName, kOverlayZ);
    followViewScale();
    hints_ = HintAnimation::create();
    if (hints_) addChild(hints_.get(), kOverlayZ);
    buildBackdrop();
    buildDecorations();
    buildObjects();
    speakOpening();
    // An entry is null when its picture could not be created, hence the test.
    for (sk::Node* n : backdrop_)
        if (n) n->setScaleX(kBackdropStretchX);
    return true;
}

void New_Plant_View::buildBackdrop() {
    auto sky = scaledSpriteAt("Lvl4_sky.png", at(kCentre));
    if (sky) addChild(sky.get(), kGroundZ);
    // Built fully transparent over the normal sky. storm flashes it in and StopRain fades it out
    // again.
    rainSky_ = scaledSpriteAt("view4_rain_sky.png", at(kRainSkyAt));
    if (rainSky_) {
        rainSky_->setOpacity(0);
        addChild(rainSky_.get(), kGroundZ);
    }
    if (auto sparkle = sk::ParticleSystem::create("SkyParticle.plist")) {
        sparkle->setPosition(at(kSkyParticleAt));
        setDesignScale(sparkle.get());
        addChild(sparkle.get(), kSkyParticleZ);
    }
    auto building = scaledSpriteAt("Lvl4_building.png", at(kCentre));
    if (building) addChild(building.get(), kGroundZ);
    auto front = scaledSpriteAt("Lvl4_front-bg.png", at(kCentre));
    if (front) addChild(front.get(), kGroundZ);
    // Plain pointers that outlive the local references above: the layer holds the sprites as its
    // children, so the list stays valid as long as none of them is removed.
    backdrop_ = {sky.get(), rainSky_.get(), building.get(), front.get()};
}

void New_Plant_View::buildDecorations() {
    // Bush i and leaves i belong together: wiggleBushes starts the leaves with the index of the
    // bush that was hit, so kBushAt and kLeavesAt must keep the same order.
    for (size_t i = 0; i < bushes_.size(); ++i) {
        bushes_[i] = scaledSpriteAt(kBushPicture, at(kBushAt[i]));
        if (!bushes_[i]) continue;
        bushes_[i]->setAnchorPoint(kBushAnchor);
        addChild(bushes_[i].get(), kGroundZ);
        bushes_[i]->runAction(bushSway());
    }
    for (const Decoration& d : kDecorations) {
        auto s = scaledSpriteAt(d.picture, at(d.at));
        if (!s) continue;
        // Standing pieces turn about the middle of their bottom edge, so the sway moves the top
        // and leaves the foot in place.
        if (d.standing) s->setAnchorPoint(kPlantedAnchor);
        s->setFlippedX(d.flipped);
        addChild(s.get(), kGroundZ);
        switch (d.motion) {
        case Motion::None: break;
        case Motion::Sway: s->runAction(bushSway()); break;
        case Motion::Breathe: s->runAction(breathe()); break;
        case Motion::Jet: {
            // Gives a rest of 2, 3 or 4 seconds, chosen once for the life of the action.
            const float rest = static_cast<float>(sk::random32() % kJetRestChoices) + kJetRestBase;
            s->runAction(forever(seq(rotateTo(kJetTime, -kJetAngle), rotateTo(kJetTime, kJetAngle), delay(rest))));
            break;
        }
        }
    }
    for (size_t i = 0; i < leaves_.size(); ++i) {
        leaves_[i] = stoppedParticles(kLeafParticle, at(kLeavesAt[i]));
        if (leaves_[i]) addChild(leaves_[i].get(), kGroundZ);
    }
}

// Creates the objects of the later steps in their waiting state, so the steps only have to show,
// fade or move them. Objects with the same z are drawn in the order they are added, which makes
// the order of the blocks below matter.
void New_Plant_View::buildObjects() {
    soil_ = scaledSpriteAt(kSoilPicture, at(kSoilAt));
    if (soil_) addChild(soil_.get(), kGroundZ);

    hole_ = scaledSpriteAt(kHolePicture, at(kHoleAt));
    if (hole_) {
        // Starts at 0.57 of the design scale; the second stroke widens the hole to 0.7 and the
        // third to 1.0.
        setDesignScale(hole_.get(), kHoleFirst);
        hole_->setOpacity(0);
        addChild(hole_.get(), kGroundZ);
    }

    shovel_ = scaledSpriteAt(kShovelPicture, at(kShovelAt));
    if (shovel_) {
        addChild(shovel_.get(), kShovelZ);
        const Vec2 j{kShovelJiggle.x * POSX(), kShovelJiggle.y * POSY()};
        // The two moves cancel out, so the shovel does not drift. A tap may still stop it halfway,
        // which is why stroke puts it back at kShovelAt first.
        shovel_->runAction(forever(seq(moveBy(kShovelJiggleTime, j), moveBy(kShovelJiggleTime, -j))));
    }

    digDust_ = stoppedParticles(kDigParticle, at(kDigDustAt));
    if (digDust_) addChild(digDust_.get(), kDustZ);

    for (size_t i = 0; i < heaps_.size(); ++i) {
        heaps_[i] = scaledSpriteAt(kHeapPicture, at(kHeapAt[i]));
        if (!heaps_[i]) continue;
        heaps_[i]->setOpacity(0);
        addChild(heaps_[i].get(), kGroundZ);
    }
    for (size_t i = 0; i < fills_.size(); ++i) {
        // Each layer of fill sits 5 units higher than the one before, at +5, +10 and +15. The step
        // is not scaled, unlike the base position.
        fills_[i] = scaledSpriteAt(numbered(kFillFormat, (int)i + 1), {kFillX * POSX(), kFillY * POSY() + kFillStep * (float)(i + 1)});
        if (!fills_[i]) continue;
        fills_[i]->setOpacity(0);
        addChild(fills_[i].get(), kFillZ);
    }
    for (size_t i = 0; i < saplings_.size(); ++i) {
        saplings_[i] = scaledSpriteAt(numbered(kSaplingFormat, (int)i + 1), at(kSaplingStart));
        if (!saplings_[i]) continue;
        saplings_[i]->setAnchorPoint(kSaplingAnchor);
        // Sets the first step value explicitly. Until the third stroke the saplings hang above the
        // screen at y 1000, out of the child's reach.
        saplings_[i]->setOpacity(kOnGround);
        addChild(saplings_[i].get(), kGroundZ);
    }

    // The rainbow goes in before the planted tree (same z): it stands behind the grown crown
    // instead of hiding it.
    rainbow_ = sk::ProgressBar::create(kRainbowPicture);
    if (rainbow_) {
        // The bar changes in width only and is anchored at its right edge, so the rainbow is drawn
        // from right to left as the percentage rises from 0 to 100.
        rainbow_->setMidpoint({1, 1});
        rainbow_->setBarChangeRate({1, 0});
        rainbow_->setPercentage(0);
        rainbow_->setPosition(at(kRainbowAt));
        setDesignScale(rainbow_.get());
        addChild(rainbow_.get(), kRainbowZ);
    }

    // Built as kind 1; standSapling changes picture and place for kinds 2 and 3. The anchor is the
    // middle of the bottom edge, so at POSY 1 the foot stands at 368 - 195 = 173 and the sway
    // pivots there. Its visibility is also a step marker: takeSomething hands out heaps only once
    // this tree is visible.
    plantedTree_ = scaledSpriteAt(numbered(kTreeFormat, 1, 1), {kPlantedAt.x * POSX(), kPlantedAt.y * POSY() - kPlantedDrop});
    if (plantedTree_) {
        plantedTree_->setAnchorPoint(kPlantedAnchor);
        plantedTree_->setVisible(false);
        addChild(plantedTree_.get(), kPlantedZ);
    }

    for (size_t i = 0; i < clouds_.size(); ++i) {
        clouds_[i] = sk::SkeletonNode::create(kCloudJson, kCloudAtlas, 1);
        if (!clouds_[i]) continue;
        clouds_[i]->setPosition(at(kCloudStart[i]));
        setDesignScale(clouds_[i].get());
        clouds_[i]->setAnimation(0, kCloudIdle, true);
        clouds_[i]->setOpacity(kDry);
        addChild(clouds_[i].get(), kCloudZ);
        // The rain is a child of its cloud, so it follows the cloud's moves and bobbing. Its
        // position is in the cloud's own space and is not passed through at() for that reason.
        rains_[i] = stoppedParticles(kRainParticle, kRainAt);
        if (rains_[i]) clouds_[i]->addChild(rains_[i].get(), kRainZ);
    }

    shovelArrow_ = scaledSpriteAt(kArrowPicture, at(kShovelArrowAt));
    if (shovelArrow_) {
        addChild(shovelArrow_.get(), kArrowZ);
        shovelArrow_->runAction(bounceBetween(kShovelArrowLow, kShovelArrowAt));
    }
    for (size_t i = 0; i < treeArrows_.size(); ++i) {
        treeArrows_[i] = scaledSpriteAt(kArrowPicture, at(kTreeArrowAt[i]));
        if (!treeArrows_[i]) continue;
        treeArrows_[i]->setVisible(false);
        addChild(treeArrows_[i].get(), kArrowZ);
    }
    standupArrow_ = scaledSpriteAt(kArrowPicture, at(kStandupArrowAt));
    if (standupArrow_) {
        standupArrow_->setVisible(false);
        addChild(standupArrow_.get(), kArrowZ);
    }
    sandArrow_ = scaledSpriteAt(kArrowPicture, at(kSandArrowAt));
    if (sandArrow_) {
        sandArrow_->setFlippedX(true);
        sandArrow_->setVisible(false);
        addChild(sandArrow_.get(), kArrowZ);
    }
    cloudArrow_ = scaledSpriteAt(kArrowPicture, at(kCloudArrowAt));
    if (cloudArrow_) {
        cloudArrow_->setRotation(kCloudArrowRotation);
        cloudArrow_->setVisible(false);
        // Not cosmetic: tapClouds reads this value to tell whether a cloud has been tapped before.
        cloudArrow_->setOpacity(kNoCloudTapped);
        addChild(cloudArrow_.get(), kArrowZ);
    }
}

void New_Plant_View::speakOpening() {
    std::vector<A> steps{delay(kOpeningWait)};
    for (const VoiceLine& l : kOpening) steps.push_back(SoundAction::create(l));
    runAction(tagged(seqList(std::move(steps)), kOpeningTag));
}

// --- touch began, in the order it tests --------------------------------------------------------

void New_Plant_View::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    if (is_last_screen) return;
    touch_point = touchInLayer(this, touches);
    const Vec2 p = touch_point;

    // Bushes and the planted tree react at any step and never use up the touch. A shovel stroke
    // does use it up; otherwise the same touch may select an item and may also reach clouds.
    wiggleBushes(p);
    if (plantedTree_ && plantedTree_->isVisible() && hitTest(plantedTree_.get(), p))
        plantedTree_->runAction(wiggle(kTreeWiggle));
    if (tapShovel(p)) return;
    takeSomething(p);
    tapClouds(p);
}

// Restarts the leaves on each tap. The wiggle is added to the running sway rather than replacing
// it, so the bush goes on swaying afterwards.
void New_Plant_View::wiggleBushes(Vec2 p) {
    for (size_t i = 0; i < bushes_.size(); ++i) {
        if (!hitTest(bushes_[i].get(), p)) continue;
        bushes_[i]->runAction(wiggle(kBushWiggle));
        if (leaves_[i]) leaves_[i]->resetSystem();
    }
}

// Returns true only when a stroke was started, which ends the handling of this touch. dig_count
// runs from 0 to 3 for the strokes and to 4 when the leaving shovel is tapped; from then on a
// touch over the shovel falls through to the other items.
bool New_Plant_View::tapShovel(Vec2 p) {
    if (!hitTest(shovel_.get(), p) || dig_count > 3) return false;
    if (dig_count == 3) {
        // The shovel is on its way out after the third stroke (it can still be reached for
        // 0.3 s once touch is back): the tap counts, but must neither stop it where it is
        // nor cut the voice line that has just begun.
        dig_count = 4;
        return false;
    }
    auto& audio = sk::Director::get().audio();
    // The first stroke ends the opening for good: its later line would still ask for the
    // digging the child has already begun.
    stopActionByTag(kOpeningTag);
    // Stopping the tagged action prevents lines still to come, while this silences the one being
    // spoken; both are needed.
    audio.stopAllEffects();
    ++dig_count;
    audio.playEffect(kTap);
    shovel_->stopAllActions();
    // dig_count has been raised already, so stroke receives 1, 2 or 3.
    stroke(dig_count);
    return true;
}

// Plays stroke n, from 1 to 3, as several independent timelines started together: shovel, dust,
// hole, heap and the return of touch. Nothing links them except their delays, so they stay in step
// only through the times in kStrokes.
void New_Plant_View::stroke(int n) {
    const Stroke& s = kStrokes[n - 1];
    const float sx = POSX(), sy = POSY();
    // The idle jiggle was stopped at some point of its path. Starting from the resting place gives
    // each stroke the same path.
    shovel_->setPosition(at(kShovelAt));
    std::vector<A> steps{
        moveTo(kLiftTime, at(kStrokeLift)),
        moveTo(kTipTime, at(kStrokeTip)),
        moveTo(kInTime, at(kStrokeIn)),
        spawn(moveBy(kScoopTime, kScoop), SoundAction::create(kShovelIn)),
        spawn(moveBy(kScoopBackTime, -kScoop), SoundAction::create(kShovelOut)),
        ImageChange::create(kShovelDirty, 0),
        delay(kDirtyWait),
        jumpTo(kThrowTime, at(s.dump), kThrowHeight, 1),
        spawn(ImageChange::create(kShovelPicture, 0), SoundAction::create(kSoilDump)),
        delay(kThrowRest),
        moveTo(kHomeTime, at(kShovelAt)),
    };
    // The last stroke does not leave the shovel at rest: it slides out to the left from 3.4 to 3.9
    // s.
    if (n == 3) steps.push_back(moveTo(kShovelLeaveTime, {kShovelLeaveX * sx, kShovelAt.y * sy}));
    shovel_->runAction(seqList(std::move(steps)));

    // The first burst comes 1.0 s after the tap, as the shovel enters the soil, and a second one
    // follows 0.9 s later.
    schedule(&New_Plant_View::Deggingreset, kDustAgain, 1, kDustFirst);
    if (shovelArrow_) shovelArrow_->setVisible(false);

    if (hole_) {
        // A holeScale of 0 marks the first stroke, where the hole only fades in at its built size.
        // For the others the target includes POSX and POSY because scaleTo is absolute.
        if (s.holeScale == 0) hole_->runAction(seq(delay(s.holeWait), fadeTo(kHoleChange, 255)));
        else hole_->runAction(seq(delay(s.holeWait), scaleTo(kHoleChange, s.holeScale * sx, s.holeScale * sy)));
    }
    if (auto& heap = heaps_[(size_t)n - 1]) heap->runAction(seq(delay(s.heapWait), fadeIn(kHeapFadeIn)));

    // Without this pause a second tap could stop the shovel in mid-stroke and start the next one
    // while the hole and heap of this one are still waiting.
    setTouchEnabled(false);
    scheduleOnce(&New_Plant_View::start_touch, s.touchOff);

    if (n == 2) sk::Director::get().audio().playEffect(kDigProperly);
    if (n < 3) {
        // The arrow returns at 3.3 s, just before touch does at 3.4 s. Its bouncing went on while
        // it was hidden.
        if (shovelArrow_) shovelArrow_->runAction(seq(delay(kShovelArrowBack), show()));
    } else {
        strokeThreeExtras();
    }
}

// Opens the choosing step, with delays counted from the third tap: compliment at 2.5 s, saplings
// falling from 3.0 to 3.5 s, arrows and touch at 3.6 s, the choosing lines from 3.7 s.
void New_Plant_View::strokeThreeExtras() {
    for (size_t i = 0; i < saplings_.size(); ++i)
        if (saplings_[i]) saplings_[i]->runAction(seq(delay(kSaplingDropWait), moveTo(kSaplingDropTime, at(kSaplingDropAt[i]))));
    if (celebration_) celebration_->ResetParticle(false, at(kDugBurstAt), kDugBurstDelay);
    scheduleOnce(&New_Plant_View::Appricition, kComplimentDelay);
    if (shovelArrow_) {
        shovelArrow_->setVisible(false);
        shovelArrow_->removeFromParent();
        // Clearing the member makes later tests for the arrow fail, so nothing tries to show it
        // again.
        shovelArrow_ = nullptr;
    }
    std::vector<A> lines{delay(kChoosingWait)};
    for (const VoiceLine& l : kChoosing) lines.push_back(SoundAction::create(l));
    runAction(seqList(std::move(lines)));
    for (size_t i = 0; i < treeArrows_.size(); ++i) {
        sk::Sprite* arrow = treeArrows_[i].get();
        if (!arrow) continue;
        const Vec2 high = kTreeArrowAt[i], low{high.x, kTreeArrowLow};
        // The bounce starts from a callback because an endless action cannot be a step inside a
        // sequence. The arrow itself runs the sequence, so the captured pointer is still good when
        // the callback fires.
        arrow->runAction(seq(delay(kTreeArrowWait), show(), call([arrow, low, high] { arrow->runAction(bounceBetween(low, high)); })));
    }
}

void New_Plant_View::Deggingreset(float) {
    if (digDust_) digDust_->resetSystem();
}

void New_Plant_View::Appricition(float) {
    auto& audio = sk::Director::get().audio();
    // Clears the effects still sounding so that the praise is heard alone. It runs at 2.5 s,
    // before the choosing lines at 3.7 s, and so does not cut them off.
    audio.stopAllEffects();
    audio.playEffect((sk::random32() & 1) ? kWellDone : kGoodJob);
}

void New_Plant_View::takeSomething(Vec2 p) {
    // One item per touch, the topmost (drawn last) first: the saplings' and heaps' pictures
    // overlap, and taking two at once would leave the one not dragged in its carried state.
    for (int k = 3; k >= 1; --k) {
        sk::Sprite* s = saplings_[(size_t)k - 1].get();
        // A sapling with a running action is still falling, gliding home or fading out. Refusing
        // it keeps home_point from being recorded halfway, and keeps a second sapling from being
        // taken while the unchosen ones fade.
        if (s && hitTest(s, p) && s->getNumberOfRunningActions() == 0 && s->getOpacity() == kOnGround) {
            pickUpSapling(k);
            return;
        }
        // No test for running actions here, since a sapling in the hole is rocking and would never
        // pass it.
        if (s && hitTest(s, p) && s->getOpacity() == kInHole) {
            takeLyingSapling(k);
            return;
        }
        sk::Sprite* heap = heaps_[(size_t)k - 1].get();
        // Heaps open up only after a sapling has been stood up. heapFilled_ shuts out a heap that
        // is already in the hole but still fading.
        if (heap && !heapFilled_[(size_t)k - 1] && hitTest(heap, p) && plantedTree_ && plantedTree_->isVisible()) {
            takeHeap(k);
            return;
        }
    }
}

void New_Plant_View::pickUpSapling(int k) {
    auto& audio = sk::Director::get().audio();
    audio.stopAllEffects();
    audio.playEffect(kTap);
    selected_tree = k;
    sk::Sprite* s = saplings_[(size_t)k - 1].get();
    s->setTexture(numbered(kCarriedFormat, k));
    // home_point is shared by saplings and heaps, which works because only one item is held at a
    // time. It must be read before the first move changes the position.
    home_point = s->getPosition();
    s->setLocalZOrder(kCarriedSaplingZ);
    for (auto& a : treeArrows_)
        if (a) a->setVisible(false);
    if (hints_) hints_->RoundHint(at(kRingAt), 0);
}

void New_Plant_View::takeLyingSapling(int k) {
    sk::Sprite* s = saplings_[(size_t)k - 1].get();
    s->stopAllActions();  // the rocking
    // The id is kept so that standSapling can stop just this sound.
    pull_sound_id = sk::Director::get().audio().playEffect(kPull, false);
    selected_tree = k;
    home_point = s->getPosition();
    if (standupArrow_) standupArrow_->setVisible(false);
}

void New_Plant_View::takeHeap(int h) {
    sk::Director::get().audio().playEffect(kTap);
    selected_heap = h;
    sk::Sprite* heap = heaps_[(size_t)h - 1].get();
    // Besides ending the jiggle, this keeps it from shifting the heap while carryHeap sets its
    // position. The jiggle is not started again after a missed drop.
    heap->stopAllActions();  // its jiggle
    home_point = heap->getPosition();
    heap->setLocalZOrder(kCarriedHeapZ);
    if (hints_) hints_->RoundHint(at(kRingAt), 0);
    if (sandArrow_) sandArrow_->setVisible(false);
}

void New_Plant_View::tapClouds(Vec2 p) {
    // Keeps clouds from raining and being counted before the third heap is in.
    if (!stormCame_) return;
    auto& audio = sk::Director::get().audio();
    for (size_t i = 0; i < clouds_.size(); ++i) {
        sk::SkeletonNode* c = clouds_[i].get();
        // A cloud already at kWet is skipped, so rain_count rises at most once per cloud. The loop
        // does not stop at the first hit: one touch on two overlapping clouds starts both.
        if (!c || !hitTest(c, p) || c->getOpacity() != kDry) continue;
        audio.playEffect(kTap);
        if (rains_[i]) rains_[i]->resetSystem();
        c->setOpacity(kWet);
        ++rain_count;
        // The arrow's opacity is tested before the line below sets it to 0. The looping rain sound
        // is thus started by the first cloud only, and a single id is enough to stop it.
        if (cloudArrow_ && cloudArrow_->getOpacity() == kNoCloudTapped) rain_sound_id = audio.playEffect(kRainSound, true);
        if (rain_count == kClouds) grow();
        if (cloudArrow_) cloudArrow_->setOpacity(0);
    }
}

// --- touch moved -------------------------------------------------------------------------------

void New_Plant_View::onTouchesMoved(const std::vector<sk::Touch>& touches) {
    touch_point = touchInLayer(this, touches);
    const Vec2 p = touch_point;
    // A selected sapling comes first, and its opacity decides between carrying and turning. Once
    // an item reaches its goal its selection is reset to 0, so the rest of the same drag does
    // nothing.
    sk::Sprite* s = selected_tree > 0 ? saplings_[(size_t)selected_tree - 1].get() : nullptr;
    if (s && s->getOpacity() == kOnGround) carrySapling(selected_tree, p);
    else if (s && s->getOpacity() == kInHole) turnSapling(selected_tree, p);
    else if (selected_heap > 0) carryHeap(selected_heap, p);
}

void New_Plant_View::carrySapling(int k, Vec2 p) {
    if (panel_) panel_->hideSettingPanal();
    sk::Sprite* s = saplings_[(size_t)k - 1].get();
    // The item rides 80 design units above the finger, so the hand does not cover it.
    s->setPosition(p + Vec2{kCarryLift.x, kCarryLift.y * POSY()});
    // The drop happens during the drag, as soon as the box overlaps the spot. The child need not
    // let go.
    if (boundingBoxOf(s).intersectsRect(kSaplingSpot)) putSaplingInHole(k);
}

// Fixes the choice of sapling: this one goes to the lying step, the other two fade out and their
// arrows are removed. A new touch on the lying sapling is then needed to pull it up.
void New_Plant_View::putSaplingInHole(int k) {
    auto& audio = sk::Director::get().audio();
    audio.stopAllEffects();
    audio.playEffect(kPutTap);
    sk::Sprite* s = saplings_[(size_t)k - 1].get();
    // Rocks by relative turns of -3 and +3 that cancel out, alongside the short move into place.
    // It goes on until takeLyingSapling stops it.
    s->runAction(forever(seq(rotateBy(kRockTime, -kRock), rotateBy(kRockTime, kRock))));
    if (panel_) panel_->showSettingPanal();
    if (celebration_) celebration_->ResetParticle(false, at(kDugBurstAt), 0);
    if (hints_) hints_->HideRoundHint();
    s->runAction(moveTo(kLieTime, at(k == 1 ? kLieAtFirst : kLieAt)));
    // From here on touches on this sapling lead to takeLyingSapling and turnSapling, not to
    // carrying.
    s->setOpacity(kInHole);
    for (size_t i = 0; i < saplings_.size(); ++i)
        if (saplings_[i] && (int)i != k - 1) saplings_[i]->runAction(fadeOut(kOthersFade));
    for (auto& a : treeArrows_) {
        if (!a) continue;
        a->removeFromParent();
        a = nullptr;
    }
    if (standupArrow_) {
        standupArrow_->setVisible(true);
        const Vec2 from = at(kStandupArrowFrom);
        // The loop blinks the arrow through its opacity and leaves visibility to takeLyingSapling
        // and touchEnded. Showing and hiding it here instead would bring it back in the middle of
        // a pull.
        standupArrow_->runAction(forever(seq(callN([](sk::Node* n) { n->setOpacity(255); }),
                                             jumpTo(kStandupArrowTime, at(kStandupArrowTo), kStandupArrowJump, 1),
                                             callN([](sk::Node* n) { n->setOpacity(0); }), place(from),
                                             delay(kStandupArrowRest))));
    }
    selected_tree = 0;
}

// Turns -30 into 330 and leaves 0 to 180 as they are, giving one range from 0 up to 360.
float New_Plant_View::changingAngleAccordingToCoordinateSystem(Vec2, Vec2, float angle) const {
    if (angle >= -180 && angle < 0) angle += 360;
    return angle;
}

// Turns the sapling after the finger, but only while the finger is on it. A move off the picture
// leaves the rotation where it was.
void New_Plant_View::turnSapling(int k, Vec2 p) {
    if (panel_) panel_->hideSettingPanal();
    sk::Sprite* s = saplings_[(size_t)k - 1].get();
    if (!hitTest(s, p)) return;
    const Vec2 d = p - s->getPosition();
    // atan2 gets x before y, so the bearing is 0 straight up and grows clockwise: 90 to the right,
    // 180 below, and -90, made 270, to the left.
    const float bearing = changingAngleAccordingToCoordinateSystem(p, s->getPosition(), std::atan2(d.x, d.y) * kDegrees);
    // Bearings from 8 to 281 are ignored, ends included. A finger at 300 gives 380, which looks
    // like 20 degrees; at 350 it gives 430 and the sapling stands.
    if (inside(bearing, kIdleFrom, kIdleTo)) return;
    s->setRotation(bearing + kTurnOffset);
    if (s->getRotation() >= kStandsAt) standSapling(k);
}

// Swaps the sapling for the planted tree and opens the filling step. The tree's visibility lets
// takeSomething hand out heaps, and tree_type tells grow which set of pictures to use.
void New_Plant_View::standSapling(int k) {
    sk::Sprite* s = saplings_[(size_t)k - 1].get();
    s->setRotation(kStanding);
    // 253 matches neither the pick-up nor the pull test, so the sapling takes no further touches.
    s->setOpacity(kStood);
    tree_type = 1;
    if (panel_) panel_->showSettingPanal();
    if (celebration_) celebration_->ResetParticle(false, at(kStoodBurstAt), 0);
    sk::Director::get().audio().stopEffect(pull_sound_id);

    if (plantedTree_) {
        // Kind 1 needs no change, as buildObjects made the tree with its picture and place;
        // tree_type is already 1.
        if (k > 1) {
            const Planted& pl = kPlanted[(size_t)k - 1];
            plantedTree_->setTexture(numbered(kTreeFormat, k, 1));
            plantedTree_->setFlippedX(pl.flipped);
            plantedTree_->setPosition({pl.at.x * POSX(), pl.at.y * POSY() - kPlantedDrop});
            tree_type = k;
        }
        s->setVisible(false);
        plantedTree_->setVisible(true);
        plantedTree_->runAction(forever(seq(rotateTo(kSwayTime, -kSway), rotateTo(kSwayTime, kSway))));
    }

    if (standupArrow_) {
        standupArrow_->removeFromParent();
        standupArrow_ = nullptr;
    }
    if (sandArrow_) {
        sandArrow_->setVisible(true);
        sandArrow_->runAction(bounceBetween(kSandArrowHigh, kSandArrowAt));
    }
    const Vec2 j{POSX(), 0};
    // Each heap shakes by one design unit to and fro to draw attention, with no drift. takeHeap
    // ends it for the heap that is picked.
    for (auto& heap : heaps_)
        if (heap) heap->runAction(forever(seq(moveBy(kHeapJiggleTime, j), moveBy(kHeapJiggleTime, -j))));
    selected_tree = 0;
}

void New_Plant_View::carryHeap(int h, Vec2 p) {
    if (panel_) panel_->hideSettingPanal();
    sk::Sprite* heap = heaps_[(size_t)h - 1].get();
    heap->setPosition(p + Vec2{kCarryLift.x, kCarryLift.y * POSY()});
    if (boundingBoxOf(heap).intersectsRect(kHeapSpot)) putHeapInHole(h);
}

// Uses up one heap and shows the next fill layer. Fills appear in the order of fill_count,
// whichever heap is dropped, so the mound builds from the bottom up.
void New_Plant_View::putHeapInHole(int h) {
    sk::Director::get().audio().playEffect(kSoilPut, false);
    if (hints_) hints_->HideRoundHint();
    sk::Sprite* heap = heaps_[(size_t)h - 1].get();
    // Set at once, because the heap stays at the hole for the 0.5 s of its fade and could
    // otherwise be taken again.
    heapFilled_[(size_t)h - 1] = true;
    heap->setPosition(at(kHeapDropAt));
    heap->runAction(seq(fadeOut(kHeapFadeOut), place(kHeapParked)));
    if (fill_count < kHeaps) {
        if (auto& fill = fills_[(size_t)fill_count]) fill->runAction(fadeTo(kFillFadeIn, 255));
        ++fill_count;
    }
    selected_heap = 0;
    if (sandArrow_) sandArrow_->setVisible(true);
    if (panel_) panel_->showSettingPanal();
    // Reached after the line that may show the sand arrow again, so storm can hide it for good.
    // heapFilled_ lets each heap arrive here once, so the storm starts once.
    if (fill_count == kHeaps) storm();
}

void New_Plant_View::storm() {
    stormCame_ = true;
    if (celebration_) celebration_->ResetParticle(false, at(kFilledBurstAt), 0);
    if (sandArrow_) {
        sandArrow_->stopAllActions();
        sandArrow_->setVisible(false);
        // Opacity 0 keeps the arrow unseen even if it is made visible again.
        sandArrow_->setOpacity(0);
    }
    const float bob = kBob * POSY();
    for (size_t i = 0; i < clouds_.size(); ++i) {
        sk::SkeletonNode* c = clouds_[i].get();
        if (!c) continue;
        const float first = (i % 2 == 0) ? bob : -bob;  // clouds 1, 3 and 5 go up first
        // The bob starts only after the cloud has arrived, since its relative moves would
        // otherwise mix with the move to the stage position. The cloud runs the sequence itself,
        // so the captured pointer is valid in the callback.
        c->runAction(seq(delay(kCloudsWait), moveTo(kCloudsIn, at(kCloudStage[i])), call([c, first] {
                             c->runAction(forever(seq(moveBy(kBobTime, {0, first}), moveBy(kBobTime, {0, -first}))));
                         })));
    }
    // The sky starts at opacity 0, so the first fade to 0 is simply a 0.2 s wait and the first
    // flash comes with the thunder. Five rounds of 0.4 s take 2 s and end at 255, leaving the rain
    // sky up until StopRain.
    if (rainSky_) rainSky_->runAction(repeat(seq(fadeTo(kFlash, 0), fadeTo(kFlash, 255)), kFlashes));
    runAction(seq(delay(kThunderWait), SoundAction::create(kThunder)));
    if (cloudArrow_) {
        sk::Sprite* arrow = cloudArrow_.get();
        arrow->runAction(seq(delay(kCloudArrowWait), show(),
                             call([arrow] { arrow->runAction(bounceBetween(kCloudArrowBack, kCloudArrowAt)); })));
    }
    runAction(seq(delay(kCloudPromptWait), SoundAction::create(kCloudPrompt)));
}

// --- touch ended -------------------------------------------------------------------------------

void New_Plant_View::onTouchesEnded(const std::vector<sk::Touch>& touches) { touchEnded(touchInLayer(this, touches)); }
// A touch the system takes away ends like a release: whatever is carried goes home.
void New_Plant_View::onTouchesCancelled(const std::vector<sk::Touch>& touches) { touchEnded(touchInLayer(this, touches)); }

// Handles what is still selected. An item that reached its goal has reset its selection, so
// letting go after a successful drop or pull leaves it alone.
void New_Plant_View::touchEnded(Vec2 p) {
    touch_point = p;
    sk::Sprite* s = selected_tree > 0 ? saplings_[(size_t)selected_tree - 1].get() : nullptr;
    if (s && s->getOpacity() == kOnGround) {
        if (panel_) panel_->showSettingPanal();
        if (hints_) hints_->HideRoundHint();
        // The name is copied into the callback because selected_tree is 0 by the time the glide
        // ends.
        const std::string picture = numbered(kSaplingFormat, selected_tree);
        s->runAction(seq(moveTo(kReturnTime, home_point), callN([picture](sk::Node* n) {
                             if (auto* sprite = dynamic_cast<sk::Sprite*>(n)) sprite->setTexture(picture);
                         })));
        selected_tree = 0;
        // Touch stays off for the 0.5 s of the glide, so the item is home before it can be taken
        // again.
        setTouchEnabled(false);
        scheduleOnce(&New_Plant_View::start_touch, kReturnTouchOff);
        for (auto& a : treeArrows_)
            if (a) a->runAction(seq(delay(kReturnTouchOff), show()));
    } else if (s && s->getOpacity() == kInHole) {
        if (panel_) panel_->showSettingPanal();
        // The sapling is not sent home: it keeps the angle it was pulled to, and a new touch goes
        // on from there.
        selected_tree = 0;
        // Let go before it stands: the arrow comes back to show the pull again, as the other
        // hints do when their item is let go.
        if (standupArrow_) standupArrow_->setVisible(true);
    } else if (selected_heap > 0) {
        if (panel_) panel_->showSettingPanal();
        if (hints_) hints_->HideRoundHint();
        heaps_[(size_t)selected_heap - 1]->runAction(moveTo(kReturnTime, home_point));
        if (sandArrow_) sandArrow_->runAction(seq(delay(kReturnTouchOff), show()));
        setTouchEnabled(false);
        scheduleOnce(&New_Plant_View::start_touch, kReturnTouchOff);
        selected_heap = 0;
    }
    sk::log("ccp(POSX*%2.0f,POSY*%2.0f)", p.x, p.y);
}

// --- rain, growth and the end ------------------------------------------------------------------

void New_Plant_View::grow() {
    sk::Director::get().audio().playEffect(kRaining, false);
    if (plantedTree_) {
        std::vector<std::string> frames;
        for (int f = kGrowFirst; f <= kGrowLast; ++f) frames.push_back(numbered(kTreeFormat, tree_type, f));
        plantedTree_->runAction(seq(animate(frames, kGrowFrame), call([this] { StopRain(); })));
    }
    // Five rounds of 0.5 + 1.5 s, so the growing sound is spread over 10 s.
    runAction(repeat(seq(SoundAction::create(kGrowSound), delay(kGrowSoundRest)), kGrowSounds));
    if (celebration_) celebration_->ResetParticle(false, at(kGrowBurstAt), kGrowBurstDelay);
    sk::log("cloud done");
}

void New_Plant_View::StopRain() {
    if (panel_) panel_->zoom_next();
    if (celebration_) celebration_->ResetParticle(true, at(kGrowBurstAt), kFullBurstDelay);
    for (auto& r : rains_)
        if (r) r->stopSystem();
    // The rain sound loops, so it has to be stopped by its id.
    sk::Director::get().audio().stopEffect(rain_sound_id);
    if (rainbow_) rainbow_->runAction(seq(delay(kRainbowWait), sk::ProgressFromTo::create(kRainbowTime, 0, 100)));
    for (size_t i = 0; i < clouds_.size(); ++i) {
        if (!clouds_[i]) continue;
        clouds_[i]->stopAllActions();  // the bob would drag them off their way home
        clouds_[i]->runAction(seq(delay(kCloudsBackWait), moveTo(kCloudsBackTime, at(kCloudStart[i]))));
    }
    if (rainSky_) rainSky_->runAction(seq(delay(kSkyClearWait), fadeTo(kSkyClearTime, 0)));
    preloadEndScreen();  // the end screen is coming
    // The end screen opens after 1.0 + 1.51 + 1.0 = 3.51 s, leaving a second of quiet after the
    // last line.
    runAction(seq(delay(kLastWait), SoundAction::create(kLastLine), delay(kLastRest),
                  call([this] { pandacall(); })));
}

void New_Plant_View::pandacall() { openEndScreen(pandacl, kEndScreenZ); }
