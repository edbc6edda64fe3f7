/*
 * Builds the level's overlay of previous, next and option buttons and carries out what they do.
 * Each button is an item inside a menu of its own: the item is scaled and animated, while the menu
 * holds the position and the touch switch, so showing a button and letting it react are separate
 * steps. Sound choices live in the globals music and effects, and WhichLevel decides which arrows
 * show and which level loads. Scene changes wait for preloaded pictures and then fade. The panel
 * must be a child of the level, whose back key, actions and picture it reaches through getParent.
 */
#include "game/level_kit/setting_panal.h"

#include "engine/actions/vocabulary.h"
#include "engine/core/log.h"
#include "engine/runtime/director.h"
#include "engine/scene/render_canvas.h"
#include "game/base/globals.h"
#include "game/base/picture_preload.h"
#include "game/base/screen_conventions.h"
#include "game/base/screen_pictures.h"
#include "game/level_kit/level_navigation.h"
#include "game/platform/demo_class.h"

using namespace sk::act;
using namespace game::design;
using sk::Vec2;

namespace {

constexpr const char* kClick = "Other button.mp3";
constexpr const char* kMusicOn = "soundon_btn.png";
constexpr const char* kMusicOff = "soundof_btn.png";
constexpr const char* kVoiceOn = "micon_btn.png";
constexpr const char* kVoiceOff = "micof_btn.png";
constexpr const char* kScreenshot = "Image_Save.png";

constexpr float kShiftLeft = 110;     // the panel's own layer sits this far left
constexpr float kNextX = 960, kNextExtra = 220, kNextExtraSmall = 90;
constexpr float kColumnX = 60, kPrevX = 160, kOutOfSight = 10000;
constexpr float kButtonScale = 1.2f;
constexpr float kTouchOnDelay = 2.0f;
constexpr float kLevelBackKeyAgain = 5.0f;
constexpr float kLevelFade = 0.5f;
constexpr float kAssetsPoll = 0.1f;
constexpr float kColumnTouchOn = 1.5f, kColumnTouchOff = 0.5f;
constexpr float kShareTouchOn = 2.0f, kShareBackKey = 3.0f;

// Being shown and taking touches are separate because the arrows are visible at once but react
// only after touchonSetting, 2 s later.
struct ButtonSpec {
    const char* picture;
    float y;
    int z;
    bool shownAtCreation;  // scale 1.2 M, else 0
    bool touchAtCreation;
};
// Rows follow SettingPanal::Button. x comes from the column rules (nextMenuPosition, kPrevX, kColumnX).
constexpr ButtonSpec kButtonsTable[SettingPanal::kButtons] = {
    {"NEXT_btn.png", 710, 100, true, false},   // next (not at level 7)
    {"NEXT_btn.png", 710, 101, true, false},   // previous, turned round (not at level 1)
    {"menu_btn.png", 710, 499, true, true},    // menu
    {"menu_btn.png", 610, 502, false, false},  // home
    {kMusicOn, 510, 503, false, false},        // music
    {kVoiceOn, 410, 503, false, false},        // voice
    {"share_btn.png", 310, 504, false, false}, // share
};

// The option column unfolds one button after another.
struct ColumnStep { SettingPanal::Button button; float wait; };
// The waits all count from the same moment, not from the previous button: music and voice start
// together at 0.2 s. Share finishes last, at 0.3 + 0.5 = 0.8 s, well before an opened column takes
// touches at 1.5 s.
constexpr ColumnStep kColumn[] = {{SettingPanal::MenuButton, 0},  {SettingPanal::HomeButton, 0.1f},
                                  {SettingPanal::MusicButton, 0.2f}, {SettingPanal::VoiceButton, 0.2f},
                                  {SettingPanal::ShareButton, 0.3f}};

bool inLevel() { return WhichLevel >= 1 && WhichLevel <= 7; }

}  // namespace

sk::RefPtr<SettingPanal> SettingPanal::create() {
    sk::RefPtr<SettingPanal> s(new SettingPanal());
    return s->init() ? s : nullptr;
}

