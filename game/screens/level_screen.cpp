/*
 * Builds the level map and turns a tap on it into a scene change. init starts the timers and
 * assembles backdrop, sites, robot and controls. A tapped site goes through leave and go to
 * Redirect_Level a second later, which waits for the level's assets and pictures before fading.
 * WhichLevel is a global that these later steps read when they run, so the value written last
 * decides the level. The home button and the back key use the shorter route through backToTitle.
 */
#include "game/screens/level_screen.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/random.h"
#include "engine/particles/particle_system.h"
#include "engine/runtime/director.h"
#include "engine/scene/transition_mask.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/globals.h"
#include "game/base/picture_preload.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_layer_create.h"
#include "game/platform/google_analytics.h"
#include "game/kit/entry_effects.h"
#include "game/kit/numbered_name.h"
#include "game/kit/skeleton_sprite.h"
#include "game/level_kit/level_navigation.h"
#include "game/platform/demo_class.h"
#include "game/screens/loading_picture.h"
#include "game/screens/main_screen.h"

#include <cstdio>

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK_level_screen";
constexpr const char* kSiteSound = "particle 1.mp3";
constexpr const char* kButtonClick = "Other button.mp3";
constexpr const char* kBurst = "toolComplete.plist";

// --- timings (seconds) -----------------------------------------------------------------------
constexpr float kKeyBackDelay = 5.0f;
constexpr float kKeyBackAgain = 3.0f;
constexpr float kMoreAppDelay = 0.8f;
constexpr float kFullAdDelay = 0.5f;
constexpr float kTouchDelay = 0.3f;
constexpr float kRobotInterval = 1.0f;
constexpr float kPointerBase = 3.0f;  // plus 0, 1 or 2, drawn once
constexpr float kRedirectDelay = 1.0f;
constexpr float kAssetsPoll = 0.1f;
constexpr float kLevelFade = 0.5f;
constexpr float kTitleFade = 1.0f;
// Must stay the length of the pause added in onTouchesBegan, which is what keeps a second tap from
// restarting the robot's reaction.
constexpr float kRobotReactGuard = 1.5f;
constexpr float kSkeletonTimeScale = 0.8f;

// --- layout ------------------------------------------------------------------------------------
constexpr Vec2 kLevel1At{197, 116};
constexpr Vec2 kSands[5] = {{626, 80}, {761, 54}, {894, 38}, {935, 109}, {790, 126}};
constexpr Vec2 kFlowers[5] = {{880, 32}, {751, 39}, {780, 117}, {626, 68}, {918, 97}};
constexpr Vec2 kDusts[5] = {{773, 265}, {826, 240}, {908, 250}, {962, 261}, {918, 97}};
constexpr Vec2 kRobotAt{858, 300}, kRobotLow{858, 230};
constexpr Vec2 kTrees[5] = {{809, 563}, {901, 566}, {1080, 569}, {712, 617}, {850, 567}};
// The anchor is the point a tree turns about: {0.5, 0} keeps the foot of a swaying tree planted,
// while {0, 1} makes the fourth swing from its top left corner.
constexpr Vec2 kTreeAnchors[5] = {{0.5f, 0}, {0.5f, 0}, {1, 0.5f}, {0, 1}, {0.5f, 0.5f}};
constexpr Vec2 kBuildingAt{491, 416}, kBigTreeAt{154, 512}, kPipeAt{164, 229};
constexpr Vec2 kPointerStart{228, 106};
// The first stop equals kPointerStart, so the pointer can return to where it began.
constexpr Vec2 kPointerStops[7] = {{228, 106}, {116, 357}, {163, 600}, {462, 508}, {851, 581}, {861, 363}, {795, 96}};
constexpr Vec2 kBackdropAt{469, -125};
constexpr Vec2 kSkyAt{512, 1000};
constexpr float kRobotScale = 0.3f;
constexpr float kBackdropStretchX = 1.3f;
constexpr float kBurstAbove = 100;
constexpr float kSitePulse = 1.12f;
constexpr int kSandZ = 1, kFlowerZ = 2, kDustZ = 2, kRobotZ = 10, kTreeZ = 3, kFifthTreeZ = 2;
constexpr int kHomeZ = 10001, kPointerZ = 1000, kCloudZ = 1000, kSkyZ = 100000, kBurstZ = 500;

