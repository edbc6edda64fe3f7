// Level 3 on the headless harness: a fresh "process" per case, taps at the level's own design
// coordinates (the layer is squeezed, so a design point is converted into the view first), a
// pick and a put that wait out the wiggle a piece may be doing, and the sounds with their cut times.
#pragma once
#include "../game/game_harness.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/core/math.h"
#include "game/levels/level_3_robot_dust_cleaning/View_3.h"

#include <optional>
#include <string>
#include <vector>

namespace level3test {

constexpr sk::Vec2 kDustAt[8] = {{0, 0},     {334, 104}, {509, 184}, {677, 255},
                                 {759, 170}, {402, 238}, {300, 182}, {661, 101}};
constexpr sk::Vec2 kBelly{550, 410};
constexpr bool kLeftArm[8] = {false, true, true, false, false, true, true, false};
constexpr double kFrameSlack = 2.0 / 60;

class Level3 : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }

    /// Runs level 3 straight away and lets one frame pass.
    View_3* open() {
        WhichLevel = 3;
        sk::Director::get().runWithScene(View_3::scene());
        h->frames(1);
        return level();
    }
    View_3* level() const { return screen<View_3>(); }

    sk::Vec2 onScreen(sk::Vec2 design) const { return level()->convertToWorldSpace(design); }
    void tapAt(sk::Vec2 design) { h->tap(onScreen(design)); }

    /// Taps dust i once it stands still (a wiggle or jelly makes it ignore taps); true when picked.
    bool pick(int i) {
        for (int tries = 0; tries < 5; ++tries) {
            for (int f = 0; f < 120 && level()->dust(i)->getNumberOfRunningActions() > 0; ++f) h->frames(1);
            tapAt(kDustAt[i]);
            if (level()->dustState(i) == 1) return true;
        }
        return false;
    }
    /// Waits until the belly takes a tap (5 s after the pick), then taps it.
    void putAfterPick() {
        h->advance(5.05f);
        tapAt(kBelly);
    }

    // The audio requests, as the harness recorded them.
    std::vector<sk::AudioEvent> events(sk::AudioEvent::Kind kind, const std::string& file = "") const { return h->audioEvents(kind, file); }
    int plays(const std::string& file) const { return h->plays(file); }
    double startedAt(const std::string& file, size_t n = 0) const { return h->startedAt(file, n); }
    std::optional<double> cutAfter(const std::string& file, size_t n = 0) const { return h->cutAfter(file, n); }
};

}  // namespace level3test