// The extra is in plain units, not scaled by the design factor, and more than makes up for the
// panel's own shift on wide screens. With POSX() at 1 and a panel that began at x = 0, the button
// sits at 960 + 220 - 110 = 1070 in the level, or at 940 when isIphone is set.
Vec2 SettingPanal::nextMenuPosition() const {
    return {kNextX * POSX() + (isIphone ? kNextExtraSmall : kNextExtra), kButtonsTable[NextButton].y * POSY()};
}

bool SettingPanal::init() {
    auto& audio = sk::Director::get().audio();
    // The globals outlive the panel, so applying them here carries the player's choice into each
    // new level.
    audio.setBackgroundMusicVolume(music == 0 ? 0.0f : 1.0f);
    audio.setEffectsVolume(effects == 0 ? 0.0f : 1.0f);

    const float m = meanScale();
    // The Button value indexes the table, items_ and menus_ alike, so the table rows must stay in
    // the order of the enum.
    for (int b = 0; b < kButtons; ++b) {
        const ButtonSpec& spec = kButtonsTable[b];
        const char* picture = spec.picture;
        if (b == MusicButton && music == 0) picture = kMusicOff;
        if (b == VoiceButton && effects == 0) picture = kVoiceOff;
        auto item = sk::MenuItemImage::create(picture, "", [this, b](sk::MenuItem*) {
            switch (b) {
            case NextButton: Next(); break;
            case PrevButton: Prev(); break;
            case MenuButton:
            case HomeButton: Menu(); break;
            case MusicButton: Sound(); break;
            case VoiceButton: Sound_effect(); break;
            default: Share(); break;
            }
        });
        // One missing picture makes create return null. The other methods rely on this: they use
        // items_ and menus_ without checking for null.
        if (!item) return false;
        bool shown = spec.shownAtCreation;
        // Level 7 has no next and level 1 no previous. touchonSetting repeats this rule for
        // touches, so change both together.
        if (b == NextButton && WhichLevel == 7) shown = false;
        if (b == PrevButton && WhichLevel == 1) shown = false;
        // Hidden means scale 0, not invisible. That is why takeScreenshot can make all menus
        // visible again without revealing a hidden button.
        item->setScale(shown ? kButtonScale * m : 0);
        if (b == PrevButton) item->setRotation(180);
        auto menu = sk::Menu::create({item});
        menu->setPosition(b == NextButton ? nextMenuPosition()
                                          : Vec2{(b == PrevButton ? kPrevX : kColumnX) * POSX(), spec.y * POSY()});
        menu->setEnabled(spec.touchAtCreation);
        addChild(menu.get(), spec.z);
        items_[(size_t)b] = item;
        menus_[(size_t)b] = menu;
    }
    // State 1 is the folded column and state 2 the unfolded one; open_settingpanel switches
    // between them.
    state_ = 1;
    setPositionX(getPositionX() - kShiftLeft);
    scheduleOnce(&SettingPanal::touchonSetting, kTouchOnDelay);
    return true;
}

void SettingPanal::setMenusEnabled(std::initializer_list<Button> which, bool on) {
    for (Button b : which) menus_[b]->setEnabled(on);
}

// The three factors are multiples of the mean scale, 0.1 s each. Callers pass 1.2 last so the
// button ends at its resting size, kButtonScale. During these 0.3 s the item has a running action,
// which Sound, Sound_effect and Share use to ignore repeated taps.
void SettingPanal::pop(Button b, float s1, float s2, float s3) {
    const float m = meanScale();
    items_[b]->runAction(seq(scaleTo(0.1f, s1 * m), scaleTo(0.1f, s2 * m), scaleTo(0.1f, s3 * m)));
}

// --- placement ---------------------------------------------------------------------------------

void SettingPanal::hideSettingPanal() {
    // Only x changes. Height, scale and touch switches stay as they are, so showSettingPanal can
    // undo this by putting x back.
    for (auto& menu : menus_) menu->setPositionX(kOutOfSight);
}

