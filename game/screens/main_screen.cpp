/*
 * Builds the title screen and reacts to taps on it. init() lays out the backdrop, characters,
 * title and buttons, then schedules the timed parts: voice, music, the buttons' idle motion and
 * the repeating character moves. Taps go through one handler, which tests the panda, the music,
 * voice and play buttons and the title in that order. The music and voice buttons flip the globals
 * music and effects, which init() reads again for a new title screen, so a setting outlives the
 * screen. Play starts decoding the level screen's pictures, and ReplaceScene changes over once
 * they are ready.
 */
#include "game/screens/main_screen.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/files.h"
#include "engine/core/random.h"
#include "engine/particles/particle_system.h"
#include "engine/platform/host/host_bridge.h"
#include "engine/runtime/director.h"
#include "engine/scene/transition_mask.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/globals.h"
#include "game/base/picture_preload.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_layer_create.h"
#include "game/platform/google_analytics.h"
#include "game/kit/entry_effects.h"
#include "game/platform/demo_class.h"
#include "game/screens/level_screen.h"

using namespace game;
using namespace sk::act;
using sk::Vec2;

namespace {

constexpr const char* kScreenName = "BRWK_MAIN_SCREEN";

// --- sounds ------------------------------------------------------------------------------------
constexpr const char* kTitleVoice = "bramblewick.mp3";
constexpr const char* kTitleMusic = "main screen.mp3";
constexpr const char* kButtonClick = "Other button.mp3";
constexpr const char* kPlaySound = "particle 1.mp3";

// --- pictures and effects -----------------------------------------------------------------------
constexpr const char* kPlayPicture = "main_play.png";
constexpr const char* kMusicPicture = "main_soundon.png";
constexpr const char* kVoiceOnPicture = "main_micon.png";
constexpr const char* kVoiceOffPicture = "main_micoff.png";
constexpr const char* kTitlePicture = "title.png";
constexpr const char* kBackdropPicture = "main_ipadBG.png";
constexpr const char* kNotePlists[] = {"radio_blue.plist", "radio_pink.plist", "radio_green.plist"};
constexpr const char* kSkyPlist = "SkyParticle.plist";
constexpr const char* kShowerPlist = "showerI5Partical.plist";
constexpr const char* kPlayBurstPlist = "toolComplete.plist";

// --- timings (seconds) -----------------------------------------------------------------------
constexpr float kKeyBackDelay = 3.0f;
constexpr float kVocalDelay = 0.5f;
constexpr float kIdleDelay = 1.2f;
constexpr float kCharInterval = 1.0f;
constexpr float kPopupDelay = 1.0f;
constexpr float kNotesGrow = 1.7f;
constexpr float kPandaTouchOff = 2.0f;
constexpr float kButtonTouchOff = 1.0f;
constexpr float kReplaceDelay = 0.6f;
constexpr float kTitleTapGuard = 2.0f;
constexpr float kLevelScreenFade = 1.0f;
constexpr float kSkeletonTimeScale = 0.8f;

// --- layout: z-orders ---------------------------------------------------------------------------
constexpr int kPlayZ = 7, kMusicZ = 5, kNotesZ = 6, kVoiceZ = 11, kTitleZ = 8, kPandaZ = 10, kBirdZ = 10;
// The shadow and shower orders count within the panda or bird they are children of, while the
// burst's order counts within the whole layer.
constexpr int kShadowZ = -1, kShowerZ = 10, kBurstZ = 5000;
// Out of 255, so the shadows are about 59% opaque.
constexpr uint8_t kShadowOpacity = 150;
constexpr float kBackdropStretchX = 1.3f;

// Music notes: x = 132 + a * POSX, y.
struct NotePlace { float a, y; };
// Entry i belongs to kNotePlists[i], so the two tables must keep the same length and order. With
// POSX() at 1 the first effect sits at x = 132 + 934 = 1066.
constexpr NotePlace kNotes[] = {{934, 190}, {930, 190}, {940, 195}};

// Plants: anchor (0.5, 0) at (x * POSX - 88, y), in sway order 1..12.
constexpr Vec2 kPlants[] = {{44, 128}, {140, 134}, {237, 134}, {330, 137}, {64, 71},  {167, 67},
                            {276, 77}, {394, 81},  {80, 19},   {196, 18},  {321, 26}, {435, 29}};

// Degrees to each side of upright, and seconds for one swing.
struct Sway { float angle, time; };
// Plant i (1-based): odd and not a multiple of 3, odd multiple of 3, even.
constexpr Sway kSwayOdd{5, 1.8f}, kSwayOddThird{10, 1.8f}, kSwayEven{8, 2.0f};

// One full sway, to +angle and on to -angle, which the caller repeats. Plant 1 swings 5 degrees,
// plant 3 swings 10, and plant 6 swings 8 because the even test comes before the multiple-of-3
// test. Odd plants take 3.6 s per round and even ones 4.0 s, so the two groups drift out of step.
sk::RefPtr<sk::Sequence> swayOf(int i) {
    const Sway s = i % 2 == 0 ? kSwayEven : (i % 3 == 0 ? kSwayOddThird : kSwayOdd);
    return seq(rotateTo(s.time, s.angle), rotateTo(s.time, -s.angle));
}

}  // namespace

