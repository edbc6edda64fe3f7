/*
 * Runs a pipe-cleaning game in which one repeating timer, creategerms, puts items onto a fixed
 * path and the per-frame update decides what happens to them on the way. Progress is stored on the
 * nodes themselves: the net's opacity picks the branch update takes, while z-order and opacity
 * mark what has already been done to an item. Touches lower the net, drag caught pieces to the
 * bin, start the spray and hold the current on. The counters raised by these touches and by update
 * open the next test in creategerms. After the fifth kill the timer gives way to a check that
 * waits for the last germ to leave, then opens the end screen.
 */
#include "game/levels/level_7_germs_dirt_cleaning/Level7_Dirtcleaning.h"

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
#include "game/kit/numbered_name.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK_Level7_Dirtcleaning";

// --- input gating (seconds) --------------------------------------------------------------------
// Touch comes on with the next frame.
constexpr InputDelays kInputDelays{.touch = 0.0f, .keyBack = 5.0f, .keyBackAgain = 3.0f};

// --- voice lines and sounds --------------------------------------------------------------------
constexpr float kOpeningWait = 0.5f;
constexpr VoiceLine kOpening[] = {{"STARTING SENTENCE7.mp3", 3.0f},
                             {"LET'S COLLECTIN THIS BIN .mp3", 3.0f},
                             {"TO STOP THE TRASH NET .mp3", 4.0f}};
constexpr float kBinnedWait = 0.5f;
constexpr VoiceLine kBinnedLine{"KILL THE DOWN .mp3", 3.0f};
constexpr float kStopperOnWait = 0.5f;
constexpr VoiceLine kStopperOnLine{"KILL THOSE GERMS NOW BY .mp3", 2.5f};
constexpr float kLastWait = 1.0f;
constexpr VoiceLine kLastLine{"LAST SENTENCE7 .mp3", 3.0f};
constexpr VoiceLine kIntoBin{"put in dust bin.mp3", 0.86f};
constexpr const char* kNetDown = "Net Shutter Down.mp3";
constexpr const char* kDirtOnNet = "dust touch on net.mp3";
constexpr const char* kDirtTap = "dust Tap.mp3";
constexpr const char* kStopperTap = "tap button.mp3";
constexpr const char* kStopperHandle = "Handle move down.mp3";
constexpr const char* kDrops = "Water Drops.mp3";
constexpr const char* kShockTap = "Red button Tap.mp3";
constexpr const char* kSpark = "spark.mp3";
// The number comes from germNumber: 1 to 4 for germs of the spray step, 5 to 8 for those of the
// shock step. With 3 the name becomes "3Animation_1.mp3".
constexpr const char* kGermFloats = "%dAnimation_1.mp3";
constexpr const char* kGermHit = "%dAnimation_2.mp3";

// --- pictures ----------------------------------------------------------------------------------
constexpr const char* kNetPicture = "View7_dust_stoper_Middler.png";
constexpr const char* kNetAreaPicture = "View7_dust_stoper_back.png";
constexpr const char* kNetFrontPicture = "View7_dust_stoper_Front.png";
constexpr const char* kPipeFlowPicture = "View7_Main_pipe_midle_effect.png";
constexpr const char* kSprayPicture = "View7_Main_pipe_Last_effect.png";
constexpr const char* kStopperBodyPicture = "View7_jurm_stoper_body.png";
constexpr const char* kStopperOff = "View7_jurm_stoper_btn_OFF.png";
constexpr const char* kStopperOn = "View7_jurm_stoper_btn_ON.png";
constexpr const char* kPowder = "powderParticle.plist";
constexpr const char* kShockBoardPicture = "View7_Shockbtn_bord.png";
constexpr const char* kShockOff = "View7_Shockbtn_bord_btnOFF.png";
constexpr const char* kShockOn = "View7_Shockbtn_bord_btnON.png";
constexpr const char* kCurrentOff = "View7_Power_current_OFF.png";
constexpr const char* kCurrentOn = "View7_Power_current_ON.png";
// Three states of the tub water, chosen by index: 0 from the start, 1 once the net is down, 2
// while the spray is on. kFalldown is indexed the same way, so both arrays must keep this order.
constexpr const char* kTubWater[] = {"View7_Watertube_water1.png", "View7_Watertube_water2.png", "View7_Watertube_water3.png"};
constexpr const char* kFalldown[] = {"view7_tubwater_falldown_1.png", "view7_tubwater_falldown_2.png",
                                     "view7_tubwater_falldown_3.png"};
constexpr const char* kArrowPicture = "Arrow_Indication.png";
constexpr const char* kDirtFormat = "View7_Water_Dust%d.png";
// Floating dirt uses pictures 1 to 5. The pile already lying in the bin also needs picture 6,
// because kDirtInBin has six places.
constexpr int kDirtPictures = 5;
constexpr const char* kGermJson = "View7_jurmanim_%d.json";
constexpr const char* kGermAtlas = "View7_jurmanim_%d.atlas";
constexpr const char* kGermFloat = "Animation_1";
constexpr const char* kGermStunned = "Animation_2";

// --- the objects that take part in play --------------------------------------------------------
constexpr Vec2 kNetAt{765, 409}, kNetAreaAt{792, 342}, kNetFrontAt{742, 432};
constexpr Vec2 kPipeAt{619, 359};
constexpr Vec2 kStopperBodyAt{338, 671}, kStopperButtonAt{339, 593}, kPowderAt{335, 576};
constexpr Vec2 kShockBoardAt{286, 323}, kShockButtonAt{320, 335}, kCurrentAt{135, 342};
constexpr Vec2 kTubWaterAt{148, 67}, kFalldownAt{82, 134};
// At kCurrentOnZ the lit current is drawn over the floating items, which are at z 10; at kCurrentZ
// it lies beneath them.
constexpr int kNetZ = 4, kNetAreaZ = 5, kNetFrontZ = 2, kStopperZ = 14, kPowderZ = 13, kCurrentZ = 1, kCurrentOnZ = 20;
constexpr int kArrowZ = 20, kOverlayZ = 100000, kEndScreenZ = 1000;
constexpr float kNetBob = 10, kNetBobTime = 0.5f;
constexpr Vec2 kNetLower{3, -40};
constexpr float kNetLowerTime = 0.5f, kNetFlowDelay = 0.5f;