// The robot's idle pairs, by a random number mod 4.
constexpr const char* kRobotIdle[4][2] = {
    {"Idle_Left", "idle"}, {"Idle_Right", "idle"}, {"idle_EB", "Idle_Left"}, {"idle_open_Left_hand", "idle_EB"}};

// Hand part pictures, placed from the middle of the hand's shoulder picture: covers on the
// shoulder, the tube hanging down from it, the claw at the tube's end and the four fingers under
// the claw. The left tube is a lying picture, turned upright about its right end and shortened to
// 0.3; the right tube's picture already stands, so it hangs from its top edge unturned. Both span
// 70 to 250 units below the middle. scaleX 0 keeps the design scale.
struct HandPart { const char* picture; Vec2 at; float rotation; Vec2 anchor; float scaleX; };
constexpr HandPart kLeftHandParts[] = {
    {"view3_lefthand-part01.png", {0, 20}, -7, {0.5f, 0.5f}, 0},
    {"view3_lefthand-part02.png", {0, -30}, 0, {0.5f, 0.5f}, 0},
    {"view3_lefthand-part03 copy.png", {0, -70}, -90, {1, 0.5f}, 0.3f},
    {"view3_lefthand-part04.png", {0, -255}, 0, {0.5f, 0.5f}, 0},
    {"view3_leftfinger01.png", {-24, -280}, 0, {0.5f, 1}, 0},
    {"view3_leftfinger02.png", {-8, -280}, 0, {0.5f, 1}, 0},
    {"view3_leftfinger03.png", {8, -280}, 0, {0.5f, 1}, 0},
    {"view3_leftfinger04.png", {24, -280}, 0, {0.5f, 1}, 0},
};
constexpr HandPart kRightHandParts[] = {
    {"view3_righthand-part01.png", {0, 20}, 0, {0.5f, 0.5f}, 0},
    {"view3_righthand-part02.png", {0, -30}, 0, {0.5f, 0.5f}, 0},
    {"view3_lefthand-part03.png", {0, -70}, 0, {0.5f, 1}, 0},
    {"view3_righthand-part04.png", {0, -255}, 0, {0.5f, 0.5f}, 0},
    {"view3_rightfinger01.png", {-24, -280}, 0, {0.5f, 1}, 0},
    {"view3_rightfinger02.png", {-8, -280}, 0, {0.5f, 1}, 0},
    {"view3_rightfinger03.png", {8, -280}, 0, {0.5f, 1}, 0},
    {"view3_rightfinger04.png", {24, -280}, 0, {0.5f, 1}, 0},
};

// Ties a hand to the robot: the shoulder picture, the bone it is attached to, its offset from that
// bone and a fixed rotation.
struct HandPlace { const char* picture; const char* bone; Vec2 offset; float rotation; };
constexpr HandPlace kLeftHand{"view3_lefthand.png", "bone4", {-85, -80}, 8};
constexpr HandPlace kRightHand{"view3_righthand.png", "bone5", {80, -80}, -10};

// The anchor is changed after the position is set, so the given point is where the anchor lands:
// for {0.5, 0} it is the middle of the picture's bottom edge, not its centre.
sk::RefPtr<sk::Sprite> anchoredSprite(const std::string& picture, Vec2 at, Vec2 anchor) {
    auto s = designSprite(picture, at);
    if (s) s->setAnchorPoint(anchor);
    return s;
}

bool hit(const sk::Node* n, Vec2 at) { return hitTest(n, at); }

}  // namespace

// Explicit instantiation places the template's members for Level_screen in this translation unit.
template class game::ScreenLayer<Level_screen>;

sk::RefPtr<sk::Scene> game::levelScreenScene() { return Level_screen::scene(); }

