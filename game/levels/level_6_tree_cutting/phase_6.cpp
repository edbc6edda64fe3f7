/*
 * Runs a screen where a child presses a red button to make a robot cut a tree step by step. The
 * first press unfolds the trimmer; each later one raises cut_index and plays one row of the
 * cutting table. From there one-shot timers carry the control: DoCutting moves the tool,
 * CuttingAction swaps the tree picture, and then CutAgain arms the button or, after the last cut,
 * Donecutting, phaseComplete and last_screen_open close the screen. Opacity doubles as state for
 * the button and the trees: 255 accepts a tap, and 254 looks almost the same but ignores it.
 * Because the button stays at 254 while a step runs, cut_index cannot change between DoCutting and
 * CuttingAction.
 */
#include "game/levels/level_6_tree_cutting/phase_6.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/director.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_layer_create.h"
#include "game/platform/google_analytics.h"
#include "game/kit/custom_actions.h"
#include "game/kit/numbered_name.h"
#include "game/kit/random_draws.h"
#include "game/kit/skeleton_sprite.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdio>
#include <string>

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK__phase_6_cutting_tree";

// --- input gating and the opening (seconds) ----------------------------------------------------
constexpr InputDelays kInputDelays{.touch = 2.0f, .keyBack = 5.0f, .keyBackAgain = 3.0f};
constexpr float kEntryDelay = 0.5f;
// Counted from EntrySound, which itself runs 0.5 s after init, so the button is first armed about
// 4.5 s in.
constexpr float kFirstArming = 4.0f;

// --- sounds ------------------------------------------------------------------------------------
constexpr const char* kOpeningLine = "STARTING SENTENCE6.mp3";
constexpr const char* kButtonPrompt = "USE THE RED BUTTON TO CUT THE TREE.mp3";
constexpr const char* kButtonTap = "Red Button Tap.mp3";
constexpr const char* kHandMove = "Robot Hand Move.mp3";
constexpr const char* kTrimmer = "tree trimmer.mp3";
constexpr const char* kRainSound = "Rain new.mp3";
constexpr const char* kWaterPour = "water pour.mp3";
constexpr const char* kLastLine = "LAST SENTENCE6 .mp3";

// --- the remote --------------------------------------------------------------------------------
constexpr const char* kButtonOff = "phase5_off.png";
constexpr const char* kButtonOn = "phase5_on.png";
constexpr Vec2 kButtonAt{425, 92}, kRemoteAt{430, 114}, kGlowAt{426, 95}, kRingAt{429, 100};
constexpr float kButtonScale = 0.85f, kGlowScale = 0.5f, kRingScale = 0.85f;
constexpr int kRemoteZ = 0, kButtonZ = 5, kGlowZ = 6, kRingZ = 8;
constexpr float kRingGrow = 1.0f, kRingBlink = 0.1f, kGlowIn = 1.2f, kGlowOut = 0.1f;

// --- the robot and its trimmer -----------------------------------------------------------------
constexpr const char* kRobotJson = "Robot Side.json";
constexpr const char* kRobotAtlas = "Robot Side.atlas";
constexpr float kRobotScale = 0.35f;
constexpr Vec2 kRobotAt{190, 42};
constexpr int kRobotZ = 10;
constexpr const char* kTalking = "Lipsing";
constexpr const char* kIdle = "Idle";
constexpr const char* kIdleFront = "Idle_Front_face";
constexpr const char* kHandPicture = "uphand.png";
constexpr const char* kHandBone = "Face";
constexpr Vec2 kHandOffset{10, -20};
constexpr const char* kStickPicture = "stick.png";
constexpr Vec2 kStickAt{35, 6};  // in the hand
constexpr int kStickZ = 10;
constexpr float kPoleY = 7;      // in the hand, at half its width
constexpr float kPoleFolded = 10, kPoleFull = 100;
// Head positions are measured down from the stick's top, because Donecutting and the absolute rows
// of the cutting table subtract them from the stick's height.
constexpr float kHeadRest = 50;  // the head's distance below the stick's top, folded
constexpr const char* kHeadPicture = "cuttinguppart.png";
constexpr const char* kBladePicture = "cuttingpart.png";
constexpr int kBladeZ = -1;
constexpr float kBladeTurn = 0.5f;

// --- unfolding (the first press) ---------------------------------------------------------------
constexpr float kUnfoldAngle = 115, kUnfoldTurn = 1.0f;
// Relative move: the head goes from 50 to 570 below the stick's top. The first rows of the cutting
// table are relative too and count on this end position.
constexpr float kUnfoldReach = -520, kUnfoldTime = 3.0f;
// Equal to kUnfoldTime, so the next press cannot come before the head and the pole have reached
// full length. A shorter value would let the first cut start in the middle of the unfolding.
constexpr float kRearm = 3.0f;