// --- phases: the net's opacity -----------------------------------------------------------------
constexpr uint8_t kNetUp = 255, kCatching = 254, kSpraying = 253, kShocking = 252;
// These markers are read back with getOpacity and compared exactly. A fade run on the net, a germ
// or the stopper button would therefore change the state of play and not just the look.
constexpr uint8_t kReady = 255, kHit = 254;  // a germ's opacity; the stopper's 254 is "stays on"

// --- arrow hints -------------------------------------------------------------------------------
constexpr Vec2 kArrowNetFrom{757, 511}, kArrowNetTo{761, 422};
constexpr Vec2 kArrowDragFrom{858, 327}, kArrowDragTo{882, 161};
constexpr float kArrowSlide = 1.0f, kArrowRest = 0.2f;
constexpr Vec2 kArrowStopperFrom{337, 692}, kArrowStopperTo{339, 666};
constexpr Vec2 kArrowShockFrom{320, 426}, kArrowShockTo{325, 400};
constexpr float kArrowNod = 0.5f;

// --- items and their path ----------------------------------------------------------------------
constexpr float kCreateEvery = 4.0f, kFirstItem = 6.0f;
// The counter is raised before a tag is used, so the first item gets 11.
constexpr int kFirstTag = 10;
constexpr Vec2 kItemStart{959, 590};
// Items float at z 10, above the net (4) and the net area (5), and drop to 2 for the stretch
// beneath them. update looks for dirt to catch by that same 2, so the value is a game state as
// well as a drawing order.
constexpr int kItemZ = 10, kUnderNetZ = 2, kCaughtZ = 3, kHeldZ = 20, kBinnedZ = 1;
constexpr float kFloatScale = 0.5f, kShrunkScale = 0.35f;
// Dirt and germs share the timing but not quite the points: between the first and the last point
// of the path, germs run 10 units lower.
struct Leg { Vec2 dirt, germ; float seconds; };
// Legs 1-3, then under the net (5), then 7-9 to the tub; leg 10 shrinks into the tub.
constexpr Leg kToNet[] = {{{902, 520}, {902, 520}, 0.3f}, {{834, 513}, {834, 503}, 0.3f}, {{896, 307}, {896, 297}, 2.0f}};
constexpr Leg kUnderNet{{511, 307}, {511, 297}, 2.0f};
constexpr Leg kToTub[] = {{{477, 502}, {477, 492}, 2.0f}, {{170, 495}, {170, 485}, 2.0f}, {{79, 126}, {79, 116}, 2.0f}};
// The whole path takes 10.8 s: 2.6 s to the net, 2.0 s under it, 6.0 s to the tub and 0.2 s here.
// With a new item every 4 s, up to three are under way at once.
constexpr Leg kIntoTub{{85, 48}, {85, 48}, 0.2f};
constexpr float kSprayReach = 302;  // germs are hit or killed only left of this x
// The same five is the goal for pieces caught, pieces binned, germs stunned and germs killed.
constexpr int kToFinish = 5;

// --- a catch, the bin --------------------------------------------------------------------------
constexpr Vec2 kCaughtNudge{10, -15};
constexpr float kCaughtNudgeTime = 0.5f;
constexpr float kDragLow = 111, kDragHigh = 360;  // both excluded
constexpr Vec2 kBinAt{863, 108};
constexpr float kBinTravel = 0.5f;
// Shifts the landing place after each drop: starting from 1, five pieces land 1, 11, 21, 31 and 41
// to the right of kBinAt.
constexpr int kBinStep = 10;

// --- the spray ---------------------------------------------------------------------------------
constexpr float kSprayIn = 0.2f, kSprayHold = 2.0f, kSprayOut = 0.3f, kSprayRest = 0.2f;
// Equals kSprayIn + kSprayHold + kSprayOut (0.2 + 2.0 + 0.3), so the button and the tub pictures
// change back just as the spray is hidden. Change them together.
constexpr float kStopperBack = 2.5f;
constexpr float kStayOnDelay = 0.2f;
// Must stay shorter than a germ's way to the spray. A germ needs 6.6 s to reach x 477 and about
// 1.1 s more to pass x 302, so the first germ of the shock step arrives at about 7.7 s, when the
// phase has already changed.
constexpr float kShockPhaseDelay = 5.0f;

// --- the end -----------------------------------------------------------------------------------
constexpr float kCelebrationDelay = 0.5f, kEndScreenDelay = 2.0f;