bool Level_screen::init() {
    is_last_screen = false;

    reportScreen(this, kScreenName);
    demoClass::ZELPromotion_ShowHomeScreenPopup(false);

    gateKeyBack(kKeyBackDelay);
    followViewScale();
    // Despite the order of these two lines the advertisement request comes first, at 0.5 s, and
    // the more button follows at 0.8 s.
    scheduleOnce(&Level_screen::More_App, kMoreAppDelay);
    scheduleOnce(&Level_screen::Load_Full_Ads, kFullAdDelay);

    // The setting changes the volume and does not stop the music, so a silenced track stays loaded
    // and can be made audible again by volume alone.
    sk::Director::get().audio().setBackgroundMusicVolume(music == 1 ? 1.0f : 0.0f);
    // Touches are off while the nodes are being built and gateTouch deals with them at the end,
    // after its 0.3 s delay.
    setTouchEnabled(false);

    buildBackdrop();
    buildSites();
    buildRobot();
    buildControls();

    // Done after buildBackdrop has applied the design scale, which would otherwise overwrite this
    // wider x value. The y scale is left as it was.
    if (backdrop_) backdrop_->setScaleX(kBackdropStretchX);

    schedule(&Level_screen::random_animation, kRobotInterval);
    gateTouch(kTouchDelay);

    // The remainder is 0, 1 or 2, so the pointer moves every 3, 4 or 5 seconds. It is drawn once
    // per screen and the interval then stays the same.
    pointerInterval_ = kPointerBase + static_cast<float>(sk::random32() % 3);
    schedule(&Level_screen::move_indi_parti, pointerInterval_);
    return true;
}

void Level_screen::buildBackdrop() {
    backdrop_ = sk::SkeletonNode::create("bg.json", "bg.atlas", 1);
    if (backdrop_) {
        backdrop_->setPosition(atDesign(kBackdropAt.x, kBackdropAt.y));
        setDesignScale(backdrop_.get());
        backdrop_->setAnimation(1, "Animation", true);
        backdrop_->setTimeScale(kSkeletonTimeScale);
        addChild(backdrop_.get(), 0);
    }
    // Already in layer units, so it is passed to moveTo directly and the heights beside it are
    // multiplied by POSY by hand. With POSX at 1 it is 1444, and a cloud covers 1644 units from
    // its start at -200.
    const float right = 44 + 1400 * POSX();
    if (auto cloud = sk::Sprite::create("cloud.png")) {
        cloud->setPosition(atDesign(-200, 656));
        addChild(cloud.get(), kCloudZ);
        // The cloud sinks as it crosses, then place puts it back at the left in one step. Its
        // first crossing starts at height 656 and the later ones at 650.
        cloud->runAction(forever(seq(moveTo(20, {right, 550 * POSY()}), place(atDesign(-200, 650)))));
    }
    if (auto cloud = sk::Sprite::create("cloud.png")) {
        cloud->setPosition(atDesign(-200, 500));
        addChild(cloud.get(), kCloudZ);
        // This crossing takes 25 s against the other cloud's 20 s, so the pair drifts out of step
        // and lines up again only every 100 s.
        cloud->runAction(forever(seq(moveTo(25, {right, 500 * POSY()}), place(atDesign(-200, 500)))));
    }
    if (auto pipes = sk::ParticleSystem::create("Water_Pipe_Particle1.plist")) {
        pipes->setPosition(0, 0);
        setMeanScale(pipes.get());
        addChild(pipes.get(), 0);
    }
    if (auto sky = sk::ParticleSystem::create("SkyParticle.plist")) {
        sky->setPosition(atDesign(kSkyAt.x, kSkyAt.y));
        setDesignScale(sky.get());
        addChild(sky.get(), kSkyZ);
    }
}