// Joins a fixed list with the page names read out of the two skeleton atlases. An atlas that
// cannot be read or parsed adds nothing, and the rest of the list is still returned. A picture
// added to the build methods has to be added here as well to be decoded ahead.
std::vector<std::string> Main_Screen::pictures() {
    std::vector<std::string> names{kBackdropPicture, kTitlePicture,     kPlayPicture,  kMusicPicture,
                                   kVoiceOnPicture,  "main_plants.png", "main_tree.png", "main_grass1.png",
                                   "main_grass.png", "particle_drop.png", "particle_note.png", "particle_star.png"};
    for (const char* atlas : {"panda.atlas", "Bird.atlas"}) {
        auto text = sk::files::readAssetText(atlas);
        if (!text) continue;
        std::string error;
        if (auto parsed = sk::Atlas::parse(*text, error))
            for (const auto& page : parsed->pages) names.push_back(page.name);
    }
    // Not the title's own: the mask of the fade its play button starts, so the biggest picture
    // of that change is decoded and on the GPU long before the tap.
    names.push_back(sk::TransitionMaskFade::kMaskPicture);
    return names;
}

// The one instantiation that the extern template declaration in the header refers to; without it
// the base class's members would be missing at link time.
template class game::ScreenLayer<Main_Screen>;

bool Main_Screen::init() {
    setKeypadEnabled(true);
    setTouchEnabled(true);

    reportScreen(this, kScreenName);
    demoClass::ZELPromotion_ShowHomeScreenPopup(false);

    gateKeyBack(kKeyBackDelay);
    followViewScale();

    buildBackdrop();
    buildCharacters();
    buildTitle();
    // The voice, the idle motion and the music start on separate timers: 0.5 s for the voice, 1.0
    // s for the music and 1.2 s for the button motion.
    scheduleOnce(&Main_Screen::startVocal, kVocalDelay);
    buildButtons();

    scheduleOnce(&Main_Screen::Btn_ideal, kIdleDelay);
    schedule(&Main_Screen::Char_Animation, kCharInterval);
    scheduleOnce(&Main_Screen::Custom_Popup, kPopupDelay);

    // Brings a new screen in line with settings changed on an earlier one. This must come after
    // buildButtons(), which fills notes_ and creates voiceBtn_; any earlier and there would be
    // nothing to stop or repaint.
    if (music == 0) setMusicNotes(false);
    if (effects == 0) {
        if (voiceBtn_) voiceBtn_->setTexture(kVoiceOffPicture);
        sk::Director::get().audio().setEffectsVolume(0.0f);
    }

    // Replaces the horizontal scale that buildBackdrop() set, so it has to run after it. The value
    // is absolute and not multiplied by POSX(); the vertical scale stays as it was.
    if (backdrop_) backdrop_->setScaleX(kBackdropStretchX);
    return true;
}

