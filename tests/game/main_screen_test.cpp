// The title screen on the headless harness, reached through the real launch and splash.
#include "game_harness.h"

#include "engine/audio/ducking_audio.h"
#include "engine/particles/particle_system.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/screen_conventions.h"
#include "game/screens/level_screen.h"
#include "game/screens/main_screen.h"

#include <algorithm>

namespace gametest {
namespace {

class Title : public GameTest {
protected:
    /// Launches and waits until the title screen has been up for `after` seconds.
    Main_Screen* open(float after = 0) {
        launch();
        h->advance(0.5f + 1.0f / 60);
        auto* s = screen<Main_Screen>();
        if (s && after > 0) h->advance(after);
        return s;
    }
    /// Design point at the middle of a node of the screen, as the harness taps it (window space).
    sk::Vec2 tapPoint(const Main_Screen* s, const sk::Node* n) const {
        const sk::Rect box = game::boundingBoxOf(n);
        return s->convertToWorldSpace({box.midX(), box.midY()});
    }
    size_t count(const std::string& file) const {
        auto e = h->effectsPlayed();
        return static_cast<size_t>(std::count(e.begin(), e.end(), file));
    }
};

// The title music starts under the title voice line: the device hears it lowered until the
// voice line is over, while the game's own music volume stays 1.
TEST_F(Title, TheMusicStartsLoweredUnderTheTitleVoiceLine) {
    ASSERT_NE(open(), nullptr);
    h->advance(1.05f);  // the voice line from 0.5 s, the music from 1.0 s
    ASSERT_TRUE(h->audio().isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(h->audio().backgroundMusicVolume(), sk::DuckingAudio::kDuck);
    EXPECT_FLOAT_EQ(sk::Director::get().audio().backgroundMusicVolume(), 1.0f);
    h->advance(2.0f);
    EXPECT_FLOAT_EQ(h->audio().backgroundMusicVolume(), 1.0f);
}

TEST_F(Title, OpeningSequenceAndBackKeyGate) {
    auto* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(s->backdrop()->getScaleX(), 1.3f);
    EXPECT_EQ(s->panda()->currentAnimationName(1), "Idle");
    EXPECT_EQ(hostMethods().back(), "mainScreenFalse");
    int hits = 0;
    for (const auto& l : h->logLines()) hits += l.find("cd=BRWK_MAIN_SCREEN&") != std::string::npos;
    EXPECT_EQ(hits, 1);

    h->advance(0.45f);
    EXPECT_EQ(count("bramblewick.mp3"), 0u);
    h->advance(0.1f);
    EXPECT_EQ(count("bramblewick.mp3"), 1u);
    h->advance(0.5f);  // 1.0 s: music and the promotion
    EXPECT_EQ(h->audio().musicFile(), "main screen.mp3");
    EXPECT_TRUE(h->audio().isBackgroundMusicPlaying());
    auto methods = hostMethods();
    EXPECT_EQ(std::vector<std::string>(methods.end() - 2, methods.end()),
              (std::vector<std::string>{"showMore", "mainScreenTrue"}));

    h->advance(1.8f);  // 2.9 s: the back key is still off
    h->back();
    EXPECT_NE(hostMethods().back(), "getInstance");
    h->advance(0.2f);
    h->back();
    EXPECT_EQ(hostMethods().back(), "getInstance");
    auto calls = h->trace("host.call");
    EXPECT_NE(calls.back().fields.find("class=com/tovanix/bramblewick/bramblewick method=getInstance sig=()Lcom/tovanix/bramblewick/bramblewick;"), std::string::npos)
        << calls.back().fields;
    EXPECT_NE(screen<Main_Screen>(), nullptr);  // the game stays here
    EXPECT_EQ(h->missingAssets(), std::vector<std::string>{});
}

TEST_F(Title, MusicButtonTogglesTheVolumeAndTheNotes) {
    auto* s = open(2.5f);
    ASSERT_NE(s, nullptr);
    auto notesRunning = [&] {
        int n = 0;
        for (const auto& p : s->musicNotes()) n += p->isActive();
        return n;
    };
    EXPECT_EQ(notesRunning(), 3);
    h->tap(tapPoint(s, s->musicButton()));
    EXPECT_EQ(music, 0);
    EXPECT_EQ(h->audio().backgroundMusicVolume(), 0.0f);
    EXPECT_TRUE(h->audio().isBackgroundMusicPlaying());  // silent, still running
    EXPECT_EQ(notesRunning(), 0);
    EXPECT_EQ(count("Other button.mp3"), 1u);

    h->advance(0.5f);  // within 1 s: ignored
    h->tap(tapPoint(s, s->musicButton()));
    EXPECT_EQ(music, 0);
    EXPECT_EQ(count("Other button.mp3"), 1u);

    h->advance(0.6f);
    h->tap(tapPoint(s, s->musicButton()));
    EXPECT_EQ(music, 1);
    EXPECT_EQ(h->audio().backgroundMusicVolume(), 1.0f);
    EXPECT_EQ(notesRunning(), 3);

    // A title screen made while the music is off starts with its notes stopped.
    music = 0;
    auto again = Main_Screen::create();
    for (const auto& p : again->musicNotes()) EXPECT_FALSE(p->isActive());
}

TEST_F(Title, VoiceButtonSwitchesEffectsAndItsPicture) {
    auto* s = open(2.5f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->voiceButton()->getPictureName(), "main_micon.png");
    h->tap(tapPoint(s, s->voiceButton()));
    EXPECT_EQ(effects, 0);
    EXPECT_EQ(h->audio().effectsVolume(), 0.0f);
    EXPECT_EQ(s->voiceButton()->getPictureName(), "main_micoff.png");

    // Later sounds are still requested, at volume 0.
    h->advance(1.1f);
    h->tap(tapPoint(s, s->musicButton()));
    const auto& ev = h->audio().events();
    auto last = std::find_if(ev.rbegin(), ev.rend(), [](const sk::AudioEvent& e) { return e.kind == sk::AudioEvent::Play; });
    ASSERT_NE(last, ev.rend());
    EXPECT_EQ(last->file, "Other button.mp3");
    EXPECT_EQ(last->volume, 0.0f);

    // Every later title screen shows the switch at once.
    auto again = Main_Screen::create();
    EXPECT_EQ(again->voiceButton()->getPictureName(), "main_micoff.png");
    h->advance(1.1f);
    h->tap(tapPoint(s, s->voiceButton()));
    EXPECT_EQ(effects, 1);
    EXPECT_EQ(h->audio().effectsVolume(), 1.0f);
    EXPECT_EQ(s->voiceButton()->getPictureName(), "main_micon.png");
}

TEST_F(Title, TitleTapSpeaksAtMostOncePerTwoSeconds) {
    auto* s = open(2.0f);
    ASSERT_NE(s, nullptr);
    const size_t before = count("bramblewick.mp3");
    h->tap(tapPoint(s, s->title()));
    EXPECT_EQ(count("bramblewick.mp3"), before + 1);
    h->advance(1.0f);
    h->tap(tapPoint(s, s->title()));
    EXPECT_EQ(count("bramblewick.mp3"), before + 1);
    h->advance(1.0f);
    h->tap(tapPoint(s, s->title()));
    EXPECT_EQ(count("bramblewick.mp3"), before + 2);
}

TEST_F(Title, PlayLeadsToTheLevelScreenAfterTheWaitAndTheFade) {
    auto* s = open(2.0f);
    ASSERT_NE(s, nullptr);
    const double tapped = h->now();
    h->tap(tapPoint(s, s->playButton()));
    EXPECT_FALSE(s->isTouchEnabled());
    EXPECT_FALSE(s->isKeypadEnabled());
    EXPECT_EQ(h->effectsPlayed().back(), "particle 1.mp3");
    EXPECT_EQ(hostMethods().back(), "hideMore");
    bool stopped = false;
    for (const auto& e : h->audio().events()) stopped |= e.kind == sk::AudioEvent::StopAll;
    EXPECT_TRUE(stopped);

    h->advance(2.0f);
    auto fades = h->trace("transition");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_NEAR(fades[0].time - tapped, 0.6, 2.5 / 60);
    EXPECT_NE(fades[0].fields.find("duration=1.00"), std::string::npos);
    EXPECT_NE(fades[0].fields.find("to=Level_screen"), std::string::npos);
    auto scenes = h->trace("scene");
    ASSERT_EQ(scenes.back().fields, "Level_screen");
    EXPECT_NEAR(scenes.back().time - tapped, 1.6, 2.5 / 60);
    EXPECT_NE(screen<Level_screen>(), nullptr);
}

TEST_F(Title, PandaOverThePlayButtonGreetsAndStartsTheGame) {
    auto* s = open(2.0f);
    ASSERT_NE(s, nullptr);
    // Put the panda over the play button.
    const sk::Rect play = game::boundingBoxOf(s->playButton());
    const sk::Rect panda = game::boundingBoxOf(s->panda());
    s->panda()->setPosition(s->panda()->getPosition() + sk::Vec2{play.midX() - panda.midX(), play.midY() - panda.midY()});
    h->tap(tapPoint(s, s->playButton()));
    EXPECT_EQ(s->panda()->currentAnimationName(0), "Hi");
    EXPECT_EQ(s->panda()->getCurrent(1), nullptr);
    EXPECT_EQ(h->effectsPlayed().back(), "particle 1.mp3");
    h->advance(0.7f);
    ASSERT_EQ(h->trace("transition").size(), 1u);
}

TEST_F(Title, PandaTapWorksFromTheFirstFrameAndThenRestsTouchForTwoSeconds) {
    auto* s = open();
    ASSERT_NE(s, nullptr);
    h->tap(tapPoint(s, s->panda()));
    EXPECT_EQ(s->panda()->currentAnimationName(0), "Hi");
    EXPECT_FALSE(s->isTouchEnabled());
    h->advance(1.9f);
    EXPECT_FALSE(s->isTouchEnabled());
    h->advance(0.2f);
    EXPECT_TRUE(s->isTouchEnabled());
}

TEST_F(Title, IdleVariationsKeepPlayingWithoutPilingUp) {
    auto* s = open();
    ASSERT_NE(s, nullptr);
    auto queued = [](sk::TrackEntry* e) {
        int n = 0;
        for (; e; e = e->getNext()) ++n;
        return n;
    };
    bool variedPanda = false, variedBird = false;
    for (int f = 0; f < 60 * 60; ++f) {
        h->frames(1);
        variedPanda |= s->panda()->currentAnimationName(1) == "Idle_EB";
        const std::string bird = s->bird()->currentAnimationName(0);
        variedBird |= bird == "Dance" || bird == "Happy";
    }
    EXPECT_TRUE(variedPanda);
    EXPECT_TRUE(variedBird);
    EXPECT_LE(queued(s->panda()->getCurrent(1)), 3);
    EXPECT_LE(queued(s->bird()->getCurrent(0)), 3);
}

TEST_F(Title, PlayButtonBobsAboveItsPlaceOnceItHasFlownIn) {
    // The idle bob starts while the button is still flying in; it must swing between its tabled
    // place and 20 units above it, not about wherever the flight happened to be.
    auto* s = open(4.0f);
    ASSERT_NE(s, nullptr);
    const sk::Vec2 home{88 + 843, 655};
    float low = 1e9f, high = -1e9f;
    for (int f = 0; f < 60 * 5; ++f) {
        h->frames(1);
        const sk::Vec2 at = s->playButton()->getPosition();
        EXPECT_NEAR(at.x, home.x, 1e-3);
        low = std::min(low, at.y);
        high = std::max(high, at.y);
    }
    EXPECT_NEAR(low, home.y, 0.5);
    EXPECT_NEAR(high, home.y + 20, 0.5);
}

}  // namespace
}  // namespace gametest