void Level_screen::buildSites() {
    const float m = meanScale();
    // m is captured by value and both ends of the pulse are absolute scales, so repeating it does
    // not accumulate: with m at 0.5 and f at 1.015 the scale moves between 0.5075 and 0.5.
    auto pulse = [m](float f, float t) { return forever(seq(scaleTo(t, m * f), scaleTo(t, m))); };

    level1_ = designSprite("phase1.png", kLevel1At);
    if (level1_) {
        addChild(level1_.get(), 0);
        const Vec2 home = atDesign(kLevel1At.x, kLevel1At.y), away = atDesign(220, kLevel1At.y);
        // The sprite already stands at home when the one-second move there begins, at the start
        // and on each repeat, so that move acts as more waiting. One round takes 11.5 s: 1.5 s at
        // rest, then 5 s each way.
        level1_->runAction(forever(seq(delay(0.5f), moveTo(1, home), moveTo(5, away), moveTo(5, home))));
    }

    for (int i = 0; i < 5; ++i) {
        sands_[i] = designSprite("sand.png", kSands[i]);
        if (sands_[i]) addChild(sands_[i].get(), kSandZ);

        flowers_[i] = anchoredSprite(numbered("Flower%d.png", i + 1), kFlowers[i], {0.5f, 0});
        if (flowers_[i]) {
            addChild(flowers_[i].get(), kFlowerZ);
            // The first flower leans the opposite way to the other four, so the row does not sway
            // as one.
            const float first = i == 0 ? 3 : -3;
            flowers_[i]->runAction(forever(seq(rotateTo(2, first), rotateTo(2, -first))));
        }

        dusts_[i] = designSprite(numbered("Dust%d.png", i + 1), kDusts[i]);
        if (dusts_[i]) {
            addChild(dusts_[i].get(), kDustZ);
            // The wait grows with the index, from 1 s to 5 s, so the five flick at different
            // moments. After the flick a picture rests at 5 degrees until its next turn.
            dusts_[i]->runAction(forever(seq(delay(static_cast<float>(i + 1)), rotateTo(0.1f, -5), rotateTo(0.1f, 5))));
        }

        trees_[i] = anchoredSprite(numbered("p4_tree%d.png", i + 1), kTrees[i], kTreeAnchors[i]);
        if (trees_[i]) addChild(trees_[i].get(), kTreeZ);
    }
    // Overrides the order given in the loop and puts the fifth tree behind the other four, level
    // with the flowers and dust.
    if (trees_[4]) trees_[4]->setLocalZOrder(kFifthTreeZ);
    // Only the first three trees sway about their foot; the fourth gets its own quicker swing
    // below and the fifth stays still.
    for (int i = 0; i < 3; ++i) {
        if (!trees_[i]) continue;
        const float first = i == 0 ? 3 : -3;
        trees_[i]->runAction(forever(seq(rotateTo(2, first), rotateTo(2, -first))));
    }
    if (trees_[3]) trees_[3]->runAction(forever(seq(rotateTo(0.5f, 10), rotateTo(0.5f, 0))));

    building_ = anchoredSprite("level_building.png", kBuildingAt, {0.5f, 0});
    if (building_) {
        addChild(building_.get(), 0);
        building_->runAction(pulse(1.015f, 1));
    }
    bigTree_ = anchoredSprite("phase6tree.png", kBigTreeAt, {0.5f, 0});
    if (bigTree_) {
        addChild(bigTree_.get(), 0);
        bigTree_->runAction(forever(seq(rotateTo(1, 1), rotateTo(1, -1))));
    }
    pipe_ = anchoredSprite("Levelphase7.png", kPipeAt, {0.5f, 0});
    if (pipe_) {
        addChild(pipe_.get(), 0);
        pipe_->runAction(pulse(1.015f, 1));
    }
}

void Level_screen::buildRobot() {
    robot_ = sk::SkeletonNode::create("robot front.json", "robot front.atlas", 1);
    // Without the skeleton there is nothing to hang the hands on, so they are skipped too and stay
    // null.
    if (!robot_) return;
    robot_->setPosition(atDesign(kRobotAt.x, kRobotAt.y));
    setDesignScale(robot_.get(), kRobotScale);
    addChild(robot_.get(), kRobotZ);
    // Its one action: the slow move; a tap reaction adds a second for 1.5 s.
    robot_->runAction(forever(seq(moveTo(30, atDesign(kRobotLow.x, kRobotLow.y)),
                                          moveTo(30, atDesign(kRobotAt.x, kRobotAt.y)))));
    Left_hand();
    Right_hand();
}

