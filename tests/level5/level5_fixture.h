// Level 5 on the headless harness: a fresh "process" per case, touches at the level's own design
// coordinates (the layer is squeezed, so a design point is converted into the view first),
// helpers that play the washes and wipe the glass, and sounds read with their cut times.
#pragma once
#include "../game/game_harness.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/core/math.h"
#include "game/base/screen_conventions.h"
#include "game/levels/level_5_helicopter_building_cleaning/phase_5.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace level5test {

constexpr sk::Vec2 kRedButton{93, 110};
constexpr sk::Vec2 kRobotDown{531, -40}, kRobotRest{531, 270};
constexpr sk::Vec2 kGrabDown{531, 150};   // on the robot where it waits below the glass
constexpr sk::Vec2 kHandFromTouch{130, 110};  // the towel hand from the finger
// The dirt area's box (the wiping area): x 351..711, y 428.6..641.4.
constexpr float kDirtLeft = 351, kDirtRight = 711, kDirtBottom = 428.6f, kDirtTop = 641.4f;
// The building's glass front.
constexpr float kGlassLeft = 232, kGlassRight = 796, kGlassBottom = 357, kGlassTop = 700;

class Level5 : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }

    /// Runs level 5 straight away and lets one frame pass.
    phase_5* open() {
        WhichLevel = 5;
        sk::Director::get().runWithScene(phase_5::scene());
        h->frames(1);
        return level();
    }
    phase_5* level() const { return screen<phase_5>(); }

    sk::Vec2 onScreen(sk::Vec2 design) const { return level()->convertToWorldSpace(design); }
    void tapAt(sk::Vec2 design) { h->tap(onScreen(design)); }
    void press(sk::Vec2 design) { h->press(onScreen(design)); }
    void move(sk::Vec2 design) { h->moveTo(onScreen(design)); }
    void release(sk::Vec2 design) { h->release(onScreen(design)); }
    /// The finger point that puts the towel hand on a design point.
    static sk::Vec2 fingerFor(sk::Vec2 hand) { return hand - kHandFromTouch; }

    /// From creation: past the touch gate, the first press, to the robot's turn (stage 1).
    void firstWash() {
        h->advance(3.1f);
        tapAt(kRedButton);
        h->advance(12.2f);
        ASSERT_EQ(level()->stage(), 1);
    }
    /// Takes the robot where it waits and holds it past the grab's touch lock.
    void grab(sk::Vec2 at = kGrabDown) {
        press(at);
        ASSERT_EQ(level()->robotState(), 1);
        h->advance(0.25f);
    }
    /// With the robot held: the hand over every marker it can reach over the dirt, one move
    /// each, until the glass is done or the markers run out.
    void wipeAll() {
        for (int i = 0; i < phase_5::kMarkers && level()->robotState() == 1; ++i) {
            // As close to the marker as the towel stays over the dirt (80 units wide).
            const sk::Vec2 m = level()->marker(i)->getPosition();
            const sk::Vec2 hand{std::clamp(m.x, kDirtLeft - 39.5f, kDirtRight + 39.5f),
                                std::clamp(m.y, kDirtBottom - 39.5f, kDirtTop + 39.5f)};
            move(fingerFor(hand));
        }
    }

    /// Where the hand can wipe: the towel (centred on the hand) touches the dirt area.
    sk::Rect handReach() const {
        const sk::Rect dirt = game::boundingBoxOf(level()->dirtArea());
        const sk::Size towel = game::boundingBoxOf(level()->towelProbe()).size;
        return {dirt.minX() - towel.width / 2, dirt.minY() - towel.height / 2, dirt.size.width + towel.width,
                dirt.size.height + towel.height};
    }
    /// What the brush surely erases around the hand, whatever its turn: its inner circle.
    float brushRadius() const { return game::boundingBoxOf(level()->brush()).size.width / 2; }

    int wipedMarkers() const {
        int n = 0;
        for (int i = 0; i < phase_5::kMarkers; ++i) n += level()->marker(i)->getOpacity() == 254;
        return n;
    }
    // The audio requests, as the harness recorded them.
    std::vector<sk::AudioEvent> events(sk::AudioEvent::Kind kind, const std::string& file = "") const { return h->audioEvents(kind, file); }
    int plays(const std::string& file) const { return h->plays(file); }
    double startedAt(const std::string& file, size_t n = 0) const { return h->startedAt(file, n); }
    std::optional<double> cutAfter(const std::string& file, size_t n = 0) const { return h->cutAfter(file, n); }
};

}  // namespace level5test