// --- backdrop ----------------------------------------------------------------------------------
struct Picture { const char* file; Vec2 at; int z; };
constexpr float kWallStretchX = 1.3f;
constexpr Picture kBackdrop[] = {
    {"View7_Main_pipe_shadow.png", {580, 347}, 0}, {"View7_Watertube_shdw.png", {205, -2}, 0},
    {"View7_Watertube_back.png", {147, 68}, 0},
};
constexpr Picture kTubFront{"View7_Watertube_front.png", {147, 68}, 0};
constexpr Picture kPipeBack{"View7_Main_pipe_Backpart.png", {619, 359}, 0};
constexpr Picture kPipeUp{"View7_Main_pipe_uppart.png", {619, 359}, 2};
constexpr Picture kStartPipe[] = {{"view7_staring_pipe.png", {1013, 575}, 5}, {"view7_staring_pipe_shdw.png", {914, 539}, 5}};
constexpr Picture kBin[] = {{"View7_Bowl_Shodow.png", {915, 51}, 0}, {"View7_Bowl_back.png", {899, 112}, 0}};
constexpr Picture kBinFront{"View7_Bowl_front.png", {899, 112}, 2};
constexpr Vec2 kDirtInBin[] = {{875, 104}, {881, 125}, {919, 104}, {926, 126}, {955, 115}, {850, 112}};
struct Ring { int picture; Vec2 at; float rotation; };
// The rings round the pipe joints: seven of each colour along the path.
constexpr Ring kRings[] = {
    {1, {868, 470}, 0},   {1, {600, 307}, 90},  {1, {740, 307}, 90}, {1, {488, 420}, 0},  {1, {390, 494}, 90},
    {1, {118, 330}, 0},   {1, {92, 200}, 0},    {2, {884, 400}, 0},  {2, {660, 307}, -90}, {2, {555, 307}, 90},
    {2, {482, 460}, 0},   {2, {310, 494}, -90}, {2, {140, 420}, 0},  {2, {86, 160}, 0},    {3, {890, 340}, 0},
    {3, {820, 307}, 90},  {3, {700, 307}, -90}, {3, {494, 360}, 0},  {3, {230, 494}, 90},  {3, {430, 496}, -90},
    {3, {160, 470}, 0},
};
constexpr int kRingZ = 1;

struct Slide { const char* file; Vec2 from, to; int z; float wait; };
constexpr Slide kPipeDripTop{"View7_Main_pipe_effect3.png", {102, 244}, {87, 180}, 5, 0.5f};
constexpr Slide kPipeDripLow{"View7_Main_pipe_effect5.png", {84, 159}, {80, 102}, 5, 0.5f};
constexpr Slide kStartPipeDrip{"view7_staring_pipewater-effect-1.png", {940, 572}, {913, 535}, 5, 0.3f};
constexpr float kDripTime = 0.5f, kStartDripTime = 0.3f;
struct Ripple { const char* file; Vec2 at, by; };
constexpr Ripple kRipples[] = {{"View7_Main_pipe_effect2.png", {857, 429}, {20, -60}},
                               {"View7_Main_pipe_effect2.png", {497, 396}, {0, 60}},
                               {"View7_Main_pipe_effect1.png", {681, 301}, {-60, 0}},
                               {"View7_Main_pipe_effect1.png", {295, 493}, {-60, 0}}};
constexpr int kRippleZ = 1;
constexpr float kRippleMove = 1.0f, kRippleFade = 0.3f;
struct Frames { const char* format; Vec2 at; int z; float frame; };
constexpr Frames kTubFlow{"View7_Watertube_waterflow%d.png", {111, 67}, 0, 0.25f};
constexpr Frames kStartPipeFall{"view7_wtr_down_anim%d.png", {919, 517}, 5, 0.2f};
constexpr int kFlowFrames = 4;
constexpr float kFramesRest = 0.2f;

// --- helpers -----------------------------------------------------------------------------------

sk::RefPtr<sk::Sprite> addPicture(sk::Node* parent, const Picture& p) {
    auto s = designSprite(p.file, p.at);
    // A picture that could not be created is left out, and the null pointer goes back to the
    // caller.
    if (s) parent->addChild(s.get(), p.z);
    return s;
}

// Germ sounds are numbered by the random value AND 3 plus the step's first number.
int germNumber(int first) { return static_cast<int>(sk::random32() & 3u) + first; }

// Gives null for a dirt sprite and also for a null node, so one test in update covers both a piece
// of dirt and a tag whose item is gone.
sk::SkeletonNode* asGerm(sk::Node* n) { return dynamic_cast<sk::SkeletonNode*>(n); }

// The area must be visible as well as overlapped, since the spray node stays in the scene between
// sprays and is just hidden. A null area counts as no hit; the item must not be null.
bool hitsVisible(sk::Node* item, sk::Node* area) {
    return area && area->isVisible() && boundingBoxOf(item).intersectsRect(boundingBoxOf(area));
}

}  // namespace

// --- creation ----------------------------------------------------------------------------------

template class game::ScreenLayer<Level7_Dirtcleaning>;

bool Level7_Dirtcleaning::init() {
    openLevel(kInputDelays, kScreenName, kOverlayZ);
    followViewScale();

    tag_counter = kFirstTag;
    // Each play starts its bin from the left: carried over from an earlier play, the offset
    // would drop the pieces past the bowl's rim after a couple of plays.
    p = 1;
    speakOpening();

    // The build order matters: many pictures share z 0, where the one added later lies on top. The
    // tub water, for instance, has to come after the backdrop's tub back and before kTubFront.
    buildBackdrop();
    buildObjects();
    buildWaterEffects();
    // The first tick comes after 6 s, then one every 4 s until killGerm stops the timer at the
    // fifth kill.
    schedule(&Level7_Dirtcleaning::creategerms, kCreateEvery, sk::kRepeatForever, kFirstItem);
    scheduleUpdate();
    startArrowOverNet();
    return true;
}

// Chains a pause and a line for each entry into one sequence, so the lines follow one another and
// cannot overlap.
void Level7_Dirtcleaning::speakOpening() {
    std::vector<A> steps;
    for (const VoiceLine& l : kOpening) {
        steps.push_back(delay(kOpeningWait));
        steps.push_back(SoundAction::create(l));
    }
    runAction(seqList(std::move(steps)));
}