void Main_Screen::buildBackdrop() {
    backdrop_ = sk::Sprite::create(kBackdropPicture);
    if (backdrop_) {
        backdrop_->setPosition(My_ScreenSize.width / 2, My_ScreenSize.height / 2);
        setDesignScale(backdrop_.get());
        addChild(backdrop_.get(), 0);
    }
    if (auto sky = sk::ParticleSystem::create(kSkyPlist)) {
        sky->setPosition(atDesign(512, 1080));
        setMeanScale(sky.get());
        addChild(sky.get(), 0);
    }
    int i = 1;
    for (Vec2 at : kPlants) {
        if (auto plant = sk::Sprite::create("main_plants.png")) {
            // The anchor at the bottom middle makes the plant turn about its foot; a centred
            // anchor would swing the roots too.
            plant->setAnchorPoint({0.5f, 0.0f});
            setDesignScale(plant.get());
            // With POSX() at 1 the first plant lands at x = 44 - 88 = -44, left of the layer's
            // origin. The shift of 88 is not scaled with the screen.
            plant->setPosition(at.x * POSX() - 88, at.y * POSY());
            addChild(plant.get(), 0);
            plant->runAction(forever(swayOf(i)));
        }
        // Counts a plant even if its picture failed to load, so the others keep the sway that
        // belongs to their place in the table.
        ++i;
    }
    auto place = [this](const char* picture, Vec2 at, bool mirrored) {
        if (auto s = sk::Sprite::create(picture)) {
            s->setPosition(at);
            setDesignScale(s.get());
            s->setFlippedX(mirrored);
            addChild(s.get(), 0);
        }
    };
    place("main_tree.png", {132 + 1080 * POSX(), 487 * POSY()}, false);
    place("main_grass1.png", {66 * POSX() - 88, 2 * POSY()}, false);
    place("main_grass.png", {44 + 1050 * POSX(), 30 * POSY()}, false);
    place("main_grass.png", {44 + 950 * POSX(), 9 * POSY()}, false);
    place("main_grass.png", {43 * POSX() - 44, 2 * POSY()}, false);
    place("main_grass.png", {120 * POSX() - 44, -10 * POSY()}, true);
}

void Main_Screen::buildCharacters() {
    panda_ = sk::SkeletonNode::create("panda.json", "panda.atlas", 1);
    if (panda_) {
        panda_->setPosition(457 * POSX() - 44, -10 * POSY());
        setDesignScale(panda_.get());
        panda_->setAnimation(1, "Idle", true);
        panda_->setTimeScale(kSkeletonTimeScale);
        addChild(panda_.get(), kPandaZ);

        // The shadow is a second copy of the skeleton, blackened, half see-through, 1% larger and
        // drawn behind the first. As a child it follows the panda's position and scale, so its own
        // position stays 0, 0. It starts the same loop at the same speed to match the panda's
        // pose.
        pandaShadow_ = sk::SkeletonNode::create("panda.json", "panda.atlas", 1);
        if (pandaShadow_) {
            pandaShadow_->setPosition(0, 0);
            pandaShadow_->setScale(1.01f);
            pandaShadow_->setAnimation(1, "Idle", true);
            pandaShadow_->setOpacity(kShadowOpacity);
            pandaShadow_->runAction(tintTo(0, sk::Color3B{0, 0, 0}));
            pandaShadow_->setTimeScale(kSkeletonTimeScale);
            panda_->addChild(pandaShadow_.get(), kShadowZ);
        }
        if (auto shower = sk::ParticleSystem::create(kShowerPlist)) {
            // Measured in the panda's own space, because the shower is its child and scales along
            // with it.
            shower->setPosition(50, 125);
            shower->setScaleX(-1);
            panda_->addChild(shower.get(), kShowerZ);
        }
    }

    bird_ = sk::SkeletonNode::create("Bird.json", "Bird.atlas", 1);
    if (bird_) {
        bird_->setPosition(atDesign(718, 566));
        setDesignScale(bird_.get(), 0.15f);
        bird_->setAnimation(0, "Idle", true);
        bird_->setTimeScale(kSkeletonTimeScale);
        addChild(bird_.get(), kBirdZ);

        birdShadow_ = sk::SkeletonNode::create("Bird.json", "Bird.atlas", 1);
        if (birdShadow_) {
            // Dropped 8 units in the bird's own space and stretched slightly more in height, so
            // more of it shows below the bird than above.
            birdShadow_->setPosition(0, -8);
            birdShadow_->setScale(1.01f, 1.02f);
            birdShadow_->setAnimation(0, "Idle", true);
            birdShadow_->setOpacity(kShadowOpacity);
            birdShadow_->runAction(tintTo(0, sk::Color3B{0, 0, 0}));
            birdShadow_->setTimeScale(kSkeletonTimeScale);
            bird_->addChild(birdShadow_.get(), kShadowZ);
        }
    }
}

