// The setting panel on a running test level: its buttons per level, the timed touch switches,
// the column folding both ways, the buttons' actions through real taps, and the share button's
// file and host request.
#include "test_level.h"

#include "engine/core/files.h"
#include "game/screens/level_screen.h"

#include <filesystem>

namespace paneltest {
namespace {

using B = SettingPanal::Button;
// Expected scales are written as multiples of it: 1.2f * M is a shown button at rest and 1.3f * M
// the top of its pop.
constexpr float M = 1.0f;  // mean scale at 1024 x 768

// The position and z order belong to the button's menu, in panel coordinates, while the picture
// belongs to the item inside that menu.
struct Row { B button; const char* picture; sk::Vec2 menuAt; int z; };
// The panel sits at x -110, so a menu at 160 shows at level x 50. Next and previous share one
// picture, and the previous item is turned by 180 degrees.
const Row kRows[] = {
    {SettingPanal::NextButton, "NEXT_btn.png", {1180, 710}, 100},
    {SettingPanal::PrevButton, "NEXT_btn.png", {160, 710}, 101},
    {SettingPanal::MenuButton, "menu_btn.png", {60, 710}, 499},
    {SettingPanal::HomeButton, "menu_btn.png", {60, 610}, 502},
    {SettingPanal::MusicButton, "soundon_btn.png", {60, 510}, 503},
    {SettingPanal::VoiceButton, "micon_btn.png", {60, 410}, 503},
    {SettingPanal::ShareButton, "share_btn.png", {60, 310}, 504},
};
// The buttons that fold away. The menu button is left out because it stays shown and enabled while
// the column is folded.
constexpr B kColumn[] = {SettingPanal::HomeButton, SettingPanal::MusicButton, SettingPanal::VoiceButton,
                         SettingPanal::ShareButton};

using Panel = PanelTest;

TEST_F(Panel, ButtonsPerLevelAndTheirTouchSwitches) {
    for (int level : {1, 4, 7}) {
        TestLevel* l = runLevel(level);
        ASSERT_TRUE(l);
        SettingPanal* p = l->panel.get();
        EXPECT_EQ(p->getPosition(), sk::Vec2(-110, 0)) << level;
        EXPECT_EQ(p->state(), 1);
        for (const Row& r : kRows) {
            // Next is missing on the last level and previous on the first. A button that is not
            // shown has scale 0 but keeps its picture, its place and its z order, so those are
            // checked for every row.
            const bool shown = (r.button == SettingPanal::NextButton && level != 7) ||
                               (r.button == SettingPanal::PrevButton && level != 1) || r.button == SettingPanal::MenuButton;
            EXPECT_FLOAT_EQ(p->item(r.button)->getScaleX(), shown ? 1.2f * M : 0) << level << " button " << r.button;
            EXPECT_EQ(p->item(r.button)->shownPicture(), r.picture) << r.button;
            EXPECT_EQ(p->menu(r.button)->getPosition(), r.menuAt) << r.button;
            EXPECT_EQ(p->menu(r.button)->getLocalZOrder(), r.z) << r.button;
            EXPECT_EQ(p->menu(r.button)->isEnabled(), r.button == SettingPanal::MenuButton) << level << " " << r.button;
        }
        EXPECT_FLOAT_EQ(p->item(SettingPanal::PrevButton)->getRotation(), 180);
        // The neighbour buttons switch on at 2 s: 1.9 s is just before that, and 1.9 + 0.15 = 2.05
        // s just after.
        h->advance(1.9f);
        EXPECT_FALSE(p->menu(SettingPanal::NextButton)->isEnabled());
        h->advance(0.15f);
        EXPECT_EQ(p->menu(SettingPanal::NextButton)->isEnabled(), level != 7) << level;
        EXPECT_EQ(p->menu(SettingPanal::PrevButton)->isEnabled(), level != 1) << level;
        for (B b : kColumn) EXPECT_FALSE(p->menu(b)->isEnabled()) << "folded column stays off";
    }
}

TEST_F(Panel, SoundSettingsAtCreationAndTheSmallPhonesNextButton) {
    // These globals must be set before runLevel, because the panel takes its pictures, volumes and
    // next position from them when it is created.
    music = 0;
    effects = 0;
    isIphone = true;
    TestLevel* l = runLevel(2);
    SettingPanal* p = l->panel.get();
    EXPECT_EQ(p->item(SettingPanal::MusicButton)->shownPicture(), "soundof_btn.png");
    EXPECT_EQ(p->item(SettingPanal::VoiceButton)->shownPicture(), "micof_btn.png");
    EXPECT_EQ(h->audio().backgroundMusicVolume(), 0);
    EXPECT_EQ(h->audio().effectsVolume(), 0);
    EXPECT_EQ(p->menu(SettingPanal::NextButton)->getPosition(), sk::Vec2(1050, 710));
    // Hiding parks every menu at x 10000, so showing has to restore each place, including the
    // phone's own 1050 for next instead of the 1180 in the table.
    p->hideSettingPanal();
    for (const Row& r : kRows) EXPECT_EQ(p->menu(r.button)->getPositionX(), 10000) << r.button;
    p->showSettingPanal();
    for (const Row& r : kRows) {
        const sk::Vec2 expected = r.button == SettingPanal::NextButton ? sk::Vec2{1050, 710} : r.menuAt;
        EXPECT_EQ(p->menu(r.button)->getPosition(), expected) << r.button;
    }
}

TEST_F(Panel, NextAndPreviousAnswerAfterTwoSecondsAndStartTheNeighbour) {
    struct Case { B button; int from, to; };
    for (const Case c : {Case{SettingPanal::NextButton, 3, 4}, Case{SettingPanal::PrevButton, 3, 2}}) {
        TestLevel* l = runLevel(c.from);
        // Set by hand, since no end screen is open here. Without it the later check that the tap
        // clears the flag would prove nothing.
        is_last_screen = true;
        sk::MenuItemImage* button = l->panel->item(c.button);
        h->advance(1.0f);
        tapOn(button);
        EXPECT_EQ(WhichLevel, c.from) << "touch is still off";
        EXPECT_EQ(current<TestLevel>(), l);
        // The clock reaches 1.0 + 1.1 = 2.1 s, past the 2 s switch. The voice line starts at 0.5 s
        // and is given 7.77 s, so it is still running and the tap has something to cut.
        h->advance(1.1f);
        const sk::SoundId voice = l->voice->getID();
        ASSERT_TRUE(h->audio().isEffectPlaying(voice));
        // From here on the StopAll count can only come from the tap.
        h->audio().clearEvents();
        tapOn(button);
        EXPECT_EQ(WhichLevel, c.to);
        EXPECT_FALSE(is_last_screen);
        EXPECT_FALSE(h->audio().isEffectPlaying(voice)) << "the level's voice line is cut";
        EXPECT_EQ(count(sk::AudioEvent::StopAll), 1);
        EXPECT_TRUE(played("Other button.mp3"));
        // The back key and both neighbour buttons go off at once, so no second press can start
        // another scene change while this one runs. The old level is read here, before the change
        // can replace it.
        EXPECT_FALSE(l->isKeypadEnabled());
        EXPECT_FALSE(l->panel->menu(SettingPanal::NextButton)->isEnabled());
        EXPECT_FALSE(l->panel->menu(SettingPanal::PrevButton)->isEnabled());
        h->advance(0.1f);
        EXPECT_NEAR(button->getScaleX(), 1.3f * M, 0.02f) << "the pressed button pops";
        // 0.6 s after the tap the running scene, or the incoming one of a transition, must hold
        // the new level.
        h->advance(0.5f);
        TestLevel* next = current<TestLevel>();
        ASSERT_TRUE(next);
        EXPECT_NE(next, l);
        EXPECT_EQ(next->level, c.to);
    }
}

TEST_F(Panel, MenuButtonReturnsToTheLevelScreen) {
    TestLevel* l = runLevel(5);
    // The menu button is enabled from the start, so this test need not wait out the 2 s of the
    // neighbour buttons.
    h->advance(0.2f);
    tapOn(l->panel->item(SettingPanal::MenuButton));
    EXPECT_FALSE(l->isKeypadEnabled());
    EXPECT_EQ(count(sk::AudioEvent::StopAll), 1);
    EXPECT_TRUE(played("Other button.mp3"));
    EXPECT_FALSE(l->panel->menu(SettingPanal::HomeButton)->isEnabled());
    h->advance(0.7f);
    EXPECT_TRUE(current<Level_screen>());
    // Going back to the level screen leaves the chosen level number as it was.
    EXPECT_EQ(WhichLevel, 5);
}

// open_settingpanel is a toggle: the first call takes the state from 1 to 2 and unfolds the
// column, the second takes it back to 1. Touch follows with a delay, on 1.5 s after opening and
// off 0.5 s after folding.
TEST_F(Panel, OpeningTwiceFoldsTheColumnAgain) {
    TestLevel* l = runLevel(7);
    SettingPanal* p = l->panel.get();
    p->showSettingPanal();
    p->open_settingpanel();
    EXPECT_EQ(p->state(), 2);
    h->advance(1.0f);
    for (B b : {SettingPanal::MenuButton, SettingPanal::MusicButton, SettingPanal::VoiceButton, SettingPanal::ShareButton}) {
        EXPECT_NEAR(p->item(b)->getScaleX(), 1.2f * M, 1e-3) << "unfolded " << b;
        EXPECT_FLOAT_EQ(p->item(b)->getRotation(), 0) << b;
    }
    // Home keeps changing size once unfolded, so only a lower bound and a running action can be
    // checked, not an exact scale.
    EXPECT_GT(p->item(SettingPanal::HomeButton)->getScaleX(), 0.5f * M) << "home is shown and breathing";
    EXPECT_TRUE(p->item(SettingPanal::HomeButton)->hasActions());
    EXPECT_FALSE(p->menu(SettingPanal::ShareButton)->isEnabled());
    // 1.0 + 0.55 = 1.55 s after opening, just past the 1.5 s switch.
    h->advance(0.55f);
    for (B b : kColumn) EXPECT_TRUE(p->menu(b)->isEnabled()) << "on 1.5 s after opening " << b;

    p->open_settingpanel();
    EXPECT_EQ(p->state(), 1);
    // 0.45 s is just before the switch-off and 0.45 + 0.1 = 0.55 s just after it. These 0.1 s
    // steps leave little room for changing either delay.
    h->advance(0.45f);
    EXPECT_TRUE(p->menu(SettingPanal::ShareButton)->isEnabled());
    h->advance(0.1f);
    for (B b : kColumn) EXPECT_FALSE(p->menu(b)->isEnabled()) << "off 0.5 s after folding " << b;
    h->advance(0.5f);
    EXPECT_NEAR(p->item(SettingPanal::MenuButton)->getScaleX(), 1.2f * M, 1e-3);
    for (B b : kColumn) {
        EXPECT_FLOAT_EQ(p->item(b)->getScaleX(), 0) << "folded away " << b;
        EXPECT_FLOAT_EQ(p->item(b)->getRotation(), 0) << b;
    }
}

// The share button is still pressable for a moment while the column folds away; such a tap
// must not leave the level's back key and the previous button switched off for good.
TEST_F(Panel, AShareTapWhileTheColumnFoldsLeavesNoInputOff) {
    TestLevel* l = runLevel(7);
    SettingPanal* p = l->panel.get();
    p->open_settingpanel();
    h->advance(2.0f);
    p->open_settingpanel();
    // 0.1 s into the fold lies inside the 0.5 s during which the share button still takes touches.
    // The assertion below makes sure of that, or the tap would test nothing.
    h->advance(0.1f);
    ASSERT_TRUE(p->menu(SettingPanal::ShareButton)->isEnabled());
    tapOn(p->item(SettingPanal::ShareButton));
    // No picture and no button sound together show that the tap was dropped as a whole.
    EXPECT_FALSE(std::filesystem::exists(h->writableDir() + "/Image_Save.png"));
    EXPECT_FALSE(played("Other button.mp3"));
    // Longer than the 3 s after which a real share gives all input back, so anything still off now
    // would stay off.
    h->advance(5.0f);
    EXPECT_TRUE(l->isKeypadEnabled());
    EXPECT_TRUE(p->menu(SettingPanal::PrevButton)->isEnabled());
    // A real tap proves more than the enabled flag: level 7 goes to 6.
    tapOn(p->item(SettingPanal::PrevButton));
    EXPECT_EQ(WhichLevel, 6);
}

TEST_F(Panel, MusicAndVoiceFlipTheirSettingAndIgnoreATapDuringThePop) {
    // The last field picks the volume to read, music or effects. The setting is a pointer to the
    // global that the button flips between 1 and 0.
    struct Case { B button; int* setting; const char* off; const char* on; bool music; };
    const Case cases[] = {{SettingPanal::MusicButton, &music, "soundof_btn.png", "soundon_btn.png", true},
                          {SettingPanal::VoiceButton, &effects, "micof_btn.png", "micon_btn.png", false}};
    for (const Case& c : cases) {
        TestLevel* l = runLevel(4);
        SettingPanal* p = l->panel.get();
        p->open_settingpanel();
        // Past the 1.5 s after which the unfolded column takes touches.
        h->advance(1.6f);
        // The game's volume; the device hears the music lowered while the level's voice line plays.
        auto& audio = sk::Director::get().audio();
        auto volume = [&] { return c.music ? audio.backgroundMusicVolume() : audio.effectsVolume(); };
        sk::MenuItemImage* button = p->item(c.button);
        // Both cases share one harness and the first ends by playing this same button sound, so
        // the silence checked below needs a cleared record.
        h->audio().clearEvents();
        tapOn(button);
        EXPECT_EQ(*c.setting, 0);
        EXPECT_EQ(button->shownPicture(), c.off);
        EXPECT_EQ(volume(), 0);
        EXPECT_FALSE(played("Other button.mp3")) << "turning off is silent";
        h->advance(0.1f);
        tapOn(button);  // during its 0.3 s pop
        EXPECT_EQ(*c.setting, 0) << "second tap ignored";
        // 0.4 s after the first tap its 0.3 s pop is over, so this tap counts and turns the
        // setting back to 1.
        h->advance(0.3f);
        tapOn(button);
        EXPECT_EQ(*c.setting, 1);
        EXPECT_EQ(button->shownPicture(), c.on);
        EXPECT_EQ(volume(), 1);
        EXPECT_TRUE(played("Other button.mp3"));
    }
}

TEST_F(Panel, ShareSavesThePictureAsksTheHostAndSwitchesInputBackOnLater) {
    TestLevel* l = runLevel(3);
    SettingPanal* p = l->panel.get();
    p->open_settingpanel();
    // Two seconds cover both the column's 1.5 s and the 2 s of the neighbour buttons, so the
    // switch-off checked after the tap starts from enabled buttons.
    h->advance(2.0f);
    const std::string file = h->writableDir() + "/Image_Save.png";
    // The file must be absent first, or its existence after the tap would prove nothing.
    ASSERT_FALSE(std::filesystem::exists(file));
    tapOn(p->item(SettingPanal::ShareButton));

    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(h->logged("Image Captured Successfully"));
    bool asked = false;
    // The request is found by its name in the traced fields, so other host calls do not disturb
    // the check.
    for (const auto& t : h->trace("host.call")) asked |= t.fields.find("SaveImageAndroidJNI") != std::string::npos;
    EXPECT_TRUE(asked) << "the host's share request";
    EXPECT_TRUE(played("Other button.mp3"));
    // The picture shows the level at its own size, so sharing changes the scale for a moment. The
    // x squeeze of 0.8 must be back right after the tap, and the menus visible again.
    EXPECT_FLOAT_EQ(l->getScaleX(), 0.8f) << "the level's own scaling is back";
    for (const Row& r : kRows) EXPECT_TRUE(p->menu(r.button)->isVisible()) << r.button;
    for (B b : {SettingPanal::NextButton, SettingPanal::PrevButton, SettingPanal::HomeButton, SettingPanal::ShareButton})
        EXPECT_FALSE(p->menu(b)->isEnabled()) << b;
    EXPECT_FALSE(l->isKeypadEnabled());

    // Input returns in two steps: 1.95 s is before the buttons' 2 s, 2.05 s is after it but before
    // the back key's 3 s, and 3.05 s is after both.
    h->advance(1.95f);
    EXPECT_FALSE(p->menu(SettingPanal::ShareButton)->isEnabled());
    h->advance(0.1f);
    for (B b : {SettingPanal::NextButton, SettingPanal::PrevButton, SettingPanal::HomeButton, SettingPanal::ShareButton})
        EXPECT_TRUE(p->menu(b)->isEnabled()) << "on 2 s after sharing " << b;
    EXPECT_FALSE(l->isKeypadEnabled());
    h->advance(1.0f);
    EXPECT_TRUE(l->isKeypadEnabled()) << "the level's back key is back after 3 s";
}

// When the picture cannot be saved (here a folder is in the way) the host is not handed a
// missing or stale file: no share request, one log line, and the input still comes back.
TEST_F(Panel, ShareAsksTheHostNothingWhenThePictureCannotBeSaved) {
    TestLevel* l = runLevel(3);
    SettingPanal* p = l->panel.get();
    p->open_settingpanel();
    h->advance(2.0f);
    // A folder with the picture's exact name makes writing the file fail while the path still
    // exists, so a mere test for existence would not notice the failure.
    std::filesystem::create_directories(h->writableDir() + "/Image_Save.png");
    tapOn(p->item(SettingPanal::ShareButton));
    for (const auto& t : h->trace("host.call")) EXPECT_EQ(t.fields.find("SaveImageAndroidJNI"), std::string::npos);
    EXPECT_FALSE(h->logged("Image Captured Successfully"));
    EXPECT_TRUE(h->logged("[share] the picture could not be saved, so the share sheet is not opened"));
    // 3.1 s is past both return times, 2 s for the buttons and 3 s for the back key.
    h->advance(3.1f);
    for (B b : {SettingPanal::NextButton, SettingPanal::PrevButton, SettingPanal::HomeButton, SettingPanal::ShareButton})
        EXPECT_TRUE(p->menu(b)->isEnabled()) << b;
    EXPECT_TRUE(l->isKeypadEnabled());
}

TEST_F(Panel, NextPulsesForEverOnceTheLevelIsComplete) {
    // zoom_next is called directly, without complete(), so no end screen is involved.
    TestLevel* l = runLevel(2);
    l->panel->zoom_next();
    sk::MenuItemImage* next = l->panel->item(SettingPanal::NextButton);
    // One pulse lasts 0.3 s and goes 1.2, 1.3, 1.1, 1.2. Three rounds show that it repeats from
    // the same size without drifting.
    for (int round = 0; round < 3; ++round) {
        h->advance(0.1f);
        EXPECT_NEAR(next->getScaleX(), 1.3f * M, 0.01f) << round;
        h->advance(0.1f);
        EXPECT_NEAR(next->getScaleX(), 1.1f * M, 0.01f) << round;
        h->advance(0.1f);
        EXPECT_NEAR(next->getScaleX(), 1.2f * M, 0.01f) << round;
    }
}

}  // namespace
}  // namespace paneltest