// --- the tree ----------------------------------------------------------------------------------
constexpr const char* kTreePartFormat = "tree_facepart%d.png";
constexpr const char* kCutStageFormat = "treecutpart%d.png";
constexpr const char* kTrunkFormat = "treedownpart%d.png";
constexpr const char* kShadowFormat = "phase_6_shadow_%d.png";
constexpr int kWholeTreePart = 3;
constexpr Vec2 kTreeAt{690, 462};
// Entry n - 1 belongs to part n. The third one is the whole tree and uses kTreeAt, as the cut
// stages do, so replacing one picture with the next does not shift the tree.
constexpr Vec2 kTreePartAt[7] = {{887, 567}, {492, 555}, kTreeAt, {595, 462}, {783, 459}, {707, 303}, {702, 374}};
constexpr int kCutStageZ = 4;
constexpr Vec2 kShadowAt{709, 60};
constexpr Vec2 kTrunkAt[2] = {{705, 119}, {701, 122}};  // pictures 2 and 3
// Above the robot's z of 10, so the parts that fade in at the end are drawn over it.
constexpr int kLastPartsZ = 20;
constexpr float kLastPartsFade = 2.0f;

// --- small trees and leaves --------------------------------------------------------------------
constexpr const char* kSmallTreeFormat = "ipad_tree%d.png";
constexpr float kSmallTreeX[2] = {165, 20}, kSmallTreeY[2] = {457, 450};
constexpr float kMargin = 132;  // screen pixels beside the squeezed design, unscaled
constexpr float kShakeAngle = 3, kShakeStep = 0.1f;
constexpr unsigned kShakes = 2;
constexpr float kSecondTreeLeavesBelow = 50;
constexpr int kSecondTreeLeavesZ = 1, kWholeTreeLeavesZ = 20;
constexpr float kSquash = 1.1f, kSquashStep = 0.1f;
constexpr float kTapLock = 3.0f;
constexpr const char* kTapLeaves = "Emberjack_Levelscreen_leafparticle1.plist";
constexpr const char* kCutLeaves = "dropLeafParticle.plist";
constexpr Vec2 kCutLeavesAt{806, 574};
constexpr int kCutLeavesZ = 9;
constexpr const char* kRain = "trimRainParticle.plist";
constexpr float kRainAbove = 430;  // pixels above the screen centre
constexpr int kRainZ = 100;

// --- the cutting table ---------------------------------------------------------------------------
// A row per cut. The head moves by `head` or, for `headTo`, to (S.w * head.x, S.h - head.y) of the
// stick's size S; the pole runs from `poleFrom` to `poleTo`. A negative hand angle or leaves x
// means "no change"; `showPart` is the tree part shown 1.5 s later (0: none).
struct Cut {
    // Absolute angle in degrees, given to rotateTo. Row 1 has no change here, so the hand keeps
    // the 115 degrees it got from unfolding.
    float hand;
    float turnTime;
    // Design coordinates, converted by atDesign. Only x is compared with kNoChange, and y is then
    // ignored.
    Vec2 leaves;
    bool headTo;
    Vec2 head;
    float headTime;
    // Percentages of the pole's picture. The start value is set by the row and not read from the
    // pole, so a changed row should be matched with the ones around it.
    float poleFrom, poleTo, poleTime;
    int showPart;
};
constexpr float kNoChange = -1;
// Row n - 1 belongs to cut n. Unfolding leaves the head 570 below the stick's top; the relative
// rows 2 to 4 raise it by 100, 140 and 130, to 470, 330 and 200, and row 5 then places it at 170
// outright. Changing a relative row therefore shifts the relative ones after it, up to the first
// absolute row.
constexpr Cut kCutting[phase_6::kCuts] = {
    {kNoChange, 0, {kNoChange, 0}, false, {0, 0}, 0, 100, 100, 0, 0},
    {125, 1, {662, 620}, false, {0, 100}, 1, 100, 80, 1, 0},
    {130, 1, {550, 600}, false, {0, 140}, 1, 80, 60, 1, 0},
    {118, 1, {510, 500}, false, {0, 130}, 1, 60, 40, 1, 2},
    {90, 1, {500, 355}, true, {0.5f, 170}, 1, 40, 30, 1, 0},
    {80, 1, {543, 290}, true, {0.5f, 260}, 1, 35, 50, 2.5f, 0},
    {85, 1, {708, 282}, true, {0.5f, 380}, 1, 50, 70, 1, 0},
    {85, 1, {890, 313}, true, {0.5f, 520}, 1, 70, 90, 1, 0},
    {86, 1, {890, 313}, true, {1.0f, 610}, 1, 90, 100, 1, 0},
    {95, 1, {kNoChange, 0}, true, {0.5f, 615}, 1, 100, 100, 1, 0},
    {100, 0.5f, {kNoChange, 0}, true, {0.5f, 620}, 0.5f, 100, 100, 0.5f, 0},
    {110, 1, {874, 553}, true, {0.5f, 620}, 1, 100, 100, 1, 1},
};
constexpr int kLoggedCut = 7;
constexpr float kLeavesTravel = 1.0f;
// Later than kCutShows, so a part named by a row appears 0.4 s after the tree picture has changed.
constexpr float kPartDelay = 1.5f;
// The first two add up to 2.2 s between a press and the next arming. 1.1 s is also just longer
// than the 1 s that the hand and head need at most, so the picture changes once the tool has
// arrived.
constexpr float kCutShows = 1.1f, kNextArming = 1.1f, kFoldDelay = 1.1f;
constexpr float kFoldTurn = 1.0f;
constexpr float kRainTime = 4.0f, kEndScreenDelay = 3.5f;
constexpr float kCelebrationDelay = 0.1f;
constexpr int kOverlayZ = 100000, kCelebrationZ = 500, kEndScreenZ = 1000;