void Level7_Dirtcleaning::buildBackdrop() {
    if (auto wall = designSprite("View7_i-pad.png", {512, 384})) {
        addChild(wall.get(), 0);
        wall->setScaleX(kWallStretchX);  // fills the side margins the view squeeze opens
    }
    for (const Picture& p : kBackdrop) addPicture(this, p);
    addPicture(this, kPipeBack);
    addPicture(this, kPipeUp);
    for (const Picture& p : kStartPipe) addPicture(this, p);
    for (const Ring& r : kRings)
        if (auto ring = designSprite(numbered("view7_bone%d.png", r.picture), r.at)) {
            ring->setRotation(r.rotation);
            addChild(ring.get(), kRingZ);
        }
}

void Level7_Dirtcleaning::buildObjects() {
    // The tub fills between its back and its front.
    tubWater_ = designSprite(kTubWater[0], kTubWaterAt);
    if (tubWater_) addChild(tubWater_.get(), 0);
    addPicture(this, kTubFront);
    tubFalldown_ = designSprite(kFalldown[0], kFalldownAt);
    if (tubFalldown_) addChild(tubFalldown_.get(), 0);

    // The water in the pipes lies over the pipes' back part, under their upper part (z 2).
    pipeFlow_ = designSprite(kPipeFlowPicture, kPipeAt);
    if (pipeFlow_) {
        // Stays hidden until lowerNet shows it.
        pipeFlow_->setVisible(false);
        addChild(pipeFlow_.get(), 0);
    }
    spray_ = designSprite(kSprayPicture, kPipeAt);
    if (spray_) {
        spray_->setVisible(false);
        addChild(spray_.get(), 0);
    }

    net_ = designSprite(kNetPicture, kNetAt);
    if (net_) {
        net_->setOpacity(kNetUp);
        addChild(net_.get(), kNetZ);
        // Bobs up and down by 10 in a one-second loop, which invites the first tap. lowerNet has
        // to stop it before moving the net for good.
        net_->runAction(forever(seq(moveBy(kNetBobTime, {0, kNetBob}), moveBy(kNetBobTime, {0, -kNetBob}))));
    }
    netArea_ = designSprite(kNetAreaPicture, kNetAreaAt);
    if (netArea_) addChild(netArea_.get(), kNetAreaZ);
    netFront_ = designSprite(kNetFrontPicture, kNetFrontAt);
    if (netFront_) addChild(netFront_.get(), kNetFrontZ);

    stopperBody_ = designSprite(kStopperBodyPicture, kStopperBodyAt);
    if (stopperBody_) addChild(stopperBody_.get(), kStopperZ);
    stopperButton_ = designSprite(kStopperOff, kStopperButtonAt);
    if (stopperButton_) {
        // Sets the marker explicitly: hitGerm makes the stopper stay on only while this opacity is
        // still kReady.
        stopperButton_->setOpacity(kReady);
        addChild(stopperButton_.get(), kStopperZ);
    }
    powder_ = sk::ParticleSystem::create(kPowder);
    if (powder_) {
        powder_->setPosition(atDesign(kPowderAt.x, kPowderAt.y));
        addChild(powder_.get(), kPowderZ);
        // Keeps the powder from emitting until a spray calls resetSystem.
        powder_->stopSystem();
    }

    shockBoard_ = designSprite(kShockBoardPicture, kShockBoardAt);
    if (shockBoard_) addChild(shockBoard_.get(), 0);
    shockButton_ = designSprite(kShockOff, kShockButtonAt);
    if (shockButton_) addChild(shockButton_.get(), 0);
    powerCurrent_ = designSprite(kCurrentOff, kCurrentAt);
    if (powerCurrent_) addChild(powerCurrent_.get(), kCurrentZ);

    for (const Picture& p : kBin) addPicture(this, p);
    for (size_t i = 0; i < std::size(kDirtInBin); ++i)
        if (auto d = designSprite(numbered(kDirtFormat, static_cast<int>(i) + 1), kDirtInBin[i])) addChild(d.get(), 0);
    // The front lies at z 2 and the pile at 0, so a dropped piece, which ends at z 1, appears
    // inside the bowl.
    addPicture(this, kBinFront);

    arrow_ = designSprite(kArrowPicture, kArrowNetFrom);
    if (arrow_) addChild(arrow_.get(), kArrowZ);
}

void Level7_Dirtcleaning::buildWaterEffects() {
    for (const Slide* s : {&kPipeDripTop, &kStartPipeDrip}) {
        auto drip = designSprite(s->file, s->from);
        if (!drip) continue;
        addChild(drip.get(), s->z);
        // The two drips share the loop but not the speed; comparing the address tells them apart,
        // 0.5 s for the pipe and 0.3 s for the starting pipe.
        const float t = s == &kPipeDripTop ? kDripTime : kStartDripTime;
        drip->runAction(forever(seq(show(), moveTo(t, atDesign(s->to.x, s->to.y)), hide(),
                                    place(atDesign(s->from.x, s->from.y)), delay(s->wait))));
    }
    // Waits first and moves second, the reverse of kPipeDripTop. Both loops last 1.0 s, so this
    // lower drop starts to fall just as the upper one ends, and the two look like one running
    // drop.
    if (auto drip = designSprite(kPipeDripLow.file, kPipeDripLow.from)) {
        addChild(drip.get(), kPipeDripLow.z);
        const Slide& s = kPipeDripLow;
        drip->runAction(forever(seq(delay(s.wait), show(), moveTo(kDripTime, atDesign(s.to.x, s.to.y)), hide(),
                                    place(atDesign(s.from.x, s.from.y)))));
    }
    for (const Ripple& r : kRipples) {
        auto ripple = designSprite(r.file, r.at);
        if (!ripple) continue;
        addChild(ripple.get(), kRippleZ);
        // The fade at the end leaves the ripple at opacity 0, so each round first sets it back to
        // 255 at once. The offset is scaled by hand because it is a distance, not a point for
        // atDesign.
        ripple->runAction(forever(seq(fadeTo(0, 255), moveBy(kRippleMove, {r.by.x * POSX(), r.by.y * POSY()}),
                                      fadeOut(kRippleFade), place(atDesign(r.at.x, r.at.y)))));
    }
    for (const Frames* f : {&kTubFlow, &kStartPipeFall}) {
        std::vector<std::string> frames;
        for (int i = 1; i <= kFlowFrames; ++i) frames.push_back(numbered(f->format, i));
        auto flow = designSprite(frames.front(), f->at);
        if (!flow) continue;
        addChild(flow.get(), f->z);
        // Four frames at 0.25 s make a 1.0 s flow in the tub, or 0.8 s at 0.2 s for the starting
        // pipe, followed by a 0.2 s gap.
        if (auto a = animate(frames, f->frame)) flow->runAction(forever(seq(show(), a, hide(), delay(kFramesRest))));
    }
}

