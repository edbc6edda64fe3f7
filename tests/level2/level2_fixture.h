// Level 2 on the headless harness: a fresh "process" per case, helpers that touch the level at its
// own design coordinates (the layer is squeezed, so a design point is converted into the view
// first), push the lever, hold the shower over a spot, and read sounds with their cut times.
#pragma once
#include "../game/game_harness.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/core/math.h"
#include "game/base/screen_conventions.h"
#include "game/levels/level_2_water_tank_shower/phase_2.h"

#include <optional>
#include <string>
#include <vector>

namespace level2test {

// The lever's box runs from y 336 to 436 (anchored at its bottom).
constexpr sk::Vec2 kLeverTop{108.7f, 420}, kAboveTheGarden{700, 600};

class Level2 : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }

    /// Runs level 2 straight away and lets one frame pass (touch is on from then).
    phase_2* open() {
        WhichLevel = 2;
        sk::Director::get().runWithScene(phase_2::scene());
        h->frames(1);
        return level();
    }
    phase_2* level() const { return screen<phase_2>(); }

    sk::Vec2 onScreen(sk::Vec2 design) const { return level()->convertToWorldSpace(design); }
    void tapAt(sk::Vec2 design) { h->tap(onScreen(design)); }
    void pressAt(sk::Vec2 design) { h->press(onScreen(design)); }
    void moveAt(sk::Vec2 design) { h->moveTo(onScreen(design)); }
    void releaseAt(sk::Vec2 design) { h->release(onScreen(design)); }

    /// One stroke on the lever: down at `from`, a move and the release `drop` units lower.
    void stroke(float drop, sk::Vec2 from = kLeverTop) {
        const sk::Vec2 to{from.x, from.y - drop};
        pressAt(from);
        moveAt(to);
        releaseAt(to);
    }
    /// `n` counting pushes, each after the lever's touch lock.
    void fill(int n) {
        for (int i = 0; i < n; ++i) {
            stroke(60);
            h->advance(0.55f);
        }
    }

    /// Where the shower can be grabbed now: the middle of its box.
    sk::Vec2 showerGrip() const {
        const sk::Rect b = game::boundingBoxOf(level()->shower());
        return {b.midX(), b.midY()};
    }
    /// The finger point that puts the watering probe's centre at `spot`.
    static sk::Vec2 wateringPoint(sk::Vec2 spot) { return {spot.x - 100, spot.y - 10}; }
    /// Grabs the shower and moves it so that the probe sits on `spot`; the finger stays down.
    void holdShowerOver(sk::Vec2 spot) {
        pressAt(showerGrip());
        moveAt(wateringPoint(spot));
    }

    bool playing(sk::SoundId id) const { return id != 0 && h->audio().isEffectPlaying(id); }
    // The audio requests, as the harness recorded them.
    std::vector<sk::AudioEvent> events(sk::AudioEvent::Kind kind, const std::string& file = "") const { return h->audioEvents(kind, file); }
    int plays(const std::string& file) const { return h->plays(file); }
    double startedAt(const std::string& file, size_t n = 0) const { return h->startedAt(file, n); }
    std::optional<double> cutAfter(const std::string& file, size_t n = 0) const { return h->cutAfter(file, n); }
};

}  // namespace level2test