// --- backdrop ----------------------------------------------------------------------------------
constexpr Vec2 kSkyAt{512, 382.95f}, kSkyParticleAt{512, 884}, kBuildingAt{534, 571}, kFrontAt{512, 384};
constexpr Vec2 kRedStoneAt{59.66f, 308.04f};
constexpr float kSkyParticleScale = 0.5f;
constexpr float kBuildingStretchX = 1.1f, kWideStretchX = 1.3f;
constexpr const char* kCloudPicture = "Lvl4_cloud.png";
constexpr Vec2 kClouds[10] = {{91, 720}, {308, 710}, {503, 690}, {766, 720}, {940, 730},
                              {91, 690}, {308, 720}, {503, 710}, {766, 690}, {940, 730}};
// Indices 0 to 4 belong to the first cloud layer and 5 to 9 to the second, which leaves three
// visible clouds in each.
constexpr bool kCloudUnseen[10] = {false, true, false, true, false, true, false, true, false, false};
constexpr float kCloudSpan = 1024, kCloudOut = 50.0f, kCloudBack = 60.0f;
// Margin decorations: x is in design units with the unscaled margin added on its side.
struct Decoration { const char* picture; float x; float margin; float y; };
constexpr Decoration kStone{"view_6_stone.png", 16, -kMargin, 411};
constexpr Decoration kWaterJet{"wtaer-up-laft.png", 993, kMargin, 382};
constexpr Decoration kRightGrass{"ipad_rightsidegrass.png", 989, kMargin, 300};
constexpr Decoration kFrontGrass{"view_6_front-grass.png", 41.83f, -kMargin, 39.48f};
constexpr Decoration kFrontGrassWide{"ipad_frontgrass.png", 662, kMargin, 26};
constexpr Decoration kGrassTuft{"treedownpart3.png", 896, kMargin, 29};
constexpr float kGrassTuftScale = 1.4f;
constexpr Decoration kFlower{"view_6_flower.png", 77.82f, -kMargin, 20.51f};
constexpr Decoration kSideGrass[2] = {{"view_6_right-side-grass-2.png", 990, kMargin, 456},
                                      {"view_6_right-side-grass-2.png", 955, kMargin, 442}};
constexpr float kSquashLow = 0.9f, kSquashTime = 0.5f;
constexpr unsigned kSquashes = 3;
constexpr float kSquashRest = 3.0f, kSquashRestShort = 1.5f;
constexpr float kSwayAngle = 5, kSwayTime = 5.0f, kSwayRest = 2.0f;

// --- state markers -----------------------------------------------------------------------------
constexpr uint8_t kReady = 255, kUsed = 254;

// --- helpers -----------------------------------------------------------------------------------