void Level7_Dirtcleaning::startArrowOverNet() {
    if (!arrow_) return;
    arrow_->runAction(forever(seq(show(), moveTo(kArrowSlide, atDesign(kArrowNetTo.x, kArrowNetTo.y)), hide(),
                                  place(atDesign(kArrowNetFrom.x, kArrowNetFrom.y)), delay(kArrowRest))));
}

// Hiding alone would not last: the looping hints begin each round with show(), so their actions
// must be stopped too.
void Level7_Dirtcleaning::hideArrow() {
    if (!arrow_) return;
    arrow_->stopAllActions();
    arrow_->setVisible(false);
}

// --- items -------------------------------------------------------------------------------------

void Level7_Dirtcleaning::creategerms(float) {
    auto& audio = sk::Director::get().audio();
    // At most one of the three tests in this method passes on a tick. A piece must be caught
    // before it can be binned, so five binned rules out this one, and the stopper stays on only
    // from the fifth stunned germ. Between the fifth catch and the fifth drop none passes, and no
    // item is made.
    if (caught_count <= kToFinish - 1) {
        ++tag_counter;
        const int picture = 1 + static_cast<int>(sk::random32() % kDirtPictures);
        if (auto dirt = sk::Sprite::create(numbered(kDirtFormat, picture))) {
            addChild(dirt.get(), kItemZ, tag_counter);
            sk::log("jrmtagctr %d", tag_counter);
            startOnPath(dirt.get(), false);
        }
        // Set even while the net is still up; update also needs the kCatching phase before it
        // catches anything, so early dirt floats through.
        dirt_phase = true;
    }
    if (binned_count == kToFinish && stunned_count <= kToFinish - 1) {
        dirt_phase = false;
        // The phase changes on the first tick after the fifth drop, so up to 4 s later. Later
        // ticks of this step set the same value again.
        if (net_) net_->setOpacity(kSpraying);
        ++tag_counter;
        const int number = germNumber(1);
        if (sk::Node* germ = makeGerm(number, tag_counter)) {
            // One floating sound loops at a time: the previous germ's is stopped before the new id
            // overwrites it, as the old loop could not be stopped afterwards.
            audio.stopEffect(germ_sound_id);
            germ_sound_id = audio.playEffect(numbered(kGermFloats, number), true);
            startOnPath(germ, true);
        }
    }
    if (stopperButton_ && stopperButton_->getOpacity() == kHit) {
        // The phase is not switched at once, so germs left over from the spray step can still be
        // stunned for a while. Each tick of this step queues the change again, which just sets the
        // same value.
        if (net_) net_->runAction(seq(delay(kShockPhaseDelay), callN([](sk::Node* n) { n->setOpacity(kShocking); })));
        ++tag_counter;
        const int number = germNumber(5);
        if (sk::Node* germ = makeGerm(number, tag_counter)) {
            audio.stopEffect(germ_sound_id);
            germ_sound_id = audio.playEffect(numbered(kGermFloats, number), true);
            startOnPath(germ, true);
            // Moves on with every germ of this step. Once killGerm has stopped the timer it names
            // the newest germ, the one check_levelcomplete waits for.
            last_germ_tag = tag_counter;
        }
    }
}

sk::Node* Level7_Dirtcleaning::makeGerm(int number, int tag) {
    auto germ = sk::SkeletonNode::create(numbered(kGermJson, number), numbered(kGermAtlas, number), 1);
    if (!germ) return nullptr;
    germ->setAnimation(0, kGermFloat, true);
    addChild(germ.get(), kItemZ, tag);
    // The level holds the germ as its child; the raw pointer is for use right away and is no
    // longer valid once grems_remove has taken the germ out.
    return germ.get();
}

void Level7_Dirtcleaning::startOnPath(sk::Node* item, bool germ) {
    const float m = meanScale();
    auto to = [germ](const Leg& l) { return germ ? atDesign(l.germ.x, l.germ.y) : atDesign(l.dirt.x, l.dirt.y); };
    item->setPosition(atDesign(kItemStart.x, kItemStart.y));
    // Items grow from nothing during the first 0.3 s. grems_remove treats scale 0 as finished, but
    // a path ends 2.8 s after the latest tick (10.8 s less two ticks of 4 s), when the newer items
    // have already grown.
    item->setScale(0);
    std::vector<A> path;
    // Uses the same product, m * kFloatScale, that update later compares for equality; the two
    // expressions must stay identical.
    path.push_back(spawn(moveTo(kToNet[0].seconds, to(kToNet[0])), scaleTo(kToNet[0].seconds, m * kFloatScale)));
    for (size_t i = 1; i < std::size(kToNet); ++i) path.push_back(moveTo(kToNet[i].seconds, to(kToNet[i])));
    path.push_back(ZorderChange::create(kUnderNetZ));
    path.push_back(moveTo(kUnderNet.seconds, to(kUnderNet)));
    path.push_back(ZorderChange::create(kItemZ));
    for (const Leg& l : kToTub) path.push_back(moveTo(l.seconds, to(l)));
    path.push_back(spawn(moveTo(kIntoTub.seconds, to(kIntoTub)), scaleTo(kIntoTub.seconds, 0)));
    // Runs as the last step of the item's own action, which is why the removal itself is put off.
    path.push_back(call([this] { grems_remove(); }));
    item->runAction(seqList(std::move(path)));
}

