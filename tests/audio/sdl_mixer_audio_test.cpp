// The SDL_mixer backend on SDL's dummy audio driver, which consumes samples in real time, so
// sounds start, play and end as on a device (short.mp3 lasts 0.15 s, long.mp3 1 s).
#include "engine/audio/sdl/sdl_mixer_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using sk::SdlMixerAudio;
using sk::SoundId;

namespace {

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        savedRoot_ = sk::files::assetSource();
        sk::files::setAssetRoot(std::string(SK_TEST_FIXTURES) + "/audio");
        sk::setLogToStderr(false);
        sk::setLogSink([this](const std::string& l) { logs_.push_back(l); });
        sk::trace::setSink([this](const char* kind, const std::string& f) { traces_.push_back(std::string(kind) + " " + f); });
    }
    void TearDown() override {
        audio_.reset();
        sk::trace::setSink(nullptr);
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
        sk::files::setAssetSource(savedRoot_);
    }
    SdlMixerAudio& open(int channels = 8) {
        SdlMixerAudio::Options o;
        o.channels = channels;
        audio_ = SdlMixerAudio::create(o);
        EXPECT_NE(audio_, nullptr);
        return *audio_;
    }
    // Runs frames (update) until `done`, at most 5 s.
    bool framesUntil(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            audio_->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::unique_ptr<SdlMixerAudio> audio_;
    std::shared_ptr<const sk::files::AssetSource> savedRoot_;
    std::vector<std::string> logs_, traces_;
};

TEST_F(SdlAudioTest, PlayAndStopByIdWithTheRecordingBackendsTraceLines) {
    SdlMixerAudio& a = open();
    ASSERT_TRUE(audio_);
    SoundId id = a.playEffect("long.mp3", false);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(a.isEffectPlaying(id));
    SoundId loop = a.playEffect("short.mp3", true);
    EXPECT_NE(loop, id);
    EXPECT_EQ(a.activeEffects(), 2);
    a.stopEffect(id);
    EXPECT_FALSE(a.isEffectPlaying(id));
    EXPECT_TRUE(a.isEffectPlaying(loop));
    a.stopAllEffects();
    EXPECT_FALSE(a.isEffectPlaying(loop));
    EXPECT_EQ(a.activeEffects(), 0);
    EXPECT_EQ(traces_, (std::vector<std::string>{
                           "sound.play id=" + std::to_string(id) + " loop=0 file=\"long.mp3\"",
                           "sound.play id=" + std::to_string(loop) + " loop=1 file=\"short.mp3\"",
                           "sound.stop id=" + std::to_string(id),
                           "sound.stopall ",
                       }));
}

TEST_F(SdlAudioTest, AFinishedSoundIsSeenAndItsIdNeverStopsTheChannelsNextSound) {
    SdlMixerAudio& a = open(1);
    ASSERT_TRUE(audio_);
    auto started = std::chrono::steady_clock::now();
    SoundId first = a.playEffect("short.mp3", false);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(framesUntil([&] { return !a.isEffectPlaying(first); }));
    // It really was decoded: 0.15 s of sound cannot be over sooner than 0.1 s.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    EXPECT_EQ(a.activeEffects(), 0);

    SoundId second = a.playEffect("long.mp3", true);  // the only channel again
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_FALSE(a.isEffectPlaying(first));
    a.stopEffect(first);
    a.pauseEffect(first);
    EXPECT_TRUE(a.isEffectPlaying(second));
    EXPECT_EQ(a.mixerVolume(first), -1.0f);

    // The same holds for an id that was stopped rather than finished.
    a.stopEffect(second);
    SoundId third = a.playEffect("long.mp3", true);
    a.stopEffect(second);
    EXPECT_TRUE(a.isEffectPlaying(third));
    // Ids are not guessable from small numbers: 0 and junk never hit a sound.
    for (SoundId junk : {0u, 1u, 2u, 0xffffffffu}) a.stopEffect(junk);
    EXPECT_TRUE(a.isEffectPlaying(third));
}

