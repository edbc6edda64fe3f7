// The panel every level lays over itself: the navigation buttons (menu, previous level, next
// level) and a folding column of options (home, music, voice, share) that stays folded until the
// panel is opened. Each button is one picture item in a menu of its own. The panel acts on its
// parent, the level layer: it switches the level's back key, and the share button photographs
// the level (unscaled, without the panel's buttons) into "Image_Save.png" in the writable folder
// before asking the host to share it. Input is gated by time: the previous/next buttons answer
// 2 s after creation, the column's buttons only once it is open.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"

#include <array>

class SettingPanal : public sk::Layer {
public:
    /// The buttons, in the order of their table.
    enum Button { NextButton, PrevButton, MenuButton, HomeButton, MusicButton, VoiceButton, ShareButton, kButtons };

    static sk::RefPtr<SettingPanal> create();
    const char* className() const override { return "SettingPanal"; }

    /// Moves every button's menu out of sight (while the player drags something).
    void hideSettingPanal();
    /// Brings the menus back to their columns.
    void showSettingPanal();
    /// The next button pulses for ever (the level is complete).
    void zoom_next();
    /// Unfolds the option column, or folds it when it is open.
    void open_settingpanel();

    // Button actions.
    void Menu();
    void Prev();
    void Next();
    void Sound();
    void Sound_effect();
    void Share();

    // Timed switches.
    void touchonSetting(float dt);
    void Opensheet(float dt);
    void fun_settingTouchOn(float dt);
    void fun_settingTouchOff(float dt);
    void keybak_true(float dt);
    void keyback_false(float dt);

    /// 1: column folded, 2: open.
    int state() const { return state_; }
    sk::Menu* menu(Button b) const { return menus_[b].get(); }
    sk::MenuItemImage* item(Button b) const { return items_[b].get(); }

private:
    bool init();
    void setMenusEnabled(std::initializer_list<Button> which, bool on);
    void pop(Button b, float a, float b2, float c);
    void flipColumn(bool opening);
    void changeLevel(int step, Button pressed);
    void startLevelWhenReady(float dt);
    void setParentBackKey(bool on);
    /// Saves the level without the panel as the share picture; false (with a log line) when it could not.
    bool takeScreenshot();
    sk::Vec2 nextMenuPosition() const;

    std::array<sk::RefPtr<sk::Menu>, kButtons> menus_;
    std::array<sk::RefPtr<sk::MenuItemImage>, kButtons> items_;
    int state_ = 1;
};
