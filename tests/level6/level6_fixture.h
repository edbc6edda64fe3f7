// Level 6 on the headless harness: a fresh "process" per case (the game tests' fixture), helpers
// that touch the level at its own design coordinates (the layer is squeezed, so a design point is
// converted into the view first), press the red button, and read the sounds it requested.
#pragma once
#include "../game/game_harness.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/core/math.h"
#include "game/base/screen_conventions.h"
#include "game/levels/level_6_tree_cutting/phase_6.h"

#include <optional>
#include <string>
#include <vector>

namespace level6test {

// Inside the red button, each small tree alone, and the whole tree.
constexpr sk::Vec2 kButton{425, 92}, kFirstTree{60, 560}, kSecondTree{-90, 560}, kWholeTree{690, 462};

class Level6 : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }

    /// Runs level 6 straight away and lets one frame pass.
    phase_6* open() {
        WhichLevel = 6;
        sk::Director::get().runWithScene(phase_6::scene());
        h->frames(1);
        return screen<phase_6>();
    }
    phase_6* level() const { return screen<phase_6>(); }

    sk::Vec2 onScreen(sk::Vec2 design) const { return level()->convertToWorldSpace(design); }
    void tapAt(sk::Vec2 design) { h->tap(onScreen(design)); }

    /// Past the opening and the first arming, then the unfolding press and its 3 s re-arming.
    void unfold() {
        h->advance(4.6f);
        tapAt(kButton);
        ASSERT_TRUE(level()->trimmerReady());
        h->advance(3.1f);
        ASSERT_EQ(level()->redButton()->getOpacity(), 255);
    }
    /// One cut: the press, then the 2.2 s until the button is armed again.
    void cut() {
        tapAt(kButton);
        h->advance(2.25f);
    }

    /// Times at which every effect was stopped at once.
    std::vector<double> stopAlls() const {
        std::vector<double> out;
        for (const auto& e : events(sk::AudioEvent::StopAll)) out.push_back(e.time);
        return out;
    }
    // The audio requests, as the harness recorded them.
    std::vector<sk::AudioEvent> events(sk::AudioEvent::Kind kind, const std::string& file = "") const { return h->audioEvents(kind, file); }
    int plays(const std::string& file) const { return h->plays(file); }
    double startedAt(const std::string& file, size_t n = 0) const { return h->startedAt(file, n); }
    std::optional<double> cutAfter(const std::string& file, size_t n = 0) const { return h->cutAfter(file, n); }
};

}  // namespace level6test