TEST_F(SdlAudioTest, APausedSoundDoesNotFinishUntilResumed) {
    SdlMixerAudio& a = open();
    ASSERT_TRUE(audio_);
    // The long sound: a loaded machine may hold this thread for longer than the short one lasts
    // between play and pause, and then there is nothing left to pause.
    SoundId id = a.playEffect("long.mp3", false);
    a.pauseEffect(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // longer than the sound
    a.update(1.2f);
    EXPECT_TRUE(a.isEffectPlaying(id));
    a.resumeEffect(id);
    EXPECT_TRUE(framesUntil([&] { return !a.isEffectPlaying(id); }));

    SoundId other = a.playEffect("long.mp3", false);
    a.pauseAllEffects();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    a.update(1.2f);
    EXPECT_TRUE(a.isEffectPlaying(other));
    a.resumeAllEffects();
    EXPECT_TRUE(framesUntil([&] { return !a.isEffectPlaying(other); }));
}

TEST_F(SdlAudioTest, WhenChannelsRunOutTheOldestNonLoopingSoundMakesRoom) {
    SdlMixerAudio& a = open(3);
    ASSERT_TRUE(audio_);
    SoundId loopA = a.playEffect("long.mp3", true);
    SoundId old = a.playEffect("long.mp3", false);
    SoundId newer = a.playEffect("long.mp3", false);
    SoundId extra = a.playEffect("short.mp3", false);
    ASSERT_NE(extra, 0u);
    EXPECT_FALSE(a.isEffectPlaying(old));
    for (SoundId id : {loopA, newer, extra}) EXPECT_TRUE(a.isEffectPlaying(id)) << id;

    // With every channel looping there is nothing to cut: the play fails with one log line.
    a.stopAllEffects();
    for (int i = 0; i < 3; ++i) ASSERT_NE(a.playEffect("short.mp3", true), 0u);
    logs_.clear();
    EXPECT_EQ(a.playEffect("short.mp3", false), 0u);
    EXPECT_EQ(logs_.size(), 1u);
    EXPECT_EQ(a.activeEffects(), 3);
}

TEST_F(SdlAudioTest, VolumesApplyToSoundsAlreadyPlayingAndLater) {
    SdlMixerAudio& a = open();
    ASSERT_TRUE(audio_);
    SoundId playing = a.playEffect("long.mp3", true);
    a.setEffectsVolume(0.25f);
    EXPECT_FLOAT_EQ(a.mixerVolume(playing), 0.25f);
    SoundId later = a.playEffect("long.mp3", true);
    EXPECT_FLOAT_EQ(a.mixerVolume(later), 0.25f);
    a.setEffectsVolume(0.0f);
    EXPECT_FLOAT_EQ(a.mixerVolume(playing), 0.0f);
    EXPECT_TRUE(a.isEffectPlaying(playing));  // silent, not stopped
    a.setEffectsVolume(7.0f);
    EXPECT_FLOAT_EQ(a.effectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(a.mixerVolume(later), 1.0f);

    a.playBackgroundMusic("long.mp3", true);
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
    a.setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(a.mixerMusicVolume(), 0.5f);
    a.setBackgroundMusicVolume(-1.0f);
    EXPECT_FLOAT_EQ(a.backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(a.mixerMusicVolume(), 0.0f);
    EXPECT_TRUE(a.isBackgroundMusicPlaying());  // music keeps playing at volume 0
    // A volume set before the music starts holds for it.
    a.setBackgroundMusicVolume(0.75f);
    a.playBackgroundMusic("short.mp3", true);
    EXPECT_FLOAT_EQ(a.mixerMusicVolume(), 0.75f);
}

// An effect's own volume multiplies the effects volume and survives changes of it; the next
// sound on the same channel starts at its own volume 1 again.
TEST_F(SdlAudioTest, AnEffectsOwnVolumeMultipliesTheEffectsVolume) {
    SdlMixerAudio& a = open(1);
    ASSERT_TRUE(audio_);
    SoundId id = a.playEffect("long.mp3", false);
    a.setEffectVolume(id, 0.5f);
    EXPECT_NEAR(a.mixerVolume(id), 0.5f, 0.01f);
    a.setEffectsVolume(0.5f);
    EXPECT_NEAR(a.mixerVolume(id), 0.25f, 0.01f);
    a.setEffectsVolume(1.0f);
    EXPECT_NEAR(a.mixerVolume(id), 0.5f, 0.01f);
    a.stopEffect(id);
    a.setEffectVolume(id, 0.0f);  // stale: ignored
    SoundId next = a.playEffect("long.mp3", false);
    EXPECT_FLOAT_EQ(a.mixerVolume(next), 1.0f);
    EXPECT_EQ(traces_.back(), "sound.play id=" + std::to_string(next) + " loop=0 file=\"long.mp3\"");
    EXPECT_NE(std::find(traces_.begin(), traces_.end(), "volume.effect id=" + std::to_string(id) + " volume=0.50"), traces_.end());
}

TEST_F(SdlAudioTest, MusicPausesResumesStopsAndEndsWhenNotLooping) {
    SdlMixerAudio& a = open();
    ASSERT_TRUE(audio_);
    a.playBackgroundMusic("long.mp3", true);
    a.pauseBackgroundMusic();
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    a.resumeBackgroundMusic();
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
    a.stopBackgroundMusic();
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    a.playBackgroundMusic("short.mp3", false);
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
    EXPECT_TRUE(framesUntil([&] { return !a.isBackgroundMusicPlaying(); }));
}

TEST_F(SdlAudioTest, MissingOrUndecodableFilesPlayNothingAndAreReportedOnce) {
    SdlMixerAudio& a = open();
    ASSERT_TRUE(audio_);
    sk::files::setStrict(true);
    sk::files::clearMissingAssets();
    EXPECT_EQ(a.playEffect("no such sound.mp3", false), 0u);
    EXPECT_EQ(a.playEffect("no such sound.mp3", false), 0u);
    EXPECT_EQ(sk::files::missingAssets(), std::vector<std::string>{"no such sound.mp3"});
    logs_.clear();
    EXPECT_EQ(a.playEffect("not_audio.mp3", false), 0u);
    EXPECT_EQ(logs_.size(), 1u);
    a.playBackgroundMusic("no such music.mp3", true);
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    sk::files::setStrict(false);
    sk::files::clearMissingAssets();
    EXPECT_EQ(a.activeEffects(), 0);
}

}  // namespace
