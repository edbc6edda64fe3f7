// Level 7 on the headless harness: a fresh "process" per case, touches at the level's own design
// coordinates (the layer is squeezed, so a design point is converted into the view first), and
// helpers that play its steps the way a child does: lower the net, drag each caught piece down,
// spray germs as they come past, hold the shock button.
#pragma once
#include "../game/game_harness.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/screen_conventions.h"
#include "game/levels/level_7_germs_dirt_cleaning/Level7_Dirtcleaning.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace level7test {

constexpr sk::Vec2 kNet{765, 409}, kStopper{339, 593}, kShock{320, 335};

class Level7 : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        My_ScreenSize = {1024, 768};
    }

    Level7_Dirtcleaning* open() {
        WhichLevel = 7;
        sk::Director::get().runWithScene(Level7_Dirtcleaning::scene());
        h->frames(1);
        return level();
    }
    Level7_Dirtcleaning* level() const { return screen<Level7_Dirtcleaning>(); }

    sk::Vec2 onScreen(sk::Vec2 design) const { return level()->convertToWorldSpace(design); }
    void tapAt(sk::Vec2 design) { h->tap(onScreen(design)); }

    /// Frames until `done` holds or `seconds` have passed; true when it holds.
    bool until(const std::function<bool()>& done, float seconds) {
        const double end = h->now() + seconds;
        while (!done() && h->now() < end) h->frames(1);
        return done();
    }

    sk::Node* item(int tag) const { return level()->getChildByTag(tag); }
    sk::SkeletonNode* germ(int tag) const { return dynamic_cast<sk::SkeletonNode*>(item(tag)); }
    /// A caught piece (z 3) that has finished its nudge, if any.
    sk::Node* pickablePiece() const {
        for (int t = level()->tagCounter(); t >= 11; --t)
            if (auto* n = item(t); n && n->getLocalZOrder() == 3 && n->getNumberOfRunningActions() == 0) return n;
        return nullptr;
    }
    /// A germ not yet hit, already left of the spray's reach.
    sk::SkeletonNode* germInReach() const {
        for (int t = 11; t <= level()->tagCounter(); ++t)
            if (auto* g = germ(t); g && g->getOpacity() == 255 && g->getPositionX() < 302) return g;
        return nullptr;
    }

    /// Lowers the net and waits until it is down.
    void lowerNet() {
        tapAt(kNet);
        h->advance(0.6f);
        ASSERT_EQ(level()->net()->getOpacity(), 254);
    }
    /// Drags a caught piece down from its place and lets go.
    void binPiece(sk::Node* piece) {
        const sk::Vec2 at = piece->getPosition();
        h->press(onScreen(at));
        h->moveTo(onScreen({at.x, 200}));
        h->release(onScreen({at.x, 200}));
    }
    /// From the opening: the net down, five pieces caught and binned.
    void binFive() {
        lowerNet();
        while (level()->binnedCount() < 5) {
            ASSERT_TRUE(until([&] { return pickablePiece() != nullptr; }, 12)) << "no piece to bin";
            binPiece(pickablePiece());
        }
    }
    /// Sprays each germ that comes into reach until five are hit.
    void hitFive() {
        while (level()->stunnedCount() < 5) {
            ASSERT_TRUE(until([&] { return germInReach() && !level()->sprayRunning(); }, 15)) << "no germ to spray";
            tapAt(kStopper);
            h->frames(2);
        }
    }

    /// Whether the sound with this id was stopped by id.
    bool stopped(sk::SoundId id) const {
        for (const auto& e : h->audio().events())
            if (e.kind == sk::AudioEvent::Stop && e.id == id) return true;
        return false;
    }
    // The audio requests, as the harness recorded them.
    std::vector<sk::AudioEvent> events(sk::AudioEvent::Kind kind, const std::string& file = "") const { return h->audioEvents(kind, file); }
    int plays(const std::string& file) const { return h->plays(file); }
    double startedAt(const std::string& file, size_t n = 0) const { return h->startedAt(file, n); }
    std::optional<double> cutAfter(const std::string& file, size_t n = 0) const { return h->cutAfter(file, n); }
};

}  // namespace level7test