void Main_Screen::buildTitle() {
    title_ = sk::Sprite::create(kTitlePicture);
    if (!title_) return;
    title_->setPosition(306 * POSX() - 88, 439 * POSY());
    setDesignScale(title_.get());
    addChild(title_.get(), kTitleZ);
    EntryEffects::EntryAction(title_.get(), 1.0f, 0.5f, FromTop);

    // scaleTo takes absolute scales, so the pulse has to name the screen's factors itself; plain
    // 0.9 and 1 would resize the title on any screen where they are not 1.
    const float px = POSX(), py = POSY();
    // One round lasts 7.0 s: 2.0 waiting, 0.8 for two pulses, 0.2 waiting, 1.0 for three hops and
    // 3.0 rocking. It ends at full scale, zero offset and zero rotation, so repeating it adds up
    // no drift.
    title_->runAction(forever(seq(
        delay(2.0f),
        scaleTo(0.2f, px * 0.9f, py * 0.9f), scaleTo(0.2f, px, py),
        scaleTo(0.2f, px * 0.9f, py * 0.9f), scaleTo(0.2f, px, py),
        delay(0.2f),
        jumpBy(1.0f, {0, 0}, 10, 3),
        rotateTo(1.0f, -5), rotateTo(1.0f, 5), rotateTo(1.0f, 0))));
}

void Main_Screen::buildButtons() {
    const float m = meanScale();

    playBtn_ = sk::Sprite::create(kPlayPicture);
    if (playBtn_) {
        // Kept apart from the button's own position because the entry effect and the bobbing move
        // the button. Btn_ideal uses this as its fixed point.
        playHome_ = {88 + 843 * POSX(), 655 * POSY()};
        playBtn_->setPosition(playHome_);
        playBtn_->setScale(m);
        addChild(playBtn_.get(), kPlayZ);
        EntryEffects::EntryAction(playBtn_.get(), 1.0f, 0.7f, FromTop);
    }

    musicBtn_ = sk::Sprite::create(kMusicPicture);
    if (musicBtn_) {
        musicBtn_->setPosition(132 + 931 * POSX(), 179 * POSY());
        musicBtn_->setScale(m);
        addChild(musicBtn_.get(), kMusicZ);
        EntryEffects::EntryAction(musicBtn_.get(), 1.0f, 1.1f, FromRight);
    }
    for (size_t i = 0; i < std::size(kNotePlists); ++i) {
        auto notes = sk::ParticleSystem::create(kNotePlists[i]);
        // Skipping a failed effect keeps nulls out of notes_, which lets setMusicNotes use the
        // entries unchecked.
        if (!notes) continue;
        notes->setPosition(132 + kNotes[i].a * POSX(), kNotes[i].y * POSY());
        // Starts at nothing and grows to the mean scale over 1.7 s.
        notes->setScale(0);
        notes->runAction(scaleTo(kNotesGrow, m));
        addChild(notes.get(), kNotesZ);
        notes_.push_back(notes);
    }

    voiceBtn_ = sk::Sprite::create(kVoiceOnPicture);
    if (voiceBtn_) {
        // With POSX() at 1 this gives x = 63 - 132 = -69, or 63 - 70 = -7 when isIphone is set.
        voiceBtn_->setPosition(63 * POSX() + (isIphone ? -70 : -132), 706 * POSY());
        voiceBtn_->setScale(m);
        addChild(voiceBtn_.get(), kVoiceZ);
        EntryEffects::EntryAction(voiceBtn_.get(), 1.0f, 0.5f, FromLeft);
    }
}