namespace {
// Builds one hand: the shoulder picture follows a bone of the robot, and the parts hang on a plain
// node inside it. The caller must keep the returned reference, because nothing here adds the hand
// to a parent. A part whose picture is missing is left out and the others are still placed.
sk::RefPtr<SkeletonSprite> buildHand(sk::SkeletonNode* robot, const HandPlace& place, const HandPart* parts, size_t n) {
    auto hand = SkeletonSprite::create(place.picture, robot);
    if (!hand) return nullptr;
    // Rotation and scaling updates are turned off because the hand takes its angle from the table,
    // set once below.
    hand->CanUpdateRotation(false);
    hand->CanUpdateScaling(false);
    hand->AttachBone(place.bone, place.offset.x, place.offset.y);
    hand->setRotation(place.rotation);
    auto layer = sk::Node::create();
    const sk::Size size = hand->getContentSize();
    // Moves the origin to the middle of the shoulder picture, which is where the part offsets in
    // the tables are measured from.
    layer->setPosition(size.width / 2, size.height / 2);
    for (size_t i = 0; i < n; ++i) {
        auto part = sk::Sprite::create(parts[i].picture);
        if (!part) continue;
        part->setAnchorPoint(parts[i].anchor);
        part->setPosition(parts[i].at);
        part->setRotation(parts[i].rotation);
        // Only the x scale is replaced, and POSX is multiplied in again because setScaleX takes an
        // absolute value: at POSX 1.5 an entry of 0.3 gives 0.45.
        if (parts[i].scaleX > 0) part->setScaleX(POSX() * parts[i].scaleX);
        layer->addChild(part.get());
    }
    hand->addChild(layer.get());
    return hand;
}
}  // namespace

void Level_screen::Left_hand() { leftHand_ = buildHand(robot_.get(), kLeftHand, kLeftHandParts, std::size(kLeftHandParts)); }
void Level_screen::Right_hand() { rightHand_ = buildHand(robot_.get(), kRightHand, kRightHandParts, std::size(kRightHandParts)); }

void Level_screen::buildControls() {
    const float m = meanScale();
    home_ = sk::Sprite::create("pre.png");
    if (home_) {
        // With POSX at 1 this is x = -8 on an iPhone and -53 elsewhere, left of the layer's edge,
        // from where EntryAction brings the button in.
        home_->setPosition(57 * POSX() + (isIphone ? -65 : -110), (isIphone ? 706 : 713) * POSY());
        home_->setScale(m);
        addChild(home_.get(), kHomeZ);
        EntryEffects::EntryAction(home_.get(), 1.2f, 1.0f, FromLeft);
        // Drawn once, giving 1 or 2 seconds. With the 1.5 s of movement the button repeats its
        // wiggle every 2.5 or 3.5 seconds.
        const float wait = static_cast<float>(1 + sk::random32() % 2);
        home_->runAction(forever(seq(delay(wait),
                                             spawn(rotateTo(0.5f, 10), scaleTo(0.5f, m * 1.1f)),
                                             spawn(rotateTo(0.5f, -10), scaleTo(0.5f, m)),
                                             rotateTo(0.5f, 0))));
    }
    pointer_ = sk::ParticleSystem::create("Lumirelle_level_indication.plist");
    if (pointer_) {
        pointer_->setPosition(atDesign(kPointerStart.x, kPointerStart.y));
        pointer_->setScale(m);
        addChild(pointer_.get(), kPointerZ);
    }
}

void Level_screen::More_App(float) {
    demoClass::ZELPromotion_ShowMoreButton();
    sk::Director::get().audio().stopAllEffects();
}