void Level7_Dirtcleaning::grems_remove() {
    // The call carries no tag, so all tags are searched and whatever has shrunk to 0 goes. Binned
    // pieces keep their scale and stay in the bowl.
    for (int tag = 1; tag <= tag_counter; ++tag) {
        sk::Node* item = getChildByTag(tag);
        // Removed after the walk's own step, never under it: the caller may be that item's action.
        if (item && item->getScale() == 0) runAction(call([this, tag] { removeChildByTag(tag); }));
    }
}

// --- per frame ---------------------------------------------------------------------------------

void Level7_Dirtcleaning::update(float) {
    if (!net_) return;
    const uint8_t phase = net_->getOpacity();
    if (phase == kCatching && dirt_phase) {
        for (int tag = 1; tag <= tag_counter; ++tag) {
            sk::Node* piece = getChildByTag(tag);
            // The z-order test limits catching to the stretch under the net, and it also keeps a
            // piece from being counted twice, since catchDirt moves it to kCaughtZ.
            if (!piece || piece->getLocalZOrder() != kUnderNetZ || !netArea_) continue;
            if (boundingBoxOf(piece).intersectsRect(boundingBoxOf(netArea_.get()))) catchDirt(piece);
        }
    } else if (phase == kSpraying) {
        for (int tag = 1; tag <= tag_counter; ++tag) {
            sk::Node* germ = getChildByTag(tag);
            // A stunned germ floats on through the spray with opacity 254, so this test keeps it
            // from being counted again on the next frame.
            if (!asGerm(germ) || germ->getOpacity() != kReady) continue;
            if (hitsVisible(germ, spray_.get()) && germ->getPositionX() < kSprayReach * POSX()) hitGerm(germ);
        }
    } else if (phase == kShocking) {
        const float m = meanScale();
        for (int tag = 1; tag <= tag_counter; ++tag) {
            sk::Node* germ = getChildByTag(tag);
            if (!asGerm(germ) || germ->getOpacity() != kReady) continue;
            const bool inReach = germ->getPositionX() < kSprayReach * POSX();
            // The exact scale doubles as the "not yet sprayed" mark. Once it drops from 0.5 to
            // 0.35 the comparison fails, so the germ shrinks and sounds once and not on each
            // frame.
            if (hitsVisible(germ, spray_.get()) && inReach && germ->getScale() == m * kFloatScale) {
                germ->setScale(m * kShrunkScale);
                sk::Director::get().audio().playEffect(numbered(kGermHit, germNumber(5)));
            }
            // Independent of the shrinking above: a kill needs the button held and the germ
            // touching the current, whether or not the spray is on it.
            if (shock_on && inReach && powerCurrent_ &&
                boundingBoxOf(germ).intersectsRect(boundingBoxOf(powerCurrent_.get())))
                killGerm(germ);
        }
    }
}

void Level7_Dirtcleaning::catchDirt(sk::Node* piece) {
    // The flag makes this hint appear with the first catch and not again for later ones.
    if (!drag_hint_shown && arrow_) {
        drag_hint_shown = true;
        arrow_->stopAllActions();
        arrow_->setPosition(atDesign(kArrowDragFrom.x, kArrowDragFrom.y));
        arrow_->setVisible(true);
        arrow_->runAction(forever(seq(show(), moveTo(kArrowSlide, atDesign(kArrowDragTo.x, kArrowDragTo.y)), hide(),
                                      place(atDesign(kArrowDragFrom.x, kArrowDragFrom.y)), delay(kArrowRest))));
    }
    sk::Director::get().audio().playEffect(kDirtOnNet);
    ++caught_count;
    // Ends the walk together with its closing grems_remove call, so the piece waits at the net for
    // as long as it takes to be dragged.
    piece->stopAllActions();
    piece->setLocalZOrder(kCaughtZ);
    piece->runAction(moveBy(kCaughtNudgeTime, {kCaughtNudge.x * POSX(), kCaughtNudge.y * POSY()}));
}

void Level7_Dirtcleaning::hitGerm(sk::Node* germ) {
    sk::Director::get().audio().playEffect(numbered(kGermHit, germNumber(1)));
    ++stunned_count;
    // Marks the germ but leaves its path running: it drifts on to the tub and is removed there
    // like any other item.
    germ->setOpacity(kHit);
    auto* g = asGerm(germ);
    g->clearTracks();
    g->addAnimation(0, kGermStunned, false, 0);
    // The fifth hit is the sole way into stopperStaysOn, which relies on the button having been
    // checked here and uses it without a test of its own.
    if (stunned_count == kToFinish && stopperButton_ && stopperButton_->getOpacity() == kReady) stopperStaysOn();
}