void Main_Screen::startVocal(float) { sk::Director::get().audio().playEffect(kTitleVoice); }

// The track starts even when music is 0, since the music button changes the volume and does not
// start playback. Without this call, switching music on later would give no sound.
void Main_Screen::Custom_Popup(float) {
    auto& audio = sk::Director::get().audio();
    if (music == 1) audio.setBackgroundMusicVolume(1.0f);
    audio.playBackgroundMusic(kTitleMusic, true);
    demoClass::ZELPromotion_ShowMoreButton();
    demoClass::ZELPromotion_ShowHomeScreenPopup(true);
}

void Main_Screen::Btn_ideal(float) {
    // The play button bobs about its tabled place (it may still be flying in at this moment).
    if (playBtn_)
        playBtn_->runAction(forever(seq(delay(0.3f),
                                                moveTo(1.0f, playHome_ + Vec2{0, 20 * POSY()}),
                                                moveTo(1.0f, playHome_))));
    // Rocks unevenly, 17 degrees one way and 12 the other, in a 3.6 s round.
    if (voiceBtn_)
        voiceBtn_->runAction(forever(seq(rotateTo(1.9f, -17), rotateTo(1.7f, 12))));
}

void Main_Screen::Char_Animation(float) {
    const uint32_t r = sk::random32();
    queueIdleAnimations(panda_.get(), 1, {"Idle_EB", "Idle_EB"});
    queueIdleAnimations(pandaShadow_.get(), 1, {"Idle", "Idle"});
    // A single random draw serves both bird calls, so the shadow is given the same move as the
    // bird. Separate draws could make one dance while the other plays Happy.
    const char* first = r % 2 == 0 ? "Dance" : "Happy";
    queueIdleAnimations(bird_.get(), 0, {first, "Idle"});
    queueIdleAnimations(birdShadow_.get(), 0, {first, "Idle"});
}

void Main_Screen::setMusicNotes(bool running) {
    for (auto& n : notes_) {
        if (running) n->resetSystem();
        else n->stopSystem();
    }
}

// Shrinks the button to nothing in a zero-length step, then grows it back with an overshoot. The
// end scale is absolute, so repeated taps do not change the size, and the 0.5 s is over before the
// 1.0 s touch pause ends.
void Main_Screen::popButton(sk::Node* button) {
    button->runAction(seq(backIn(scaleTo(0, 0)), backOut(scaleTo(0.5f, meanScale()))));
}