void SettingPanal::showSettingPanal() {
    for (Button b : {MenuButton, HomeButton, MusicButton, VoiceButton, ShareButton}) menus_[b]->setPositionX(kColumnX * POSX());
    if (isIphone) menus_[NextButton]->setPosition(nextMenuPosition());
    else menus_[NextButton]->setPositionX(nextMenuPosition().x);
    menus_[PrevButton]->setPositionX(kPrevX * POSX());
}

void SettingPanal::zoom_next() {
    const float m = meanScale();
    items_[NextButton]->runAction(forever(seq(scaleTo(0.1f, 1.3f * m), scaleTo(0.1f, 1.1f * m), scaleTo(0.1f, 1.2f * m))));
}

void SettingPanal::open_settingpanel() {
    const float m = meanScale();
    items_[HomeButton]->runAction(forever(seq(scaleTo(1, 1.1f * m), scaleTo(1, 0.9f * m), scaleTo(1, 1.2f * m))));
    // Calls alternate between unfolding and folding, judged by state_ alone and not by whether the
    // last animation has finished.
    if (state_ == 1) {
        state_ = 2;
        flipColumn(true);
        // Restarts the wait, so touches come on 1.5 s after the latest opening. A switch-off still
        // pending from a fold fires within 0.5 s, hence before this switch-on and cannot undo it.
        unschedule(&SettingPanal::fun_settingTouchOn);
        scheduleOnce(&SettingPanal::fun_settingTouchOn, kColumnTouchOn);
    } else if (state_ == 2) {
        state_ = 1;
        // The home button's pulses repeat without end, so they must stop before the fold, or they
        // would keep scaling a button that should shrink to 0.
        items_[HomeButton]->stopAllActions();
        flipColumn(false);
        // Cancels a switch-on still pending from the opening, which would otherwise make the
        // folded column react to touches.
        unschedule(&SettingPanal::fun_settingTouchOn);
        unschedule(&SettingPanal::fun_settingTouchOff);
        scheduleOnce(&SettingPanal::fun_settingTouchOff, kColumnTouchOff);
    }
}

// Each button flattens to a twentieth of its height during a half turn, then springs to its final
// size in a second half turn with three small hops. The menu button ends at full size both ways;
// the others end at 0 when folding. The two half turns add up to 360 degrees, and setting the
// rotation to 0 afterwards keeps repeated flips from adding up.
void SettingPanal::flipColumn(bool opening) {
    const float m = meanScale();
    const float turn = opening ? 180.0f : -180.0f;
    for (const ColumnStep& step : kColumn) {
        sk::MenuItemImage* item = items_[step.button].get();
        const bool staysShown = opening || step.button == MenuButton;
        const float end = staysShown ? kButtonScale * m : 0.0f;
        std::vector<A> steps{
            delay(step.wait),
            spawn(rotateBy(0.3f, turn), scaleTo(0.3f, POSX(), 0.05f * POSY())),
            spawn(backInOut(scaleTo(0.2f, end)), jumpBy(0.2f, {0, 0}, 10, 3), rotateBy(0.2f, turn)),
            callN([](sk::Node* n) { n->setRotation(0); }),
        };
        if (opening && step.button == HomeButton) {
            // Once unfolded, home keeps breathing to invite a tap.
            steps.push_back(callN([](sk::Node* n) {
                const float mm = meanScale();
                n->runAction(forever(seq(scaleTo(0.3f, POSX(), POSY()), scaleTo(0.2f, kButtonScale * mm))));
            }));
        }
        item->runAction(seqList(std::move(steps)));
    }
}

// --- buttons -----------------------------------------------------------------------------------

void SettingPanal::Menu() {
    stopAllActions();
    // Called directly, not as a timer, so that the back key cannot start a second way out while
    // the pictures are decoded. The argument is unused.
    keyback_false(0);
    auto& audio = sk::Director::get().audio();
    // Stopping comes before the click, which would otherwise be cut off as well.
    audio.stopAllEffects();
    audio.playEffect(kClick, false);
    menus_[HomeButton]->setEnabled(false);
    pop(MenuButton, 1.1f, 0.9f, 1.2f);
    state_ = 1;
    // Decoding is started before the wait on the next line; the level stays on screen until the
    // callback builds the new scene.
    game::PicturePreload::shared().start(game::levelScreenPictures());
    game::whenPicturesReady(this, [] { game::replaceWithFade(game::levelScreenScene(), kLevelFade); });
}