// True when `word` (lower case) is in `name`, whatever the case there; copies nothing, as it runs
// in the robot's expression timer.
bool containsWord(const std::string& name, const char* word) {
    // The word has to be lower case already, since only the name's letters are converted.
    // "Idle_Front_face" matches "idle" at position 0. A word longer than the name never enters the
    // loop and gives false.
    const size_t n = std::strlen(word);
    for (size_t i = 0; i + n <= name.size(); ++i) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold for letters outside ASCII.
        size_t k = 0;
        while (k < n && std::tolower((unsigned char)name[i + k]) == word[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

sk::RefPtr<sk::Sprite> marginSprite(const Decoration& d) {
    auto s = sk::Sprite::create(d.picture);
    if (!s) return nullptr;
    // The margin is added after scaling, so it stays 132 pixels at every screen size. With a POSX
    // of 0.5 the stone at 16 lands at 8 - 132 = -124. The caller still has to add the sprite to
    // the scene.
    s->setPosition({d.x * POSX() + d.margin, d.y * POSY()});
    setDesignScale(s.get());
    return s;
}

// A tapped tree is ready again after the lock, unless something else has taken it out of play
// meanwhile (the whole tree goes to opacity 0 at the first cut and must stay hidden).
sk::RefPtr<sk::Sequence> unlockAfter(float seconds) {
    return seq(delay(seconds), callN([](sk::Node* n) {
                   if (n->getOpacity() == kUsed) n->setOpacity(kReady);
               }));
}

// Grass squashed three times, then a rest of 1 + spread * u seconds.
sk::RefPtr<sk::RepeatForever> squash(float rest) {
    // scaleTo sets absolute values, so the design factors are repeated here; a plain 1 and 0.9
    // would lose the fit to the screen. One round is three times two steps of 0.5 s, 3 s in all,
    // followed by the rest.
    const float sx = POSX(), sy = POSY();
    return forever(seq(repeat(seq(scaleTo(kSquashTime, sx, kSquashLow * sy), scaleTo(kSquashTime, sx, sy)), kSquashes),
                       delay(rest)));
}

sk::RefPtr<sk::RepeatForever> sway(float rest) {
    // The rest comes first, so the plant stands still at the start. Each round then takes 10 s, 5
    // s out to 5 degrees and 5 s back to upright.
    return forever(seq(delay(rest), rotateTo(kSwayTime, kSwayAngle), rotateTo(kSwayTime, 0)));
}

}  // namespace

// --- creation ----------------------------------------------------------------------------------

template class game::ScreenLayer<phase_6>;

bool phase_6::init() {
    addPanel(kOverlayZ);
    addCelebration(kCelebrationZ);
    phase_partiObj = celebration_;
    gateInput(kInputDelays);
    // Starts the timer chain: EntrySound arms the first CutAgain, and from then on the presses
    // keep it going.
    scheduleOnce(&phase_6::EntrySound, kEntryDelay);

    // The backdrop goes first: most of the play objects share its z 0 and must draw over it.
    buildBackdrop();
    buildObjects();
    schedule(&phase_6::RandomEXpresstion);

    reportScreen(this, kScreenName);
    followViewScale();
    return true;
}

void phase_6::buildBackdrop() {
    const float m = meanScale();
    auto sky = designSprite("view_6_sky.png", kSkyAt);
    if (sky) addChild(sky.get(), 0);
    if (auto sparkle = sk::ParticleSystem::create("SkyParticle.plist")) {
        sparkle->setPosition(atDesign(kSkyParticleAt.x, kSkyParticleAt.y));
        sparkle->setScale(m * kSkyParticleScale);
        addChild(sparkle.get(), 0);
    }
    auto building = designSprite("view_6_building.png", kBuildingAt);
    if (building) addChild(building.get(), 0);
    auto front = designSprite("view_6_front-part-bg.png", kFrontAt);
    if (front) addChild(front.get(), 0);
    if (auto stone = designSprite("RED STONE FOR 6.png", kRedStoneAt)) addChild(stone.get(), 0);

    // Two layers of five clouds each, one a screen to the right of the other, so that together
    // they scroll past without a gap.
    std::array<sk::RefPtr<sk::Layer>, 2> clouds{sk::Layer::create(), sk::Layer::create()};
    for (size_t l = 0; l < clouds.size(); ++l) {
        // The layers start 1024 apart and keep that distance. In the first 50 s one goes from 0 to
        // -1024 and the other from 1024 to 0; the first then jumps to 1024, and in the next 60 s
        // they reach 0 and -1024. Both loops last 110 s, so a change to one duration has to be
        // made in both layers or they drift apart.
        clouds[l]->setPosition({l == 0 ? 0 : kCloudSpan, 0});
        addChild(clouds[l].get(), 0);
        for (size_t i = l * 5; i < l * 5 + 5; ++i) {
            auto cloud = designSprite(kCloudPicture, kClouds[i]);
            if (!cloud) continue;
            // Zero width hides the cloud but keeps it in its layer.
            if (kCloudUnseen[i]) cloud->setScaleX(0);
            clouds[l]->addChild(cloud.get());
        }
    }
    clouds[0]->runAction(forever(seq(moveTo(kCloudOut, {-kCloudSpan, 0}), place({kCloudSpan, 0}), moveTo(kCloudBack, {0, 0}))));
    clouds[1]->runAction(forever(seq(moveTo(kCloudOut, {0, 0}), moveTo(kCloudBack, {-kCloudSpan, 0}), place({kCloudSpan, 0}))));

    if (auto s = marginSprite(kStone)) addChild(s.get(), 0);
    if (auto s = marginSprite(kWaterJet)) addChild(s.get(), 0);
    if (auto s = marginSprite(kRightGrass)) addChild(s.get(), 0);
    if (auto s = marginSprite(kFrontGrass)) addChild(s.get(), 0);
    // Drawn once and shared by all the moving plants, so their rests are tied together. With u at
    // 0.5 the wide grass rests 2.5 s, the swaying plants 2 s and the second side grass 1.75 s.
    const float u = unit();
    if (auto s = marginSprite(kFrontGrassWide)) {
        addChild(s.get(), 0);
        s->runAction(squash(1 + kSquashRest * u));
    }
    if (auto s = marginSprite(kGrassTuft)) {
        setDesignScale(s.get(), kGrassTuftScale);
        addChild(s.get(), 0);
        s->runAction(sway(1 + kSwayRest * u));
    }
    if (auto s = marginSprite(kFlower)) {
        addChild(s.get(), 0);
        s->runAction(sway(1 + kSwayRest * u));
    }
    for (size_t i = 0; i < 2; ++i) {
        auto s = marginSprite(kSideGrass[i]);
        if (!s) continue;
        addChild(s.get(), 0);
        s->runAction(squash(1 + (i == 0 ? kSquashRest : kSquashRestShort) * u));
    }

    // Set last because these are absolute widths that replace the horizontal scale from
    // designSprite; the vertical scale stays as it was.
    if (building) building->setScaleX(kBuildingStretchX);
    if (sky) sky->setScaleX(kWideStretchX);
    if (front) front->setScaleX(kWideStretchX);
}

// Creates the play objects in their starting state. A picture that fails to load leaves its
// pointer empty and the rest is still built, which is why the later steps test the pointers before
// using them.
void phase_6::buildObjects() {
    const float m = meanScale();

    redButton_ = designSprite(kButtonOff, kButtonAt, kButtonScale);
    if (redButton_) {
        redButton_->setOpacity(kUsed);  // disarmed until CutAgain
        addChild(redButton_.get(), kButtonZ);
    }
    if (auto remote = designSprite("phase5_remote.png", kRemoteAt, kButtonScale)) addChild(remote.get(), kRemoteZ);
    buttonGlow_ = sk::Sprite::create("phase5_up-effect.png");
    if (buttonGlow_) {
        buttonGlow_->setPosition(atDesign(kGlowAt.x, kGlowAt.y));
        buttonGlow_->setScale(m * kGlowScale);
        addChild(buttonGlow_.get(), kGlowZ);
    }
    buttonRing_ = sk::Sprite::create("Round_indication.png");
    if (buttonRing_) {
        buttonRing_->setPosition(atDesign(kRingAt.x, kRingAt.y));
        buttonRing_->setScale(0);
        addChild(buttonRing_.get(), kRingZ);
    }

    buildRobot();

    for (int n = 1; n <= 7; ++n) {
        auto part = designSprite(numbered(kTreePartFormat, n), kTreePartAt[n - 1]);
        if (!part) continue;
        treeParts_[(size_t)n - 1] = part;
        addChild(part.get(), n);
        // Hidden through visibility and not opacity, because DoCutting brings parts back with
        // show(). phaseComplete has to make the last ones visible before it can fade them in.
        if (n != kWholeTreePart) part->setVisible(false);
    }
    // The same sprite as treeParts_[2], not a copy, so hiding or moving fullTree_ changes part 3
    // as well.
    fullTree_ = treeParts_[kWholeTreePart - 1];
    for (int n = 1; n <= kCuts; ++n) {
        auto stage = designSprite(numbered(kCutStageFormat, n), kTreeAt);
        if (!stage) continue;
        // The stages are switched by opacity alone: CuttingAction sets the old one to 0 and the
        // new one to 255.
        stage->setOpacity(0);
        cutStages_[(size_t)n - 1] = stage;
        addChild(stage.get(), kCutStageZ);
    }
    shadow_ = designSprite(numbered(kTrunkFormat, 1), kShadowAt);
    if (shadow_) {
        // Anchored at the bottom centre so that the foot stays in place when CuttingAction gives
        // this sprite pictures of other heights.
        shadow_->setAnchorPoint({0.5f, 0});
        addChild(shadow_.get(), 0);
    }
    for (int i = 0; i < 2; ++i) {
        if (auto trunk = designSprite(numbered(kTrunkFormat, i + 2), kTrunkAt[i])) {
            trunk->setAnchorPoint({0.5f, 0});
            addChild(trunk.get(), 0);
        }
    }
    for (size_t i = 0; i < smallTrees_.size(); ++i) {
        smallTrees_[i] = sk::Sprite::create(numbered(kSmallTreeFormat, 1));
        if (!smallTrees_[i]) continue;
        smallTrees_[i]->setPosition({kSmallTreeX[i] * POSX() - kMargin, kSmallTreeY[i] * POSY()});
        setDesignScale(smallTrees_[i].get());
        smallTrees_[i]->setAnchorPoint({0.5f, 0});
        addChild(smallTrees_[i].get(), 0);
    }

    tapLeaves_ = sk::ParticleSystem::create(kTapLeaves);
    if (tapLeaves_) {
        if (smallTrees_[0]) tapLeaves_->setPosition(smallTrees_[0]->getPosition());
        setDesignScale(tapLeaves_.get());
        addChild(tapLeaves_.get(), 0);
        // Kept quiet until a tap calls resetSystem. This one emitter serves both the second small
        // tree and the whole tree, so each tap moves it to its own spot first.
        tapLeaves_->stopSystem();
    }
    cutLeaves_ = sk::ParticleSystem::create(kCutLeaves);
    if (cutLeaves_) {
        cutLeaves_->setPosition(atDesign(kCutLeavesAt.x, kCutLeavesAt.y));
        addChild(cutLeaves_.get(), kCutLeavesZ);
        cutLeaves_->stopSystem();
    }
    rain_ = sk::ParticleSystem::create(kRain);
    if (rain_) {
        const sk::Size size = sk::Director::get().getVisibleSize();
        rain_->setPosition({size.width / 2, size.height / 2 + kRainAbove});
        addChild(rain_.get(), kRainZ);
        rain_->stopSystem();
    }
}

// Builds a chain in which each piece hangs on the one before: robot, hand, stick, head, blade. If
// one of these fails the function returns, and the pointers after it stay empty.
void phase_6::buildRobot() {
    robot_ = sk::SkeletonNode::create(kRobotJson, kRobotAtlas, meanScale() * kRobotScale);
    if (!robot_) return;
    robot_->setAnimation(0, kTalking, true);
    robot_->setTimeScale(1);
    robot_->setPosition(atDesign(kRobotAt.x, kRobotAt.y));
    robot_->setScale(-1, 1);  // the skeleton faces left; the robot looks at the tree
    addChild(robot_.get(), kRobotZ);

    hand_ = SkeletonSprite::create(kHandPicture, robot_.get());
    if (!hand_) return;
    hand_->AttachBone(kHandBone, kHandOffset.x, kHandOffset.y);
    hand_->CanUpdatePosition(true);
    // The hand follows the bone's position, but its angle belongs to the rotateTo actions of
    // unfoldTrimmer, DoCutting and Donecutting. Rotation taken from the bone would compete with
    // them.
    hand_->CanUpdateRotation(false);
    hand_->CanUpdateScaling(false);
    hand_->setScale(-1, 1);
    hand_->setAnchorPoint({0.5f, 1});
    hand_->setRotation(0);

    stick_ = sk::Sprite::create(kStickPicture);
    if (!stick_) return;
    stick_->setPosition(kStickAt);
    // The stick is transparent and only gives the head its coordinates. The pole that the player
    // sees is the progress bar below, made from the same picture so that its length can change.
    stick_->setOpacity(0);
    stick_->setAnchorPoint({0.5f, 1});
    hand_->addChild(stick_.get(), kStickZ);

    pole_ = sk::ProgressBar::create(kStickPicture);
    if (pole_) {
        // Only the height changes with the percentage, and the top stays fixed at the hand, so the
        // pole grows away from it along with the head.
        pole_->setMidpoint({0, 1});
        pole_->setBarChangeRate({0, 1});
        pole_->setAnchorPoint({0.5f, 1});
        pole_->setPosition({hand_->getContentSize().width * 0.5f, kPoleY});
        pole_->setPercentage(kPoleFolded);
        hand_->addChild(pole_.get());
    }

    const sk::Size s = stick_->getContentSize();
    cutterHead_ = sk::Sprite::create(kHeadPicture);
    if (!cutterHead_) return;
    cutterHead_->setPosition({s.width * 0.5f, s.height - kHeadRest});
    stick_->addChild(cutterHead_.get());

    blade_ = sk::Sprite::create(kBladePicture);
    if (!blade_) return;
    const sk::Size head = cutterHead_->getContentSize();
    blade_->setPosition({head.width * 0.5f, head.height / 3});
    cutterHead_->addChild(blade_.get(), kBladeZ);
}

// --- the opening and arming --------------------------------------------------------------------

void phase_6::EntrySound(float) {
    sk::Director::get().audio().playEffect(kOpeningLine);
    scheduleOnce(&phase_6::CutAgain, kFirstArming);
}

// Starts an endless action, so the ring's earlier actions must have been stopped; pressRedButton
// does that. Two loops at once would pull the scale and opacity in different directions.
void phase_6::startRingLoop() {
    if (!buttonRing_) return;
    // From nothing each time: a loop cut short while blinking would otherwise leave the ring
    // faded out for its whole first growth.
    buttonRing_->setScale(0);
    buttonRing_->setOpacity(255);
    buttonRing_->runAction(forever(seq(scaleTo(kRingGrow, kRingScale * POSX(), kRingScale * POSY()), fadeOut(kRingBlink),
                                       scaleTo(kRingBlink, 0), fadeIn(kRingBlink))));
}

void phase_6::CutAgain(float) {
    // From here on RandomEXpresstion mixes the expressions with idling instead of talking.
    intro_done = true;
    // Heard once only: cut_index is 0 at the first arming, and unfolding re-arms the button
    // without coming through here.
    if (cut_index == 0) sk::Director::get().audio().playEffect(kButtonPrompt);
    if (redButton_) {
        redButton_->setOpacity(kReady);
        redButton_->setTexture(kButtonOff);
    }
    if (buttonGlow_) buttonGlow_->setVisible(true);
    if (buttonRing_) buttonRing_->setVisible(true);
    startRingLoop();
    if (buttonGlow_) buttonGlow_->runAction(forever(seq(fadeIn(kGlowIn), fadeOut(kGlowOut))));
}

// --- touches, in the order they are tested --------------------------------------------------------

void phase_6::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    if (is_last_screen) return;
    // The targets are tested independently, so one touch where several of them overlap can set off
    // more than one.
    touch_point = touchInLayer(this, touches);

    if (hitTest(redButton_.get(), touch_point) && redButton_->getOpacity() == kReady) pressRedButton();
    for (size_t i = 0; i < smallTrees_.size(); ++i)
        if (hitTest(smallTrees_[i].get(), touch_point) && smallTrees_[i]->getOpacity() == kReady) tapSmallTree(i);
    if (hitTest(fullTree_.get(), touch_point) && fullTree_->getOpacity() == kReady) tapWholeTree();
}

void phase_6::pressRedButton() {
    auto& audio = sk::Director::get().audio();
    audio.playEffect(kButtonTap);
    redButton_->setOpacity(kUsed);
    redButton_->setTexture(kButtonOn);
    for (sk::Sprite* s : {buttonGlow_.get(), buttonRing_.get()}) {
        if (!s) continue;
        s->stopAllActions();
        s->setVisible(false);
    }
    // Press 1 unfolds and leaves cut_index at 0, press 2 makes cut 1, press 3 makes cut 2, and so
    // on. The whole tree therefore takes kCuts + 1 presses.
    if (!trimmer_ready) {
        unfoldTrimmer();
    } else {
        ++cut_index;
        DoCutting();
    }
    trimmer_ready = true;
    audio.playEffect(kHandMove);
}

void phase_6::unfoldTrimmer() {
    // Turns once every half second, without a pause between cuts, until Donecutting stops it.
    if (blade_) blade_->runAction(forever(rotateBy(kBladeTurn, -360)));
    if (hand_) hand_->runAction(rotateTo(kUnfoldTurn, kUnfoldAngle));
    if (cutterHead_) cutterHead_->runAction(seq(moveBy(0, {0, 0}), moveBy(kUnfoldTime, {0, kUnfoldReach})));
    if (pole_) {
        pole_->setPercentage(kPoleFolded);
        pole_->runAction(sk::ProgressFromTo::create(kUnfoldTime, kPoleFolded, kPoleFull));
    }
    // Armed again with the ring only: the glow stays off until the first cut is asked for.
    redButton_->runAction(seq(delay(kRearm), callN([](sk::Node* n) { n->setOpacity(kReady); }), ImageChange::create(kButtonOff)));
    // The loop runs unseen, since pressRedButton has just hidden the ring, and show() reveals it
    // after 3 s. One round lasts 1.3 s, so the ring appears 0.4 s into its third growth. The next
    // press stops both actions.
    if (buttonRing_) {
        startRingLoop();
        buttonRing_->runAction(seq(delay(kRearm), show()));
    }
}

void phase_6::tapSmallTree(size_t i) {
    sk::Sprite* tree = smallTrees_[i].get();
    // Only the second tree drops leaves; the first one just shakes.
    if (i == 1 && tapLeaves_) {
        tapLeaves_->setPosition(tree->getPosition() - Vec2{0, kSecondTreeLeavesBelow * POSY()});
        tapLeaves_->resetSystem();
        tapLeaves_->setLocalZOrder(kSecondTreeLeavesZ);
    }
    tree->setOpacity(kUsed);
    tree->runAction(unlockAfter(kTapLock));
    // Two shakes of 0.2 s each end long before the 3 s lock does, so a new tap cannot start a
    // second shake on top of the first.
    tree->runAction(repeat(seq(rotateTo(kShakeStep, kShakeAngle), rotateTo(kShakeStep, -kShakeAngle)), kShakes));
}

void phase_6::tapWholeTree() {
    const float m = meanScale();
    fullTree_->setOpacity(kUsed);
    fullTree_->runAction(unlockAfter(kTapLock));
    // First wider, then taller, each by a tenth, and in 0.3 s back to the design scale. The last
    // step must use POSX and POSY, or each tap would leave the tree slightly out of proportion.
    fullTree_->runAction(seq(scaleTo(kSquashStep, m * kSquash, m), scaleTo(kSquashStep, m, m * kSquash),
                             scaleTo(kSquashStep, POSX(), POSY())));
    if (tapLeaves_) {
        tapLeaves_->setLocalZOrder(kWholeTreeLeavesZ);
        tapLeaves_->setPosition(fullTree_->getPosition());
        tapLeaves_->resetSystem();
    }
}

void phase_6::onTouchesMoved(const std::vector<sk::Touch>& touches) { touch_point = touchInLayer(this, touches); }

void phase_6::onTouchesEnded(const std::vector<sk::Touch>& touches) {
    touch_point = touchInLayer(this, touches);
    sk::log("ccp(%0.2f*POSX,%0.2f*POSY)", touch_point.x, touch_point.y);
}

// --- cutting -------------------------------------------------------------------------------------

void phase_6::DoCutting() {
    const int n = cut_index;
    // Cuts count from 1, so this check keeps the table index n - 1 within the array.
    if (n < 1 || n > kCuts) return;
    const Cut& c = kCutting[n - 1];

    if (hand_ && c.hand != kNoChange) hand_->runAction(rotateTo(c.turnTime, c.hand));
    // The emitter arrives after 1 s, just before CuttingAction restarts it at 1.1 s, so the new
    // burst begins at the place of the cut.
    if (cutLeaves_ && c.leaves.x != kNoChange) cutLeaves_->runAction(moveTo(kLeavesTravel, atDesign(c.leaves.x, c.leaves.y)));
    if (cutterHead_ && stick_) {
        const sk::Size s = stick_->getContentSize();
        if (c.headTo) cutterHead_->runAction(moveTo(c.headTime, {s.width * c.head.x, s.height - c.head.y}));
        else cutterHead_->runAction(moveBy(c.headTime, c.head));
    }
    if (pole_) pole_->runAction(sk::ProgressFromTo::create(c.poleTime, c.poleFrom, c.poleTo));

    // Looped from the first cut through all the others. Its id is not kept; the stopAllEffects in
    // Donecutting is what ends it.
    if (n == 1) sk::Director::get().audio().playEffect(kTrimmer, true);
    if (n == kLoggedCut) sk::log("%d", n);
    if (c.showPart > 0)
        if (sk::Sprite* part = treePart(c.showPart)) part->runAction(seq(delay(kPartDelay), show()));

    scheduleOnce(&phase_6::CuttingAction, kCutShows);
}

void phase_6::CuttingAction(float) {
    const int n = cut_index;
    if (n < 1 || n > kCuts) return;
    if (cutLeaves_) cutLeaves_->resetSystem();
    // Cut 1 hides the whole tree, while cut 5 hides stage 4 before stage 5 is shown. At opacity 0
    // the whole tree also stops reacting to taps.
    if (sk::Sprite* before = n == 1 ? fullTree_.get() : cutStage(n - 1)) before->setOpacity(0);
    if (sk::Sprite* stage = cutStage(n)) stage->setOpacity(255);
    if (shadow_) shadow_->setTexture(numbered(kShadowFormat, n));

    // With the check above this means the last cut. CutAgain is not scheduled then, so the button
    // stays disarmed for the rest of the screen.
    if (n > kCuts - 1) {
        if (cutLeaves_) cutLeaves_->stopSystem();
        scheduleOnce(&phase_6::Donecutting, kFoldDelay);
    } else {
        scheduleOnce(&phase_6::CutAgain, kNextArming);
    }
}

void phase_6::Donecutting(float) {
    auto& audio = sk::Director::get().audio();
    if (blade_) blade_->stopAllActions();
    // Has to come before the sounds below, because it silences whatever is playing, including the
    // looped trimmer.
    audio.stopAllEffects();
    audio.playEffect(kHandMove);
    audio.playEffect(kRainSound);
    if (hand_) hand_->runAction(rotateTo(kFoldTurn, 0));
    // The spin was stopped at whatever angle it had reached, so the blade is set upright here.
    // Doing this before stopAllActions would let the spin turn it again.
    if (blade_) blade_->setRotation(0);
    // The pole and the head snap back to their folded places while the hand takes 1 s to swing
    // down. The actions of the last cut ended well before this point and cannot overwrite the
    // values.
    if (pole_) pole_->setPercentage(kPoleFolded);
    if (cutterHead_ && stick_) {
        const sk::Size s = stick_->getContentSize();
        cutterHead_->setPosition({s.width * 0.5f, s.height - kHeadRest});
    }
    if (rain_) rain_->resetSystem();
    // Looped, so the id is kept for phaseComplete to stop this sound by itself 4 s later.
    water_sound_id = audio.playEffect(kWaterPour, true);
    scheduleOnce(&phase_6::phaseComplete, kRainTime);
}

// --- the end -----------------------------------------------------------------------------------

void phase_6::phaseComplete(float) {
    auto& audio = sk::Director::get().audio();
    audio.stopEffect(water_sound_id);
    setTouchEnabled(false);
    if (fullTree_) fullTree_->setPosition({10000, 10000});
    if (rain_) rain_->stopSystem();
    // Must stop before the tracks are replaced. The front-facing idle has nothing queued after it,
    // which the timer would take as a sign to add more expressions.
    unschedule(&phase_6::RandomEXpresstion);
    if (robot_) {
        robot_->clearTracks();
        robot_->setAnimation(0, kIdleFront, true);
    }
    if (panel_) panel_->zoom_next();
    if (celebration_) celebration_->ResetParticle(true, {0, 0}, kCelebrationDelay);
    audio.playEffect(kLastLine);
    // Parts 1 and 2 already appeared during the cuts and part 3 is the whole tree, so only the
    // upper numbers are left. They are made visible at opacity 0 first, since a fade on an
    // invisible sprite would show nothing.
    for (int n = 4; n <= 7; ++n) {
        sk::Sprite* part = treePart(n);
        if (!part) continue;
        part->setVisible(true);
        part->setOpacity(0);
        part->setLocalZOrder(kLastPartsZ);
        part->runAction(fadeTo(kLastPartsFade, 255));
    }
    preloadEndScreen();  // the end screen is coming
    // Leaves 1.5 s to look at the finished picture after the 2 s fade.
    scheduleOnce(&phase_6::last_screen_open, kEndScreenDelay);
}

void phase_6::last_screen_open(float) { openEndScreen(phase6lst, kEndScreenZ); }

// --- the robot's expressions -----------------------------------------------------------------------

void phase_6::RandomEXpresstion(float) {
    if (!robot_) return;
    const sk::TrackEntry* current = robot_->getCurrent(0);
    if (current && current->getNext()) return;
    // During the opening every expression alternates with talking; afterwards every
    // non-talking animation alternates with the idle one.
    for (const sk::Animation& animation : robot_->data().animations) {
        const std::string& name = animation.name;
        // Read only at a refill, so expressions queued during the opening still play to the end
        // after intro_done changes. Three matching animations make six entries, each followed by
        // talking or, later, by idling.
        if (!intro_done) {
            if (containsWord(name, "idle")) continue;
            robot_->addAnimation(0, name, false, 0);
            robot_->addAnimation(0, kTalking, false, 0);
        } else {
            if (containsWord(name, "lipsing")) continue;
            robot_->addAnimation(0, name, false, 0);
            robot_->addAnimation(0, kIdle, false, 0);
        }
    }
}

// --- back key ----------------------------------------------------------------------------------