void Main_Screen::onTouchesBegan(const std::vector<sk::Touch>& touches) {
    const Vec2 at = touchInLayer(this, touches);
    auto& audio = sk::Director::get().audio();
    auto hit = [&at](sk::Node* n) { return hitTest(n, at); };

    // The panda greets; the tests below still run for the same touch.
    if (hit(panda_.get())) {
        // Stopped here and scheduled again below so that the next idle moves come a full interval
        // after the greeting begins, instead of whenever the old timer was due.
        unschedule(&Main_Screen::Char_Animation);
        setTouchEnabled(false);
        scheduleOnce(&Main_Screen::setTouch, kPandaTouchOff);
        for (sk::SkeletonNode* s : {panda_.get(), pandaShadow_.get()}) {
            if (!s) continue;
            // The idle runs on track 1 and the greeting goes on track 0, so setting the greeting
            // alone would not replace the idle.
            s->clearTracks();
            s->setAnimation(0, "Hi", false);
        }
        schedule(&Main_Screen::Char_Animation, kCharInterval);
    }

    if (hit(musicBtn_.get())) {
        setTouchEnabled(false);
        scheduleOnce(&Main_Screen::setTouch, kButtonTouchOff);
        popButton(musicBtn_.get());
        audio.playEffect(kButtonClick);
        // Muting by volume leaves the track running, so it comes back further along and not from
        // the start. The flag, the volume and the notes change together.
        if (music == 1) {
            audio.setBackgroundMusicVolume(0.0f);
            music = 0;
            setMusicNotes(false);
        } else {
            music = 1;
            audio.setBackgroundMusicVolume(1.0f);
            setMusicNotes(true);
        }
        return;
    }

    if (hit(voiceBtn_.get())) {
        setTouchEnabled(false);
        scheduleOnce(&Main_Screen::setTouch, kButtonTouchOff);
        popButton(voiceBtn_.get());
        audio.playEffect(kButtonClick);
        // The flag, the effects volume and the button picture describe one state and must change
        // together; init() rebuilds the other two from the flag.
        if (effects == 1) {
            audio.setEffectsVolume(0.0f);
            voiceBtn_->setTexture(kVoiceOffPicture);
            effects = 0;
        } else {
            effects = 1;
            audio.setEffectsVolume(1.0f);
            voiceBtn_->setTexture(kVoiceOnPicture);
        }
        return;
    }

    if (hit(playBtn_.get())) {
        // Keeps the back key from acting during the wait before the screen changes.
        setKeypadEnabled(false);
        // Ends the bobbing and any unfinished entry move, so the button holds still and the burst
        // placed on it below stays aligned.
        playBtn_->stopAllActions();
        const float m = meanScale();
        playBtn_->runAction(seq(scaleTo(0.1f, m * 0.9f), scaleTo(0.1f, m)));
        // Unlike the other buttons, this path schedules no setTouch, because the screen is about
        // to be replaced and a second tap should not start another change.
        setTouchEnabled(false);
        // Cuts off a title voice that may still be playing. It must precede the play sound, which
        // it would otherwise silence too.
        audio.stopAllEffects();
        audio.playEffect(kPlaySound);
        if (auto burst = sk::ParticleSystem::create(kPlayBurstPlist)) {
            burst->setPosition(playBtn_->getPosition());
            burst->setScale(m);
            addChild(burst.get(), kBurstZ);
        }
        demoClass::ZELPromotion_HideMoreButton();
        // The level screen is coming: its pictures decode while the button bobs.
        PicturePreload::shared().start(levelScreenPictures());
        // The 0.6 s leaves room for the 0.2 s squeeze and gives the decoding a head start.
        scheduleOnce(&Main_Screen::ReplaceScene, kReplaceDelay);
        return;
    }

    // The backdrop's 2 s wait marks a recent title tap, so the title reacts at most once per 2 s.
    if (hit(title_.get()) && backdrop_ && backdrop_->getNumberOfRunningActions() == 0) {
        // Works as a timer because nothing else here runs an action on the backdrop; giving it one
        // would block title taps for as long as that action lasts.
        backdrop_->runAction(delay(kTitleTapGuard));
        audio.playEffect(kTitleVoice);
        // The two turns and the two 100-unit jumps cancel out. The sequence takes 1.4 s, less than
        // the 2 s guard, so one reaction ends before the next can begin.
        title_->runAction(seq(rotateBy(0.2f, -5), jumpBy(0.5f, {100, 0}, -30, 1),
                                  rotateBy(0.2f, 5), jumpBy(0.5f, {-100, 0}, -30, 1)));
    }
}

void Main_Screen::ReplaceScene(float) {
    whenPicturesReady(this, [] {
        // Emptied before the level screen is made; the other way round, it would drop textures the
        // new screen had just put in the cache.
        sk::Director::get().textureCache().removeAll();
        replaceWithFade(Level_screen::scene(), kLevelScreenFade);
    });
}

void Main_Screen::onKeyBackClicked() { demoClass::callActivity("getInstance"); }