void Level7_Dirtcleaning::stopperStaysOn() {
    if (arrow_) {
        arrow_->stopAllActions();
        arrow_->setPosition(atDesign(kArrowShockFrom.x, kArrowShockFrom.y));
        arrow_->setVisible(true);
        arrow_->runAction(forever(seq(moveTo(kArrowNod, atDesign(kArrowShockTo.x, kArrowShockTo.y)),
                                      moveTo(kArrowNod, atDesign(kArrowShockFrom.x, kArrowShockFrom.y)))));
    }
    // Cancels what startSpray has queued: the button's return to off, the tub's return to index 1
    // and the spray's fade and closing call. As actionfinished then does not run, spray_running
    // stays true, so the stopper ignores further taps and the water sound loops until the level
    // ends. The casts give the list one common pointer type.
    for (sk::Node* n : {(sk::Node*)stopperButton_.get(), (sk::Node*)spray_.get(), (sk::Node*)tubFalldown_.get(),
                        (sk::Node*)tubWater_.get()})
        if (n) n->stopAllActions();
    // This is the signal creategerms reads to start sending germs for the shock step.
    stopperButton_->setOpacity(kHit);
    if (powder_) powder_->resetSystem();
    // The hit may have come in the middle of a fade, so the spray is brought back to full opacity
    // as well as shown.
    if (spray_) spray_->runAction(seq(delay(kStayOnDelay), show(), fadeIn(0)));
    stopperButton_->runAction(seq(delay(kStayOnDelay), ImageChange::create(kStopperOn)));
    if (tubFalldown_) tubFalldown_->runAction(seq(delay(kStayOnDelay), ImageChange::create(kFalldown[2]), show()));
    if (tubWater_) tubWater_->runAction(seq(delay(kStayOnDelay), ImageChange::create(kTubWater[2])));
    runAction(seq(delay(kStopperOnWait), SoundAction::create(kStopperOnLine)));
}

void Level7_Dirtcleaning::killGerm(sk::Node* germ) {
    ++killed_count;
    germ->setOpacity(kHit);
    auto* g = asGerm(germ);
    g->clearTracks();
    g->addAnimation(0, kGermStunned, false, 0);
    sk::Director::get().audio().playEffect(numbered(kGermHit, germNumber(5)));
    // Equality makes the swap happen once. Stopping the timer also fixes last_germ_tag, without
    // which the wait for the last germ would never settle.
    if (killed_count == kToFinish) {
        unschedule(&Level7_Dirtcleaning::creategerms);
        schedule(&Level7_Dirtcleaning::check_levelcomplete);
    }
}

// --- touches, in the order they are tested -----------------------------------------------------

void Level7_Dirtcleaning::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    if (is_last_screen) return;
    touch_point = touchInLayer(this, touches);
    const Vec2 at = touch_point;

    if (hitTest(net_.get(), at) && net_->getOpacity() == kNetUp) lowerNet();

    // Goes from the newest tag down and stops after one piece, so a tap on overlapping pieces
    // picks up the latest.
    for (int tag = tag_counter; tag >= 1; --tag) {
        if (!dirt_phase || !net_ || net_->getOpacity() != kCatching) break;
        sk::Node* piece = getChildByTag(tag);
        if (!piece || piece->getLocalZOrder() != kCaughtZ || !hitTest(piece, at)) continue;
        // A piece still in its 0.5 s nudge cannot be picked up, because that move would go on
        // pulling it while the finger drags it.
        if (piece->getNumberOfRunningActions() > 0) continue;
        pickDirt(piece, tag);
        break;
    }

    // The spray needs five binned pieces and no spray in progress. The return keeps the same tap
    // from reaching the shock button.
    if (hitTest(stopperButton_.get(), at) && !spray_running && binned_count == kToFinish) {
        startSpray();
        return;
    }

    if (hitTest(shockButton_.get(), at) && net_ && net_->getOpacity() == kShocking) shockDown();
}

void Level7_Dirtcleaning::lowerNet() {
    net_->stopAllActions();
    // The bob may have left the net up to 10 units off, and the move below is relative, so it must
    // start from the fixed place to end in the right one.
    net_->setPosition(atDesign(kNetAt.x, kNetAt.y));
    hideArrow();
    sk::Director::get().audio().playEffect(kNetDown);
    // The phase changes when the move ends, so nothing is caught while the net is still on its way
    // down.
    net_->runAction(seq(moveBy(kNetLowerTime, {kNetLower.x * POSX(), kNetLower.y * POSY()}),
                        callN([](sk::Node* n) { n->setOpacity(kCatching); })));
    if (pipeFlow_) pipeFlow_->runAction(seq(delay(kNetFlowDelay), show()));
    if (tubFalldown_) tubFalldown_->runAction(seq(ImageChange::create(kFalldown[1], kNetFlowDelay), show()));
    if (tubWater_) tubWater_->runAction(seq(ImageChange::create(kTubWater[1], kNetFlowDelay), show()));
}

void Level7_Dirtcleaning::pickDirt(sk::Node* piece, int tag) {
    piece->setLocalZOrder(kHeldZ);
    held_tag = tag;
    hideArrow();
    sk::Director::get().audio().playEffect(kDirtTap);
}

void Level7_Dirtcleaning::startSpray() {
    auto& audio = sk::Director::get().audio();
    hideArrow();
    audio.playEffect(kStopperTap);
    audio.playEffect(kStopperHandle);
    // Set, like drops_sound_id below, before the spray's action is made: without a spray picture
    // actionfinished is called directly and must find both to undo them.
    spray_running = true;
    drops_sound_id = audio.playEffect(kDrops, true);
    if (powder_) powder_->resetSystem();
    stopperButton_->setTexture(kStopperOn);
    stopperButton_->runAction(ImageChange::create(kStopperOff, kStopperBack));
    if (spray_) {
        spray_->setVisible(true);
        // The stopper answers again after 2.7 s: 0.2 in, 2.0 held, 0.3 out and 0.2 of rest.
        spray_->runAction(seq(fadeIn(kSprayIn), delay(kSprayHold), fadeOut(kSprayOut), hide(), delay(kSprayRest),
                              call([this] { actionfinished(); })));
    } else {
        // Without the spray's picture there is no spray to end, so it ends at once.
        actionfinished();
    }
    if (tubFalldown_) {
        tubFalldown_->setTexture(kFalldown[2]);
        tubFalldown_->runAction(seq(ImageChange::create(kFalldown[1], kStopperBack), show()));
    }
    if (tubWater_) {
        tubWater_->setTexture(kTubWater[2]);
        tubWater_->runAction(ImageChange::create(kTubWater[1], kStopperBack));
    }
}