void Level_screen::Load_Full_Ads(float) { demoClass::ShowFullScreenAd(); }

void Level_screen::move_indi_parti(float) {
    // Each draw is independent, so the same stop can come up twice running and the pointer then
    // stays where it is.
    const Vec2 at = kPointerStops[sk::random32() % 7];
    if (pointer_) pointer_->setPosition(atDesign(at.x, at.y));
}

void Level_screen::random_animation(float) {
    const auto& pair = kRobotIdle[sk::random32() % 4];
    // Queues a random pair once a second on track 1, the same track the tap reaction uses. A
    // remainder of 2 gives "idle_EB" followed by "Idle_Left".
    queueIdleAnimations(robot_.get(), 1, {pair[0], pair[1]});
}

void Level_screen::loading_screen() { showLoadingPicture(this); }

// Closes the screen to further input once a site is picked. It also silences all effects, so
// callers must run it before they play the site's sound.
void Level_screen::leave() {
    // A picked site is final: the back key's own timers must not switch it on again and start
    // a second scene change while the redirect waits.
    unschedule(&Level_screen::start_keyback);
    setKeypadEnabled(false);
    setTouchEnabled(false);
    sk::Director::get().audio().stopAllEffects();
    demoClass::ZELPromotion_HideMoreButton();
}

// Shows the burst and the loading picture and sets the redirect going. WhichLevel must already be
// set, as the assets and pictures requested here are chosen by it.
void Level_screen::go(const char* plist, Vec2 at, float scale) {
    if (auto burst = sk::ParticleSystem::create(plist)) {
        burst->setPosition(at);
        burst->setScale(scale);
        addChild(burst.get(), kBurstZ);
    }
    loading_screen();
    // The level is coming: its assets are asked for (the browser fetches them now, if they are not
    // in yet) and its pictures decode while the loading picture is up.
    game::levelAssetsReady(WhichLevel);
    game::PicturePreload::shared().start(game::levelPictures(WhichLevel));
    // Already pending after an earlier match of the same tap: neither doubled nor postponed.
    scheduleOnce(&Level_screen::Redirect_Level, kRedirectDelay);
}

// The common path for levels 2 to 7. A null site only loses its pulse, and the level is still
// opened. With a mean scale of 0.5 the pulse grows the site to 0.56 and brings it back.
void Level_screen::pickSite(int level, sk::Node* site, float pulseTime, Vec2 burstAt, float burstScale) {
    leave();
    WhichLevel = level;
    const float m = meanScale();
    if (site) site->runAction(seq(scaleTo(pulseTime, m * kSitePulse), scaleTo(pulseTime, m)));
    sk::Director::get().audio().playEffect(kSiteSound);
    go(kBurst, burstAt, burstScale);
}

