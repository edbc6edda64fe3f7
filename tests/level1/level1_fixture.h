// Level 1 on the headless harness: a fresh "process" per case (game tests' fixture), helpers that
// touch the level at its own design coordinates (the layer is squeezed, so a design point is
// converted into the view first), steer the wheel by angles, and read sounds with their cut times.
#pragma once
#include "../game/game_harness.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/core/math.h"
#include "game/base/screen_conventions.h"
#include "game/levels/level_1_garbage_boat/phase_1.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace level1test {

constexpr sk::Vec2 kGreen{708, 107}, kRed{100, 157}, kRedOn{102, 63}, kHorn{867, 700}, kWheel{493, 151};

class Level1 : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }

    /// Runs level 1 straight away and lets one frame pass.
    phase_1* open() {
        WhichLevel = 1;
        sk::Director::get().runWithScene(phase_1::scene());
        h->frames(1);
        return screen<phase_1>();
    }
    phase_1* level() const { return screen<phase_1>(); }

    sk::Vec2 onScreen(sk::Vec2 design) const { return level()->convertToWorldSpace(design); }
    void tapAt(sk::Vec2 design) { h->tap(onScreen(design)); }

    /// The design point at `degrees` from straight up (clockwise) around the wheel.
    static sk::Vec2 aroundWheel(float degrees, float radius = 80) {
        const double r = degrees * std::numbers::pi / 180;
        return {kWheel.x + radius * (float)std::sin(r), kWheel.y + radius * (float)std::cos(r)};
    }
    /// One touch: down on the wheel, a move to each angle, up at the last one.
    void steer(const std::vector<float>& angles) {
        h->press(onScreen(kWheel));
        for (float a : angles) h->moveTo(onScreen(aroundWheel(a)));
        h->release(onScreen(aroundWheel(angles.empty() ? 0 : angles.back())));
    }

    /// From the opening: past the touch gate, green button, red handle: the engine runs.
    void startEngine() {
        h->advance(3.1f);
        tapAt(kGreen);
        tapAt(kRed);
        ASSERT_TRUE(level()->engineOn());
    }


    /// The garbage piece with this tag, if it exists.
    sk::Sprite* piece(int tag) const { return dynamic_cast<sk::Sprite*>(level()->getChildByTag(tag)); }
    // The audio requests, as the harness recorded them.
    std::vector<sk::AudioEvent> events(sk::AudioEvent::Kind kind, const std::string& file = "") const { return h->audioEvents(kind, file); }
    int plays(const std::string& file) const { return h->plays(file); }
    double startedAt(const std::string& file, size_t n = 0) const { return h->startedAt(file, n); }
    std::optional<double> cutAfter(const std::string& file, size_t n = 0) const { return h->cutAfter(file, n); }
};

}  // namespace level1test