void SettingPanal::Prev() { changeLevel(-1, PrevButton); }
void SettingPanal::Next() { changeLevel(+1, NextButton); }

// Next in level 3 gives target 4, stores it in WhichLevel and starts loading. Next in level 7
// would give 8, so WhichLevel stays 7 and no scene change starts, though the button still pops and
// clicks.
void SettingPanal::changeLevel(int step, Button pressed) {
    stopAllActions();
    if (sk::Node* level = getParent()) level->stopAllActions();
    pop(pressed, 1.3f, 1.1f, 1.2f);
    keyback_false(0);
    // Gives the back key back after 5 s if this level is still showing, for example while assets
    // are awaited.
    scheduleOnce(&SettingPanal::keybak_true, kLevelBackKeyAgain);
    // The buttons that would leave 1..7 are hidden and off; should one be reached anyway, the
    // level number stays a level number.
    const int target = WhichLevel + step;
    const bool valid = target >= 1 && target <= 7;
    // Must be set before startLevelWhenReady, which takes the level to load from this global and
    // not from an argument.
    if (valid) WhichLevel = target;
    // The end screen set this flag; the next level would ignore touches if it stayed true.
    is_last_screen = false;
    auto& audio = sk::Director::get().audio();
    audio.stopAllEffects();
    setMenusEnabled({PrevButton, NextButton}, false);
    audio.playEffect(kClick, false);
    if (valid) startLevelWhenReady(0);
}

void SettingPanal::startLevelWhenReady(float) {
    // Where a level's assets come late (the browser), the level being left stays until they are in.
    if (!game::levelAssetsReady(WhichLevel)) {
        // The first call comes straight from changeLevel; after that this runs every 0.1 s until
        // the assets can be read.
        schedule(&SettingPanal::startLevelWhenReady, kAssetsPoll);
        return;
    }
    // Ends the polling. Without it each further tick would ask for another scene change.
    unschedule(&SettingPanal::startLevelWhenReady);
    game::PicturePreload::shared().start(game::levelPictures(WhichLevel));
    // WhichLevel is read when the callback runs, not when it is handed over.
    game::whenPicturesReady(this, [] { game::replaceWithFade(game::levelScene(WhichLevel), kLevelFade); });
}

void SettingPanal::Sound() {
    sk::MenuItemImage* item = items_[MusicButton].get();
    // Ignores taps while the button pops or the column unfolds, so a quick double tap cannot
    // switch the music off and on again.
    if (item->getNumberOfRunningActions() > 0) return;
    pop(MusicButton, 1.1f, 0.9f, 1.2f);
    auto& audio = sk::Director::get().audio();
    if (music != 0) {
        music = 0;
        item->setNormalImage(kMusicOff);
        audio.setBackgroundMusicVolume(0);
    } else {
        music = 1;
        item->setNormalImage(kMusicOn);
        audio.setBackgroundMusicVolume(1);
        // The click is played only when switching on; switching the music off gives no sound of
        // its own.
        audio.playEffect(kClick, false);
    }
}

void SettingPanal::Sound_effect() {
    sk::MenuItemImage* item = items_[VoiceButton].get();
    if (item->getNumberOfRunningActions() > 0) return;
    pop(VoiceButton, 1.1f, 0.9f, 1.2f);
    auto& audio = sk::Director::get().audio();
    if (effects != 0) {
        effects = 0;
        item->setNormalImage(kVoiceOff);
        audio.setEffectsVolume(0);
    } else {
        effects = 1;
        item->setNormalImage(kVoiceOn);
        // The volume must be raised before the click, or the click that confirms the switch would
        // be silent.
        audio.setEffectsVolume(1);
        audio.playEffect(kClick, false);
    }
}