// Level 1 is tested on its own, then one chain covers the home button, robot and large sites, and
// a loop covers the five-piece sites. A match does not end the handler, so overlapping pictures
// can match in more than one place; the last one sets WhichLevel, which Redirect_Level reads a
// second later.
void Level_screen::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    const Vec2 at = touchInLayer(this, touches);
    auto& audio = sk::Director::get().audio();
    const float m = meanScale();
    auto above = [](const sk::Node* n) { return n->getPosition() + Vec2{0, kBurstAbove}; };

    if (hit(level1_.get(), at)) {
        leave();
        WhichLevel = 1;
        // The zero-length step makes the site vanish at once, and it then springs back to its
        // normal scale over half a second.
        level1_->runAction(seq(backIn(scaleTo(0, 0)), backOut(scaleTo(0.5f, m))));
        audio.playEffect(kSiteSound);
        go(kBurst, level1_->getPosition(), m);
    }

    if (hit(home_.get(), at)) {
        setKeypadEnabled(false);
        demoClass::ZELPromotion_HideMoreButton();
        setTouchEnabled(false);
        audio.stopAllEffects();
        audio.playEffect(kButtonClick);
        // Drops this screen's timers, among them the robot's idle, the pointer and any still
        // waiting, so they do not fire while the title's pictures are being prepared.
        unscheduleAllCallbacks();
        home_->runAction(seq(backIn(scaleTo(0, 0)), backOut(scaleTo(0.5f, m))));
        backToTitle();
    } else if (hit(robot_.get(), at) && robot_->getNumberOfRunningActions() == 1) {
        robot_->setAnimation(1, "dust_clean", false);
        // The delay changes nothing visible but counts as a second running action. For 1.5 s the
        // check for exactly one action therefore fails, and another tap does not restart
        // "dust_clean".
        robot_->runAction(delay(kRobotReactGuard));
    } else if (hit(pipe_.get(), at)) {
        pickSite(7, pipe_.get(), 0.2f, above(pipe_.get()), m);
    } else if (hit(bigTree_.get(), at)) {
        pickSite(6, bigTree_.get(), 0.2f, above(bigTree_.get()), m);
    } else if (hit(building_.get(), at)) {
        pickSite(5, building_.get(), 0.2f, above(building_.get()), m);
    }

    // Computed once outside the loop because it does not depend on the index. A tap on the robot
    // counts as a tap on the dust and leads to level 3.
    const bool robotHit = hit(robot_.get(), at);
    for (int i = 0; i < 5; ++i) {
        if (hit(trees_[i].get(), at)) {
            pickSite(4, trees_[i].get(), 0.2f, above(trees_[i].get()), m);
        } else if (hit(dusts_[i].get(), at) || robotHit) {
            // The dust picture can be null here, since the robot alone satisfies the condition;
            // the burst then appears at the touch point.
            const Vec2 burstAt = dusts_[i] ? above(dusts_[i].get()) : at;
            pickSite(3, dusts_[i].get(), 0.5f, burstAt, m * 2);
        } else if (hit(sands_[i].get(), at) || hit(flowers_[i].get(), at)) {
            // Whichever sand or flower is tapped, the burst appears at the third flower, while the
            // pulse goes to the flower sharing the tapped index.
            const Vec2 burstAt = flowers_[2] ? flowers_[2]->getPosition() : at;
            pickSite(2, flowers_[i].get(), 0.2f, burstAt, m);
        }
    }
}

// Runs from the timer set in go, and again from waitForLevelAssets when the assets were late. The
// fade begins only once assets and pictures are both ready.
void Level_screen::Redirect_Level(float) {
    // WhichLevel is a global, so it is checked before it is used to look up a scene.
    if (WhichLevel < 1 || WhichLevel > 7) return;
    if (!game::levelAssetsReady(WhichLevel)) {
        // Late assets (a slow network in the browser): the loading picture stays up until they
        // are in, then the level's pictures decode and it starts.
        schedule(&Level_screen::waitForLevelAssets, kAssetsPoll);
        return;
    }
    // The registry gives the placeholder for a level that is not built yet.
    whenPicturesReady(this, [] { replaceWithFade(levelScene(WhichLevel), kLevelFade); });
}

void Level_screen::backToTitle() {
    PicturePreload::shared().start(Main_Screen::pictures());  // the fade's mask with them
    // The title's pictures are requested first and the fade waits for them, so the new scene does
    // not start with pictures still decoding.
    whenPicturesReady(this, [] { replaceWithFade(Main_Screen::scene(), kTitleFade); });
}

void Level_screen::waitForLevelAssets(float) {
    if (!game::levelAssetsReady(WhichLevel)) return;
    // Stops the polling before going on, otherwise it would call Redirect_Level again every 0.1 s
    // while the pictures decode.
    unschedule(&Level_screen::waitForLevelAssets);
    // Requested again because the request made in go came before the assets had arrived.
    game::PicturePreload::shared().start(game::levelPictures(WhichLevel));
    Redirect_Level(0);
}

void Level_screen::onKeyBackClicked() {
    sk::Director::get().audio().stopAllEffects();
    // Gates the key again for 3 s, so a quick second press does not start another change to the
    // title.
    gateKeyBack(kKeyBackAgain);
    backToTitle();
}