void Level7_Dirtcleaning::actionfinished() {
    spray_running = false;
    if (powder_) powder_->stopSystem();
    sk::Director::get().audio().stopEffect(drops_sound_id);
}

void Level7_Dirtcleaning::shockDown() {
    auto& audio = sk::Director::get().audio();
    hideArrow();
    // Opacity 0 retires the arrow for the remainder of the level.
    if (arrow_) arrow_->setOpacity(0);
    if (powerCurrent_) {
        powerCurrent_->setLocalZOrder(kCurrentOnZ);
        powerCurrent_->setTexture(kCurrentOn);
    }
    if (shockButton_) shockButton_->setTexture(kShockOn);
    shock_on = true;
    audio.playEffect(kShockTap);
    // Loops until shockUp or the end of the level stops it, so the id has to be kept.
    spark_sound_id = audio.playEffect(kSpark, true);
}

void Level7_Dirtcleaning::onTouchesMoved(const std::vector<sk::Touch>& touches) {
    if (is_last_screen) return;
    touch_point = touchInLayer(this, touches);
    if (held_tag <= 0) return;
    sk::Node* piece = getChildByTag(held_tag);
    // Just the height follows the finger; the piece keeps its x. Outside the range of 111 to 360
    // the move is ignored, so with the finger at 400 the piece stays at its last height.
    if (piece && touch_point.y > kDragLow * POSY() && touch_point.y < kDragHigh * POSY()) piece->setPositionY(touch_point.y);
}

void Level7_Dirtcleaning::onTouchesEnded(const std::vector<sk::Touch>& touches) {
    touch_point = touchInLayer(this, touches);
    // Both calls do nothing when no piece is held and the current is off, so any lifted finger can
    // go through them.
    dropHeldPiece();
    shockUp();
    sk::log("ccp(POSX*%2.0f,POSY*%2.0f)", touch_point.x / POSX(), touch_point.y / POSY());
}

// A touch the system takes away (the app going to the background) lets go as a lift would:
// otherwise the spark would loop on and the held piece would hang over the pipe.
void Level7_Dirtcleaning::onTouchesCancelled(const std::vector<sk::Touch>&) {
    dropHeldPiece();
    shockUp();
}

void Level7_Dirtcleaning::dropHeldPiece() {
    // Tags start at 11, so 0 can stand for "nothing held".
    if (held_tag <= 0) return;
    if (sk::Node* piece = getChildByTag(held_tag)) {
        // Wherever the piece is let go, it flies to the bin. It stays at z 20 on the way and drops
        // to 1 on landing, which puts it behind the bowl's front.
        piece->runAction(seq(moveTo(kBinTravel, {kBinAt.x * POSX() + static_cast<float>(p), kBinAt.y * POSY()}),
                             ZorderChange::create(kBinnedZ), SoundAction::create(kIntoBin)));
    }
    p += kBinStep;
    held_tag = 0;
    // Counts at the release, not 0.5 s later at the landing, so the stopper can be tapped while
    // the fifth piece is still flying.
    ++binned_count;
    if (binned_count == kToFinish) {
        runAction(seq(delay(kBinnedWait), SoundAction::create(kBinnedLine)));
        if (arrow_) {
            arrow_->stopAllActions();
            arrow_->setPosition(atDesign(kArrowStopperFrom.x, kArrowStopperFrom.y));
            arrow_->setVisible(true);
            arrow_->runAction(forever(seq(moveTo(kArrowNod, atDesign(kArrowStopperTo.x, kArrowStopperTo.y)),
                                          moveTo(kArrowNod, atDesign(kArrowStopperFrom.x, kArrowStopperFrom.y)))));
        }
    }
}

void Level7_Dirtcleaning::shockUp() {
    if (!shock_on) return;
    sk::Director::get().audio().stopEffect(spark_sound_id);
    if (powerCurrent_) {
        powerCurrent_->setLocalZOrder(kCurrentZ);
        powerCurrent_->setTexture(kCurrentOff);
    }
    if (shockButton_) shockButton_->setTexture(kShockOff);
    shock_on = false;
}

// --- the end -----------------------------------------------------------------------------------

void Level7_Dirtcleaning::check_levelcomplete(float) {
    // Killed germs still drift to the tub, so the level waits here, frame by frame, until the
    // newest one has been removed.
    if (getChildByTag(last_germ_tag)) return;
    auto& audio = sk::Director::get().audio();
    // With touch off no release may arrive to stop the spark, so it is stopped below.
    setTouchEnabled(false);
    audio.stopEffect(germ_sound_id);
    audio.stopEffect(spark_sound_id);
    // Also ends the water sound, which has looped since the stopper stayed on.
    audio.stopAllEffects();
    if (panel_) {
        panel_->showSettingPanal();
        panel_->open_settingpanel();
    }
    if (celebration_) celebration_->ResetParticle(true, atDesign(512, 384), kCelebrationDelay);
    preloadEndScreen();  // the end screen is coming
    scheduleOnce(&Level7_Dirtcleaning::Lasescreenopen, kEndScreenDelay);
    runAction(seq(delay(kLastWait), SoundAction::create(kLastLine)));
    // Without this the whole ending would start again on the next frame, because the last germ
    // remains gone.
    unschedule(&Level7_Dirtcleaning::check_levelcomplete);
}

void Level7_Dirtcleaning::Lasescreenopen(float) { openEndScreen(lstscr, kEndScreenZ); }