void SettingPanal::Share() {
    // A tap while the button still moves (its pop, or the column folding away) does nothing. The
    // check comes before the input switches: only a share that goes ahead schedules them back on,
    // so switching them off here would leave the back key and previous/next off for good.
    if (items_[ShareButton]->getNumberOfRunningActions() > 0) return;
    // Input goes off in three parts: the column here, then the level's back key and the arrows.
    // The timers at the end bring each part back.
    fun_settingTouchOff(0);
    keyback_false(0);
    setMenusEnabled({NextButton, PrevButton}, false);
    pop(ShareButton, 1.1f, 0.9f, 1.2f);
    sk::Director::get().audio().playEffect(kClick, false);

    // Pictures no node uses are reloaded on demand; the ones on screen stay alive.
    sk::Director::get().textureCache().removeAll();
    // The host is handed the saved file: without a fresh one there is nothing to share (an old
    // picture, or none), so it is not asked. The input still comes back on below.
    if (takeScreenshot()) demoClass::Open_Share_Sheet();
    else sk::log("[share] the picture could not be saved, so the share sheet is not opened");

    // The column and the arrows return after 2 s and the back key after 3 s, whether or not the
    // picture was saved.
    scheduleOnce(&SettingPanal::fun_settingTouchOn, kShareTouchOn);
    scheduleOnce(&SettingPanal::Opensheet, kShareTouchOn);
    scheduleOnce(&SettingPanal::keybak_true, kShareBackKey);
}

// Draws the level into a canvas of the window's size and saves it. The panel is a child of the
// level and would be drawn too, so its menus are hidden meanwhile. Returns false without a parent,
// a canvas or a saved file.
bool SettingPanal::takeScreenshot() {
    sk::Node* level = getParent();
    if (!level) return false;
    const sk::Size win = sk::Director::get().getWinSize();
    auto canvas = sk::RenderCanvas::create((int)win.width, (int)win.height);
    if (!canvas) return false;
    canvas->setPosition(win.width / 2, win.height / 2);

    for (auto& menu : menus_) menu->setVisible(false);
    const float sx = level->getScaleX(), sy = level->getScaleY();
    // The level is drawn at scale 1 and gets its own scale back right after. There is no early
    // return between the two changes, so the scale and the menus are restored before saving can
    // fail.
    level->setScale(1, 1);
    canvas->begin();
    canvas->drawNode(level);
    canvas->end();
    level->setScale(sx, sy);
    for (auto& menu : menus_) menu->setVisible(true);

    if (!canvas->saveToFile(kScreenshot)) return false;
    sk::log("Image Captured Successfully");
    return true;
}

// --- timed switches ----------------------------------------------------------------------------

void SettingPanal::touchonSetting(float) {
    // Runs once, 2 s after creation; the arrow that has no level to lead to stays off.
    if (WhichLevel != 7) menus_[NextButton]->setEnabled(true);
    if (WhichLevel != 1) menus_[PrevButton]->setEnabled(true);
}

// Turns the arrows back on after a share; despite its name it opens nothing.
void SettingPanal::Opensheet(float) { setMenusEnabled({NextButton, PrevButton}, true); }

void SettingPanal::fun_settingTouchOn(float) { setMenusEnabled({HomeButton, MusicButton, VoiceButton, ShareButton}, true); }

// The menu button is not in this list, so it keeps reacting while the column is folded.
void SettingPanal::fun_settingTouchOff(float) { setMenusEnabled({HomeButton, MusicButton, VoiceButton, ShareButton}, false); }

// Does nothing outside levels 1 to 7, before the panel has been added to a parent, or when the
// parent is not a layer, so callers need no checks of their own.
void SettingPanal::setParentBackKey(bool on) {
    if (!inLevel()) return;
    if (auto* level = dynamic_cast<sk::Layer*>(getParent())) level->setKeypadEnabled(on);
}

void SettingPanal::keybak_true(float) { setParentBackKey(true); }
void SettingPanal::keyback_false(float) { setParentBackKey(false); }
