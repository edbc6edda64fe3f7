// Level 4 on the headless harness: a fresh "process" per case, touches at the level's own
// design coordinates (the layer is squeezed, so a design point is converted into the view
// first), the steps of the level as helpers (dig, plant, stand up, fill, rain), and sounds read
// with their start and cut times.
#pragma once
#include "../game/game_harness.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/core/math.h"
#include "game/base/screen_conventions.h"
#include "game/levels/level_4_dig_plant_rain/New_Plant_View.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace level4test {

constexpr sk::Vec2 kShovel{405, 337};
// Points inside one sapling's picture only, once they have dropped in.
constexpr sk::Vec2 kSaplingTouch[3] = {{230, 400}, {460, 380}, {700, 400}};
// Where the finger goes for a carried sapling or heap to reach the hole.
constexpr sk::Vec2 kOverHole{600, 150};
constexpr sk::Vec2 kHeapOverHole{540, 140};
// Points inside one heap only.
constexpr sk::Vec2 kHeapTouch[3] = {{722, 210}, {770, 150}, {660, 130}};
// Points inside one cloud only, once they have gathered.
constexpr sk::Vec2 kCloudTouch[5] = {{345, 641}, {562, 660}, {774, 639}, {466, 551}, {688, 551}};

class Level4 : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }

    /// Runs level 4 straight away and lets one frame pass.
    New_Plant_View* open() {
        WhichLevel = 4;
        sk::Director::get().runWithScene(New_Plant_View::scene());
        h->frames(1);
        return level();
    }
    New_Plant_View* level() const { return screen<New_Plant_View>(); }

    sk::Vec2 onScreen(sk::Vec2 design) const { return level()->convertToWorldSpace(design); }
    void tapAt(sk::Vec2 design) { h->tap(onScreen(design)); }
    void pressAt(sk::Vec2 design) { h->press(onScreen(design)); }
    void moveAt(sk::Vec2 design) { h->moveTo(onScreen(design)); }
    void releaseAt(sk::Vec2 design) { h->release(onScreen(design)); }
    /// Down at `from`, moves in 10 steps along the line, up at `to`.
    void dragAt(sk::Vec2 from, sk::Vec2 to) {
        pressAt(from);
        for (int i = 1; i <= 10; ++i) moveAt(from + (to - from) * (i / 10.0f));
        releaseAt(to);
    }

    /// The point at `degrees` from straight up (clockwise) around a node's position.
    static sk::Vec2 around(sk::Vec2 centre, float degrees, float radius = 70) {
        const double r = degrees * std::numbers::pi / 180;
        return {centre.x + radius * (float)std::sin(r), centre.y + radius * (float)std::cos(r)};
    }

    // --- the steps ---------------------------------------------------------------------------
    /// From the opening: past the touch gate, three strokes, until the saplings can be taken.
    void dig() {
        h->advance(3.1f);
        for (int i = 0; i < 3; ++i) {
            tapAt(kShovel);
            h->advance(i < 2 ? 3.45f : 3.65f);
        }
        ASSERT_EQ(level()->digCount(), 3);
    }
    /// Carries sapling k (1..3) into the hole; the finger stays down until released here.
    void plant(int k) {
        dragAt(kSaplingTouch[k - 1], kOverHole);
        ASSERT_EQ(level()->sapling(k - 1)->getOpacity(), 254);
        h->advance(0.2f);
    }
    /// Pulls the lying sapling k upright: bearings from 290 up to 355 around its roots.
    void standUp(int k) {
        const sk::Vec2 roots = level()->sapling(k - 1)->getPosition();
        pressAt(around(roots, 290));
        for (float b = 295; b <= 355; b += 5) moveAt(around(roots, b));
        releaseAt(around(roots, 355));
        ASSERT_TRUE(level()->plantedTree()->isVisible());
    }
    /// The three heaps into the hole, one by one.
    void fill() {
        for (int i = 0; i < 3; ++i) {
            dragAt(kHeapTouch[i], kHeapOverHole);
            h->advance(0.1f);
        }
        ASSERT_EQ(level()->fillCount(), 3);
    }
    /// Everything up to the gathered storm, with sapling k.
    void upToTheStorm(int k) {
        dig();
        plant(k);
        standUp(k);
        fill();
        h->advance(1.6f);
    }

    // --- sounds ------------------------------------------------------------------------------
    // The audio requests, as the harness recorded them.
    std::vector<sk::AudioEvent> events(sk::AudioEvent::Kind kind, const std::string& file = "") const { return h->audioEvents(kind, file); }
    int plays(const std::string& file) const { return h->plays(file); }
    double startedAt(const std::string& file, size_t n = 0) const { return h->startedAt(file, n); }
    std::optional<double> cutAfter(const std::string& file, size_t n = 0) const { return h->cutAfter(file, n); }
};

}  // namespace level4test
